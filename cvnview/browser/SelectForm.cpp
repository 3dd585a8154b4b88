/*
 * Builds the Select Files dialog, laid out at a fixed size: a mask line edit under its label, a
 * Select or Deselect radio pair, and OK and Cancel buttons. OK accepts and Cancel rejects;
 * actionIndex() and setActionIndex() map the radio pair to 0 and 1.
 */
#include "cvnview/browser/SelectForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvina {

TSelectForm::TSelectForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SelectForm"));
    setWindowTitle(tr("Select Files"));

    Label1 = new QLabel(tr("Select files &matched  with"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SelectMask = new QLineEdit(QStringLiteral("*.*"), this);
    SelectMask->setObjectName(QStringLiteral("SelectMask"));
    SelectMask->setMinimumWidth(281);
    // The &m mnemonic in the label moves focus to the mask field.
    Label1->setBuddy(SelectMask);

    Action = new QGroupBox(tr("Action"), this);
    Action->setObjectName(QStringLiteral("Action"));
    ActionSelect = new QRadioButton(tr("&Select files"), Action);
    ActionDeselect = new QRadioButton(tr("&Deselect files"), Action);
    // The two radio buttons share a group box and are auto-exclusive, so checking one unchecks the
    // other.
    ActionSelect->setChecked(true);
    auto *actionLayout = new QVBoxLayout(Action);
    actionLayout->addWidget(ActionSelect);
    actionLayout->addWidget(ActionDeselect);

    BitBtn1 = new QPushButton(tr("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, OK accepts when Enter is pressed in the mask field.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(tr("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto *left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(SelectMask);
    left->addWidget(Action);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    resize(299, 138);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Typing starts in the mask field.
    SelectMask->setFocus();
}

int TSelectForm::actionIndex() const
{
    // Any state other than Deselect checked reads as 0.
    return ActionDeselect->isChecked() ? 1 : 0;
}

// Any index other than 1 checks "Select files".
void TSelectForm::setActionIndex(int index)
{
    (index == 1 ? ActionDeselect : ActionSelect)->setChecked(true);
}

} // namespace corvina
