#pragma once
// "Select Files": a mask and whether matching files are selected or
// deselected.

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvina {

class TSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectForm(QWidget *parent = nullptr);

    // The radio group "Action": 0 select files, 1 deselect files.
    int actionIndex() const;
    void setActionIndex(int index);

    QLabel *Label1;
    QLineEdit *SelectMask;
    QGroupBox *Action;
    QRadioButton *ActionSelect;
    QRadioButton *ActionDeselect;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

} // namespace corvina
