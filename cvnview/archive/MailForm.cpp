/*
 * Builds the mail dialog: the TO, CC, Subject and Message fields, an attachment list with Browse
 * and Remove, and Send and Cancel. Button clicks, and Delete in the list, are passed to the owning
 * MailCommand. That command reads and changes the form through its public widgets and the methods
 * defined here. Each list item shows a path and may also keep, under NativeRole, the exact bytes
 * to attach. attachments() returns those bytes in list order.
 */
#include "cvnview/archive/MailForm.h"

#include "common/Application.h"
#include "cvnview/archive/MailCommand.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina {

namespace {

// Items without this role are attached as QFile::encodeName of their shown text.
constexpr int NativeRole = Qt::UserRole + 1;

// A memo as the user knows it: Tab leaves it, Enter starts a new line.
QPlainTextEdit *memo(QWidget *parent, const char *name, const QString &accessible, int lines)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessible);
    edit->setTabChangesFocus(true);
    // The height fits exactly the given number of lines. For example, spacing 17 and frame 1 with
    // 2 lines give 34 + 2 + 8 = 44 pixels, and long addresses scroll sideways instead of wrapping.
    // With zero lines the height is left to the layout.
    if (lines > 0) {
        const int line = edit->fontMetrics().lineSpacing();
        edit->setFixedHeight(line * lines + 2 * edit->frameWidth() + 8);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    return edit;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &accessible)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(accessible);
    // No button is auto-default, so Enter in the subject line does not press Send.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TMailForm::TMailForm(MailCommand &command, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_command(command)
{
    setObjectName(QStringLiteral("MailForm"));
    setWindowTitle(tr("Send Mail"));
    setAccessibleName(tr("Send Mail"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("mail-message-new"), QIcon::fromTheme(QStringLiteral("mail-send"))));
    setProperty("helpContext", HelpContext);

    EdtTO = memo(this, "EdtTO", tr("TO"), 2);
    EdtCC = memo(this, "EdtCC", tr("CC"), 2);
    EdtSubject = new QLineEdit(this);
    EdtSubject->setObjectName(QStringLiteral("EdtSubject"));
    EdtSubject->setAccessibleName(tr("Subject"));
    EdtMessage = memo(this, "EdtMessage", tr("Message"), 0);
    // The memo helper sets no wrap only for fixed-height memos, so the body needs it set here.
    EdtMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    EdtMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EdtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    GroupBox1 = new QGroupBox(tr("Attached Files"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setAccessibleName(tr("Attached Files"));
    LstFiles = new QListWidget(GroupBox1);
    LstFiles->setObjectName(QStringLiteral("LstFiles"));
    LstFiles->setAccessibleName(tr("Attached files"));
    // Extended selection lets Remove and Delete act on several rows at once.
    LstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Eliding in the middle keeps both the start of a long path and its file name visible.
    LstFiles->setTextElideMode(Qt::ElideMiddle);
    BtnBrowse = button(GroupBox1, "BtnBrowse", tr("&Browse..."), tr("Browse"));
    BtnRemove = button(GroupBox1, "BtnRemove", tr("&Remove"), tr("Remove"));
    BtnSend = button(this, "BtnSend", tr("&Send"), tr("Send"));
    BtnDone = button(this, "BtnDone", tr("Cancel"), tr("Cancel"));

    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        // The buddy makes the label's mnemonic, such as Alt+T, move focus to its field.
        l->setBuddy(buddy);
        return l;
    };
    auto *fields = new QGridLayout;
    fields->addWidget(label(tr("&TO:"), EdtTO), 0, 0, Qt::AlignTop);
    fields->addWidget(EdtTO, 0, 1);
    fields->addWidget(label(tr("&CC:"), EdtCC), 1, 0, Qt::AlignTop);
    fields->addWidget(EdtCC, 1, 1);
    fields->addWidget(label(tr("Su&bject"), EdtSubject), 2, 0);
    fields->addWidget(EdtSubject, 2, 1);

    auto *fileButtons = new QVBoxLayout;
    fileButtons->addWidget(BtnBrowse);
    fileButtons->addWidget(BtnRemove);
    fileButtons->addStretch();
    auto *files = new QHBoxLayout(GroupBox1);
    files->addWidget(LstFiles, 1);
    files->addLayout(fileButtons);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSend);
    buttons->addWidget(BtnDone);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(fields);
    // Extra height is shared 3 to 2 between the message body and the attachment group.
    layout->addWidget(EdtMessage, 3);
    layout->addWidget(GroupBox1, 2);
    layout->addLayout(buttons);
    // The size is at least 480 by 460 and grows to the layout's minimum when that is larger, for
    // example with big fonts.
    setFixedSize(QSize(480, 460).expandedTo(layout->minimumSize()));

    setTabOrder(EdtTO, EdtCC);
    setTabOrder(EdtCC, EdtSubject);
    setTabOrder(EdtSubject, EdtMessage);
    setTabOrder(EdtMessage, LstFiles);
    setTabOrder(LstFiles, BtnBrowse);
    setTabOrder(BtnBrowse, BtnRemove);
    setTabOrder(BtnRemove, BtnSend);
    setTabOrder(BtnSend, BtnDone);

    // Each handler receives the form itself; Cancel only rejects the dialog and never reaches the
    // command.
    connectGuarded(BtnBrowse, &QPushButton::clicked, this, [this] { m_command.BtnBrowseClick(*this); });
    connectGuarded(BtnRemove, &QPushButton::clicked, this, [this] { m_command.BtnRemoveClick(*this); });
    connectGuarded(BtnSend, &QPushButton::clicked, this, [this] { m_command.BtnSendClick(*this); });
    connect(BtnDone, &QPushButton::clicked, this, &QDialog::reject);
    // The filter catches Delete in the list; see eventFilter.
    LstFiles->installEventFilter(this);
    EdtTO->setFocus();
}

void TMailForm::addAttachment(const QString &path, const QByteArray &native)
{
    auto *item = new QListWidgetItem(path, LstFiles);
    item->setToolTip(path);
    // Native bytes are stored only when they differ from the encoded path. Browse passes none, so
    // its files are attached as QFile::encodeName of their text.
    if (!native.isEmpty() && native != QFile::encodeName(path))
        item->setData(NativeRole, native);
}

QList<QByteArray> TMailForm::attachments() const
{
    QList<QByteArray> paths;
    for (int row = 0; row < LstFiles->count(); ++row) {
        const QListWidgetItem *item = LstFiles->item(row);
        const QByteArray native = item->data(NativeRole).toByteArray();
        // An item without native bytes falls back to re-encoding its shown text.
        paths.append(native.isEmpty() ? QFile::encodeName(item->text()) : native);
    }
    return paths;
}

void TMailForm::clearFields()
{
    // The attachment list is emptied as well, and focus returns to TO, ready for a new message.
    EdtTO->clear();
    EdtCC->clear();
    EdtSubject->clear();
    EdtMessage->clear();
    LstFiles->clear();
    EdtTO->setFocus();
}

bool TMailForm::eventFilter(QObject *watched, QEvent *event)
{
    // Delete without modifiers removes the selected attachments.
    if (watched == LstFiles && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out so keypad Delete also counts, while Shift+Delete or
        // Ctrl+Delete pass through. Returning true keeps the list from also handling the key.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            runGuarded([this] { m_command.BtnRemoveClick(*this); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace corvina
