/*
 * Routes every message box, file or folder picker, modal dialog and progress window through one
 * replaceable provider, held in file-level globals along with the modal hooks, the fallback parent
 * and the caption title. Each public Dialogs call fills in a request and picks a parent from the
 * argument, the default parent or the active window. It wraps the provider call in a ModalScope so
 * the before and after hooks bracket it. QtDialogProvider turns requests into real Qt widgets and
 * maps their buttons back to MsgButton flags. ScriptedDialogProvider records each request and
 * answers from queues that tests fill.
 */
#include "common/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

namespace corvina {

namespace {

// Used whenever no provider is installed, so setProvider(nullptr) falls back to it.
QtDialogProvider g_qtProvider;
DialogProvider *g_provider = nullptr;
// Either hook may stay empty; ModalScope checks each before calling it.
std::function<void()> g_before;
std::function<void()> g_after;
QWidget *g_defaultParent = nullptr;
QString g_title = QStringLiteral("Corvina");

// Runs the before/after hooks around one modal interaction, even when it throws.
class ModalScope {
public:
    ModalScope()
    {
        if (g_before)
            g_before();
    }
    // The destructor also runs during stack unwinding, so g_after pairs with g_before whenever the
    // scope was entered.
    ~ModalScope()
    {
        if (g_after)
            g_after();
    }
};

// Picks the parent in a fixed order: the caller's widget, then the default parent, then the active
// window, which is null when no window is active.
QWidget *parentOr(QWidget *parent)
{
    if (parent)
        return parent;
    if (g_defaultParent)
        return g_defaultParent;
    return QApplication::activeWindow();
}

struct ButtonMap {
    MsgButton ours;
    QMessageBox::StandardButton qt;
};

// Table order decides both the order in which buttons are added to a box and which one firstButton
// picks. MbIgnore and MbSkip share QMessageBox::Ignore and differ only in their label.
constexpr ButtonMap kButtons[] = {
    {MbYes, QMessageBox::Yes},       {MbNo, QMessageBox::No},         {MbOk, QMessageBox::Ok},
    {MbCancel, QMessageBox::Cancel}, {MbAll, QMessageBox::YesToAll},  {MbAbort, QMessageBox::Abort},
    {MbRetry, QMessageBox::Retry},   {MbIgnore, QMessageBox::Ignore}, {MbSkip, QMessageBox::Ignore},
};

// Returns the first flag of the set in table order, not the lowest bit: MbOk|MbCancel gives MbOk,
// MbYes|MbNo gives MbYes, and an empty set gives MbOk.
int firstButton(int buttons)
{
    for (const auto &b : kButtons)
        if (buttons & b.ours)
            return b.ours;
    return MbOk;
}

} // namespace

int QtDialogProvider::message(QWidget *parent, const MessageRequest &request)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (request.kind) {
    case MsgKind::Information: icon = QMessageBox::Information; break;
    case MsgKind::Warning: icon = QMessageBox::Warning; break;
    case MsgKind::Error: icon = QMessageBox::Critical; break;
    case MsgKind::Confirmation: icon = QMessageBox::Question; break;
    }
    QMessageBox box(icon, request.title, request.text, QMessageBox::NoButton, parent);
    // A zero default means the first button of the set in table order.
    int defaultButton = request.defaultButton ? request.defaultButton : firstButton(request.buttons);
    for (const auto &b : kButtons) {
        if (!(request.buttons & b.ours))
            continue;
        QPushButton *button = box.addButton(b.qt);
        // Standard buttons carry Qt's own texts, so the two flags whose standard button has
        // another meaning are relabelled.
        if (b.ours == MbAll)
            button->setText(QMessageBox::tr("&All"));
        if (b.ours == MbSkip)
            button->setText(QMessageBox::tr("&Skip"));
        // The accessible name is the label without its mnemonic ampersand, so "&Skip" becomes
        // "Skip".
        button->setAccessibleName(button->text().remove(QLatin1Char('&')));
        if (b.ours == defaultButton)
            box.setDefaultButton(button);
    }
    // Without Cancel or No the box finds its own escape button.
    const int escape = (request.escapeButton & request.buttons) ? request.escapeButton
        : (request.buttons & MbCancel)                          ? MbCancel
        : (request.buttons & MbNo)                              ? MbNo
                                                                : 0;
    // Examples: MbYes|MbNo with no escape given gives MbNo, and MbYes|MbCancel gives MbCancel.
    // MbAbort|MbRetry leaves escape at 0, so no escape button is set.
    for (const auto &b : kButtons)
        if (b.ours == escape)
            box.setEscapeButton(b.qt);
    box.exec();
    // When no button was pressed, standardButton yields NoButton, which matches no table entry.
    const auto clicked = box.standardButton(box.clickedButton());
    // Ignore maps back to whichever of MbIgnore and MbSkip comes first in the set, so a box
    // offering only MbSkip answers MbSkip.
    for (const auto &b : kButtons)
        if (b.qt == clicked && (request.buttons & b.ours))
            return b.ours;
    // Reached when the box closed without a button of the set; the answer is the escape button, or
    // MbOk when there is none.
    return escape ? escape : MbOk;
}

