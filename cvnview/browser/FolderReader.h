#pragma once
// Reads one folder into a compact vector of entries: readdir plus one
// stat per listed entry. Special files are only stat'ed, never opened.

#include "cvnview/browser/FileMask.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace corvina {

struct FileEntry {
    QString name; // as the OS gives it, decoded with QFile::decodeName
    // The name's own bytes when decoding lost some (not valid UTF-8): the
    // decoded name would then reach another file or none. Empty otherwise.
    QByteArray rawName;
    qint64 size = 0; // bytes; 0 for folders
    qint64 mtimeMs = 0; // modification time, ms since the epoch
    quint32 mode = 0; // st_mode of the target (of the link itself when broken)
    bool isDir = false; // a folder, or a link to one
    bool isLink = false;
    mutable int typeIndex = -1; // FileTypeCache index, filled on demand
};

// The bytes that name the entry in its folder.
inline QByteArray nativeName(const FileEntry &entry)
{
    return entry.rawName.isEmpty() ? QFile::encodeName(entry.name) : entry.rawName;
}

struct FolderReadOptions {
    bool showHidden = false;
    bool displayDirs = true;
    FileMask mask; // applied to files only; folders follow displayDirs
};

struct FolderReadResult {
    bool ok = false; // false: the folder could not be opened
    int error = 0; // errno when !ok
    std::vector<FileEntry> entries; // in directory order
};

class FolderReader {
public:
    static FolderReadResult read(const QString &folder, const FolderReadOptions &options);
    // The "Attributes" column: the nine permission characters.
    static QString permissionString(quint32 mode);
};

} // namespace corvina
