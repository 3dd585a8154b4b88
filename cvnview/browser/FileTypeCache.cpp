/*
 * Maps list entries to a small table of types, each looked up once in the MIME database and then
 * reused by index. typeIndexOf picks a key per entry, queries the database only for a key not seen
 * before, and stores the index on the entry. typeName, mimeName and icon then read the table, with
 * icons resolved on first request.
 */
#include "cvnview/browser/FileTypeCache.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

#include <sys/stat.h>

namespace corvina {

FileTypeCache::FileTypeCache()
{
    // Registered while the table is empty, so the folder type takes index 0 and typeIndexOf hands
    // it out without a look-up.
    m_folder = indexOfMime(m_db.mimeTypeForName(QStringLiteral("inode/directory")));
}

int FileTypeCache::indexOfMime(const QMimeType &mime)
{
    // Types merge by MIME name; an invalid type becomes application/octet-stream and a type with
    // no comment shows its MIME name instead.
    const QString name = mime.isValid() ? mime.name() : QStringLiteral("application/octet-stream");
    const auto it = m_byMime.constFind(name);
    if (it != m_byMime.constEnd())
        return it.value();
    TypeInfo info;
    info.mimeName = name;
    info.comment = mime.comment();
    if (info.comment.isEmpty())
        info.comment = name;
    info.iconName = mime.iconName();
    info.genericIconName = mime.genericIconName();
    m_types.push_back(std::move(info));
    const int index = int(m_types.size()) - 1;
    m_byMime.insert(name, index);
    return index;
}

int FileTypeCache::typeIndexOf(const FileEntry &entry)
{
    if (entry.typeIndex >= 0)
        return entry.typeIndex;
    int index;
    if (entry.isDir) {
        index = m_folder;
    } else if (!S_ISREG(entry.mode) && !S_ISLNK(entry.mode)) {
        // Sockets, FIFOs and devices have types of their own.
        const char *mime = S_ISFIFO(entry.mode) ? "inode/fifo"
            : S_ISSOCK(entry.mode)              ? "inode/socket"
            : S_ISCHR(entry.mode)               ? "inode/chardevice"
            : S_ISBLK(entry.mode)               ? "inode/blockdevice"
                                                : "application/octet-stream";
        index = indexOfMime(m_db.mimeTypeForName(QString::fromLatin1(mime)));
    } else {
        // Names with the same part after the first dot share a type, so a
        // folder of 100,000 photos costs a handful of database look-ups.
        const QString &name = entry.name;
        // Searching from index 1 ignores a leading dot: ".bashrc" has no key dot and keys on its
        // whole name, while "a.tar.gz" keys on ".tar.gz".
        const qsizetype dot = name.indexOf(u'.', 1);
        const QStringView key = dot > 0 ? QStringView(name).mid(dot) : QStringView(name);
        const auto it = m_byKey.constFind(key);
        if (it != m_byKey.constEnd()) {
            index = it.value();
        } else {
            // The database gets a made-up name ending in the key, "x.tar.gz" for that key, and
            // matches it by extension only.
            const QString probe = dot > 0 ? u'x' + key.toString() : key.toString();
            index = indexOfMime(m_db.mimeTypeForFile(probe, QMimeDatabase::MatchExtension));
            // The deque never moves stored strings when it grows, so the view inserted as the hash
            // key stays valid.
            m_keyStore.push_back(key.toString());
            m_byKey.insert(QStringView(m_keyStore.back()), index);
        }
    }
    entry.typeIndex = index;
    return index;
}

QString FileTypeCache::typeName(int index) const
{
    return index >= 0 && index < int(m_types.size()) ? m_types[size_t(index)].comment : QString();
}

QString FileTypeCache::mimeName(int index) const
{
    return index >= 0 && index < int(m_types.size()) ? m_types[size_t(index)].mimeName : QString();
}

QIcon FileTypeCache::icon(int index)
{
    if (index < 0 || index >= int(m_types.size()))
        return {};
    TypeInfo &info = m_types[size_t(index)];
    // The flag is set first, so a type left without an icon is not searched again.
    if (!info.iconLoaded) {
        info.iconLoaded = true;
        info.icon = QIcon::fromTheme(info.iconName);
        if (info.icon.isNull())
            info.icon = QIcon::fromTheme(info.genericIconName);
        if (info.icon.isNull() && qApp) {
            const bool folder = index == m_folder;
            info.icon = QApplication::style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        }
    }
    return info.icon;
}

QString FileTypeCache::typeNameOfPath(const QString &path)
{
    QFileInfo fi(path);
    FileEntry entry;
    entry.name = fi.fileName();
    entry.isDir = path.endsWith(u'/') || fi.isDir();
    // A path counts as a regular file unless it exists and is neither a file nor a link; only then
    // is it stat'ed for its real mode.
    entry.mode = S_IFREG;
    if (!entry.isDir && fi.exists() && !fi.isFile() && !fi.isSymLink()) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            entry.mode = st.st_mode;
    }
    return typeName(typeIndexOf(entry));
}

} // namespace corvina
