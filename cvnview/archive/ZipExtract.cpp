// Extraction: every file lands under a hidden name beside its target and is
// renamed into place only after its size and CRC check. Folders are walked
// by descriptor with O_NOFOLLOW, so nothing is ever written through a link.

#include "common/FileMask.h"
#include "cvnview/archive/ArchiveLog.h"
#include "cvnview/archive/ZipEngine.h"
#include "cvnview/archive/ZipSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

using namespace zipsupport;

namespace {

// Owns one POSIX descriptor and closes it on destruction or reset; -1 means empty. Copying is
// deleted so no descriptor is closed twice, and a move leaves the source at -1.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd &operator=(Fd &&other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    int get() const { return m_fd; }
    // Hands the descriptor over without closing it, so the caller can close it itself and check
    // the result, as writeEntry does before reporting success.
    int release() { return std::exchange(m_fd, -1); }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Components of a stored name below the target; empty optional when a ".."
// would climb. A leading "/" or drive prefix is dropped, "\" separates too.
std::optional<QList<QByteArray>> safeComponents(QByteArray name)
{
    // Example: "C:\dir\..\x" becomes "/dir/../x" after the drive is dropped, and its ".." returns
    // nullopt; "/a//./b" yields [a, b] because empty and "." parts are dropped.
    name.replace('\\', '/');
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        name.remove(0, 2);
    QList<QByteArray> parts;
    for (const QByteArray &part : name.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        parts.push_back(part);
    }
    return parts;
}

// True when a link at `parent` components pointing at `target` stays inside.
bool linkStaysInside(const QList<QByteArray> &parent, const QByteArray &target)
{
    // An absolute or empty target counts as escaping. Depth starts at the number of folders the
    // link sits in, so with parent [a], "../x" goes 1→0→1 and stays inside, while "../../x"
    // reaches -1 and fails.
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    qsizetype depth = parent.size();
    for (const QByteArray &part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else {
            ++depth;
        }
    }
    return true;
}

// How one attempt at writing an entry ends; extract decides from it whether to retry, skip the
// entry or stop the whole run.
enum class Outcome { Ok, WrongPassword, Damaged, Aborted, DiskFull, WriteFailed };

// State shared by every entry of one extract run: the open archive, the root descriptor, byte
// progress, and the password and replace choices that carry over to later entries. The 256 KiB
// buffer is reused for each read.
struct RunState {
    RunState(ZipEvents &e, ZipRunResult &r)
        : events(e)
        , result(r)
    {
    }
    ZipEvents &events;
    ZipRunResult &result;
    zip_t *za = nullptr;
    int root = -1;
    quint64 totalBytes = 0;
    quint64 doneBytes = 0;
    QString acceptedPassword;
    bool skipAllPasswords = false;
    bool replaceAll = false;
    std::vector<char> buffer = std::vector<char>(256 * 1024);

    void skip(const QString &name, ZipSkipReason reason)
    {
        ++result.skipped;
        events.skipping(name, reason);
    }

