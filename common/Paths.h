#pragma once
// Path helpers shared by both programs.

#include <QString>

namespace corvina {

// Appends '/' unless the folder already ends with one.
QString includeTrailingSlash(const QString &folder);
// Folder part of a path up to and including its last '/', or empty.
QString folderOf(const QString &path);
// Name part after the last '/'.
QString nameOf(const QString &path);
// Extension with its dot, upper-cased (".JPG"), or empty; for matching by kind.
QString upperExtension(const QString &path);
// Folder of the running program with a trailing '/'.
QString programFolder();
// Folder for kept data files ($XDG_DATA_HOME/Corvina/), created on demand.
QString dataFolder();

} // namespace corvina
