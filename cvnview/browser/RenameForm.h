#pragma once
// "Rename": the old name (editable) and the new name of one entry.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvina {

class TRenameForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 2;
    explicit TRenameForm(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *OldName;
    QLabel *Label2;
    QLineEdit *NewName;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

} // namespace corvina
