/*
 * Implements the libzip engine and maps libzip errors and result codes to ZipResult values and
 * user messages. list and remove open an archive through openExisting, which records a size, mtime
 * and entry-count stamp. remove refuses with ArchiveChanged when that stamp or the selected entry
 * names differ from what was listed. add first gathers sources with Gatherer, which stats, skips,
 * recurses and leaves out the archive itself. It then stages every entry in an open zip_t, and
 * zip_close writes them all while WriteCallbacks forward progress and poll for abort through
 * ZipEvents. Moved files are deleted only after that write succeeds.
 */
#include "cvnview/archive/ZipEngine.h"

#include "cvnview/archive/ArchiveLog.h"
#include "cvnview/archive/ZipSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace corvina {

int zipResultFromLibzip(int zipError, int systemError)
{
    // A full disk or quota wins over the libzip code: ZIP_ER_WRITE with ENOSPC reports DiskFull,
    // not CantWrite.
    if (systemError == ENOSPC || systemError == EDQUOT)
        return ZipResult::DiskFull;
    switch (zipError) {
    case ZIP_ER_OK: return ZipResult::Ok;
    case ZIP_ER_MULTIDISK: return ZipResult::CantSpan;
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
    case ZIP_ER_WRITE:
    case ZIP_ER_RDONLY:
    case ZIP_ER_REMOVE: return ZipResult::CantWrite;
    case ZIP_ER_SEEK:
    case ZIP_ER_READ:
    case ZIP_ER_TELL:
    case ZIP_ER_OPEN: return ZipResult::CantRead;
    case ZIP_ER_NOENT:
    case ZIP_ER_NOZIP: return ZipResult::NoZip;
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP: return ZipResult::Damaged;
    case ZIP_ER_EOF: return ZipResult::Eof;
    case ZIP_ER_TMPOPEN: return ZipResult::TempFile;
    case ZIP_ER_MEMORY: return ZipResult::NoMemory;
    case ZIP_ER_INVAL: return ZipResult::BadCall;
    case ZIP_ER_CANCELLED: return ZipResult::Aborted;
    default: return ZipResult::Internal;
    }
}

ZipResultMessage zipResultMessage(const QString &operation, int code, int processed, int skipped)
{
    // Counts are appended only when at least one file was processed, and only to information and
    // warning messages.
    const QString counts = processed > 0
        ? QStringLiteral("\nFiles processed: %1\nFiles skipped: %2").arg(processed).arg(skipped)
        : QString();
    auto warn = [&](const char *text) {
        return ZipResultMessage{ZipResultMessage::Warning, QString::fromLatin1(text) + counts};
    };
    auto error = [](const char *text) { return ZipResultMessage{ZipResultMessage::Error, QString::fromLatin1(text)}; };
    switch (code) {
    case 0: return {ZipResultMessage::Information, operation + QStringLiteral(" completed.") + counts};
    case 10: return warn("Warning: Operation may not be completed successfully.");
    case ZipResult::ArchiveChanged: return warn("The archive has changed since it was listed; it is listed again.");
    case 30: return warn("Warning: No zip file to be updated");
    case 40: return warn("Warning: some files have been skipped.");
    case 50: return warn("Warning: empty zip file.");
    case 100: return error("Error: no zip file!");
    case 110: return error("Error: ZIP structure invalid");
    case 120: return error("Error: not enough memory!");
    case 130: return error("Error: bad call!");
    case 140: return error("Error: nothing to do!");
    case 150: return error("Error: disk full!");
    case 160: return error("Error: EOF encountered!");
    case 180: return error("Error: ZIP library is in use!");
    case 190: return error("Error: aborted by user!");
    case 200: return error("Error: test failed!");
    case 210: return error("Error: no file tested!");
    case 240: return error("Error: ZIP library not found!");
    case 250: return error("Error: internal logic error!");
    case 280: return error("Error: error creating temp file!");
    case 290: return error("Error: can't read ZIP file!");
    case 300: return error("Error: can't write ZIP file!");
    case 310: return error("Error: can't create ZIP file!");
    case 350: return error("Error in parent directory!");
    case 370: return error("Error: duplicate file names!");
    case 380: return error("Error: can't update ZIP dates!");
    case 400: return error("DOS error!");
    case 410: return error("Error: can't span multiple disks!");
    case 420: return error("Error: wrong disk!");
    case 430: return error("Error: bad call in multi disks mode!");
    case 510: return error("Error: can't create directory!");
    default: return {ZipResultMessage::Error, QStringLiteral("Error code: %1").arg(code)};
    }
}

