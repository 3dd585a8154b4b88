#pragma once
// The desktop wallpaper: configure it, or set the focused file as it.
// The layout is kept under Control Panel\Desktop; the picture goes to the
// running desktop through a WallpaperApplier.

#include "common/CommandHost.h"
#include "cvnview/viewer/WallpaperApplier.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace corvina {

// The items of the dialog's "Wallpaper Display" group, in their order.
enum class WallpaperDisplay : int { Tile = 0, Center = 1, Fit = 2, Custom = 3 };

struct WallpaperChoice {
    QString file;
    WallpaperDisplay display = WallpaperDisplay::Center;
    int originX = 0;
    int originY = 0;
    bool tileAroundImage = false;
};

// The user's key holding the desktop's layout and picture.
QString desktopKey();
// The converted bitmap: $XDG_DATA_HOME/Corvina/cvnview.bmp.
QString convertedWallpaperPath();

// The desktop settings as the dialog opens with them; origins are kept
// within the screen, a value that is not a number is ignored.
WallpaperChoice readDesktopWallpaper(const QSize &screen);
// The layout values written for a choice (name, value), in writing order.
QList<QPair<QString, QString>> wallpaperLayoutValues(const WallpaperChoice &choice);

// Writes the image source as a Windows bitmap file target. False, and
// target left as it was, when source is missing, a metafile or no
// picture, or when loading or saving fails.
bool ConvertToWallpaperBitmap(const QString &source, const QString &target);

// A screen-sized picture with the picture's top left corner at origin;
// with tile, copies of it fill the rest of the screen in step with it.
QImage composeAtPosition(const QImage &picture, const QSize &screen, const QPoint &origin, bool tile);

class WallpaperCommand : public HostedCommand {
public:
    explicit WallpaperCommand(CommandHost &host);
    ~WallpaperCommand() override;

    void ChangeDesktopWallpaper1Click();
    void SetAsDesktopWallpaper1Click();

    // Steps after the dialog: convert, check, store the layout, apply,
    // store the picture. Empty on success, else the error box's text.
    QString setWallpaper(const WallpaperChoice &choice, const QSize &screen);

    // The mechanism is chosen from the environment at each use unless a
    // factory is set (tests). A factory may return nullptr: no mechanism.
    using ApplierFactory = std::function<std::unique_ptr<WallpaperApplier>()>;
    void setApplierFactory(ApplierFactory factory) { m_applierFactory = std::move(factory); }

    // The screen the layout is measured on, in device pixels.
    static QSize screenSize();

private:
    void run(bool setAs);

    ApplierFactory m_applierFactory;
};

} // namespace corvina
