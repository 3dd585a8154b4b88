#pragma once
// "New Folder": one edit holding the proposed path of the folder to create.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvina {

class TNewFolderForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 2;
    explicit TNewFolderForm(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *NewFolder;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

} // namespace corvina
