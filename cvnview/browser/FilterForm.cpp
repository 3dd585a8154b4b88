/*
 * Builds the "Customize Filter" dialog and runs it through askMask. The tag, not the dialog's
 * result code, records the outcome: OK and Enter in the edit set it to AcceptedTag, Cancel clears
 * the text and sets 0, and closing the window leaves the 0 that askMask set beforehand. askMask
 * therefore returns text only after OK. Choosing a named mask copies its mask into the edit.
 */
#include "cvnview/browser/FilterForm.h"

#include "common/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina {

QList<std::pair<QString, QString>> TFilterForm::namedMasks()
{
    // Masks are semicolon-separated patterns in upper case; each is stored as the item data of its
    // combo box entry.
    return {
        {QStringLiteral("All supported formats"),
         QStringLiteral("*.BMP;*.JPG;*.GIF;*.PNG;*.PCX;*.ICO;*.WMF;*.TGA;*.TIF;*.PCD;*.WAV;*.MID;"
                        "*.RMI;*.AVI;*.MOV;*.MPG;*.DAT;*.CUR;*.ANI;*.ZIP")},
        {QStringLiteral("Image files"), QStringLiteral("*.BMP;*.JPG;*.GIF;*.PNG;*.PCX;*.ICO;*.WMF;*.TGA;*.TIF;*.PCD")},
        {QStringLiteral("Bitmap files (*.BMP)"), QStringLiteral("*.BMP")},
        {QStringLiteral("JPEG files (*.JPG)"), QStringLiteral("*.JPG")},
        {QStringLiteral("GIF files (*.GIF)"), QStringLiteral("*.GIF")},
        {QStringLiteral("Cusor files"), QStringLiteral("*.CUR;*.ANI")},
        {QStringLiteral("Audio files"), QStringLiteral("*.MID;*.WAV;*.RMI")},
        {QStringLiteral("Video files"), QStringLiteral("*.AVI;*.MOV;*.MPG;*.DAT")},
        {QStringLiteral("All files"), QStringLiteral("*.*")},
    };
}

TFilterForm::TFilterForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FilterForm"));
    setWindowTitle(tr("Customize Filter"));

    Label1 = new QLabel(tr("&Filter"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Filter = new QLineEdit(this);
    Filter->setObjectName(QStringLiteral("Filter"));
    Filter->setMinimumWidth(244);
    Label1->setBuddy(Filter);

    FilterComboBox1 = new QComboBox(this);
    FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox1"));
    FilterComboBox1->setMinimumWidth(244);
    for (const auto &[name, mask] : namedMasks())
        FilterComboBox1->addItem(name, mask);
    // Starting with no current item means the box shows no name at first and choosing any entry,
    // the first included, fires activated.
    FilterComboBox1->setCurrentIndex(-1);

    BitBtn1 = new QPushButton(tr("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(tr("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Filter);
    layout->addWidget(FilterComboBox1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    resize(266, 114);

    connect(BitBtn1, &QPushButton::clicked, this, &TFilterForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFilterForm::BitBtn2Click);
    // Enter in the edit presses OK.
    connect(Filter, &QLineEdit::returnPressed, this, &TFilterForm::BitBtn1Click);
    // activated fires only on a user choice, not on the setCurrentIndex call above.
    connect(FilterComboBox1, &QComboBox::activated, this, &TFilterForm::FilterComboBox1Change);
    Filter->setFocus();
}

void TFilterForm::BitBtn1Click()
{
    m_tag = AcceptedTag;
    accept();
}

void TFilterForm::BitBtn2Click()
{
    Filter->clear();
    m_tag = 0;
    reject();
}

void TFilterForm::FilterComboBox1Change(int index)
{
    // An index of -1 means no entry, so the edit keeps what the user typed.
    if (index >= 0)
        Filter->setText(FilterComboBox1->itemData(index).toString());
}

std::optional<QString> TFilterForm::askMask(const QString &current, QWidget *parent)
{
    TFilterForm form(parent);
    // Resetting the tag first makes closing the window count as a cancel.
    form.setTag(0);
    form.Filter->setText(current);
    // The current mask is selected so that typing replaces it whole.
    form.Filter->selectAll();
    Dialogs::exec(&form);
    if (form.tag() != AcceptedTag)
        return std::nullopt;
    return form.Filter->text();
}

} // namespace corvina