namespace zipsupport {

QByteArray realArchivePath(const QString &archive)
{
    const QFileInfo info(archive);
    // An existing archive is named by its canonical path, so a link to an archive is written at
    // its target. A new archive is named by its absolute path.
    if (info.exists())
        return QFile::encodeName(info.canonicalFilePath());
    return QFile::encodeName(info.absoluteFilePath());
}

int codeOf(zip_error_t *error)
{
    // The errno part is used only when libzip marks the error as a system one; otherwise 0 is
    // passed, which cannot match ENOSPC or EDQUOT.
    const int sys = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    return zipResultFromLibzip(zip_error_code_zip(error), sys);
}

int codeOfOpen(int zipError)
{
    zip_error_t error;
    // zip_open reports only a bare int, so it is wrapped in a zip_error_t to share codeOf's
    // mapping.
    zip_error_init_with_code(&error, zipError);
    const int code = codeOf(&error);
    zip_error_fini(&error);
    return code;
}

std::optional<ZipArchiveStamp> fileStamp(const QByteArray &path)
{
    struct stat st { };
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    ZipArchiveStamp stamp;
    stamp.size = st.st_size;
    // Nanosecond precision, so a rewrite within the same second still changes the stamp.
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

zip_t *openExisting(const QByteArray &path, int flags, ZipArchiveStamp *stamp, int *code)
{
    const std::optional<ZipArchiveStamp> file = fileStamp(path);
    // A missing file reports NoZip before zip_open is tried; the stamp is filled only when the
    // open succeeds.
    if (!file) {
        *code = ZipResult::NoZip;
        return nullptr;
    }
    int err = 0;
    zip_t *za = zip_open(path.constData(), flags, &err);
    if (!za) {
        *code = codeOfOpen(err);
        return nullptr;
    }
    *stamp = *file;
    stamp->entryCount = zip_get_num_entries(za, 0);
    return za;
}

bool checkSelection(zip_t *za, const QList<ZipEntryRef> &selected)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (const ZipEntryRef &ref : selected) {
        // Each selected row must still exist at the same index under the same raw name; a single
        // mismatch fails the whole selection.
        if (ref.index < 0 || ref.index >= count)
            return false;
        const char *name = zip_get_name(za, zip_uint64_t(ref.index), ZIP_FL_ENC_RAW);
        if (!name || QByteArray(name) != ref.rawName)
            return false;
    }
    return true;
}

WriteCallbacks::WriteCallbacks(zip_t *za, ZipEvents &events)
    : m_events(events)
{
    // Asks for a progress report at each 0.1% step of the write.
    zip_register_progress_callback_with_state(za, 0.001, &WriteCallbacks::progress, nullptr, this);
    zip_register_cancel_callback_with_state(za, &WriteCallbacks::cancel, nullptr, this);
}

void WriteCallbacks::progress(zip_t *, double done, void *self)
{
    auto *me = static_cast<WriteCallbacks *>(self);
    int processed = 0;
    if (!me->names.empty()) {
        // libzip writes entries in index order, each taking an equal slice.
        const auto slot = std::min<size_t>(me->names.size() - 1, size_t(done * double(me->names.size())));
        processed = me->ordinal[slot];
        // The file name is sent only when the slot changes and belongs to an entry staged in this
        // run.
        if (slot != me->lastSlot && !me->names[slot].isEmpty()) {
            me->lastSlot = slot;
            me->m_events.status(me->names[slot]);
        }
    }
    me->m_events.globalStatus(int(done * 100.0), processed);
}

int WriteCallbacks::cancel(zip_t *, void *self)
{
    // A nonzero return cancels zip_close, whose error then maps to Aborted.
    return static_cast<WriteCallbacks *>(self)->m_events.abortRequested() ? 1 : 0;
}

} // namespace zipsupport

