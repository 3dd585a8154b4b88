#pragma once
// Reads one folder into a compact vector of entries: readdir plus one
// stat per listed entry. Special files are only stat'ed, never opened.

#include "common/FileMask.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace corvina {

struct FileEntry {
    QString name; // as the OS gives it, decoded with QFile::decodeName
    qint64 size = 0; // bytes; 0 for folders
    qint64 mtimeMs = 0; // modification time, ms since the epoch
    quint32 mode = 0; // st_mode of the target (of the link itself when broken)
    bool isDir = false; // a folder, or a link to one
    bool isLink = false;
    mutable int typeIndex = -1; // FileTypeCache index, filled on demand
    // When decoding lost bytes (a name that is not valid UTF-8, whose text
    // would reach another file or none): its own bytes in the read's
    // rawNames. Kept out of the entry, which stays small for the common case.
    int rawIndex = -1;
};

struct FolderReadOptions {
    bool showHidden = false;
    bool displayDirs = true;
    FileMask mask; // applied to files only; folders follow displayDirs
};

struct FolderReadResult {
    bool ok = false; // false: the folder could not be opened
    int error = 0; // errno when !ok
    std::vector<FileEntry> entries; // in directory order
    std::vector<QByteArray> rawNames; // see FileEntry::rawIndex
};

class FolderReader {
public:
    static FolderReadResult read(const QString &folder, const FolderReadOptions &options);
    // The "Attributes" column: the nine permission characters.
    static QString permissionString(quint32 mode);
};

} // namespace corvina
