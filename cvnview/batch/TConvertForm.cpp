/*
 * Builds the conversion dialog in code, loads its stored choices from the Conversion key, and
 * writes them back through done() on every close. The constructor wires the buttons, the target
 * field and the two resize boxes to their handlers, and setMode switches the captions between
 * converting into a folder and saving one file. BitBtn1Click checks the target before accepting.
 * TargetDirChange follows a typed extension into the format list. settings() turns the controls
 * into a ConvertSettings for the caller.
 */
#include "cvnview/batch/TConvertForm.h"

#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "common/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvina {

namespace {

// Both readSettings and writeSettings use this key, so values stored on one close come back when
// the next dialog is created.
QString conversionKey()
{
    return QString::fromLatin1(kRootKey) + QStringLiteral("\\Conversion");
}

// The range is set before the value: a new QSpinBox's default range is 0 to 99, so setting 100
// first would clamp it to 99.
QSpinBox *spin(QWidget *parent, const char *name, int low, int high, int value)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

// Items are added in order, so an item's index is the number stored and read back for that box.
QComboBox *dropDown(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

TConvertForm::TConvertForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConvertForm"));
    // With the SetFixedSize layout the user can't resize the dialog; it resizes itself as the size
    // groups are shown or hidden.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    TargetDirLabel = new QLabel(this);
    TargetDir = new QLineEdit(this);
    TargetDir->setObjectName(QStringLiteral("TargetDir"));
    TargetDirLabel->setBuddy(TargetDir);
    // NoFocus keeps the button out of the tab order; F3 in the field opens the same browser.
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    // A format's position in this list is the index stored as ConvertTo and passed on as
    // formatIndex, and TargetDirChange looks extensions up in the same list.
    RadioGroup1 = dropDown(this, "RadioGroup1", writableFormats());
    RadioGroup2 = dropDown(
        this, "RadioGroup2",
        {"Automatic", "Monochrome", "16 color", "256 color", "True color", "16 system colors", "JPEG grayscale"});
    Resize = check(this, "Resize", QStringLiteral("&Resize Image"));
    ResizeWithRatio = check(this, "ResizeWithRatio", QStringLiteral("Resi&ze Image Proportionally"));

    SizeGroup = new QGroupBox(QStringLiteral("New Image Size"), this);
    SizeGroup->setObjectName(QStringLiteral("SizeGroup"));
    // Absolute size, 2 to 99999 each, shown only while Resize is checked.
    Width = spin(SizeGroup, "Width", 2, 99999, 100);
    Height = spin(SizeGroup, "Height", 2, 99999, 100);
    auto *sizeForm = new QFormLayout(SizeGroup);
    sizeForm->addRow(QStringLiteral("Image &Width"), Width);
    sizeForm->addRow(QStringLiteral("Image &Height"), Height);

    RatioGroup = new QGroupBox(QStringLiteral("New Image Size"), this);
    RatioGroup->setObjectName(QStringLiteral("RatioGroup"));
    WidthRatio = spin(RatioGroup, "WidthRatio", 2, 9999, 100);
    HeightRatio = spin(RatioGroup, "HeightRatio", 2, 9999, 100);
    auto *ratioForm = new QFormLayout(RatioGroup);
    ratioForm->addRow(QStringLiteral("New &Width (%)"), WidthRatio);
    ratioForm->addRow(QStringLiteral("New &Height (%)"), HeightRatio);

    GroupBox1 = new QGroupBox(QStringLiteral("JPG Save Options"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    JPGSaveQuality = spin(GroupBox1, "JPGSaveQuality", 0, 100, 80);
    JPGSmoothQuality = spin(GroupBox1, "JPGSmoothQuality", 0, 100, 0);
    auto *jpgForm = new QFormLayout(GroupBox1);
    jpgForm->addRow(QStringLiteral("Save &Quality"), JPGSaveQuality);
    jpgForm->addRow(QStringLiteral("S&moothing"), JPGSmoothQuality);

    TIFFCompression = dropDown(this, "TIFFCompression", {"None", "CCITT", "FAXCCITT3", "FAXCCITT4", "LZW", "PACKBITS"});
    SavePNGInterlaced = check(this, "SavePNGInterlaced", QStringLiteral("Save &PNG interlaced"));
    PromptOverwrite = check(this, "PromptOverwrite", QStringLiteral("Prompt before &overwriting"));

    // No caption yet: setMode, called at the end of the constructor, gives it Convert or Save.
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    // Layout in tab order.
    auto *layout = new QVBoxLayout(this);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(TargetDir, 1);
    targetRow->addWidget(SpeedButton1);
    layout->addWidget(TargetDirLabel);
    layout->addLayout(targetRow);
    auto *grid = new QGridLayout;
    auto *imageLabel = new QLabel(QStringLiteral("Target &Image"), this);
    imageLabel->setBuddy(RadioGroup1);
    auto *resLabel = new QLabel(QStringLiteral("Save Reso&lution"), this);
    resLabel->setBuddy(RadioGroup2);
    grid->addWidget(imageLabel, 0, 0);
    grid->addWidget(RadioGroup1, 0, 1);
    grid->addWidget(resLabel, 1, 0);
    grid->addWidget(RadioGroup2, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(Resize);
    layout->addWidget(ResizeWithRatio);
    layout->addWidget(SizeGroup);
    layout->addWidget(RatioGroup);
    layout->addWidget(GroupBox1);
    auto *tiffRow = new QHBoxLayout;
    auto *tiffLabel = new QLabel(QStringLiteral("TI&FF Compression"), this);
    tiffLabel->setBuddy(TIFFCompression);
    tiffRow->addWidget(tiffLabel);
    tiffRow->addWidget(TIFFCompression, 1);
    layout->addLayout(tiffRow);
    layout->addWidget(SavePNGInterlaced);
    layout->addWidget(PromptOverwrite);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint as its fixed size, so showing or hiding SizeGroup or
    // RatioGroup resizes the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // OK stores the settings: a failing store ends in the error box, not in the dialog's loop.
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // A target name whose extension is a known format switches RadioGroup1 to that format.
    connect(TargetDir, &QLineEdit::textChanged, this, &TConvertForm::TargetDirChange);
    connect(Resize, &QCheckBox::clicked, this, &TConvertForm::ResizeClick);
    connect(ResizeWithRatio, &QCheckBox::clicked, this, &TConvertForm::ResizeWithRatioClick);
    TargetDir->installEventFilter(this);

    // A value that cannot be read is reported; the dialog shows with the
    // values read before it.
    runGuarded([this] { readSettings(); });
    // The resize boxes are not stored, so after reading both are unchecked and both size groups
    // are hidden.
    updateGroups();
    // Starts in convert mode; callers switch with setMode before showing.
    setMode(Mode::Convert);
    TargetDir->setFocus();
}

// Returning true consumes F3 so the line edit never receives it; every other event is handled
// normally.
bool TConvertForm::eventFilter(QObject *watched, QEvent *event)
{
    // F3 in the name field opens the browser (TargetDirKeyDown).
    if (watched == TargetDir && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        SpeedButton1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TConvertForm::readSettings()
{
    TRegistry reg;
    reg.OpenKey(conversionKey(), false);
    // An index outside the box's items falls back to the first item; for example a stored
    // TIFFCompression of 9 with six items selects None.
    auto index = [&reg](QComboBox *box, const char *name) {
        const int i = reg.ReadInteger(QLatin1String(name));
        box->setCurrentIndex(i >= 0 && i < box->count() ? i : 0);
    };
    index(RadioGroup1, "ConvertTo");
    index(RadioGroup2, "SaveRes");
    // QSpinBox clamps to its range, so a stored quality of 150 shows as 100.
    JPGSaveQuality->setValue(reg.ReadInteger(QStringLiteral("JPGSaveQuality")));
    JPGSmoothQuality->setValue(reg.ReadInteger(QStringLiteral("JPGSmoothQuality")));
    index(TIFFCompression, "TIFFCompression");
    SavePNGInterlaced->setChecked(reg.ReadBool(QStringLiteral("SavePNGInterlaced")));
    PromptOverwrite->setChecked(reg.ReadBool(QStringLiteral("PromptOverwrite")));
}

// All values go into one batch and are stored by commit; the resize choice and the sizes are not
// among them.
void TConvertForm::writeSettings() const
{
    RegistryBatch batch(RegRoot::CurrentUser, conversionKey());
    batch.writeInteger(QStringLiteral("ConvertTo"), RadioGroup1->currentIndex());
    batch.writeInteger(QStringLiteral("SaveRes"), RadioGroup2->currentIndex());
    batch.writeInteger(QStringLiteral("JPGSaveQuality"), JPGSaveQuality->value());
    batch.writeInteger(QStringLiteral("JPGSmoothQuality"), JPGSmoothQuality->value());
    batch.writeInteger(QStringLiteral("TIFFCompression"), TIFFCompression->currentIndex());
    batch.writeBool(QStringLiteral("SavePNGInterlaced"), SavePNGInterlaced->isChecked());
    batch.writeBool(QStringLiteral("PromptOverwrite"), PromptOverwrite->isChecked());
    batch.commit();
}

// Accept, Cancel and Escape all end here, so settings are written even when the user cancels; if
// writing throws, QDialog::done is not reached and the dialog stays open.
void TConvertForm::done(int result)
{
    writeSettings();
    QDialog::done(result);
}

// Only captions change; the target text is kept, so the same field holds a folder in one mode and
// a file name in the other.
void TConvertForm::setMode(Mode mode)
{
    m_mode = mode;
    const bool convert = mode == Mode::Convert;
    setWindowTitle(convert ? QStringLiteral("Convert Images") : QStringLiteral("Save As"));
    TargetDirLabel->setText(convert ? QStringLiteral("Target &directory") : QStringLiteral("File &name"));
    BitBtn1->setText(convert ? QStringLiteral("&Convert") : QStringLiteral("&Save"));
}

// Resize wins if both boxes were checked; with neither, resize keeps ConvertSettings' default.
// Size and percent are filled either way, and resize tells the caller which one applies.
ConvertSettings TConvertForm::settings() const
{
    ConvertSettings s;
    s.formatIndex = RadioGroup1->currentIndex();
    s.write.imageWriteRes = RadioGroup2->currentIndex();
    s.write.tifSaveCompress = TIFFCompression->currentIndex();
    s.write.jpegQuality = JPGSaveQuality->value();
    s.write.jpegSmooth = JPGSmoothQuality->value();
    s.write.pngInterlaced = SavePNGInterlaced->isChecked();
    if (Resize->isChecked()) {
        s.resize = ConvertSettings::ResizeMode::ToSize;
    } else if (ResizeWithRatio->isChecked()) {
        s.resize = ConvertSettings::ResizeMode::ByPercent;
    }
    s.size = QSize(Width->value(), Height->value());
    s.percent = QSize(WidthRatio->value(), HeightRatio->value());
    return s;
}

// Save mode accepts any non-blank name, and a blank one does nothing. Convert mode first offers
// the current folder for a blank target. It then offers to create a missing folder, and it accepts
// only once the path is a directory.
void TConvertForm::BitBtn1Click()
{
    if (m_mode == Mode::Save) {
        if (!TargetDir->text().trimmed().isEmpty())
            accept();
        return;
    }
    if (TargetDir->text().trimmed().isEmpty()) {
        const int answer =
            Dialogs::ask(MsgKind::Confirmation,
                         QStringLiteral("Images will be saved in \r\n") + m_currentFolder + QStringLiteral("?"),
                         MbOk | MbCancel, MbOk, this);
        if (answer != MbOk)
            return;
        TargetDir->setText(m_currentFolder);
    }
    const QString folder = TargetDir->text().trimmed();
    if (!QFileInfo(folder).isDir()) {
        if (!Dialogs::confirm(QStringLiteral("Directory not found!\r\nCreate ") + folder + QStringLiteral("?"), this))
            return;
        QDir().mkpath(folder);
        // This isDir test, not mkpath's own result, decides whether creating worked.
        if (!QFileInfo(folder).isDir()) {
            Dialogs::error(QStringLiteral("Fail to create directory!"), this);
            return;
        }
    }
    accept();
}

void TConvertForm::BitBtn2Click()
{
    reject();
}

// Save mode opens a file chooser at the typed name. Convert mode opens a folder chooser at the
// typed folder if it exists, else at the current folder. An empty answer means the user cancelled,
// and the text is kept.
void TConvertForm::SpeedButton1Click()
{
    if (m_mode == Mode::Save) {
        const QString name =
            Dialogs::saveFile(QString(), TargetDir->text(), QStringLiteral("Al files (*)"), nullptr, this);
        if (!name.isEmpty())
            TargetDir->setText(name);
        return;
    }
    const QString current = TargetDir->text().trimmed();
    const QString start = QFileInfo(current).isDir() ? current : m_currentFolder;
    const QString folder = Dialogs::folder(QStringLiteral("Please select target directory"), start, this);
    if (!folder.isEmpty())
        TargetDir->setText(folder);
}

void TConvertForm::TargetDirChange(const QString &text)
{
    // The extension counts only after the last slash. For "out/pic.jpg" the dot at 7 is past the
    // slash at 3, giving "JPG". "my.dir/pic" (dot 2, slash 6) is left alone, and so is a name with
    // no dot (both -1).
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return;
    // The upper-cased extension must match a list entry exactly; an unknown one keeps the current
    // format.
    const qsizetype i = writableFormats().indexOf(text.mid(dot + 1).toUpper());
    if (i >= 0)
        RadioGroup1->setCurrentIndex(int(i));
}

// clicked fires only on user action, not on the setChecked below, so unchecking the other box
// doesn't call its handler. Both boxes may end up unchecked.
void TConvertForm::ResizeClick()
{
    if (Resize->isChecked())
        ResizeWithRatio->setChecked(false);
    updateGroups();
}

void TConvertForm::ResizeWithRatioClick()
{
    if (ResizeWithRatio->isChecked())
        Resize->setChecked(false);
    updateGroups();
}

// Each group follows its own box, so while the boxes exclude each other at most one size group is
// visible.
void TConvertForm::updateGroups()
{
    SizeGroup->setVisible(Resize->isChecked());
    RatioGroup->setVisible(ResizeWithRatio->isChecked());
}

} // namespace corvina
