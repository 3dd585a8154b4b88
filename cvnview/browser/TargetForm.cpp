/*
 * Provides one shared folder dialog for the whole run, and loads and saves its history of typed
 * folders through the store. chooseFolder() gets the shared instance, puts in an optional label
 * and text, and calls prepare() to set the base folder and bookmarks. It runs the dialog, reads
 * targetFolder(), then restores what it changed. OK checks the folder and offers to create it.
 * done() stores the history on every close before the dialog returns.
 */
#include "cvnview/browser/TargetForm.h"

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "common/Settings.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace corvina {

namespace {

// A function-local QPointer becomes null when the dialog is destroyed along with its parent, so
// shared() builds a new one then.
QPointer<TTargetForm> &sharedForm()
{
    static QPointer<TTargetForm> form;
    return form;
}

} // namespace

QStringList loadTargetHistory()
{
    // The stored list is cut to MaxHistory entries; a shorter list is returned whole.
    return ReadStringList(QStringLiteral("\\Target History")).mid(0, TTargetForm::MaxHistory);
}

void saveTargetHistory(const QStringList &history)
{
    WriteStringList(QStringLiteral("\\Target History"), history.mid(0, TTargetForm::MaxHistory));
}

TTargetForm::TTargetForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TargetForm"));
    setProperty("helpContext", HelpContext);

    Label1 = new QLabel(tr("Enter target &directory"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    TargetDir = new QComboBox(this);
    TargetDir->setObjectName(QStringLiteral("TargetDir"));
    TargetDir->setEditable(true);
    // Typed text never adds items by itself; storeHistory() rebuilds the list.
    TargetDir->setInsertPolicy(QComboBox::NoInsert);
    TargetDir->setMaxVisibleItems(10);
    TargetDir->setAccessibleName(tr("Target directory"));
    TargetDir->addItems(loadTargetHistory());
    // No item is preselected, and the edit text starts empty.
    TargetDir->setCurrentIndex(-1);
    TargetDir->setEditText(QString());
    // The filter sits on both the combo box and its line edit, so F3 is caught whichever has
    // focus.
    TargetDir->installEventFilter(this);
    TargetDir->lineEdit()->installEventFilter(this);
    Label1->setBuddy(TargetDir);

    Button3 = new QToolButton(this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    Button3->setToolTip(tr("Browse for folder (F3)"));
    Button3->setAccessibleName(tr("Browse for folder"));
    Button3->setAutoRaise(true);

    Label2 = new QLabel(tr("Pick directory from &bookmark list"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DirCombo = new QComboBox(this);
    DirCombo->setObjectName(QStringLiteral("DirCombo"));
    DirCombo->setMaxVisibleItems(10);
    DirCombo->setAccessibleName(tr("Bookmarks"));
    Label2->setBuddy(DirCombo);

    Button1 = new QPushButton(tr("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setAccessibleName(tr("OK"));
    Button2 = new QPushButton(tr("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(tr("Cancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(TargetDir, 1, 0);
    grid->addWidget(Button3, 1, 1);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(DirCombo, 3, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // Fixed at 338x152, or larger when the minimum size hint needs more.
    setFixedSize(QSize(338, 152).expandedTo(minimumSizeHint()));

    connect(Button1, &QPushButton::clicked, this, &TTargetForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QToolButton::clicked, this, &TTargetForm::Button3Click);
    // activated fires only on a user's pick, never on setCurrentIndex.
    connect(DirCombo, &QComboBox::activated, this, &TTargetForm::DirComboChange);
}

TTargetForm *TTargetForm::shared(QWidget *parent)
{
    QPointer<TTargetForm> &form = sharedForm();
    // parent is used only when the dialog is created; later calls ignore it.
    if (!form)
        form = new TTargetForm(parent);
    return form;
}

std::optional<QString> TTargetForm::chooseFolder(const QString &caption, const QString &currentFolder,
                                                 const QStringList &bookmarks, QWidget *parent, const QString &label,
                                                 const std::optional<QString> &text)
{
    TTargetForm *form = shared(parent);
    // The label and text are saved so a borrower's values can be put back.
    const QString savedLabel = form->Label1->text();
    const QString savedText = form->TargetDir->currentText();
    form->setWindowTitle(caption);
    if (!label.isEmpty())
        form->Label1->setText(label);
    if (text)
        form->TargetDir->setEditText(*text);
    form->prepare(currentFolder, bookmarks);
    const bool accepted = Dialogs::exec(form) == QDialog::Accepted;
    // The folder is read before the text is restored, because targetFolder() reads TargetDir.
    const QString chosen = accepted ? form->targetFolder() : QString();
    if (!label.isEmpty())
        form->Label1->setText(savedLabel);
    if (text)
        form->TargetDir->setEditText(savedText);
    if (!accepted)
        return std::nullopt;
    return chosen;
}

void TTargetForm::prepare(const QString &currentFolder, const QStringList &bookmarks)
{
    m_base = currentFolder;
    // An empty bookmark list keeps the previous pick list.
    if (!bookmarks.isEmpty()) {
        DirCombo->clear();
        // Items are added in reverse, so the last bookmark shows first.
        for (auto it = bookmarks.crbegin(); it != bookmarks.crend(); ++it)
            DirCombo->addItem(*it);
        // Nothing is selected, so picking even the first item fires activated.
        DirCombo->setCurrentIndex(-1);
    }
    TargetDir->setFocus();
    // Selecting the whole text lets typing replace it.
    TargetDir->lineEdit()->selectAll();
}

QString TTargetForm::targetFolder() const
{
    const QString text = TargetDir->currentText();
    if (text.trimmed().isEmpty())
        return QString();
    // A relative text is joined to m_base by plain concatenation. cleanPath strips a trailing
    // slash, so one is added again: base "/home/u/" and text "pics/../img" give "/home/u/img/".
    QString path = QDir::isAbsolutePath(text) ? text : m_base + text;
    path = QDir::cleanPath(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

void TTargetForm::Button1Click()
{
    const QString text = TargetDir->currentText();
    // A blank text closes the dialog as cancelled.
    if (text.trimmed().isEmpty()) {
        reject();
        return;
    }
    const QString folder = targetFolder();
    if (QFileInfo(folder).isDir()) {
        accept();
        return;
    }
    // Declining keeps the dialog open.
    if (!Dialogs::confirm(tr("Directory not found!") + QLatin1Char('\n') + tr("Create ") + text + QLatin1Char('?'),
                          this))
        return;
    // mkpath also makes missing parents; isDir confirms the result before accepting.
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) {
        accept();
        return;
    }
    // On failure the dialog stays open so the text can be changed.
    Dialogs::error(tr("Cannot create ") + text + QLatin1Char('!'), this);
}

void TTargetForm::Button3Click()
{
    const QString folder = targetFolder();
    // The picker starts in the typed folder only when that folder exists.
    const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
    const QString chosen = Dialogs::folder(tr("Select directory"), start, this);
    if (!chosen.isEmpty())
        TargetDir->setEditText(chosen);
}

void TTargetForm::DirComboChange(int index)
{
    // Index -1, which means no item, is ignored.
    if (index >= 0)
        TargetDir->setEditText(DirCombo->itemText(index));
}

bool TTargetForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only a plain F3 opens the picker; the event is consumed so it goes no further.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        Button3Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTargetForm::done(int result)
{
    // accept, reject and the close button all pass through here, so a non-blank text is stored
    // even on cancel.
    storeHistory();
    QDialog::done(result);
}

void TTargetForm::storeHistory()
{
    const QString text = TargetDir->currentText();
    if (text.trimmed().isEmpty())
        return;
    // The text moves to the front and exact duplicates of it are dropped. The combo keeps the
    // whole list; only the stored copy is cut to MaxHistory.
    QStringList history{text};
    for (int i = 0; i < TargetDir->count(); ++i)
        if (TargetDir->itemText(i) != text)
            history.append(TargetDir->itemText(i));
    // clear() also empties the edit text, so the text is put back after the refill.
    TargetDir->clear();
    TargetDir->addItems(history);
    TargetDir->setCurrentIndex(-1);
    TargetDir->setEditText(text);
    // A store failure must not escape the close; the history stays in the list.
    try {
        saveTargetHistory(history);
    } catch (const RegistryError &e) {
        Dialogs::error(e.message(), this);
    }
}

} // namespace corvina
