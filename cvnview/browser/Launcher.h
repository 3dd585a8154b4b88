#pragma once
// Starting other programs. Every program is started directly with its
// arguments as a list, never through a shell, so no file name is ever
// split or interpreted. The launcher is an interface so the commands can be
// tested for what they would start.

#include <QString>
#include <QStringList>
#include <optional>

class QUrl;

namespace corvina {

struct LaunchRequest {
    QString program; // an absolute path once resolved
    QStringList arguments;
    QString folder; // working folder; empty: ours

    bool operator==(const LaunchRequest &) const = default;
};

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the program without waiting; the reason when it could not.
    virtual std::optional<QString> start(const LaunchRequest &request) = 0;
    // The desktop's default application for url, started in folder.
    virtual bool openUrl(const QUrl &url, const QString &folder) = 0;
    // The absolute path of an executable named by name or path; empty when
    // there is none.
    virtual QString findProgram(const QString &name) const = 0;
};

class SystemLauncher : public Launcher {
public:
    std::optional<QString> start(const LaunchRequest &request) override;
    bool openUrl(const QUrl &url, const QString &folder) override;
    QString findProgram(const QString &name) const override;
};

// The user's terminal emulator started in folder: x-terminal-emulator,
// then $TERMINAL, then the first usual terminal found; nothing when none is.
std::optional<LaunchRequest> terminalRequest(const Launcher &launcher, const QString &folder);

// A command line typed by the user: split as the shell would split words
// (quotes group, nothing is expanded) and the file added as one argument.
// The error text when it names no program that can be found.
struct TypedCommand {
    std::optional<LaunchRequest> request;
    QString error;
};
TypedCommand commandLineRequest(const Launcher &launcher, const QString &commandLine, const QString &file,
                                const QString &folder);

} // namespace corvina