using namespace zipsupport;

LibZipEngine::LibZipEngine()
    : m_freeSpace([](const QString &dir) -> std::optional<quint64> {
        QStorageInfo info(dir);
        // Gives no value when the folder's volume cannot be queried.
        if (!info.isValid())
            return std::nullopt;
        return quint64(info.bytesAvailable());
    })
{
}

ZipListing LibZipEngine::list(const QString &archive)
{
    ZipListing out;
    zip_t *za = openExisting(realArchivePath(archive), ZIP_RDONLY, &out.stamp, &out.code);
    if (!za)
        return out;
    const zip_int64_t count = out.stamp.entryCount;
    out.entries.reserve(count);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // A failed stat stops the listing with Damaged but keeps the entries read so far.
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
            out.code = ZipResult::Damaged;
            break;
        }
        ZipEntry e;
        e.index = i;
        e.name = QString::fromUtf8(st.name);
        const char *raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        e.rawName = raw ? QByteArray(raw) : QByteArray();
        e.size = st.size;
        e.packedSize = st.comp_size;
        e.mtime = st.mtime;
        e.crc = st.crc;
        e.encrypted = st.encryption_method != ZIP_EM_NONE;
        e.isDir = e.name.endsWith(QLatin1Char('/'));
        zip_uint32_t len = 0;
        if (const char *c = zip_file_get_comment(za, zip_uint64_t(i), &len, 0))
            e.comment = QString::fromUtf8(c, len);
        // The ratio is the percentage saved: size 200 packed to 50 gives 75. A packed size at or
        // above the size gives 0.
        e.ratio = e.size > 0 && e.packedSize < e.size ? int((e.size - e.packedSize) * 100 / e.size) : 0;
        out.totalSize += e.size;
        out.totalPacked += e.packedSize;
        out.entries.push_back(std::move(e));
    }
    // Opened read-only, so nothing is written back.
    zip_discard(za);
    return out;
}

ZipRunResult LibZipEngine::remove(const ZipDeleteRequest &request, ZipEvents &events)
{
    ZipRunResult result;
    const QByteArray path = realArchivePath(request.archive);
    // A missing archive reports NoZip even when the selection is also empty.
    if (!fileStamp(path)) {
        result.code = ZipResult::NoZip;
        return result;
    }
    if (request.selected.isEmpty()) {
        result.code = ZipResult::NothingToDo;
        return result;
    }
    ZipArchiveStamp now;
    zip_t *za = openExisting(path, 0, &now, &result.code);
    if (!za)
        return result;
    // The archive must match the stamp taken when it was listed, in size, mtime and entry count,
    // and every selected name must still be in place.
    if (now != request.expected || !checkSelection(za, request.selected)) {
        zip_discard(za);
        result.code = ZipResult::ArchiveChanged;
        return result;
    }
    QList<qint64> indices;
    for (const ZipEntryRef &ref : request.selected)
        indices.push_back(ref.index);
    std::sort(indices.begin(), indices.end());
    // A row given twice is deleted once and counted once in processed.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (qint64 i : indices)
        zip_delete(za, zip_uint64_t(i));

    WriteCallbacks callbacks(za, events);
    if (zip_close(za) != 0) {
        // After a failed close the handle stays open, so it is discarded and the archive on disk
        // is left as it was.
        result.code = codeOf(zip_get_error(za));
        zip_discard(za);
        return result;
    }
    result.processed = int(indices.size());
    // libzip removes an archive whose every entry is deleted.
    result.code = indices.size() == now.entryCount ? ZipResult::EmptyZip : ZipResult::Ok;
    return result;
}