QStringList QtDialogProvider::pickFiles(QWidget *parent, const FileRequest &request)
{
    switch (request.mode) {
    case FileRequest::OpenFile: {
        const QString f = QFileDialog::getOpenFileName(parent, request.title, request.directory, request.filter,
                                                       request.selectedFilter);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileRequest::OpenFiles:
        return QFileDialog::getOpenFileNames(parent, request.title, request.directory, request.filter,
                                             request.selectedFilter);
    case FileRequest::SaveFile: {
        // The proposed name is joined to the directory with '/', or used alone when no directory
        // is given: "/tmp" and "a.txt" start the dialog at "/tmp/a.txt".
        QString start = request.directory;
        if (!request.fileName.isEmpty())
            start = start.isEmpty() ? request.fileName : start + QLatin1Char('/') + request.fileName;
        const QString f =
            QFileDialog::getSaveFileName(parent, request.title, start, request.filter, request.selectedFilter);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileRequest::Folder: {
        // The caption names the picker; the request's title tells what to pick.
        QFileDialog dialog(parent, request.caption.isEmpty() ? Dialogs::folderCaption() : request.caption,
                           request.directory);
        dialog.setObjectName(QStringLiteral("BrowseDir"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // The title goes into the label above the tree, not into the window caption.
        if (!request.title.isEmpty())
            dialog.setLabelText(QFileDialog::LookIn, request.title);
        // A rejected dialog and an accepted one with nothing selected both answer empty, the same
        // as a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return {dialog.selectedFiles().first()};
    }
    }
    // Reached only for a mode value outside the enumeration.
    return {};
}

int QtDialogProvider::execDialog(QDialog *dialog)
{
    return dialog->exec();
}

namespace {

class QtProgressWindow : public ProgressWindow {
public:
    // A range of 0 to 0 starts the bar as a busy indicator until update() receives a known total.
    QtProgressWindow(QWidget *parent, const QString &title)
        : m_dialog(QString(), QObject::tr("Cancel"), 0, 0, parent)
    {
        m_dialog.setWindowTitle(title);
        m_dialog.setObjectName(QStringLiteral("ProgressWindow"));
        m_dialog.setAccessibleName(title);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        // Without auto-close and auto-reset, the window stays up and keeps its values when the bar
        // reaches its maximum; only destruction closes it.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        // A minimum duration of zero shows the window at once rather than after the dialog's usual
        // delay.
        m_dialog.setMinimumDuration(0);
        m_dialog.setMinimumWidth(420);
        m_dialog.show();
        // The cancel button, bar and label are created by QProgressDialog itself, so they are
        // found as children to receive accessible names.
        for (auto *b : m_dialog.findChildren<QPushButton *>())
            b->setAccessibleName(QObject::tr("Cancel"));
        for (auto *bar : m_dialog.findChildren<QProgressBar *>())
            bar->setAccessibleName(QObject::tr("Progress"));
        for (auto *label : m_dialog.findChildren<QLabel *>())
            label->setAccessibleName(QObject::tr("Current item"));
    }
    void update(const ProgressState &state) override
    {
        m_dialog.setLabelText(state.text);
        if (state.total > 0) {
            // The bar counts in permille so 64-bit totals fit its int range.
            m_dialog.setMaximum(1000);
            // Example: 3 done of 4 gives 3000 / 4 = 750 permille. A done value above the total is
            // clamped to 1000 and a negative one to 0.
            m_dialog.setValue(int(qBound<qint64>(qint64(0), state.done * 1000 / state.total, qint64(1000))));
        } else {
            // A total of zero or less, including -1 for unknown, turns the bar into a busy
            // indicator.
            m_dialog.setMaximum(0);
            m_dialog.setValue(0);
        }
    }
    bool cancelRequested() const override { return m_dialog.wasCanceled(); }

private:
    QProgressDialog m_dialog;
};

// Keeps the modal hooks in force for the window's lifetime.
class HookedProgressWindow : public ProgressWindow {
public:
    // The inner window comes from the current provider, so in tests a scripted provider receives
    // the request as well.
    HookedProgressWindow(QWidget *parent, const QString &title)
        : m_inner(Dialogs::provider()->openProgress(parent, title))
    {
    }
    void update(const ProgressState &state) override { m_inner->update(state); }
    bool cancelRequested() const override { return m_inner->cancelRequested(); }

private:
    // Declared before m_inner, so the before hook runs before the inner window opens. Members are
    // destroyed in reverse order, so the after hook runs only once that window has closed.
    ModalScope m_scope;
    std::unique_ptr<ProgressWindow> m_inner;
};

class ScriptedProgressWindow : public ProgressWindow {
public:
    explicit ScriptedProgressWindow(ScriptedDialogProvider *owner)
        : m_owner(owner)
    {
        // progressOpen counts live windows, rising here and falling in the destructor, so tests
        // can see a window that was left open.
        ++m_owner->progressOpen;
    }
    ~ScriptedProgressWindow() override { --m_owner->progressOpen; }
    void update(const ProgressState &state) override
    {
        m_owner->progressStates.append(state);
        // Cancellation latches: once progressCancel has answered true it is not asked again, and
        // cancelRequested stays true.
        if (!m_cancelled && m_owner->progressCancel && m_owner->progressCancel(state))
            m_cancelled = true;
    }
    bool cancelRequested() const override { return m_cancelled; }

private:
    ScriptedDialogProvider *m_owner;
    bool m_cancelled = false;
};

} // namespace

// Base-class default, kept by QtDialogProvider and overridden by ScriptedDialogProvider.
std::unique_ptr<ProgressWindow> DialogProvider::openProgress(QWidget *parent, const QString &title)
{
    return std::make_unique<QtProgressWindow>(parent, title);
}

std::unique_ptr<ProgressWindow> Dialogs::progress(const QString &title, QWidget *parent)
{
    // An empty title falls back to the application title, the same way message box captions do.
    return std::make_unique<HookedProgressWindow>(parentOr(parent), title.isEmpty() ? g_title : title);
}

void Dialogs::setProvider(DialogProvider *provider)
{
    g_provider = provider;
}

DialogProvider *Dialogs::provider()
{
    // Never null: the built-in Qt provider stands in when none is set.
    return g_provider ? g_provider : &g_qtProvider;
}

void Dialogs::setModalHooks(std::function<void()> before, std::function<void()> after)
{
    g_before = std::move(before);
    g_after = std::move(after);
}

void Dialogs::setDefaultParent(QWidget *parent)
{
    g_defaultParent = parent;
}

void Dialogs::setApplicationTitle(const QString &title)
{
    g_title = title;
}

QString Dialogs::applicationTitle()
{
    return g_title;
}

QString Dialogs::folderCaption()
{
    return QObject::tr("Browse For Folder");
}

int Dialogs::message(const MessageRequest &request, QWidget *parent)
{
    // Works on a copy so that filling in the title leaves the caller's request unchanged.
    MessageRequest r = request;
    if (r.title.isEmpty())
        r.title = g_title;
    // The scope opens before the provider call and closes after it returns or throws.
    ModalScope scope;
    return provider()->message(parentOr(parent), r);
}

void Dialogs::information(const QString &text, QWidget *parent)
{
    // Fields in declaration order: kind, empty title (filled in by message), text, buttons,
    // default button.
    message({MsgKind::Information, QString(), text, MbOk, MbOk}, parent);
}

void Dialogs::warning(const QString &text, QWidget *parent)
{
    message({MsgKind::Warning, QString(), text, MbOk, MbOk}, parent);
}

void Dialogs::error(const QString &text, QWidget *parent)
{
    message({MsgKind::Error, QString(), text, MbOk, MbOk}, parent);
}

bool Dialogs::confirm(const QString &text, QWidget *parent)
{
    // Any answer other than Yes counts as no, including an escape or a scripted default of MbOk.
    return message({MsgKind::Confirmation, QString(), text, MbYes | MbNo, MbYes}, parent) == MbYes;
}

int Dialogs::ask(MsgKind kind, const QString &text, int buttons, int defaultButton, QWidget *parent)
{
    return message({kind, QString(), text, buttons, defaultButton}, parent);
}

// Shared by the four pickers: each request runs inside a ModalScope with the resolved parent.
static QStringList pick(FileRequest request, QWidget *parent)
{
    ModalScope scope;
    return Dialogs::provider()->pickFiles(parentOr(parent), request);
}

QString Dialogs::openFile(const QString &title, const QString &dir, const QString &filter, QWidget *parent)
{
    FileRequest r;
    r.mode = FileRequest::OpenFile;
    r.title = title;
    r.directory = dir;
    r.filter = filter;
    const QStringList l = pick(r, parent);
    return l.isEmpty() ? QString() : l.first();
}

QStringList Dialogs::openFiles(const QString &title, const QString &dir, const QString &filter, QWidget *parent)
{
    FileRequest r;
    r.mode = FileRequest::OpenFiles;
    r.title = title;
    r.directory = dir;
    r.filter = filter;
    return pick(r, parent);
}

QString Dialogs::saveFile(const QString &title, const QString &dirOrName, const QString &filter,
                          QString *selectedFilter, QWidget *parent)
{
    FileRequest r;
    r.mode = FileRequest::SaveFile;
    r.title = title;
    // All of dirOrName goes in as the directory with no file name, so pickFiles passes it
    // unchanged as the dialog's starting path.
    r.directory = dirOrName;
    r.filter = filter;
    r.selectedFilter = selectedFilter;
    const QStringList l = pick(r, parent);
    return l.isEmpty() ? QString() : l.first();
}

QString Dialogs::folder(const QString &title, const QString &dir, QWidget *parent)
{
    FileRequest r;
    r.mode = FileRequest::Folder;
    r.title = title;
    // Setting the caption puts folderCaption in the window title, so the title text goes to the
    // label above the tree.
    r.caption = folderCaption();
    r.directory = dir;
    const QStringList l = pick(r, parent);
    return l.isEmpty() ? QString() : l.first();
}

int Dialogs::exec(QDialog *dialog)
{
    ModalScope scope;
    return provider()->execDialog(dialog);
}

int ScriptedDialogProvider::message(QWidget *, const MessageRequest &request)
{
    // Each request is recorded before it is answered, so tests see it even when the answer queue
    // is empty.
    messages.append({request.kind, request.text, request.buttons, request.title});
    // Queued answers are consumed front first; once they run out, every message gets
    // defaultMessageAnswer.
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    return defaultMessageAnswer;
}

QStringList ScriptedDialogProvider::pickFiles(QWidget *, const FileRequest &request)
{
    fileRequests.append(request);
    if (!fileAnswers.isEmpty())
        return fileAnswers.takeFirst();
    // An empty list reads as a cancel to callers.
    return {};
}

std::unique_ptr<ProgressWindow> ScriptedDialogProvider::openProgress(QWidget *, const QString &title)
{
    progressTitles.append(title);
    return std::make_unique<ScriptedProgressWindow>(this);
}

int ScriptedDialogProvider::execDialog(QDialog *dialog)
{
    dialogsShown.append(dialog->objectName());
    if (dialogHandler)
        return dialogHandler(dialog);
    // Rejecting sets the dialog's own result before Rejected is returned, so code that reads
    // dialog->result() sees the same answer.
    dialog->reject();
    return QDialog::Rejected;
}

} // namespace corvina
