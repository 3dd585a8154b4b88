#pragma once
// The one optional command-line argument of cvnview.

#include <QString>
#include <QStringList>

namespace corvina {

struct CommandLineResult {
    bool startedWithArgument = false;
    QString folder; // with trailing '/', or empty
    QString file; // name without folder, or empty
};

// Uses only the first argument (after the program name). The path keeps its
// letter case: file names are case-sensitive here. A relative path is taken
// from the working folder.
CommandLineResult ParseCommandLine(const QStringList &arguments);

} // namespace corvina
