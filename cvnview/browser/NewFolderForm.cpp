/*
 * Builds the fixed-size "New Folder" dialog: a label, one line edit and OK/Cancel buttons. OK
 * accepts and Cancel rejects, and the caller reads the NewFolder edit after the dialog closes.
 */
#include "cvnview/browser/NewFolderForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina {

TNewFolderForm::TNewFolderForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("NewFolderForm"));
    setWindowTitle(tr("New Folder"));
    setProperty("helpContext", HelpContext);

    Label1 = new QLabel(tr("Enter &new folder name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    NewFolder = new QLineEdit(this);
    NewFolder->setObjectName(QStringLiteral("NewFolder"));
    NewFolder->setAccessibleName(tr("New folder name"));
    // The label's "&n" mnemonic moves focus to the edit.
    Label1->setBuddy(NewFolder);
    BitBtn1 = new QPushButton(tr("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, OK is pressed by Enter while the edit has focus.
    BitBtn1->setDefault(true);
    BitBtn1->setAccessibleName(tr("OK"));
    BitBtn2 = new QPushButton(tr("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAccessibleName(tr("Cancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(NewFolder);
    layout->addLayout(buttons);
    // The size 263 by 99 grows to the minimum size hint, so longer translated texts are not cut
    // off.
    setFixedSize(QSize(263, 99).expandedTo(minimumSizeHint()));

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Focus starts in the edit, so the name can be typed at once.
    NewFolder->setFocus();
}

} // namespace corvina
