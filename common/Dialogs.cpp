#include "common/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace corvina {

namespace {

QtDialogProvider g_qtProvider;
DialogProvider *g_provider = nullptr;
std::function<void()> g_before;
std::function<void()> g_after;
QWidget *g_defaultParent = nullptr;
QString g_title = QStringLiteral("Corvina");

// Runs the before/after hooks around one modal interaction, even when it throws.
class ModalScope {
public:
    ModalScope() { if (g_before) g_before(); }
    ~ModalScope() { if (g_after) g_after(); }
};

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

constexpr ButtonMap kButtons[] = {
    {MbYes, QMessageBox::Yes},       {MbNo, QMessageBox::No},
    {MbOk, QMessageBox::Ok},         {MbCancel, QMessageBox::Cancel},
    {MbAll, QMessageBox::YesToAll},  {MbAbort, QMessageBox::Abort},
    {MbRetry, QMessageBox::Retry},   {MbIgnore, QMessageBox::Ignore},
};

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
    int defaultButton = request.defaultButton ? request.defaultButton : firstButton(request.buttons);
    for (const auto &b : kButtons) {
        if (!(request.buttons & b.ours))
            continue;
        QPushButton *button = box.addButton(b.qt);
        if (b.ours == MbAll)
            button->setText(QMessageBox::tr("&All"));
        if (b.ours == defaultButton)
            box.setDefaultButton(button);
    }
    if (request.buttons & MbCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (request.buttons & MbNo)
        box.setEscapeButton(QMessageBox::No);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto &b : kButtons)
        if (b.qt == clicked)
            return b.ours;
    return (request.buttons & MbCancel) ? MbCancel : (request.buttons & MbNo) ? MbNo : MbOk;
}

QStringList QtDialogProvider::pickFiles(QWidget *parent, const FileRequest &request)
{
    switch (request.mode) {
    case FileRequest::OpenFile: {
        const QString f = QFileDialog::getOpenFileName(parent, request.title, request.directory,
                                                       request.filter, request.selectedFilter);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileRequest::OpenFiles:
        return QFileDialog::getOpenFileNames(parent, request.title, request.directory, request.filter,
                                             request.selectedFilter);
    case FileRequest::SaveFile: {
        QString start = request.directory;
        if (!request.fileName.isEmpty())
            start = start.isEmpty() ? request.fileName : start + QLatin1Char('/') + request.fileName;
        const QString f = QFileDialog::getSaveFileName(parent, request.title, start, request.filter,
                                                       request.selectedFilter);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileRequest::Folder: {
        const QString f = QFileDialog::getExistingDirectory(parent, request.title, request.directory);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    }
    return {};
}

int QtDialogProvider::execDialog(QDialog *dialog)
{
    return dialog->exec();
}

void Dialogs::setProvider(DialogProvider *provider) { g_provider = provider; }

DialogProvider *Dialogs::provider() { return g_provider ? g_provider : &g_qtProvider; }

void Dialogs::setModalHooks(std::function<void()> before, std::function<void()> after)
{
    g_before = std::move(before);
    g_after = std::move(after);
}

void Dialogs::setDefaultParent(QWidget *parent) { g_defaultParent = parent; }

void Dialogs::setApplicationTitle(const QString &title) { g_title = title; }

QString Dialogs::applicationTitle() { return g_title; }

int Dialogs::message(const MessageRequest &request, QWidget *parent)
{
    MessageRequest r = request;
    if (r.title.isEmpty())
        r.title = g_title;
    ModalScope scope;
    return provider()->message(parentOr(parent), r);
}

void Dialogs::information(const QString &text, QWidget *parent)
{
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
    return message({MsgKind::Confirmation, QString(), text, MbYes | MbNo, MbYes}, parent) == MbYes;
}

int Dialogs::ask(MsgKind kind, const QString &text, int buttons, int defaultButton, QWidget *parent)
{
    return message({kind, QString(), text, buttons, defaultButton}, parent);
}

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

QStringList Dialogs::openFiles(const QString &title, const QString &dir, const QString &filter,
                               QWidget *parent)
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
    messages.append({request.kind, request.text, request.buttons});
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    return defaultMessageAnswer;
}

QStringList ScriptedDialogProvider::pickFiles(QWidget *, const FileRequest &request)
{
    fileRequests.append(request);
    if (!fileAnswers.isEmpty())
        return fileAnswers.takeFirst();
    return {};
}

int ScriptedDialogProvider::execDialog(QDialog *dialog)
{
    dialogsShown.append(dialog->objectName());
    if (dialogHandler)
        return dialogHandler(dialog);
    dialog->reject();
    return QDialog::Rejected;
}

} // namespace corvina
