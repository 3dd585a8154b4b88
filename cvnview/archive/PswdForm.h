#pragma once
// The password question of an extraction: one encrypted entry, answered
// with a password, Skip, Skip All or Cancel. The answer is the tag.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvina {

class TPswdForm : public QDialog {
    Q_OBJECT
public:
    enum Tag { Closed = 0, Ok = 250, Skip = 251, SkipAll = 252, Cancel = 255 };

    explicit TPswdForm(QWidget *parent = nullptr);

    // The entry asked for, shortened in the middle when too long.
    void setEntryName(const QString &name);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // At most 80 characters, as typed.
    QString password() const;

    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn2Click();

    QLabel *Filename = nullptr;
    QLabel *PasswordLabel = nullptr;
    QLineEdit *Password = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *BitBtn4 = nullptr;
    QPushButton *BitBtn2 = nullptr;

private:
    void closeWith(int tag);

    int m_tag = Closed;
};

} // namespace corvina
