#include "cvnview/shell/CommandLine.h"

#include "common/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace corvina {

CommandLineResult ParseCommandLine(const QStringList &arguments)
{
    CommandLineResult r;
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return r;
    QString arg = arguments.at(1);
    if (QDir::isRelativePath(arg))
        arg = QDir::current().absoluteFilePath(arg);
    const QFileInfo info(arg);
    if (info.isDir()) {
        r.folder = includeTrailingSlash(QDir::cleanPath(arg));
    } else {
        r.folder = folderOf(arg);
        r.file = nameOf(arg);
        if (!QFileInfo(r.folder).isDir())
            r.folder.clear();
        if (!info.exists() || info.isDir())
            r.file.clear();
    }
    r.startedWithArgument = !r.folder.isEmpty() || !r.file.isEmpty();
    return r;
}

} // namespace corvina