    void report()
    {
        // With no declared bytes the run counts as complete; otherwise, for example, 50 of 200
        // bytes gives 25. The cap at 100 covers doneBytes running past the total.
        const int percent = totalBytes ? int(doneBytes * 100 / totalBytes) : 100;
        events.globalStatus(std::min(percent, 100), result.processed);
    }
};

// Opens the folder chain below the root, creating missing folders; a link
// or a file in the way fails with ELOOP or ENOTDIR.
Fd openDirChain(int root, const QList<QByteArray> &parts, qsizetype count, int &error)
{
    // Starts from a duplicate of the root, so the returned Fd can be closed without closing the
    // root; with count 0 that duplicate is what comes back.
    Fd fd(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (qsizetype i = 0; i < count && fd.valid(); ++i) {
        const char *part = parts[i].constData();
        int next = ::openat(fd.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is tolerated, and the folder is then reopened with the same O_NOFOLLOW flags,
            // so whatever appeared there must still be a real folder.
            if (::mkdirat(fd.get(), part, 0777) != 0 && errno != EEXIST) {
                error = errno;
                return Fd();
            }
            next = ::openat(fd.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            error = errno;
            // Whatever errno openat left, a symbolic link in the way is reported as ELOOP so it
            // maps to UnsafeLink.
            struct stat st { };
            if (::fstatat(fd.get(), part, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                error = ELOOP;
            return Fd();
        }
        fd.reset(next);
    }
    return fd;
}

// ELOOP means a link was in the way; ENOTDIR or EEXIST means a file stands where a folder is
// needed; every other error is a plain write failure.
ZipSkipReason reasonOf(int error)
{
    if (error == ELOOP)
        return ZipSkipReason::UnsafeLink;
    if (error == ENOTDIR || error == EEXIST)
        return ZipSkipReason::TypeConflict;
    return ZipSkipReason::WriteFailed;
}

// Writes one entry under a hidden name in `dir`; on success the temporary
// name is returned in `tmpName` with the file complete and checked.
Outcome writeEntry(RunState &s, zip_uint64_t index, const zip_stat_t &st, const QString &password, int dir,
                   const QByteArray &leaf, mode_t mode, QByteArray &tmpName)
{
    // The password is passed as UTF-8. A wrong or missing password becomes WrongPassword so the
    // caller can try another one; every other open failure counts as damage.
    zip_file_t *zf = st.encryption_method != ZIP_EM_NONE
        ? zip_fopen_index_encrypted(s.za, index, 0, password.toUtf8().constData())
        : zip_fopen_index(s.za, index, 0);
    if (!zf) {
        const int ze = zip_error_code_zip(zip_get_error(s.za));
        zip_error_clear(s.za);
        return ze == ZIP_ER_WRONGPASSWD || ze == ZIP_ER_NOPASSWD ? Outcome::WrongPassword : Outcome::Damaged;
    }
    Fd out;
    for (int attempt = 0; attempt < 16 && !out.valid(); ++attempt) {
        // The hidden name starts with a dot, keeps at most 200 bytes of the leaf and ends with a
        // random base-36 number. O_EXCL never reuses an existing file: a collision draws a new
        // name, up to 16 times. Mode 0600 holds until the final mode is set.
        tmpName = '.' + leaf.left(200) + ".part-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        out.reset(::openat(dir, tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid() && errno != EEXIST)
            break;
    }
    if (!out.valid()) {
        const int error = errno;
        zip_fclose(zf);
        return error == ENOSPC || error == EDQUOT ? Outcome::DiskFull : Outcome::WriteFailed;
    }
    // Every failure after the temporary file exists closes both ends and removes it, so no partial
    // file is left beside the target.
    auto discard = [&](Outcome outcome) {
        zip_fclose(zf);
        out.reset();
        ::unlinkat(dir, tmpName.constData(), 0);
        return outcome;
    };
    quint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, s.buffer.data(), s.buffer.size());
        if (n < 0)
            return discard(Outcome::Damaged);
        if (n == 0)
            break;
        written += quint64(n);
        // A declared size that understates the data is a bomb, not a file.
        if (written > st.size)
            return discard(Outcome::Damaged);
        for (zip_int64_t off = 0; off < n;) {
            // Loops until the whole chunk is written, since write may write fewer bytes, and
            // retries on EINTR.
            const ssize_t w = ::write(out.get(), s.buffer.data() + off, size_t(n - off));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return discard(errno == ENOSPC || errno == EDQUOT ? Outcome::DiskFull : Outcome::WriteFailed);
            }
            off += w;
        }
        // Progress and the abort poll both happen once per buffer, so an abort takes effect within
        // one 256 KiB chunk.
        s.doneBytes += quint64(n);
        s.report();
        if (s.events.abortRequested())
            return discard(Outcome::Aborted);
    }
    // Fewer bytes than declared is treated as damage too, like more bytes than declared.
    if (written != st.size)
        return discard(Outcome::Damaged);
    // Any error from zip_fclose also discards the file; zf is cleared first so it is not closed a
    // second time.
    if (zip_fclose(zf) != 0) {
        zf = nullptr;
        out.reset();
        ::unlinkat(dir, tmpName.constData(), 0);
        return Outcome::Damaged;
    }
    zf = nullptr;
    ::fchmod(out.get(), mode);
    if (st.valid & ZIP_STAT_MTIME) {
        const timespec times[2] = {{0, UTIME_OMIT}, {st.mtime, 0}};
        ::futimens(out.get(), times);
    }
    // An error from close itself is still a failed write, and the temporary file is removed.
    if (::close(out.release()) != 0) {
        const int error = errno;
        ::unlinkat(dir, tmpName.constData(), 0);
        return error == ENOSPC || error == EDQUOT ? Outcome::DiskFull : Outcome::WriteFailed;
    }
    return Outcome::Ok;
}

// An entry is chosen when its name without folder, or its whole stored
// name, matches one of the masks.
bool matchesAny(const FileMask &masks, const QString &name)
{
    // Names are uppercased because extract uppercases the patterns. Example: "dir/a.txt" matches
    // "*.TXT" through its leaf "A.TXT".
    if (masks.matchesAll())
        return true;
    const QString upper = name.toUpper();
    return masks.matchesUpper(QStringView(upper).mid(upper.lastIndexOf(QLatin1Char('/')) + 1))
        || masks.matchesUpper(upper);
}

} // namespace

ZipRunResult LibZipEngine::extract(const ZipExtractRequest &request, ZipEvents &events)
{
    ZipRunResult result;
    const QByteArray path = realArchivePath(request.archive);
    ZipArchiveStamp now;
    zip_t *za = openExisting(path, ZIP_RDONLY, &now, &result.code);
    if (!za)
        return result;
    // Releases the archive with zip_discard on every return path, so nothing is ever written back
    // to it.
    struct Closer {
        zip_t *za;
        ~Closer() { zip_discard(za); }
    } closer{za};

    const zip_int64_t count = now.entryCount;
    std::vector<zip_uint64_t> work;
    if (request.selected) {
        // A selection is refused as a whole when the archive's stamp or any index-to-name pair
        // differs from the listing; nothing is extracted.
        if (now != request.expected || !checkSelection(za, *request.selected)) {
            result.code = ZipResult::ArchiveChanged;
            return result;
        }
        for (const ZipEntryRef &ref : *request.selected)
            work.push_back(zip_uint64_t(ref.index));
    } else {
        QStringList patterns;
        for (const QString &mask : request.masks) {
            if (!mask.trimmed().isEmpty())
                patterns.push_back(mask.trimmed().toUpper());
        }
        const FileMask masks = FileMask::fromPatterns(patterns);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *name = zip_get_name(za, zip_uint64_t(i), 0);
            if (name && matchesAny(masks, QString::fromUtf8(name)))
                work.push_back(zip_uint64_t(i));
        }
    }
    if (work.empty()) {
        result.code = ZipResult::NothingToDo;
        return result;
    }

