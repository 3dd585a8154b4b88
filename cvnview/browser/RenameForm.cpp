/*
 * Builds the fixed-size "Rename" dialog: the old and new names in a two-column grid, with OK and
 * Cancel below. OK accepts and Cancel rejects, and the caller fills OldName and reads both edits.
 * Focus starts in the new-name edit.
 */
#include "cvnview/browser/RenameForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvina {

TRenameForm::TRenameForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("RenameForm"));
    setWindowTitle(tr("Rename"));
    setProperty("helpContext", HelpContext);

    Label1 = new QLabel(tr("&Old name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(tr("Enter &new name"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    NewName = new QLineEdit(this);
    NewName->setObjectName(QStringLiteral("NewName"));
    NewName->setAccessibleName(tr("New name"));
    // The label's "&n" mnemonic moves focus to the new-name edit.
    Label2->setBuddy(NewName);
    BitBtn1 = new QPushButton(tr("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, OK is pressed by Enter in either edit.
    BitBtn1->setDefault(true);
    BitBtn1->setAccessibleName(tr("OK"));
    BitBtn2 = new QPushButton(tr("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAccessibleName(tr("Cancel"));
    // Made last, so it comes last in the tab order.
    OldName = new QLineEdit(this);
    OldName->setObjectName(QStringLiteral("OldName"));
    OldName->setAccessibleName(tr("Old name"));
    // The "&O" mnemonic reaches the old-name edit, even though it comes last in the tab order.
    Label1->setBuddy(OldName);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(OldName, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(NewName, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    // The button row spans both grid columns, with the buttons pushed to the right.
    grid->addLayout(buttons, 2, 0, 1, 2);
    // The size 266 by 132 grows to the minimum size hint, so longer translated labels still fit.
    setFixedSize(QSize(266, 132).expandedTo(minimumSizeHint()));

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    NewName->setFocus();
}

} // namespace corvina
