/*
 * Turns the program's arguments into start-up state in two ways. ParseCommandLine takes Qt's
 * argument list and checks the file system to fill the folder, file and command of a
 * CommandLineResult. launchRequest reads raw argv before Qt starts and keeps the path as bytes for
 * a ShellRequest. Both use launchOption to recognise the three options.
 */
#include "cvnview/shell/CommandLine.h"

#include "common/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <cstring>
#include <unistd.h>

namespace corvina {

namespace {

// An exact, case-sensitive match; any other word, including an unknown "--" word, yields nothing.
std::optional<ShellCommand> launchOption(const char *arg)
{
    if (std::strcmp(arg, "--fastopen") == 0)
        return ShellCommand::FastOpen;
    if (std::strcmp(arg, "--edit") == 0)
        return ShellCommand::Edit;
    if (std::strcmp(arg, "--print") == 0)
        return ShellCommand::Print;
    return std::nullopt;
}

// Absolute, without empty or "." steps; ".." stays, since a link before it
// makes its meaning the file system's business.
QByteArray absolutePath(const QByteArray &arg)
{
    QByteArray path = arg;
    // From the working folder "/home/u", "./a//b" becomes "/home/u/./a//b", whose steps "",
    // "home", "u", ".", "a", "", "b" give "/home/u/a/b"; a failed getcwd returns the empty array,
    // which launchRequest rejects.
    if (!path.startsWith('/')) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return QByteArray();
        path = QByteArray(cwd) + '/' + path;
    }
    QByteArray out;
    for (const QByteArray &step : path.split('/')) {
        if (!step.isEmpty() && step != ".")
            out += '/' + step;
    }
    return out.isEmpty() ? QByteArrayLiteral("/") : out;
}

} // namespace

CommandLineResult ParseCommandLine(const QStringList &arguments)
{
    CommandLineResult r;
    int at = 1;
    // An option is only looked for when a path follows it; --fastopen is consumed but sets no
    // command.
    if (arguments.size() > 2) {
        const auto option = launchOption(arguments.at(1).toUtf8().constData());
        if (option) {
            at = 2;
            if (*option != ShellCommand::FastOpen)
                r.command = option;
        }
    }
    if (arguments.size() <= at || arguments.at(at).isEmpty()) {
        r.command.reset();
        return r;
    }
    QString arg = arguments.at(at);
    if (QDir::isRelativePath(arg))
        arg = QDir::current().absoluteFilePath(arg);
    const QFileInfo info(arg);
    if (info.isDir()) {
        r.folder = includeTrailingSlash(QDir::cleanPath(arg));
        r.command.reset();
    } else {
        r.folder = folderOf(arg);
        r.file = nameOf(arg);
        if (!QFileInfo(r.folder).isDir())
            r.folder.clear();
        if (!info.exists() || info.isDir())
            r.file.clear();
    }
    r.startedWithArgument = !r.folder.isEmpty() || !r.file.isEmpty();
    // The command needs a file: "--edit /x/gone.jpg" keeps the folder if it exists but clears the
    // file, and so drops Edit.
    if (r.file.isEmpty())
        r.command.reset();
    return r;
}

std::optional<ShellRequest> launchRequest(int argc, const char *const *argv)
{
    if (argc < 2)
        return std::nullopt;
    ShellCommand command = ShellCommand::Open;
    int at = 1;
    if (const auto option = launchOption(argv[1])) {
        command = *option;
        at = 2;
    } else if (std::strncmp(argv[1], "--", 2) == 0) {
        return std::nullopt;
    }
    if (argc <= at || !*argv[at])
        return std::nullopt;
    const QByteArray path = absolutePath(QByteArray(argv[at]));
    if (path.isEmpty())
        return std::nullopt;
    return ShellRequest{command, path};
}

} // namespace corvina