namespace {

struct Source {
    QByteArray path; // full path, opened as it is
    QByteArray name; // stored name
    bool dir = false;
    struct stat st { };
};

class Gatherer {
public:
    Gatherer(const ZipAddRequest &request, ZipEvents &events, ZipRunResult &result)
        : m_request(request)
        , m_events(events)
        , m_result(result)
    {
        // Relative sources and stored names are resolved against this base, which always ends in
        // '/'.
        QString base = request.baseDir.isEmpty() ? QDir::currentPath() : request.baseDir;
        base = QDir::cleanPath(QDir(base).absolutePath());
        m_base = QFile::encodeName(base);
        if (!m_base.endsWith('/'))
            m_base += '/';
    }

    void setSelf(dev_t dev, ino_t ino)
    {
        // The archive's own device and inode, so a run that walks its folder never packs the
        // archive into itself.
        m_hasSelf = true;
        m_selfDev = dev;
        m_selfIno = ino;
    }

    std::vector<Source> run()
    {
        // The native byte paths are preferred; the decoded names are encoded only when there are
        // none.
        QList<QByteArray> files = m_request.nativeFiles;
        if (files.isEmpty()) {
            for (const QString &file : m_request.files)
                files.push_back(QFile::encodeName(file));
        }
        for (QByteArray path : files) {
            if (!path.startsWith('/'))
                path = m_base + path;
            while (path.size() > 1 && path.endsWith('/'))
                path.chop(1);
            visit(path, true);
        }
        return std::move(m_sources);
    }

private:
    QByteArray storedName(const QByteArray &path) const
    {
        // Under the base the stored name is relative; elsewhere it is the full path without
        // leading slashes. With base "/home/u/", "/home/u/sub/a" gives "sub/a" and "/etc/x" gives
        // "etc/x".
        if (path.startsWith(m_base))
            return path.mid(m_base.size());
        QByteArray name = path;
        while (name.startsWith('/'))
            name.remove(0, 1);
        return name;
    }

    void skip(const QByteArray &path, ZipSkipReason reason)
    {
        // Every skip counts toward the result, which then ends as FilesSkipped.
        ++m_result.skipped;
        m_events.skipping(QFile::decodeName(path), reason);
    }

    void visit(const QByteArray &path, bool selected)
    {
        Source s;
        s.path = path;
        // Selected links are followed; links met by recursion only to files,
        // so a link loop cannot recurse forever.
        if (::stat(path.constData(), &s.st) != 0) {
            skip(path, ZipSkipReason::Unreadable);
            return;
        }
        // The archive itself is left out silently and is not counted as skipped.
        if (m_hasSelf && s.st.st_dev == m_selfDev && s.st.st_ino == m_selfIno)
            return;
        if (S_ISDIR(s.st.st_mode)) {
            struct stat lst { };
            if (!selected && ::lstat(path.constData(), &lst) == 0 && S_ISLNK(lst.st_mode))
                return;
            s.dir = true;
            s.name = storedName(path) + '/';
            // A path whose stored name is empty, such as the root folder, gets no directory entry.
            if (m_request.includeDirEntries && s.name != "/")
                m_sources.push_back(s);
            // Without recurse, a selected folder adds at most its own directory entry.
            if (m_request.recurse)
                recurse(path);
            return;
        }
        if (!S_ISREG(s.st.st_mode)) {
            skip(path, ZipSkipReason::NotRegular);
            return;
        }
        // Checked here, so one unreadable file skips itself instead of
        // failing the whole write.
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            skip(path, ZipSkipReason::Unreadable);
            return;
        }
        ::close(fd);
        s.name = storedName(path);
        m_sources.push_back(std::move(s));
    }

