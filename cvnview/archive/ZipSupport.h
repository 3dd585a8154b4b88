#pragma once
// Helpers shared by the engine's source files; not part of its interface.

#include "cvnview/archive/ZipEngine.h"

#include <optional>
#include <vector>
#include <zip.h>

namespace corvina::zipsupport {

// The archive's real path: a link is followed so the rewrite replaces the
// file it points to, not the link.
QByteArray realArchivePath(const QString &archive);
int codeOf(zip_error_t *error);
int codeOfOpen(int zipError);
// Size and mtime; entryCount left for the caller.
std::optional<ZipArchiveStamp> fileStamp(const QByteArray &path);
bool checkSelection(zip_t *za, const QList<ZipEntryRef> &selected);
// Opens an archive that must exist, at its real path: null with *code set
// (NoZip when there is no file, else libzip's refusal); otherwise *stamp
// holds its size, mtime and entry count.
zip_t *openExisting(const QByteArray &path, int flags, ZipArchiveStamp *stamp, int *code);

// Progress and Abort inside zip_close.
class WriteCallbacks {
public:
    WriteCallbacks(zip_t *za, ZipEvents &events);
    std::vector<QString> names; // source path by entry index, empty for old entries
    std::vector<int> ordinal; // files of ours before each index

private:
    static void progress(zip_t *, double done, void *self);
    static int cancel(zip_t *, void *self);
    ZipEvents &m_events;
    size_t lastSlot = size_t(-1);
};

} // namespace corvina::zipsupport
