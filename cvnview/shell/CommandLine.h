#pragma once
// The command line of cvnview: one optional argument, a folder to start in
// or a file to select and open, which the file classes may precede with
// --fastopen, --edit or --print.

#include "common/InstanceChannel.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvina {

struct CommandLineResult {
    bool startedWithArgument = false;
    QString folder; // with trailing '/', or empty
    QString file; // name without folder, or empty
    // --edit or --print: done to the file once start-up opened it.
    std::optional<ShellCommand> command;
};

// Uses only the first argument (after the program name and a launch
// option). The path keeps its letter case: file names are case-sensitive
// here. A relative path is taken from the working folder.
CommandLineResult ParseCommandLine(const QStringList &arguments);

// What to hand a running copy, read from argv before any Qt object exists:
// the request for the argument, its path made absolute from the working
// folder with its bytes kept. Nothing without an argument, for another
// option, or for the imaging commands.
std::optional<ShellRequest> launchRequest(int argc, const char *const *argv);

} // namespace corvina