    void recurse(const QByteArray &dirPath)
    {
        DIR *d = ::opendir(dirPath.constData());
        if (!d) {
            skip(dirPath, ZipSkipReason::Unreadable);
            return;
        }
        QList<QByteArray> names;
        while (dirent *ent = ::readdir(d)) {
            const QByteArray n(ent->d_name);
            if (n == "." || n == "..")
                continue;
            // Dot names are dropped only during recursion; a selected dot file is still packed.
            if (n.startsWith('.') && !m_request.includeHidden)
                continue;
            names.push_back(n);
        }
        ::closedir(d);
        // Sorted so entries come in byte order of their names, whatever order readdir returns.
        std::sort(names.begin(), names.end());
        const QByteArray prefix = dirPath.endsWith('/') ? dirPath : dirPath + '/';
        for (const QByteArray &n : names)
            visit(prefix + n, false);
    }

    const ZipAddRequest &m_request;
    ZipEvents &m_events;
    ZipRunResult &m_result;
    QByteArray m_base;
    bool m_hasSelf = false;
    dev_t m_selfDev = 0;
    ino_t m_selfIno = 0;
    std::vector<Source> m_sources;
};

bool isStored(const QByteArray &name, const ZipAddRequest &request)
{
    const QString upper = QFile::decodeName(name).toUpper();
    for (const QString &ext : request.storedExtensions) {
        // Suffixes are compared case-insensitively, and an empty one never matches.
        if (!ext.isEmpty() && upper.endsWith(ext.toUpper()))
            return true;
    }
    return false;
}

} // namespace

