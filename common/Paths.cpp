/*
 * Splits '/'-separated paths at their last slash and finds the program and data folders. Neither
 * folder helper caches anything, and dataFolder creates its folder on every call, so callers can
 * write there at once.
 */
#include "common/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace corvina {

QString includeTrailingSlash(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString folderOf(const QString &path)
{
    const qsizetype i = path.lastIndexOf(QLatin1Char('/'));
    // For "a/b" this gives "a/"; a bare "b" gives an empty string.
    return i < 0 ? QString() : path.left(i + 1);
}

QString nameOf(const QString &path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString upperExtension(const QString &path)
{
    const QString name = nameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For "a/b.tar.gz" this gives ".GZ"; ".bashrc" gives ".BASHRC" because a dot at index 0 still
    // counts.
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString programFolder()
{
    return includeTrailingSlash(QCoreApplication::applicationDirPath());
}

QString dataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString dir = includeTrailingSlash(base) + QStringLiteral("Corvina/");
    QDir().mkpath(dir);
    return dir;
}

} // namespace corvina
