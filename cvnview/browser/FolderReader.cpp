/*
 * Lists one folder for the browser. read opens the folder by descriptor, walks readdir, drops
 * names by the hidden, folder and mask options, and fills each remaining entry with size, time and
 * mode through statEntry, which stats relative to that same descriptor. Names whose decoding loses
 * bytes keep their raw bytes in the result's rawNames, and the entry holds their index there.
 * permissionString turns a mode into the nine ls-style characters.
 */
#include "cvnview/browser/FolderReader.h"

#include "cvnview/browser/BrowserLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

namespace {

// Stats name relative to the open folder, so no full path is built. Returns false only when
// neither the target nor the link itself can be stat'ed.
bool statEntry(int dirFd, const char *name, FileEntry &entry)
{
    struct stat st;
    // Follow links so a link to a folder behaves as a folder; a broken or
    // looping link is listed as the link itself.
    if (fstatat(dirFd, name, &st, 0) != 0) {
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        // Reached only on the fallback, so isLink is set here only for broken or looping links;
        // otherwise it keeps the value read took from d_type.
        entry.isLink = S_ISLNK(st.st_mode);
    }
    entry.mode = st.st_mode;
    entry.isDir = S_ISDIR(st.st_mode);
    entry.size = entry.isDir ? 0 : qint64(st.st_size);
    // Whole seconds plus the nanoseconds cut to milliseconds: 5 s and 123456789 ns give 5123 ms.
    entry.mtimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
}

} // namespace

FolderReadResult FolderReader::read(const QString &folder, const FolderReadOptions &options)
{
    FolderReadResult result;
    const QByteArray native = QFile::encodeName(folder);
    // O_DIRECTORY makes a path that is not a folder fail here, and its errno goes into the result.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        qCWarning(lcBrowser) << "folder not readable:" << folder << std::strerror(result.error);
        return result;
    }
    // On success the DIR owns fd and closedir releases it, so fd is closed by hand only on this
    // failure.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.ok = true;
    // Checked once, so a match-all mask skips the per-entry test and its upper-cased copy of the
    // name.
    const bool maskAll = options.mask.matchesAll();
    result.entries.reserve(256);

    while (dirent *d = ::readdir(dir)) {
        const char *raw = d->d_name;
        // '.' and '..' are always dropped; any other dot name passes only with showHidden.
        if (raw[0] == '.') {
            if (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))
                continue;
            if (!options.showHidden)
                continue;
        }
        const unsigned char type = d->d_type;
        // d_type lets a known folder be dropped before any decoding or stat; links and unknown
        // types are decided after the stat.
        if (type == DT_DIR && !options.displayDirs)
            continue;

        FileEntry entry;
        entry.name = QFile::decodeName(raw);
        // Only a lossy decoding shows replacement characters; then keep the bytes.
        if (entry.name.contains(QChar::ReplacementCharacter) && QFile::encodeName(entry.name) != raw) {
            // The index is the position the bytes take in rawNames, so the first lossy name gets 0
            // and the next gets 1.
            entry.rawIndex = int(result.rawNames.size());
            result.rawNames.emplace_back(raw);
        }
        entry.isLink = type == DT_LNK;
        // A plain file that fails the mask needs no stat at all.
        const bool knownNonDir = type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
        bool maskChecked = false;
        if (knownNonDir && !maskAll) {
            if (!options.mask.matchesUpper(entry.name.toUpper()))
                continue;
            maskChecked = true;
        }
        if (!statEntry(dirfd(dir), raw, entry))
            continue; // vanished between readdir and stat
        if (entry.isDir) {
            if (!options.displayDirs)
                continue;
        } else if (!maskChecked && !maskAll && !options.mask.matchesUpper(entry.name.toUpper())) {
            continue;
        }
        result.entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return result;
}

QString FolderReader::permissionString(quint32 mode)
{
    // Starts as nine '-' characters, and each set bit replaces its own position.
    QString s(9, u'-');
    static const struct {
        quint32 bit;
        char16_t ch;
    } bits[9] = {
        {S_IRUSR, u'r'}, {S_IWUSR, u'w'}, {S_IXUSR, u'x'}, {S_IRGRP, u'r'}, {S_IWGRP, u'w'},
        {S_IXGRP, u'x'}, {S_IROTH, u'r'}, {S_IWOTH, u'w'}, {S_IXOTH, u'x'},
    };
    // Worked example: 0754 gives r, w and x for the owner, r and x for the group and r for others,
    // which is rwxr-xr--.
    for (int i = 0; i < 9; ++i) {
        if (mode & bits[i].bit)
            s[i] = QChar(bits[i].ch);
    }
    // setuid, setgid and sticky as ls shows them
    if (mode & S_ISUID)
        s[2] = (mode & S_IXUSR) ? u's' : u'S';
    if (mode & S_ISGID)
        s[5] = (mode & S_IXGRP) ? u's' : u'S';
    // Sticky on 01777 gives rwxrwxrwt; setuid on 04644, which lacks owner execute, gives
    // rwSr--r--.
    if (mode & S_ISVTX)
        s[8] = (mode & S_IXOTH) ? u't' : u'T';
    return s;
}

} // namespace corvina