ZipRunResult LibZipEngine::add(const ZipAddRequest &request, ZipEvents &events)
{
    ZipRunResult result;
    // libzip writes no multi-disk sets.
    if (request.spanDisks) {
        result.code = ZipResult::CantSpan;
        return result;
    }
    const QByteArray path = realArchivePath(request.archive);
    struct stat archiveSt { };
    const bool exists = ::stat(path.constData(), &archiveSt) == 0;
    // Freshen needs an existing archive; Update without one simply creates it.
    if (!exists && request.mode == ZipAddMode::Freshen) {
        result.code = ZipResult::NoZipToUpdate;
        return result;
    }

    Gatherer gatherer(request, events, result);
    // Only an existing archive can be met during gathering, so only then is it excluded.
    if (exists)
        gatherer.setSelf(archiveSt.st_dev, archiveSt.st_ino);
    const std::vector<Source> sources = gatherer.run();

    int err = 0;
    zip_t *za = zip_open(path.constData(), exists ? 0 : ZIP_CREATE, &err);
    if (!za) {
        // Failing to open a file that does not exist yet means it could not be created.
        result.code = !exists && err == ZIP_ER_OPEN ? ZipResult::CantCreate : codeOfOpen(err);
        return result;
    }
    // Discarding drops every staged change, so the archive on disk stays unchanged and processed
    // is reset to 0.
    auto fail = [&](int code) {
        zip_discard(za);
        result.code = code;
        result.processed = 0;
        return result;
    };

    const QByteArray password = request.password.toUtf8();
    const int level = std::clamp(request.level, 0, 9);
    std::vector<QString> names;
    std::vector<QByteArray> added; // sources stored, for MoveFiles
    for (const Source &s : sources) {
        // Names that are not valid UTF-8 are stored as their raw bytes.
        const zip_flags_t enc = s.name.isValidUtf8() ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
        const zip_int64_t existing = zip_name_locate(za, s.name.constData(), ZIP_FL_ENC_RAW);
        if (request.mode != ZipAddMode::Add) {
            if (existing < 0 && request.mode == ZipAddMode::Freshen)
                continue;
            if (existing >= 0) {
                zip_stat_t st;
                // DOS times step by 2 seconds: only a clearly newer file counts.
                if (zip_stat_index(za, zip_uint64_t(existing), 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)
                    && s.st.st_mtime <= st.mtime + 1)
                    continue;
            }
        }
        zip_int64_t index = existing;
        if (s.dir) {
            // An existing directory entry is kept as it is.
            if (existing >= 0)
                continue;
            index = zip_dir_add(za, s.name.constData(), enc);
            if (index < 0)
                return fail(codeOf(zip_get_error(za)));
        } else {
            zip_source_t *src = zip_source_file(za, s.path.constData(), 0, -1);
            if (!src)
                return fail(codeOf(zip_get_error(za)));
            // In Add mode a file of the same name replaces the existing entry.
            index = zip_file_add(za, s.name.constData(), src, ZIP_FL_OVERWRITE | enc);
            if (index < 0) {
                // The source is freed here when adding fails.
                zip_source_free(src);
                return fail(codeOf(zip_get_error(za)));
            }
            // Level 0, or a name ending in one of storedExtensions, stores the file without
            // compression.
            const bool store = level == 0 || isStored(s.name, request);
            zip_set_file_compression(za, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     store ? 0 : zip_uint32_t(level));
            // An empty password leaves the entry unencrypted; otherwise the password's UTF-8 bytes
            // are used.
            if (!password.isEmpty()
                && zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.constData()) != 0)
                return fail(codeOf(zip_get_error(za)));
        }
        zip_file_set_mtime(za, zip_uint64_t(index), s.st.st_mtime, 0);
        const zip_uint32_t mode = s.st.st_mode & (S_IFMT | 0777);
        // The Unix type and permission bits go in the upper 16 bits of the external attributes.
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (mode << 16) | (s.dir ? 0x10 : 0));
        if (names.size() <= size_t(index))
            names.resize(size_t(index) + 1);
        // Indexed by entry index, so the progress slots line up with libzip's write order.
        names[size_t(index)] = QFile::decodeName(s.path);
        if (!s.dir)
            added.push_back(s.path);
        ++result.processed;
    }
    if (!request.comment.isEmpty()) {
        const QByteArray comment = request.comment.toUtf8().left(65535);
        zip_set_archive_comment(za, comment.constData(), zip_uint16_t(comment.size()));
    }
    // With nothing staged and no comment, nothing is written. An Update where every file is
    // already current ends Ok, while an Add with nothing to add ends NothingToDo.
    if (result.processed == 0 && request.comment.isEmpty()) {
        zip_discard(za);
        result.code = result.skipped > 0      ? ZipResult::FilesSkipped
            : request.mode == ZipAddMode::Add ? ZipResult::NothingToDo
                                              : ZipResult::Ok;
        return result;
    }

    // Registered only now, so progress and abort apply to the write alone.
    WriteCallbacks callbacks(za, events);
    const zip_int64_t total = zip_get_num_entries(za, 0);
    callbacks.names.resize(size_t(std::max<zip_int64_t>(total, 0)));
    callbacks.ordinal.resize(callbacks.names.size());
    int seen = 0;
    for (size_t i = 0; i < callbacks.names.size(); ++i) {
        callbacks.ordinal[i] = seen;
        // For names ["", "a", "", "b"], ordinal becomes [0, 0, 1, 1], and only slots 1 and 3 carry
        // a name.
        if (i < names.size() && !names[i].isEmpty()) {
            callbacks.names[i] = names[i];
            ++seen;
        }
    }
    if (zip_close(za) != 0)
        return fail(codeOf(zip_get_error(za)));
    // Sent explicitly, because the last callback may report slightly below 100.
    events.globalStatus(100, result.processed);

    if (request.moveFiles) {
        // Only now that the archive holding them is on disk.
        for (const QByteArray &p : added) {
            if (::unlink(p.constData()) != 0)
                qCWarning(lcArchive) << "could not remove moved file" << QFile::decodeName(p);
        }
        // Gathering visits a folder before its contents, so walking backwards removes inner
        // folders first; rmdir fails on any folder still holding files.
        for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
            if (it->dir)
                ::rmdir(it->path.constData()); // only when emptied
        }
    }
    result.code = result.skipped > 0 ? ZipResult::FilesSkipped : ZipResult::Ok;
    return result;
}

} // namespace corvina
