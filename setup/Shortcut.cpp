/*
 * Builds a freedesktop desktop-entry launcher for the installed program and puts it in place.
 * shortcutText assembles the entry text. It sends the program path through quoteExecArgument for
 * the Exec line, and sends the Path and Icon values through escapeValue, since those are plain
 * strings rather than command lines. writeShortcut creates the target folder, writes that text
 * through QSaveFile with executable permissions, and then tries to mark the file trusted with gio.
 * refreshApplicationsFolder works on its own: it runs update-desktop-database on a folder so the
 * desktop sees the change.
 */
#include "setup/Shortcut.h"

#include "setup/SetupTexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace corvina::setup {

// Works in two passes: the first only decides whether any reserved character forces quoting, the
// second escapes. For example, "/opt/My App/run" contains a space and comes out as "/opt/My
// App/run" wrapped in double quotes. "/opt/a%b" has no reserved character and comes out unquoted
// as "/opt/a%%b".
QString quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted so it stays an explicit "" on the Exec line instead of
    // vanishing.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        if (reserved.contains(c))
            quote = true;
    QString arg;
    for (const QChar c : argument) {
        // These four characters get a backslash only inside quotes; an unquoted argument never
        // contains them, because each one is in the reserved set.
        if (quote
            && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            arg += QLatin1Char('\\');
        // '%' is doubled whether quoted or not, since a single '%' would start a field code such
        // as the %f added by shortcutText.
        if (c == QLatin1Char('%'))
            arg += QLatin1Char('%');
        arg += c;
    }
    if (quote)
        arg = QLatin1Char('"') + arg + QLatin1Char('"');
    // The key file's own string escapes come on top.
    arg.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // Trace for a\b: the backslash forces quotes and gets its own backslash, giving a\\b in
    // quotes. This line's escaping then doubles both backslashes, giving a\\\\b.
    arg.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    arg.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return arg;
}

// Applies only the key-file escapes that end quoteExecArgument, without Exec quoting, because Path
// and Icon are not parsed as command lines.
static QString escapeValue(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    value.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return value;
}

QByteArray shortcutText(const QString &installDir)
{
    // cleanPath drops a trailing slash and doubled separators, so "/opt/app/" becomes "/opt/app"
    // and the appended '/' never yields "//".
    const QString dir = QDir::cleanPath(installDir);
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Corvina\n"
                                  "Comment=Corvina\n");
    text +=
        QStringLiteral("Exec=") + quoteExecArgument(dir + QLatin1Char('/') + kProgramName) + QStringLiteral(" %f\n");
    text += QStringLiteral("Path=") + escapeValue(dir) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + escapeValue(dir + QLatin1Char('/') + kIconName) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n"
                           "Categories=Graphics;Viewer;\n");
    // The text is encoded as UTF-8, so non-ASCII install paths keep their characters in the entry.
    return text.toUtf8();
}

bool writeShortcut(const QString &folder, const QString &installDir, QString *error)
{
    const QString path = folder + QLatin1Char('/') + kShortcutName;
    // mkpath also succeeds when the folder already exists, so rewriting an existing shortcut
    // works.
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder");
        return false;
    }
    // QSaveFile writes to a temporary file and renames it on commit, so an existing entry is
    // replaced only by a complete one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.write(shortcutText(installDir));
    // Set before commit so the file appears under its final name already with mode rwxr-xr-x.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::ExeOther);
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    // GNOME asks before starting an untrusted launcher on the desktop; the
    // mark needs GVfs metadata and fails harmlessly without it.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // With no gio found, the trust mark is skipped and the shortcut still counts as written.
    if (!gio.isEmpty()) {
        QProcess p;
        p.start(gio, {QStringLiteral("set"), path, QStringLiteral("metadata::trusted"), QStringLiteral("true")});
        // Waits at most two seconds; gio's exit status is not checked, so a failed mark never
        // fails the shortcut.
        p.waitForFinished(2000);
    }
    return true;
}

void refreshApplicationsFolder(const QString &folder)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    // Nothing runs when the tool is missing or the folder does not exist; the caller gets no
    // result either way.
    if (tool.isEmpty() || !QFileInfo::exists(folder))
        return;
    QProcess p;
    p.start(tool, {QStringLiteral("-q"), folder});
    // Bounded at five seconds, so a stuck tool cannot hang setup indefinitely.
    p.waitForFinished(5000);
}

} // namespace corvina::setup
