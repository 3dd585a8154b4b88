/*
 * Builds the password dialog of an extraction: the entry name, a masked password field and OK,
 * Skip, Skip All and Cancel. Each button ends the modal loop through closeWith, which records its
 * tag. The caller then reads tag() and password() and does not rely on the dialog result. OK is
 * enabled only while the field holds non-blank text.
 */
#include "cvnview/archive/PswdForm.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvina {

namespace {

constexpr int kNameWidth = 320;

// Auto-default is off on every button so that only OK, made default below, answers Enter; the
// accessible name drops the '&' mnemonic marker.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TPswdForm::TPswdForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PswdForm"));
    setWindowTitle(tr("Enter Password"));

    Filename = new QLabel(this);
    Filename->setObjectName(QStringLiteral("Filename"));
    // The same width bounds the label and the eliding in setEntryName, so a long name never widens
    // the fixed-size dialog.
    Filename->setMinimumWidth(kNameWidth);
    Filename->setAccessibleName(tr("Entry"));
    PasswordLabel = new QLabel(tr("&Password "), this);
    PasswordLabel->setObjectName(QStringLiteral("PasswordLabel"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setMaxLength(80);
    QFont bold = Password->font();
    bold.setBold(true);
    Password->setFont(bold);
    Password->setAccessibleName(tr("Password"));
    PasswordLabel->setBuddy(Password);

    BitBtn1 = button(this, "BitBtn1", tr("&OK"));
    BitBtn1->setDefault(true);
    BitBtn3 = button(this, "BitBtn3", tr("&Skip"));
    BitBtn4 = button(this, "BitBtn4", tr("Skip &All"));
    BitBtn2 = button(this, "BitBtn2", tr("&Cancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(Filename, 0, 0, 1, 2);
    grid->addWidget(PasswordLabel, 1, 0);
    grid->addWidget(Password, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {BitBtn1, BitBtn3, BitBtn4, BitBtn2})
        buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // OK only works with a password; it looks that way too.
    BitBtn1->setEnabled(false);
    connect(Password, &QLineEdit::textChanged, this,
            [this](const QString &text) { BitBtn1->setEnabled(!text.trimmed().isEmpty()); });
    connect(BitBtn1, &QPushButton::clicked, this, &TPswdForm::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TPswdForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TPswdForm::BitBtn4Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TPswdForm::BitBtn2Click);
    Password->setFocus();
}

void TPswdForm::setEntryName(const QString &name)
{
    Filename->setToolTip(name);
    // The full name stays available as the tooltip.
    Filename->setText(Filename->fontMetrics().elidedText(name, Qt::ElideMiddle, kNameWidth));
}

QString TPswdForm::password() const
{
    // Returned untrimmed: spaces around a password are kept, although a password of spaces alone
    // cannot be confirmed.
    return Password->text().left(80);
}

void TPswdForm::closeWith(int tag)
{
    m_tag = tag;
    // The tag carries the answer; the dialog result only ends the loop.
    done(tag == Closed ? QDialog::Rejected : QDialog::Accepted);
}

void TPswdForm::BitBtn1Click()
{
    // Checked again because the slot is public and can be called while the button is disabled.
    if (Password->text().trimmed().isEmpty())
        return;
    closeWith(Ok);
}

void TPswdForm::BitBtn3Click()
{
    closeWith(Skip);
}

void TPswdForm::BitBtn4Click()
{
    closeWith(SkipAll);
}

void TPswdForm::BitBtn2Click()
{
    closeWith(Cancel);
}

} // namespace corvina
