#pragma once
// Hands a picture to the running desktop. Each desktop keeps its wallpaper
// its own way, so the mechanism is picked from XDG_CURRENT_DESKTOP; tests
// swap in a double through WallpaperCommand.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvina {

// How the desktop lays the picture out. A custom position is composed into
// a screen-sized picture beforehand and shown centred.
enum class WallpaperStyle { Tile, Center, Fit };

struct ApplyOutcome {
    bool ok = false;
    QString error; // why the desktop did not take the picture
};

class WallpaperApplier {
public:
    virtual ~WallpaperApplier() = default;
    // Shown in messages: "GNOME", "KDE Plasma", "feh", ...
    virtual QString name() const = 0;
    // xwallpaper reads no BMP files; it is handed a PNG instead.
    virtual bool readsBmp() const { return true; }
    // picture is an absolute path. Only ok when the desktop took it on
    // every screen, as far as the mechanism can tell.
    virtual ApplyOutcome apply(const QString &picture, WallpaperStyle style) = 0;
};

// GSettings desktops: GNOME and its relatives, Cinnamon, MATE.
class GSettingsWallpaper : public WallpaperApplier {
public:
    enum Flavour { Gnome, Cinnamon, Mate };
    explicit GSettingsWallpaper(Flavour flavour);
    QString name() const override;
    ApplyOutcome apply(const QString &picture, WallpaperStyle style) override;

    // The schema written, e.g. "org.gnome.desktop.background".
    QString schemaId() const;

private:
    Flavour m_flavour;
};

// KDE Plasma: a script run by the shell over D-Bus sets every desktop.
class PlasmaWallpaper : public WallpaperApplier {
public:
    QString name() const override { return QStringLiteral("KDE Plasma"); }
    ApplyOutcome apply(const QString &picture, WallpaperStyle style) override;
    // The script for one picture and style (public for its tests).
    static QString script(const QString &picture, WallpaperStyle style);
};

// Xfce: every backdrop's last-image and image-style through xfconf-query.
class XfceWallpaper : public WallpaperApplier {
public:
    explicit XfceWallpaper(QString program)
        : m_program(std::move(program))
    {
    }
    QString name() const override { return QStringLiteral("Xfce"); }
    ApplyOutcome apply(const QString &picture, WallpaperStyle style) override;

private:
    QString m_program;
};

// Plain X11 window managers: the root window through feh or xwallpaper.
class RootWindowWallpaper : public WallpaperApplier {
public:
    enum Tool { Feh, XWallpaper };
    RootWindowWallpaper(Tool tool, QString program)
        : m_tool(tool)
        , m_program(std::move(program))
    {
    }
    QString name() const override;
    bool readsBmp() const override { return m_tool == Feh; }
    ApplyOutcome apply(const QString &picture, WallpaperStyle style) override;
    // The arguments passed to the tool (public for its tests).
    QStringList arguments(const QString &picture, WallpaperStyle style) const;

private:
    Tool m_tool;
    QString m_program;
};

// What the choice depends on; fromProcess() reads the real environment.
struct DesktopEnvironment {
    QString currentDesktop; // XDG_CURRENT_DESKTOP: a colon-separated list
    QString display; // DISPLAY: the root window tools need an X server
    // A program's absolute path, or empty when it is not installed.
    std::function<QString(const QString &)> findProgram;

    static DesktopEnvironment fromProcess();
};

// The mechanism of this desktop; nullptr when there is none.
std::unique_ptr<WallpaperApplier> wallpaperApplierFor(const DesktopEnvironment &env);

} // namespace corvina
