/*
 * Implements the ways a picture becomes the desktop wallpaper. KDE Plasma is set by a script sent
 * over D-Bus. Xfce and the X11 root-window tools are set by running external programs through
 * runTool. wallpaperApplierFor picks one mechanism from XDG_CURRENT_DESKTOP, DISPLAY and a program
 * lookup. Every failure passes through failed, which logs a warning on lcViewer and returns the
 * message for the user.
 */
#include "cvnview/viewer/WallpaperApplier.h"

#include "common/Paths.h"
#include "cvnview/viewer/ViewerLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace corvina {

namespace {

// This 15-second limit applies to starting a tool, to its finishing, and to the Plasma D-Bus call.
constexpr int kToolTimeoutMs = 15000;

// ok is set only after a normal exit with code 0; otherwise error holds a message for the user.
struct ToolRun {
    bool ok = false;
    QString output;
    QString error;
};

// Argument lists only: no shell ever sees a path.
ToolRun runTool(const QString &program, const QStringList &arguments)
{
    ToolRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Standard input comes from the null device, so a tool that reads input sees end of file at
    // once instead of waiting out the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    const QString tool = nameOf(program);
    if (!process.waitForStarted(kToolTimeoutMs)) {
        run.error = tool + QStringLiteral(" could not be started: ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(kToolTimeoutMs)) {
        // A tool past the limit is killed, and the code waits briefly for it to end before the
        // QProcess goes out of scope.
        process.kill();
        process.waitForFinished(1000);
        run.error = tool + QStringLiteral(" did not finish in time.");
        return run;
    }
    run.output = QFile::decodeName(process.readAllStandardOutput());
    // Standard error is used only for the message on a nonzero exit code.
    const QString errors = QFile::decodeName(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit) {
        run.error = tool + QStringLiteral(" crashed.");
    } else if (process.exitCode() != 0) {
        // For example, exit code 1 with stderr "no such property" reads "<tool> failed (exit code
        // 1): no such property".
        run.error = tool + QStringLiteral(" failed (exit code %1)").arg(process.exitCode())
            + (errors.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + errors);
    } else {
        run.ok = true;
    }
    return run;
}

ApplyOutcome failed(const QString &error)
{
    // Logs the error and returns it unchanged in a failed outcome.
    qCWarning(lcViewer) << "wallpaper not applied:" << error;
    return {false, error};
}

// A JavaScript string literal holding text exactly, whatever it contains.
QString jsString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\')
            out += QLatin1Char('\\') + c;
        else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029 || c.isSurrogate())
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace

// ---- KDE Plasma ----------------------------------------------------------

QString PlasmaWallpaper::script(const QString &picture, WallpaperStyle style)
{
    // The image wallpaper's FillMode: 3 tiled, 6 centred as it is, 0 stretched.
    const int fill = style == WallpaperStyle::Tile ? 3 : style == WallpaperStyle::Center ? 6 : 0;
    const QString url = QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded);
    // The script stops with an error when there are no desktops instead of finishing without
    // writing any. Otherwise it writes the image and fill mode into each desktop's image plugin.
    return QStringLiteral("var image = %1;\n"
                          "var all = desktops();\n"
                          "if (all.length == 0)\n"
                          "    throw new Error(\"no desktops\");\n"
                          "for (var i = 0; i < all.length; ++i) {\n"
                          "    var d = all[i];\n"
                          "    d.wallpaperPlugin = \"org.kde.image\";\n"
                          "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                          "    d.writeConfig(\"Image\", image);\n"
                          "    d.writeConfig(\"FillMode\", %2);\n"
                          "}\n")
        .arg(jsString(url), QString::number(fill));
}

ApplyOutcome PlasmaWallpaper::apply(const QString &picture, WallpaperStyle style)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return failed(QStringLiteral("KDE Plasma cannot be reached: ") + bus.lastError().message());
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                       QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << script(picture, style);
    // The call blocks for at most the timeout. An error reply or a timeout yields a non-reply
    // message, and that counts as a failure.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kToolTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return failed(QStringLiteral("KDE Plasma did not take the wallpaper: ") + reply.errorMessage());
    return {true, {}};
}

// ---- Xfce ----------------------------------------------------------------

