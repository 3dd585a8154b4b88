/*
 * A fixed-size dialog for choosing the wallpaper file and how the desktop lays it out. Four radio
 * buttons hold the display mode, and the button's index is the WallpaperDisplay value. Checking
 * one calls DisplayClick, which shows the Position group only for Custom. choice() reads the
 * widgets into a WallpaperChoice, and setChoice() writes one back. The browse button and F3 in the
 * name field both open the file picker. When shown, the dialog centres itself on its screen.
 */
#include "cvnview/viewer/WallpaperForm.h"

#include "common/Dialogs.h"
#include "common/Paths.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvina {

namespace {

// Both letter cases: the file dialog matches names exactly here.
QString pickerFilter()
{
    // Each name gives two patterns, so "BMP" yields "*.BMP *.bmp". The first filter therefore
    // lists 18 patterns.
    static const char *const extensions[] = {"BMP", "JPG", "GIF", "PNG", "PCX", "TGA", "TIF", "PCD", "ICO"};
    QStringList supported;
    for (const char *ext : extensions)
        supported << QStringLiteral("*.") + QLatin1String(ext)
                  << QStringLiteral("*.") + QString::fromLatin1(ext).toLower();
    return QStringLiteral("Supported graphics formats (") + supported.join(QLatin1Char(' '))
        + QStringLiteral(");;Bitmap files (*.BMP *.bmp);;All files (*)");
}

// Spin box for one origin coordinate, limited to 0..maximum. The arrows move it in steps of 10.
QSpinBox *originBox(QWidget *parent, const char *name, const QString &accessibleName, int maximum)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(accessibleName);
    box->setRange(0, maximum);
    box->setSingleStep(10);
    // Four digits wide.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 24);
    return box;
}

} // namespace

TWallpaperForm::TWallpaperForm(const QSize &screen, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WallpaperForm"));
    setWindowTitle(tr("Change Desktop Wallpaper"));
    setProperty("helpContext", 70);

    Label1 = new QLabel(tr("&Wallpaper file name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Wallpaper = new QLineEdit(this);
    Wallpaper->setObjectName(QStringLiteral("Wallpaper"));
    Wallpaper->setAccessibleName(tr("Wallpaper file name"));
    Wallpaper->setMinimumWidth(281);
    Label1->setBuddy(Wallpaper);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(tr("Browse for the wallpaper file"));
    SpeedButton1->setAccessibleName(tr("Browse for the wallpaper file"));
    // Tab skips the browse button. F3 in the name field is the keyboard route to it.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    Display = new QGroupBox(tr("Wallpaper Display"), this);
    Display->setObjectName(QStringLiteral("Display"));
    auto *displayLayout = new QVBoxLayout(Display);
    const QString captions[] = {tr("&Tile"), tr("&Center"), tr("&Fit to screen"), tr("Custom &position")};
    // Button i gets caption i and the name "DisplayItem" plus i. display() and setChoice() rely on
    // this index matching the WallpaperDisplay value.
    for (int i = 0; i < 4; ++i) {
        DisplayItems[i] = new QRadioButton(captions[i], Display);
        DisplayItems[i]->setObjectName(QStringLiteral("DisplayItem%1").arg(i));
        displayLayout->addWidget(DisplayItems[i]);
        // toggled fires for both the button turning off and the one turning on. Filtering on "on"
        // runs DisplayClick once per change.
        connect(DisplayItems[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                DisplayClick();
        });
    }

    Position = new QGroupBox(tr("Position"), this);
    Position->setObjectName(QStringLiteral("Position"));
    // The origins range up to the screen size given to the constructor. setValue clamps anything
    // outside 0..width or 0..height.
    OriginX = originBox(Position, "OriginX", tr("Origin X"), screen.width());
    OriginY = originBox(Position, "OriginY", tr("Origin Y"), screen.height());
    TileAroundImage = new QCheckBox(tr("Tile &around image"), Position);
    TileAroundImage->setObjectName(QStringLiteral("TileAroundImage"));
    auto *positionLayout = new QFormLayout(Position);
    positionLayout->addRow(tr("Origin &X"), OriginX);
    positionLayout->addRow(tr("Origin &Y"), OriginY);
    positionLayout->addRow(TileAroundImage);

    BitBtn1 = new QPushButton(tr("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter in the name field presses OK, which accepts the dialog.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(tr("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(Wallpaper, 1);
    nameRow->addWidget(SpeedButton1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(Display);
    // Position stays at the top of its row instead of stretching to the Display group's height.
    groups->addWidget(Position, 0, Qt::AlignTop);
    groups->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(nameRow);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // The dialog follows its layout's size. Hiding or showing Position shrinks or grows the
    // window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    Wallpaper->installEventFilter(this);

    // Center is the starting choice. The Position group starts hidden to match it.
    DisplayItems[int(WallpaperDisplay::Center)]->setChecked(true);
    Position->setVisible(false);
    Wallpaper->setFocus();
}

bool TWallpaperForm::eventFilter(QObject *watched, QEvent *event)
{
    // F3 in the file name opens the browser (WallpaperKeyDown).
    if (watched == Wallpaper && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        SpeedButton1Click();
        // Returning true consumes F3, so the line edit never receives it. Every other event goes
        // to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Centred on the screen, not over the main window.
void TWallpaperForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base show, so rect() has the dialog's final size. If no screen is known, the
    // dialog stays where it was placed.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TWallpaperForm::SpeedButton1Click()
{
    // The picker starts in the folder of whatever name is typed.
    const QString name =
        Dialogs::openFile(tr("Browsing for wallpaper"), folderOf(Wallpaper->text()), pickerFilter(), this);
    // A cancelled picker returns an empty name, and the typed name is kept.
    if (!name.isEmpty())
        Wallpaper->setText(name);
}

void TWallpaperForm::DisplayClick()
{
    Position->setVisible(display() == WallpaperDisplay::Custom);
}

WallpaperDisplay TWallpaperForm::display() const
{
    // If no button is checked, display() falls back to Center, the constructor's default.
    for (int i = 0; i < 4; ++i)
        if (DisplayItems[i]->isChecked())
            return WallpaperDisplay(i);
    return WallpaperDisplay::Center;
}

WallpaperChoice TWallpaperForm::choice() const
{
    // The values follow WallpaperChoice's field order: file, display, originX, originY,
    // tileAroundImage.
    return {Wallpaper->text(), display(), OriginX->value(), OriginY->value(), TileAroundImage->isChecked()};
}

void TWallpaperForm::setChoice(const WallpaperChoice &choice)
{
    Wallpaper->setText(choice.file);
    OriginX->setValue(choice.originX);
    OriginY->setValue(choice.originY);
    TileAroundImage->setChecked(choice.tileAroundImage);
    // setChecked emits toggled only on a change. If this button is already checked, nothing fires,
    // so the explicit DisplayClick keeps Position's visibility in step.
    DisplayItems[int(choice.display)]->setChecked(true);
    DisplayClick();
}

} // namespace corvina
