/*
 * Implements SystemLauncher with QProcess and QDesktopServices, plus two helpers that build
 * LaunchRequests. terminalRequest tries a list of terminal names, and commandLineRequest turns a
 * typed command into a program and its arguments. Both resolve programs only through the given
 * Launcher's findProgram, so a test launcher decides which programs exist. Programs are started
 * detached, with their arguments as a list.
 */
#include "cvnview/browser/Launcher.h"

#include "cvnview/browser/BrowserLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace corvina {

// The QProcess only carries the settings. startDetached leaves the child running after process
// goes out of scope.
std::optional<QString> SystemLauncher::start(const LaunchRequest &request)
{
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.folder.isEmpty())
        process.setWorkingDirectory(request.folder);
    // Standard input comes from the null device, so the started program does not share the
    // browser's input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return std::nullopt;
    const QString reason = process.errorString();
    qCWarning(lcBrowser) << "could not start" << request.program << request.arguments << reason;
    // An empty error string still yields a message, so a failure always returns text.
    return reason.isEmpty() ? QObject::tr("The program could not be started.") : reason;
}

bool SystemLauncher::openUrl(const QUrl &url, const QString &folder)
{
    // The desktop's opener inherits our working folder and hands it on.
    const QString previous = QDir::currentPath();
    // The working folder changes only when one is given and setCurrent succeeds. It is restored
    // afterwards, because the opener starts in the process's current folder.
    const bool moved = !folder.isEmpty() && QDir::setCurrent(folder);
    bool opened = QDesktopServices::openUrl(url);
    if (!opened) {
        // A platform without desktop services (offscreen, minimal) opens
        // nothing: start the opener the desktop ones use.
        const QString opener = findProgram(QStringLiteral("xdg-open"));
        // start returns no value on success, so the result is negated.
        opened = !opener.isEmpty() && !start({opener, {url.toString(QUrl::FullyEncoded)}, folder});
    }
    if (moved)
        QDir::setCurrent(previous);
    return opened;
}

QString SystemLauncher::findProgram(const QString &name) const
{
    if (name.isEmpty())
        return {};
    // A name containing '/' is a path, checked directly instead of searched on PATH. It must be an
    // executable regular file.
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

std::optional<LaunchRequest> terminalRequest(const Launcher &launcher, const QString &folder)
{
    QList<QStringList> candidates{{QStringLiteral("x-terminal-emulator")}};
    // $TERMINAL may carry options of its own ("kitty --single-instance").
    const QStringList chosen = QProcess::splitCommand(qEnvironmentVariable("TERMINAL"));
    if (!chosen.isEmpty())
        candidates.append(chosen);
    for (const char *name : {"gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal", "lxterminal", "qterminal",
                             "tilix", "terminator", "alacritty", "kitty", "foot", "wezterm", "urxvt", "rxvt", "xterm"})
        candidates.append({QLatin1String(name)});
    for (const QStringList &words : candidates) {
        // Only the first word is resolved, and the rest become arguments: 'kitty
        // --single-instance' gives kitty's path with the argument '--single-instance'.
        const QString program = launcher.findProgram(words.first());
        if (!program.isEmpty())
            return LaunchRequest{program, words.mid(1), folder};
    }
    return std::nullopt;
}

TypedCommand commandLineRequest(const Launcher &launcher, const QString &commandLine, const QString &file,
                                const QString &folder)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return {std::nullopt, QObject::tr("Please type the command that should open the file.")};
    const QString program = launcher.findProgram(words.first());
    if (program.isEmpty())
        return {std::nullopt, QObject::tr("The program \"%1\" was not found.").arg(words.first())};
    words.removeFirst();
    // The file is appended as a single argument, spaces and all: 'gimp -n' with '/a b.png' gives
    // gimp's path and the arguments '-n' and '/a b.png'.
    words.append(file);
    return {LaunchRequest{program, words, folder}, {}};
}

} // namespace corvina