ApplyOutcome XfceWallpaper::apply(const QString &picture, WallpaperStyle style)
{
    const QString channel = QStringLiteral("xfce4-desktop");
    // "-l" lists every property of the channel, one per line; the backdrops are found among them.
    const ToolRun list = runTool(m_program, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    if (!list.ok)
        return failed(list.error);
    // One last-image per monitor and workspace; all of them show the picture.
    const QString imageKey = QStringLiteral("/last-image");
    QStringList properties;
    for (const QString &line : list.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.trimmed().endsWith(imageKey))
            properties << line.trimmed();
    if (properties.isEmpty())
        return failed(QStringLiteral("Xfce has no desktop backdrop to set."));
    // image-style: 2 tiled, 1 centred, 3 stretched.
    const int imageStyle = style == WallpaperStyle::Tile ? 2 : style == WallpaperStyle::Center ? 1 : 3;
    for (const QString &property : properties) {
        // The style property sits beside the image property: ".../workspace0/last-image" gives
        // ".../workspace0/image-style".
        const QString styleProperty = property.chopped(imageKey.size()) + QStringLiteral("/image-style");
        // Per backdrop: the style is set (-n creates it as an int if missing), then the image is
        // set, then the image is read back. Each step runs only if the one before succeeded.
        ToolRun run =
            runTool(m_program,
                    {QStringLiteral("-c"), channel, QStringLiteral("-p"), styleProperty, QStringLiteral("-n"),
                     QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"), QString::number(imageStyle)});
        if (run.ok)
            run =
                runTool(m_program,
                        {QStringLiteral("-c"), channel, QStringLiteral("-p"), property, QStringLiteral("-s"), picture});
        if (run.ok)
            run = runTool(m_program, {QStringLiteral("-c"), channel, QStringLiteral("-p"), property});
        if (!run.ok)
            return failed(run.error);
        // The value is printed back with one line end.
        QString value = run.output;
        if (value.endsWith(QLatin1Char('\n')))
            value.chop(1);
        // The read-back must equal the path exactly. The first mismatch or failure ends the loop,
        // and backdrops already set keep their new values.
        if (value != picture)
            return failed(QStringLiteral("Xfce did not keep the wallpaper in ") + property + QLatin1Char('.'));
    }
    return {true, {}};
}

// ---- feh, xwallpaper -----------------------------------------------------

QString RootWindowWallpaper::name() const
{
    return m_tool == Feh ? QStringLiteral("feh") : QStringLiteral("xwallpaper");
}

QStringList RootWindowWallpaper::arguments(const QString &picture, WallpaperStyle style) const
{
    if (m_tool == Feh) {
        // --no-fehbg: no ~/.fehbg script is written behind the user's back.
        const char *mode = style == WallpaperStyle::Tile ? "--bg-tile"
            : style == WallpaperStyle::Center            ? "--bg-center"
                                                         : "--bg-scale";
        // For example, Tile gives "--no-fehbg --bg-tile <picture>", and Fit gives "--bg-scale".
        return {QStringLiteral("--no-fehbg"), QLatin1String(mode), picture};
    }
    const char *mode = style == WallpaperStyle::Tile ? "--tile"
        : style == WallpaperStyle::Center            ? "--center"
                                                     : "--stretch";
    // xwallpaper takes the mode flag and then the picture; Fit maps to "--stretch".
    return {QLatin1String(mode), picture};
}

ApplyOutcome RootWindowWallpaper::apply(const QString &picture, WallpaperStyle style)
{
    // The tool's output is ignored; success means only that it exited normally with code 0.
    const ToolRun run = runTool(m_program, arguments(picture, style));
    if (!run.ok)
        return failed(run.error);
    return {true, {}};
}

// ---- choice --------------------------------------------------------------

DesktopEnvironment DesktopEnvironment::fromProcess()
{
    // Reads the environment once. findProgram looks the name up on the executable search path.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    DesktopEnvironment d;
    d.currentDesktop = env.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    d.display = env.value(QStringLiteral("DISPLAY"));
    d.findProgram = [](const QString &name) { return QStandardPaths::findExecutable(name); };
    return d;
}

std::unique_ptr<WallpaperApplier> wallpaperApplierFor(const DesktopEnvironment &env)
{
    // The first desktop of the list that is known wins ("Budgie:GNOME").
    for (const QString &entry : env.currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Entries are trimmed and upper-cased, so "Budgie:GNOME" tries BUDGIE first and gets the
        // GNOME flavour.
        const QString desktop = entry.trimmed().toUpper();
        static const QStringList gnomeLike = {QStringLiteral("GNOME"),           QStringLiteral("GNOME-CLASSIC"),
                                              QStringLiteral("GNOME-FLASHBACK"), QStringLiteral("UNITY"),
                                              QStringLiteral("BUDGIE"),          QStringLiteral("PANTHEON")};
        if (gnomeLike.contains(desktop))
            return std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::Gnome);
        if (desktop == QLatin1String("X-CINNAMON") || desktop == QLatin1String("CINNAMON"))
            return std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::Cinnamon);
        if (desktop == QLatin1String("MATE"))
            return std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::Mate);
        if (desktop == QLatin1String("KDE"))
            return std::make_unique<PlasmaWallpaper>();
        // On Xfce without xfconf-query, the loop goes on to the next entry and then to the X11
        // tools.
        if (desktop == QLatin1String("XFCE")) {
            const QString program = env.findProgram ? env.findProgram(QStringLiteral("xfconf-query")) : QString();
            if (!program.isEmpty())
                return std::make_unique<XfceWallpaper>(program);
        }
    }
    // The root-window tools need an X display and a program lookup; feh is preferred over
    // xwallpaper.
    if (env.display.isEmpty() || !env.findProgram)
        return nullptr;
    if (const QString feh = env.findProgram(QStringLiteral("feh")); !feh.isEmpty())
        return std::make_unique<RootWindowWallpaper>(RootWindowWallpaper::Feh, feh);
    if (const QString xw = env.findProgram(QStringLiteral("xwallpaper")); !xw.isEmpty())
        return std::make_unique<RootWindowWallpaper>(RootWindowWallpaper::XWallpaper, xw);
    return nullptr;
}

} // namespace corvina