    const QFileInfo targetInfo(request.targetDir);
    const QByteArray targetPath = QFile::encodeName(QDir::cleanPath(targetInfo.absoluteFilePath()));
    // Every later openat is relative to this descriptor; a target that cannot be opened as a
    // folder ends the run with CantCreateDir.
    Fd root(::open(QFile::encodeName(targetInfo.absoluteFilePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        result.code = ZipResult::CantCreateDir;
        return result;
    }

    RunState s(events, result);
    s.za = za;
    s.root = root.get();
    // Sums declared sizes for the free-space check and the percentage; an entry whose stat fails
    // adds nothing.
    for (zip_uint64_t i : work) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) == 0)
            s.totalBytes += st.size;
    }
    // Declared sizes are checked against the space before anything is
    // written; a lying size is caught while reading.
    if (m_freeSpace) {
        const auto free = m_freeSpace(targetInfo.absoluteFilePath());
        if (free && s.totalBytes > *free) {
            result.code = ZipResult::DiskFull;
            return result;
        }
    }

    // umask can only be read by setting it, so it is set to 0 and put straight back; it gives the
    // mode of files stored without Unix permissions.
    const mode_t umaskNow = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();

    bool aborted = false;
    bool diskFull = false;
    for (zip_uint64_t index : work) {
        if (events.abortRequested()) {
            aborted = true;
            break;
        }
        zip_stat_t st;
        if (zip_stat_index(za, index, 0, &st) != 0) {
            // No name could be read, so the entry is reported by its index.
            s.skip(QStringLiteral("#%1").arg(index), ZipSkipReason::Damaged);
            continue;
        }
        const QString name = QString::fromUtf8(st.name);
        events.status(name);
        auto parts = safeComponents(name.toUtf8());
        if (!parts) {
            s.skip(name, ZipSkipReason::UnsafeName);
            continue;
        }
        // Names such as "/" or "./" leave no components and are passed over without being counted
        // as skipped.
        if (parts->isEmpty())
            continue;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(za, index, 0, &opsys, &attributes);
        // The Unix mode sits in the upper 16 bits of the external attributes, and only when the
        // entry was made on Unix; otherwise it is 0.
        const mode_t unixMode = opsys == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
        const bool isDir = name.endsWith(QLatin1Char('/')) || S_ISDIR(unixMode);
        const bool isLink = !isDir && S_ISLNK(unixMode);

        // A folder entry only creates its chain and never counts as processed; with useFolderNames
        // off it is ignored.
        if (isDir) {
            if (!request.useFolderNames)
                continue;
            int error = 0;
            Fd d = openDirChain(s.root, *parts, parts->size(), error);
            if (!d.valid())
                s.skip(name, reasonOf(error));
            continue;
        }

        // Without folder names every file lands directly in the target, so dirParts is empty.
        QList<QByteArray> dirParts = request.useFolderNames ? parts->mid(0, parts->size() - 1) : QList<QByteArray>();
        const QByteArray leaf = parts->last();
        int error = 0;
        Fd dir = openDirChain(s.root, dirParts, dirParts.size(), error);
        if (!dir.valid()) {
            s.skip(name, reasonOf(error));
            continue;
        }
        struct stat existing { };
        const bool exists = ::fstatat(dir.get(), leaf.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && S_ISDIR(existing.st_mode)) {
            s.skip(name, ZipSkipReason::TypeConflict);
            continue;
        }
        // One second of difference is tolerated: archive time 1000 against disk time 999 gives
        // 1000 > 1000, so the entry is not newer.
        const bool newer = !exists || !(st.valid & ZIP_STAT_MTIME) || st.mtime > existing.st_mtime + 1;
        // Freshen takes only files that exist and are older; Update also takes missing ones; All
        // takes everything.
        if (request.mode == ZipExtractMode::Freshen && !exists)
            continue;
        if (request.mode != ZipExtractMode::All && !newer)
            continue;
        // The replace question arises only in All mode; Update and Freshen replace an older file
        // without asking.
        if (exists && request.mode == ZipExtractMode::All && !s.replaceAll
            && request.overwrite != ZipOverwrite::Always) {
            if (request.overwrite == ZipOverwrite::Never) {
                s.skip(name, ZipSkipReason::Exists);
                continue;
            }
            // A root target of "/" is dropped first so the shown path does not start with "//".
            QByteArray shown = targetPath == "/" ? QByteArray() : targetPath;
            for (const QByteArray &part : dirParts)
                shown += '/' + part;
            const ZipReplaceAnswer answer = events.replace(QFile::decodeName(shown + '/' + leaf));
            if (answer == ZipReplaceAnswer::Abort) {
                aborted = true;
                break;
            }
            if (answer == ZipReplaceAnswer::Skip) {
                s.skip(name, ZipSkipReason::Exists);
                continue;
            }
            if (answer == ZipReplaceAnswer::ReplaceAll)
                s.replaceAll = true;
        }

        const bool encrypted = st.encryption_method != ZIP_EM_NONE;
        // The password accepted earlier is tried first, then the request's password, each once per
        // entry; only then is the user asked.
        std::deque<QString> candidates;
        if (!s.acceptedPassword.isEmpty())
            candidates.push_back(s.acceptedPassword);
        if (!request.password.isEmpty() && request.password != s.acceptedPassword)
            candidates.push_back(request.password);

        if (isLink) {
            // A link's target is its data; it is made only when it stays inside.
            QByteArray target;
            // Encrypted links and links over 4096 bytes are not read, so their target stays empty
            // and they are skipped as unsafe.
            zip_file_t *zf = encrypted ? nullptr : zip_fopen_index(za, index, 0);
            if (zf && st.size <= 4096) {
                target.resize(qsizetype(st.size));
                if (zip_fread(zf, target.data(), st.size) != zip_int64_t(st.size))
                    target.clear();
            }
            if (zf)
                zip_fclose(zf);
            if (!linkStaysInside(dirParts, target)) {
                s.skip(name, ZipSkipReason::UnsafeLink);
                continue;
            }
            const QByteArray tmp =
                '.' + leaf.left(200) + ".link-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            // The link is made under a temporary name and renamed over the leaf, so anything
            // already there is replaced in one step.
            if (::symlinkat(target.constData(), dir.get(), tmp.constData()) != 0
                || ::renameat(dir.get(), tmp.constData(), dir.get(), leaf.constData()) != 0) {
                ::unlinkat(dir.get(), tmp.constData(), 0);
                s.skip(name, ZipSkipReason::WriteFailed);
                continue;
            }
            ++result.processed;
            continue;
        }

        // A regular or type-less Unix mode keeps only its 0777 bits; anything else gets 0666 minus
        // the umask, for example 0644 under umask 022.
        const mode_t mode =
            unixMode && (S_ISREG(unixMode) || !(unixMode & S_IFMT)) ? (unixMode & 0777) : (0666 & ~umaskNow);
        Outcome outcome = Outcome::Ok;
        QByteArray tmpName;
        for (;;) {
            QString password;
            if (encrypted) {
                if (candidates.empty()) {
                    if (s.skipAllPasswords) {
                        outcome = Outcome::WrongPassword;
                        break;
                    }
                    const ZipPasswordAnswer answer = events.passwordQuery(name, password);
                    if (answer == ZipPasswordAnswer::Abort) {
                        outcome = Outcome::Aborted;
                        break;
                    }
                    if (answer == ZipPasswordAnswer::SkipAll)
                        s.skipAllPasswords = true;
                    if (answer != ZipPasswordAnswer::Use) {
                        outcome = Outcome::WrongPassword;
                        break;
                    }
                    // An answered password is cut to 80 characters, and an empty one asks again.
                    password = password.left(80);
                    if (password.isEmpty())
                        continue;
                } else {
                    password = candidates.front();
                    candidates.pop_front();
                }
            }
            // Progress is rewound after a failed try so the same bytes are not counted twice.
            const quint64 before = s.doneBytes;
            outcome = writeEntry(s, index, st, password, dir.get(), leaf, mode, tmpName);
            // A working password is remembered and tried first for later entries.
            if (outcome == Outcome::Ok && encrypted)
                s.acceptedPassword = password;
            // A wrong traditional password passes the check byte once in 256;
            // the data then fails to inflate or to match its CRC.
            if (encrypted && (outcome == Outcome::WrongPassword || outcome == Outcome::Damaged)) {
                s.doneBytes = before;
                // Damage in an encrypted entry is therefore treated like a wrong password and
                // moves on to the next candidate or another question.
                continue;
            }
            break;
        }
        if (outcome == Outcome::Aborted) {
            aborted = true;
            break;
        }
        // A full disk stops the run, while other write failures only skip the one entry.
        if (outcome == Outcome::DiskFull) {
            diskFull = true;
            break;
        }
        if (outcome == Outcome::WrongPassword) {
            s.skip(name, ZipSkipReason::Password);
            continue;
        }
        if (outcome == Outcome::Damaged) {
            result.damaged.push_back(name);
            s.skip(name, ZipSkipReason::Damaged);
            continue;
        }
        if (outcome == Outcome::WriteFailed) {
            s.skip(name, ZipSkipReason::WriteFailed);
            continue;
        }
        // The checked file replaces the target only now, with one rename in the same folder.
        if (::renameat(dir.get(), tmpName.constData(), dir.get(), leaf.constData()) != 0) {
            ::unlinkat(dir.get(), tmpName.constData(), 0);
            s.skip(name, ZipSkipReason::WriteFailed);
            continue;
        }
        ++result.processed;
    }
    // Aborted wins over DiskFull; otherwise any skip, damaged entries included, gives
    // FilesSkipped.
    if (aborted)
        result.code = ZipResult::Aborted;
    else if (diskFull)
        result.code = ZipResult::DiskFull;
    else
        result.code = result.skipped > 0 ? ZipResult::FilesSkipped : ZipResult::Ok;
    // The final 100% report is sent only when the run was not aborted.
    if (!aborted)
        events.globalStatus(100, result.processed);
    return result;
}

} // namespace corvina
