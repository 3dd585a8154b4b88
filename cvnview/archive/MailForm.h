#pragma once
// The mail dialog: recipients, subject, text and the attached files. The
// work of its buttons and keys is MailCommand's.

#include <QByteArray>
#include <QDialog>
#include <QList>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace corvina {

class MailCommand;

class TMailForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 430;

    explicit TMailForm(MailCommand &command, QWidget *parent = nullptr);

    // Appends one line to LstFiles; native holds the path's own bytes when
    // its name is not valid UTF-8 (empty: the text's encoding).
    void addAttachment(const QString &path, const QByteArray &native = {});
    // The path bytes of every line of LstFiles, first to last.
    QList<QByteArray> attachments() const;
    // Empties every field and the attachment list, ready for another message.
    void clearFields();

    QPlainTextEdit *EdtTO;
    QPlainTextEdit *EdtCC;
    QLineEdit *EdtSubject;
    QPlainTextEdit *EdtMessage;
    QGroupBox *GroupBox1;
    QListWidget *LstFiles;
    QPushButton *BtnBrowse;
    QPushButton *BtnRemove;
    QPushButton *BtnSend;
    QPushButton *BtnDone;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MailCommand &m_command;
};

} // namespace corvina
