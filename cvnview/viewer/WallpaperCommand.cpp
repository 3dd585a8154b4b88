/*
 * Runs the wallpaper dialog and applies its choice. The layout is read from and written to the
 * desktop key of the settings store. A picture that is not a bitmap is first converted to
 * cvnview.bmp. When the picture must be composed, made a PNG, or is cvnview.bmp, the desktop gets
 * a copy under one of two alternating names. The applier, from m_applierFactory or
 * wallpaperApplierFor, hands that picture to the desktop; on success the path is stored as
 * Wallpaper and the stale copies are deleted.
 */
#include "cvnview/viewer/WallpaperCommand.h"

#include "common/Dialogs.h"
#include "common/Paths.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/ViewerLog.h"
#include "cvnview/viewer/WallpaperForm.h"
#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <unistd.h>

namespace corvina {

namespace {

// The leading message of every failure the user sees.
const QString kCannotChange = QStringLiteral("Cannot change desktop wallpaper!");

// The desktop is handed the picture under one of two names in turn, so the
// path it is given always changes: desktops that cache a wallpaper by its
// path then reload a cvnview.bmp rewritten in place.
const char *const kShownNames[] = {"cvnview-1", "cvnview-2"};

QString shownPath(int which, bool png)
{
    // For example, which 1 with png gives dataFolder() followed by "cvnview-2.png".
    return dataFolder() + QLatin1String(kShownNames[which]) + (png ? QStringLiteral(".png") : QStringLiteral(".bmp"));
}

// The name not in use by the desktop now, as far as the store knows.
int nextShownName()
{
    TRegistry reg;
    QString current;
    if (reg.OpenKey(desktopKey(), false))
        current = reg.ReadString(QStringLiteral("Wallpaper"));
    // If the stored Wallpaper is cvnview-1 in either format, the result is 1; otherwise it is 0,
    // including when the key cannot be opened.
    return current == shownPath(0, false) || current == shownPath(0, true) ? 1 : 0;
}

// A hard link shares the bitmap without copying it; a later rewrite of
// cvnview.bmp replaces that file, not the linked one.
bool linkOrCopy(const QString &from, const QString &to)
{
    // The target is removed first, because link fails on an existing name. A failed link, e.g.
    // across file systems, falls back to a copy.
    QFile::remove(to);
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to);
}

QImage onWhite(const QImage &picture)
{
    // Opaque pictures are returned as they are. Pictures with alpha are painted over a white RGB32
    // image.
    if (!picture.hasAlphaChannel())
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

WallpaperStyle styleOf(WallpaperDisplay display)
{
    switch (display) {
    case WallpaperDisplay::Tile: return WallpaperStyle::Tile;
    case WallpaperDisplay::Fit: return WallpaperStyle::Fit;
    // A custom position is composed at screen size and shown as it is.
    case WallpaperDisplay::Center:
    case WallpaperDisplay::Custom: break;
    }
    // Center and Custom both map to a centred picture.
    return WallpaperStyle::Center;
}

} // namespace

QString desktopKey()
{
    return QStringLiteral("\\Control Panel\\Desktop");
}

QString convertedWallpaperPath()
{
    return dataFolder() + QStringLiteral("cvnview.bmp");
}

WallpaperChoice readDesktopWallpaper(const QSize &screen)
{
    WallpaperChoice choice;
    TRegistry reg;
    // If the key cannot be opened, the default choice is returned unchanged.
    if (!reg.OpenKey(desktopKey(), false))
        return choice;
    choice.file = reg.ReadString(QStringLiteral("Wallpaper"));
    // TileWallpaper "1" means Tile; otherwise WallpaperStyle "2" means Fit; otherwise the default
    // display stays.
    const bool tiled = reg.ReadString(QStringLiteral("TileWallpaper")) == QLatin1String("1");
    if (tiled)
        choice.display = WallpaperDisplay::Tile;
    else if (reg.ValueExists(QStringLiteral("WallpaperStyle"))
             && reg.ReadString(QStringLiteral("WallpaperStyle")) == QLatin1String("2"))
        choice.display = WallpaperDisplay::Fit;

    // A value that is not a number ends the reading of the origins.
    const struct {
        const char *name;
        int *field;
        int maximum;
    } origins[] = {{"WallpaperOriginX", &choice.originX, screen.width()},
                   {"WallpaperOriginY", &choice.originY, screen.height()}};
    // A missing value is skipped. Each value read is clamped to 0..screen size, e.g. 2500 on a
    // 1920-wide screen gives 1920 and -5 gives 0. A non-numeric X stops before Y is read.
    for (const auto &origin : origins) {
        if (!reg.ValueExists(QLatin1String(origin.name)))
            continue;
        bool ok = false;
        const int value = reg.ReadString(QLatin1String(origin.name)).trimmed().toInt(&ok);
        if (!ok)
            break;
        *origin.field = std::clamp(value, 0, std::max(0, origin.maximum));
    }
    // Any nonzero origin makes the choice Custom, and the tile flag then means tiling around the
    // placed image.
    if (choice.originX != 0 || choice.originY != 0) {
        choice.display = WallpaperDisplay::Custom;
        choice.tileAroundImage = tiled;
    }
    return choice;
}

QList<QPair<QString, QString>> wallpaperLayoutValues(const WallpaperChoice &choice)
{
    // For example, Custom at (100, 50) with tiling writes "0", "1", "100", "50"; Fit writes "2",
    // "0", "0", "0".
    const bool custom = choice.display == WallpaperDisplay::Custom;
    const bool tile = choice.display == WallpaperDisplay::Tile || (custom && choice.tileAroundImage);
    const bool fit = choice.display == WallpaperDisplay::Fit;
    return {
        {QStringLiteral("WallpaperStyle"), fit ? QStringLiteral("2") : QStringLiteral("0")},
        {QStringLiteral("TileWallpaper"), tile ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("WallpaperOriginX"), QString::number(custom ? choice.originX : 0)},
        {QStringLiteral("WallpaperOriginY"), QString::number(custom ? choice.originY : 0)},
    };
}

bool ConvertToWallpaperBitmap(const QString &source, const QString &target)
{
    // Only regular files of an image kind other than WMF are converted.
    if (!QFileInfo(source).isFile() || FileTypeOf(source) == FtWmf || !isImageKind(FileKindOf(source)))
        return false;
    // An icon's best entry, a GIF's first frame; transparent parts over white.
    const LoadResult loaded = loadImage(source);
    if (!loaded.ok()) {
        qCWarning(lcViewer) << "wallpaper not converted:" << source << loaded.error;
        return false;
    }
    QString error;
    // Written as BMP with default settings; any failure is logged and reported as false.
    if (!saveImage(onWhite(loaded.image), target, QStringLiteral("BMP"), WriteSettings{}, &error)) {
        qCWarning(lcViewer) << "wallpaper not written:" << target << error;
        return false;
    }
    return true;
}

QImage composeAtPosition(const QImage &picture, const QSize &screen, const QPoint &origin, bool tile)
{
    // The canvas is black and screen-sized. A null picture or an empty screen returns it without
    // drawing.
    QImage canvas(screen, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    if (picture.isNull() || screen.isEmpty())
        return canvas;
    QPainter painter(&canvas);
    const int w = picture.width();
    const int h = picture.height();
    if (!tile) {
        painter.drawImage(origin, picture);
        return canvas;
    }
    // The first copy left of and above the screen that lines up with origin.
    const int x0 = origin.x() % w == 0 ? 0 : origin.x() % w - w;
    const int y0 = origin.y() % h == 0 ? 0 : origin.y() % h - h;
    for (int y = y0; y < screen.height(); y += h)
        for (int x = x0; x < screen.width(); x += w)
            painter.drawImage(x, y, picture);
    return canvas;
}

WallpaperCommand::WallpaperCommand(CommandHost &host)
    : HostedCommand(host)
{
}

WallpaperCommand::~WallpaperCommand() = default;

QSize WallpaperCommand::screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Physical pixels: a 1280x800 screen at ratio 2 gives 2560x1600. Without a primary screen, the
    // size is empty.
    return screen->geometry().size() * screen->devicePixelRatio();
}

void WallpaperCommand::ChangeDesktopWallpaper1Click()
{
    run(false);
}

void WallpaperCommand::SetAsDesktopWallpaper1Click()
{
    run(true);
}

void WallpaperCommand::run(bool setAs)
{
    QString focused;
    if (setAs) {
        // Set As works only on the focused file; without one, nothing happens.
        const std::optional<ListedFile> item = m_host.focusedFile();
        if (!item)
            return;
        focused = item->path;
    }
    const QSize screen = screenSize();
    TWallpaperForm form(screen, m_host.dialogParent());
    form.setChoice(readDesktopWallpaper(screen));
    if (setAs)
        form.Wallpaper->setText(focused);
    // If the dialog is cancelled, nothing is written.
    if (Dialogs::exec(&form) != QDialog::Accepted)
        return;
    const QString error = setWallpaper(form.choice(), screen);
    if (!error.isEmpty())
        Dialogs::error(error, m_host.dialogParent());
}

QString WallpaperCommand::setWallpaper(const WallpaperChoice &choice, const QSize &screen)
{
    if (choice.file.isEmpty())
        return kCannotChange;
    QString wall = QFileInfo(choice.file).absoluteFilePath();
    // A picture that is not a bitmap is converted into cvnview.bmp, replacing any earlier one.
    if (FileKindOf(wall) != FileKind::Bitmap) {
        const QString converted = convertedWallpaperPath();
        if (!ConvertToWallpaperBitmap(wall, converted))
            return kCannotChange;
        wall = converted;
    }
    if (!QFileInfo(wall).isFile())
        return kCannotChange;

    // The layout values are committed before an applier is looked up, so they are stored even when
    // no mechanism is found.
    RegistryBatch layout(RegRoot::CurrentUser, desktopKey());
    for (const auto &[name, value] : wallpaperLayoutValues(choice))
        layout.writeString(name, value);
    layout.commit();

    std::unique_ptr<WallpaperApplier> applier =
        m_applierFactory ? m_applierFactory() : wallpaperApplierFor(DesktopEnvironment::fromProcess());
    if (!applier)
        return kCannotChange
            + QStringLiteral("\n\nNo way to set the wallpaper of this desktop was found. GNOME, Cinnamon, MATE, "
                             "KDE Plasma and Xfce are supported; on other X11 desktops install feh or xwallpaper.");

    // The desktop is given the picture itself, or a copy under one of the
    // two alternating names when it is cvnview.bmp, has to be composed at
    // its position, or has to become a PNG.
    const bool custom = choice.display == WallpaperDisplay::Custom;
    const bool png = !applier->readsBmp();
    QString shown = wall;
    // For example, a plain bitmap shown in Tile mode on a desktop that reads BMP goes to the
    // desktop as it is, with no copy.
    if (custom || png || wall == convertedWallpaperPath()) {
        shown = shownPath(nextShownName(), png);
        bool made = false;
        if (custom || png) {
            const LoadResult loaded = loadImage(wall);
            QImage picture = loaded.image;
            if (custom && loaded.ok())
                picture = composeAtPosition(picture, screen, {choice.originX, choice.originY}, choice.tileAroundImage);
            QString error;
            // A failed load or a failed save both leave made false, and any half-written file is
            // removed below.
            made = loaded.ok()
                && saveImage(picture, shown, png ? QStringLiteral("PNG") : QStringLiteral("BMP"), WriteSettings{},
                             &error);
            if (!made)
                qCWarning(lcViewer) << "wallpaper picture not made:" << shown << loaded.error << error;
        } else {
            made = linkOrCopy(wall, shown);
        }
        if (!made) {
            QFile::remove(shown);
            return kCannotChange;
        }
    }

    const ApplyOutcome outcome = applier->apply(shown, styleOf(choice.display));
    if (!outcome.ok) {
        // On failure, the copy is deleted unless it is the user's own file.
        if (shown != wall)
            QFile::remove(shown);
        return kCannotChange + QStringLiteral("\n\n") + outcome.error;
    }
    // The desktop no longer shows the other name.
    for (int which = 0; which < 2; ++which)
        for (const bool asPng : {false, true})
            if (const QString other = shownPath(which, asPng); other != shown && other != wall)
                QFile::remove(other);
    // The stored path is what nextShownName checks next time to pick the other name.
    WriteStringAtKey(desktopKey(), QStringLiteral("Wallpaper"), shown);
    return {};
}

} // namespace corvina
