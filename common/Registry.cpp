// The settings store: one REGEDIT4-style text file per hive.
//
// Reading: the hive file is read in one go and scanned by a hand parser over
// its bytes; nothing is cached between operations.
// Writing: under an flock() on "<hive>.lock", the hive is read and parsed,
// changed in memory, written to "<hive>.tmp", fsync()ed and renamed over
// the hive. A crash at any moment leaves the old or the new hive.
// Damage: a hive with lines that cannot be parsed is copied aside as
// "<hive>.damaged-<yyyyMMdd-hhmmss>", replaced by what could be parsed, and
// the damage handler is told (once per hive and process).

#include "common/Registry.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

// ---------------------------------------------------------------------------
// Errors and locations

RegistryError::RegistryError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

// The constructor stored the text through toStdString, which is UTF-8, so decoding what() as UTF-8
// gives back non-ASCII names unchanged.
QString RegistryError::message() const
{
    return QString::fromUtf8(what());
}

QString registryDirectory()
{
    // If Qt reports no writable config location, ~/.config is used instead. The result has no
    // trailing slash, so callers add the '/'.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1String("/.config");
    return base + QLatin1String("/Corvina");
}

QString hiveFilePath(RegRoot root)
{
    // Starts as user.reg, so a root value outside the three cases below still names a file.
    const char *file = "user.reg";
    switch (root) {
    case RegRoot::CurrentUser: file = "user.reg"; break;
    case RegRoot::ClassesRoot: file = "classes.reg"; break;
    case RegRoot::LocalMachine: file = "machine.reg"; break;
    }
    return registryDirectory() + QLatin1Char('/') + QLatin1String(file);
}

namespace {

// The three error builders name the value, not the key. Callers throw what they return.
RegistryError getError(const QString &name)
{
    return RegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
}

RegistryError typeError(const QString &name)
{
    return RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
}

RegistryError setError(const QString &name)
{
    return RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

// ---------------------------------------------------------------------------
// Damage handler

struct DamageState {
    QMutex mutex;
    HiveDamageHandler handler;
    // Hive paths already reported to the handler; each path is reported at most once per process.
    QSet<QString> told;
};

DamageState &damageState()
{
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static DamageState state;
    return state;
}

void tellDamage(const QString &hive, const QString &keptAs)
{
    DamageState &s = damageState();
    // The handler is copied under the mutex and called after the lock is released, so a handler
    // may itself call setHiveDamageHandler without blocking on the same mutex.
    HiveDamageHandler handler;
    {
        QMutexLocker locker(&s.mutex);
        // With no handler set, the hive is not marked as told, so a later damage to it can still
        // be reported once a handler exists.
        if (!s.handler || s.told.contains(hive))
            return;
        s.told.insert(hive);
        handler = s.handler;
    }
    handler(hive, keptAs);
}

// ---------------------------------------------------------------------------
// Paths

// "\a\\b\" -> "a\b"
QString normalizePath(const QString &path)
{
    // Fast path: a path with no leading, trailing or doubled backslash is already normal. A path
    // made only of backslashes normalizes to the empty string, which callers treat as the root.
    if (!path.startsWith(QLatin1Char('\\')) && !path.endsWith(QLatin1Char('\\'))
        && !path.contains(QLatin1String("\\\\")))
        return path;
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// A key path that can be written as a "[...]" header line.
bool isValidKeyPath(const QString &path)
{
    // A leading '-' would be read as a deletion header "[-...]", and scanHive rejects such headers
    // as damage.
    if (path.isEmpty() || path.startsWith(QLatin1Char('-')))
        return false;
    for (QChar c : path) {
        // A line break would split the header line, and takeLine rejects NUL bytes, so either
        // would turn the written file into damage.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return false;
    }
    return true;
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// path equals prefix or lies below it (case-insensitive, whole components).
bool isAtOrBelow(const QString &path, const QString &prefix)
{
    // The empty prefix is the root, which covers every path.
    if (prefix.isEmpty())
        return true;
    if (path.size() < prefix.size())
        return false;
    if (QStringView(path).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
        return false;
    // "Soft\App" lies below "soft", but "Software" does not, because the character after the
    // prefix must be a backslash.
    return path.size() == prefix.size() || path.at(prefix.size()) == QLatin1Char('\\');
}

// ---------------------------------------------------------------------------
// File access

enum class ReadStatus { Ok, Missing, Error };

// Reads a whole file into buffer[0, length). The buffer's size is kept as
// room for the next read, so a reused buffer needs no allocation. The mode
// is only looked up when asked for (one system call less for reads).
ReadStatus readFileInto(const QByteArray &path, QByteArray &buffer, qsizetype &length, mode_t *mode = nullptr)
{
    // Reset first, so every failure path leaves length at 0.
    length = 0;
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Error;
    if (mode) {
        struct stat st;
        // fstat runs only when a mode is wanted; a directory in place of the hive counts as an
        // error here.
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return ReadStatus::Error;
        }
        *mode = st.st_mode & 07777;
        // The buffer is sized one byte past the file, so a read returns 0 with room left instead
        // of forcing a doubling. A 10000-byte file gets a 10001-byte buffer: the reads fill 10000
        // bytes, and the next read returns 0.
        if (st.st_size >= buffer.size())
            buffer.resize(qsizetype(st.st_size) + 1);
    }
    // At least 8 KiB, so a read without the fstat sizing still starts with a usable buffer.
    if (buffer.size() < 8192)
        buffer.resize(8192);
    for (;;) {
        // A full buffer is doubled before each read, so a file larger than its fstat size, or read
        // without fstat, still fits.
        if (length == buffer.size())
            buffer.resize(buffer.size() * 2);
        ssize_t got = ::read(fd, buffer.data() + length, size_t(buffer.size() - length));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd); // EISDIR for a folder in place of the hive
            length = 0;
            return ReadStatus::Error;
        }
        // A read of 0 bytes is end of file.
        if (got == 0)
            break;
        length += got;
    }
    ::close(fd);
    return ReadStatus::Ok;
}

ReadStatus readWholeFile(const QByteArray &path, QByteArray &out, mode_t *mode = nullptr)
{
    qsizetype length = 0;
    const ReadStatus status = readFileInto(path, out, length, mode);
    // Trims out to the bytes actually read, so its size is the content length: 0 on Missing or
    // Error.
    out.resize(length);
    return status;
}

// Per-thread read buffer of the lookups; nothing of a hive is kept in it
// beyond one operation.
QByteArray &readBuffer()
{
    // thread_local, so lookups on different threads never share or overwrite one buffer.
    thread_local QByteArray buffer;
    // The check runs when the buffer is fetched, so a buffer over 1 MiB is freed at the thread's
    // next lookup, not after the lookup that grew it.
    if (buffer.size() > (1 << 20))
        buffer = QByteArray(); // do not hold on to a huge hive
    return buffer;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    // The loop covers short writes. Any error other than EINTR stops it and returns false,
    // possibly after part of the data was written.
    while (left > 0) {
        ssize_t put = ::write(fd, p, size_t(left));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += put;
        left -= put;
    }
    return true;
}

// fsync on the directory makes the rename or file creation itself durable, not just the file's
// contents.
void syncDirectoryOf(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    // A name without a folder part uses the current directory. Failures to open or fsync the
    // directory are ignored, since the file is already in place.
    const QByteArray dir = slash > 0 ? file.left(slash) : QByteArray(".");
    int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes data to "<hive>.tmp", flushes it and renames it over the hive.
// Only the lock holder writes the temporary file, so a file left there is
// from a writer that died and may be replaced.
bool replaceFileAtomically(const QByteArray &hive, const QByteArray &data, mode_t mode)
{
    const QByteArray tmp = hive + ".tmp";
    // A leftover temporary file is removed first; ENOENT just means there was none.
    if (::unlink(tmp.constData()) != 0 && errno != ENOENT)
        return false;
    // O_EXCL and O_NOFOLLOW make the open fail instead of reusing an existing file or following a
    // symlink. The file is created as 0600 and then given the hive's mode, so the replacement
    // keeps the old permissions.
    int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, mode);
    // fsync runs before the rename, so the hive name never points at a file whose data is not yet
    // on disk.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // An error from close also counts as a failed write.
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(tmp.constData(), hive.constData()) != 0)
        ok = false;
    // On any failure the temporary file is removed, and the hive is left as it was.
    if (!ok) {
        ::unlink(tmp.constData());
        return false;
    }
    syncDirectoryOf(hive);
    return true;
}

// Copies the damaged hive's bytes to "<hive>.damaged-<stamp>[-n]".
QString keepAside(const QString &hive, const QByteArray &data, mode_t mode)
{
    // The stamp uses local time to the second.
    const QString base =
        hive + QLatin1String(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Two damages within one second get "-2", "-3" and so on. After 9999 names are taken, it gives
    // up with an empty string.
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QByteArray name = QFile::encodeName(candidate);
        int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            // Only EEXIST moves on to the next name; any other open error gives up.
            if (errno == EEXIST)
                continue;
            return QString();
        }
        ::fchmod(fd, mode);
        bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
        if (::close(fd) != 0)
            ok = false;
        if (!ok) {
            ::unlink(name.constData());
            return QString();
        }
        syncDirectoryOf(name);
        // Returns the name actually used, which transact hands to the damage handler.
        return candidate;
    }
    return QString();
}

// The lock is taken on a separate ".lock" file. flock belongs to an inode, and renaming a new file
// over the hive would leave a lock on the hive itself attached to the old inode.
class HiveLock {
public:
    ~HiveLock() { release(); }
    bool acquire(const QByteArray &hive)
    {
        const QByteArray path = hive + ".lock";
        // Created as 0666 (before umask), so other users sharing the folder can lock too.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0)
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0)
            return false;
        // Blocks until the lock is exclusive; an interrupting signal just restarts the wait.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                release();
                return false;
            }
        }
        return true;
    }
    void release()
    {
        // Setting m_fd to -1 makes release idempotent, so the destructor after an explicit release
        // does nothing.
        if (m_fd >= 0) {
            ::close(m_fd); // drops the flock
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

// ---------------------------------------------------------------------------
// Parser

enum class Kind { Sz, Dword, Raw };

// One value line as found in the file bytes; nothing decoded yet.
struct ValueRef {
    // Points into the file buffer, and so does data; a ValueRef is valid only while that buffer is
    // unchanged.
    const char *name = nullptr;
    qsizetype nameLen = 0;
    // Set when the quoted name held a backslash, so unescapeText must decode it instead of taking
    // the bytes as they are.
    bool nameEscaped = false;
    Kind kind = Kind::Sz;
    const char *data = nullptr; // Sz: between the quotes; Raw: after '='
    qsizetype dataLen = 0;
    bool dataEscaped = false;
    // Filled only for Kind::Dword.
    quint32 dword = 0;
};

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Gives -1 for any byte that is not a hex digit, which callers use to stop or reject.
    return -1;
}

inline char asciiLower(char c)
{
    // Only ASCII letters change; UTF-8 bytes of 0x80 and above pass through as they are.
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// lowerWord must already be lowercase; only p is lowered, so "DWORD:" matches "dword:".
bool startsWithNoCase(const char *p, const char *end, const char *lowerWord)
{
    for (; *lowerWord; ++p, ++lowerWord) {
        if (p >= end || asciiLower(*p) != *lowerWord)
            return false;
    }
    return true;
}

bool equalsWord(const char *p, const char *end, const char *word)
{
    const size_t n = std::strlen(word);
    // Needs the exact length and exact case, so "regedit4" does not count as a signature.
    return size_t(end - p) == n && std::memcmp(p, word, n) == 0;
}

bool validUtf8(const unsigned char *s, const unsigned char *e)
{
    while (s < e) {
        unsigned c = *s;
        if (c < 0x80) {
            ++s;
            continue;
        }
        int n;
        unsigned min;
        // The lead byte decides the sequence length: n continuation bytes follow, and min is the
        // smallest code point that length may encode.
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            c &= 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            c &= 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            c &= 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // The lead byte plus n continuation bytes must fit before e; for example, an E2 lead with
        // only one byte after it fails here.
        if (e - s <= n)
            return false;
        for (int i = 1; i <= n; ++i) {
            const unsigned cc = s[i];
            if ((cc & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, values above U+10FFFF and surrogates. C0 80 decodes to 0, which
        // is below min 0x80, so a NUL cannot be smuggled in that way.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        s += n + 1;
    }
    return true;
}

// After an opening quote: returns the closing quote, or nullptr when the
// line ends first.
const char *scanQuoted(const char *q, const char *end, bool &escaped)
{
    while (q < end) {
        const char c = *q;
        // A backslash skips the byte after it, so \" does not close the string. A backslash at the
        // end of the line returns nullptr. escaped is only ever set here, so callers start it at
        // false.
        if (c == '\\') {
            if (q + 1 >= end)
                return nullptr;
            escaped = true;
            q += 2;
            continue;
        }
        if (c == '"')
            return q;
        ++q;
    }
    return nullptr;
}

// Hex list "01,02, 03" with an optional trailing backslash (continuation).
bool hexListOk(const char *p, const char *end, bool &continues)
{
    continues = false;
    // A trailing backslash marks a continuation and is removed before the check: "01,ff,\" sets
    // continues and checks "01,ff,". An empty list passes.
    if (p < end && end[-1] == '\\') {
        continues = true;
        --end;
    }
    for (; p < end; ++p) {
        const char c = *p;
        if (hexDigit(c) < 0 && c != ',' && !isBlank(c))
            return false;
    }
    return true;
}

struct Line {
    // begin and end bound the trimmed content; next is where the following line starts, just past
    // the '\n'.
    const char *begin;
    const char *end;
    const char *next;
    bool terminated; // ends with a line break (not cut off at the file's end)
};

// Splits off the line at p; checks for binary junk; trims blanks and CR.
// Returns false for a line that is not text (NUL bytes, invalid UTF-8).
inline bool takeLine(const char *p, const char *fileEnd, Line &line)
{
    // Lines are split at '\n' only; the '\r' of a CRLF ending is trimmed below.
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(fileEnd - p)));
    const char *ls = p;
    const char *le = nl ? nl : fileEnd;
    line.next = nl ? nl + 1 : fileEnd;
    line.terminated = nl != nullptr;
    bool high = false;
    // A NUL byte makes the line non-text. UTF-8 is checked only when some byte is 0x80 or above,
    // so pure ASCII lines skip the decode.
    for (const char *q = ls; q < le; ++q) {
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c == 0)
            return false;
        high |= c >= 0x80;
    }
    if (high && !validUtf8(reinterpret_cast<const unsigned char *>(ls), reinterpret_cast<const unsigned char *>(le)))
        return false;
    // Trimming comes after validation, so the blanks and CR being dropped were checked too.
    while (ls < le && isBlank(*ls))
        ++ls;
    while (le > ls && (isBlank(le[-1]) || le[-1] == '\r'))
        --le;
    line.begin = ls;
    line.end = le;
    return true;
}

// Scans a whole hive; calls v.header(path, len) for each good key header
// and v.value(ref) for each good value line. Returns false when anything
// could not be parsed (the hive is damaged); everything else is reported.
template <class Visitor>
bool scanHive(const char *p, const char *end, Visitor &v)
{
    bool clean = true;
    bool signatureSeen = false;
    bool inKey = false;
    // Skips a leading UTF-8 byte order mark.
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < end) {
        Line line;
        const bool text = takeLine(p, end, line);
        p = line.next;
        // A non-text line marks the hive damaged, but scanning goes on with the next line.
        if (!text) {
            clean = false;
            continue;
        }
        const char *ls = line.begin;
        const char *le = line.end;
        if (ls == le || *ls == ';')
            continue; // blank or comment
        // The first line that is not blank or a comment must be one of the two signatures. Without
        // one, the hive counts as damaged, and that line is parsed as content below.
        if (!signatureSeen) {
            signatureSeen = true;
            if (equalsWord(ls, le, "REGEDIT4") || equalsWord(ls, le, "Windows Registry Editor Version 5.00"))
                continue;
            clean = false; // no signature: still read what follows
        }
        const char c = *ls;
        if (c == '[') {
            // A header must be at least "[x]", must end in ']' and must not be the deletion form
            // "[-...]".
            bool good = le - ls >= 3 && le[-1] == ']' && ls[1] != '-';
            if (good) {
                good = false;
                // A header made only of backslashes, such as "[\\]", names no key and is rejected.
                for (const char *q = ls + 1; q < le - 1; ++q) {
                    if (*q != '\\') {
                        good = true;
                        break;
                    }
                }
            }
            if (good) {
                // Passes the text between the brackets, still unnormalized.
                v.header(ls + 1, (le - 1) - (ls + 1));
                inKey = true;
            } else {
                clean = false;
                // Clearing inKey makes the values that follow count as damage (see the check
                // before v.value).
                inKey = false; // its values cannot be placed
            }
            continue;
        }
        // Value lines start with '"' for a named value or '@' for the default value; anything else
        // is damage.
        if (c != '"' && c != '@') {
            clean = false;
            continue;
        }
        ValueRef r;
        const char *q;
        // '@' is the default value, with an empty name; parsing continues right after it.
        if (c == '@') {
            r.name = ls + 1;
            r.nameLen = 0;
            q = ls + 1;
        } else {
            const char *close = scanQuoted(ls + 1, le, r.nameEscaped);
            if (!close) {
                clean = false;
                continue;
            }
            r.name = ls + 1;
            r.nameLen = close - (ls + 1);
            q = close + 1;
        }
        while (q < le && isBlank(*q))
            ++q;
        // An '=' must follow the name, with optional blanks around it.
        if (q >= le || *q != '=') {
            clean = false;
            continue;
        }
        ++q;
        while (q < le && isBlank(*q))
            ++q;
        if (q < le && *q == '"') {
            const char *close = scanQuoted(q + 1, le, r.dataEscaped);
            // The closing quote must be the last character, so "a"x is damage rather than "a".
            if (!close || close + 1 != le) {
                clean = false;
                continue;
            }
            r.kind = Kind::Sz;
            r.data = q + 1;
            r.dataLen = close - (q + 1);
        } else if (startsWithNoCase(q, le, "dword:")) {
            const char *h = q + 6;
            const qsizetype digits = le - h;
            // Fewer than 8 digits on a last line without a line break may
            // be a number cut off by a crash of a writer that was not ours.
            if (digits < 1 || digits > 8 || (!line.terminated && digits != 8)) {
                clean = false;
                continue;
            }
            // At most 8 hex digits were allowed, so the 32-bit number cannot overflow;
            // "dword:0000002a" gives 42.
            quint32 number = 0;
            bool ok = true;
            for (; h < le; ++h) {
                const int d = hexDigit(*h);
                if (d < 0) {
                    ok = false;
                    break;
                }
                number = (number << 4) | quint32(d);
            }
            if (!ok) {
                clean = false;
                continue;
            }
            r.kind = Kind::Dword;
            r.dword = number;
        } else if (startsWithNoCase(q, le, "hex")) {
            const char *h = q + 3;
            bool ok = true;
            // An optional type number "hex(N)" is allowed: "hex(7):" passes, and "hex():" fails
            // because no digit follows the '('.
            if (h < le && *h == '(') {
                const char *start = ++h;
                while (h < le && hexDigit(*h) >= 0)
                    ++h;
                ok = h > start && h < le && *h == ')';
                ++h;
            }
            bool continues = false;
            ok = ok && h < le && *h == ':' && hexListOk(h + 1, le, continues);
            const char *dataEnd = le;
            bool terminated = line.terminated;
            // Continuation lines are consumed while each ends in a backslash. p moves forward only
            // past accepted lines, so a bad continuation line is parsed again by the main loop as
            // a line of its own.
            while (ok && continues) {
                // continuation lines; a bad one is left for the main loop
                Line more;
                if (p >= end || !takeLine(p, end, more) || more.begin == more.end
                    || !hexListOk(more.begin, more.end, continues)) {
                    ok = false;
                    break;
                }
                dataEnd = more.end;
                terminated = more.terminated;
                p = more.next;
            }
            // The byte list is kept only when its last line had a line break.
            if (!ok || !terminated) { // a byte list without its line break may be cut off
                clean = false;
                continue;
            }
            r.kind = Kind::Raw;
            // Raw data runs from "hex" through the end of the last continuation line, with the
            // line breaks and indents in between kept as they are. Writing it back after '='
            // reproduces the same lines.
            r.data = q;
            r.dataLen = dataEnd - q;
        } else {
            clean = false;
            continue;
        }
        // A value that comes before any good header has no key to belong to.
        if (!inKey) {
            clean = false;
            continue;
        }
        v.value(r);
    }
    return clean;
}

QString unescapeText(const char *s, qsizetype n, bool escaped)
{
    // Fast path: text without escapes is decoded directly.
    if (!escaped)
        return QString::fromUtf8(s, n);
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = s[i];
        // A lone backslash at the very end is kept as is.
        if (c != '\\' || i + 1 >= n) {
            bytes.append(c);
            continue;
        }
        const char e = s[++i];
        switch (e) {
        case '\\': bytes.append('\\'); break;
        case '"': bytes.append('"'); break;
        case 'n': bytes.append('\n'); break;
        case 'r': bytes.append('\r'); break;
        // \0 becomes a real NUL, so names and texts may hold NUL bytes that appendEscaped writes
        // back as \0.
        case '0': bytes.append('\0'); break;
        default: // not ours: keep it as it stands
            bytes.append('\\');
            bytes.append(e);
            break;
        }
    }
    return QString::fromUtf8(bytes);
}

void appendEscaped(QByteArray &out, const QString &text)
{
    // Escapes are applied per UTF-8 byte. Bytes of multi-byte sequences are all 0x80 or above, so
    // they never match a case. For example, a"b is written as a\"b, and a line break as \n, which
    // keeps each value on one line for takeLine.
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '\\': out.append("\\\\"); break;
        case '"': out.append("\\\""); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\0': out.append("\\0"); break;
        default: out.append(c); break;
        }
    }
}

// ---------------------------------------------------------------------------
// Fast lookups over the bytes

// A key path or value name to look for, prepared for byte comparison.
struct Target {
    // The name as the caller gave it, used by the slow path with a Unicode case-insensitive
    // compare.
    QString text;
    QByteArray lowerUtf8; // ASCII letters lowered
    // false when any UTF-8 byte is 0x80 or above; then only the slow path can match.
    bool ascii = true;

    explicit Target(const QString &t)
        : text(t)
    {
        lowerUtf8 = t.toUtf8();
        for (char &c : lowerUtf8) {
            if (static_cast<unsigned char>(c) >= 0x80)
                ascii = false;
            c = asciiLower(c);
        }
    }
};

// lowerB must be lowered already. Exactly n bytes are compared, so callers check the lengths
// first.
bool asciiEqualNoCase(const char *a, const char *lowerB, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (asciiLower(a[i]) != lowerB[i])
            return false;
    }
    return true;
}

bool hasHighByte(const char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return true;
    }
    return false;
}

enum class PathMatch { None, Equal, Below };

PathMatch matchHeader(const char *h, qsizetype n, const Target &key)
{
    // The empty key is the root: every header lies below it.
    if (key.text.isEmpty())
        return PathMatch::Below;
    // Leading and trailing backslashes are dropped, as normalizePath would drop them.
    while (n > 0 && *h == '\\') {
        ++h;
        --n;
    }
    while (n > 0 && h[n - 1] == '\\')
        --n;
    // Bytes are compared directly only when both sides are ASCII and the header has no doubled
    // backslash. Otherwise the header is normalized and compared with Unicode case folding.
    bool plain = key.ascii && !hasHighByte(h, n);
    if (plain) {
        for (qsizetype i = 1; i < n; ++i) {
            if (h[i] == '\\' && h[i - 1] == '\\') {
                plain = false;
                break;
            }
        }
    }
    if (plain) {
        const qsizetype k = key.lowerUtf8.size();
        if (n < k || !asciiEqualNoCase(h, key.lowerUtf8.constData(), k))
            return PathMatch::None;
        if (n == k)
            return PathMatch::Equal;
        // For key "soft", header "Soft\App" is Below, but "Software" is None.
        return h[k] == '\\' ? PathMatch::Below : PathMatch::None;
    }
    const QString path = normalizePath(QString::fromUtf8(h, n));
    if (!isAtOrBelow(path, key.text))
        return PathMatch::None;
    return path.size() == key.text.size() ? PathMatch::Equal : PathMatch::Below;
}

bool matchName(const ValueRef &r, const Target &name)
{
    // Fast path: plain ASCII names are compared as lowered bytes with no decoding.
    if (!r.nameEscaped && name.ascii && !hasHighByte(r.name, r.nameLen)) {
        return r.nameLen == name.lowerUtf8.size() && asciiEqualNoCase(r.name, name.lowerUtf8.constData(), r.nameLen);
    }
    // Escaped or non-ASCII names are decoded first, so "a\"b" in the file matches the name a"b.
    return sameText(unescapeText(r.name, r.nameLen, r.nameEscaped), name.text);
}

struct LookupVisitor {
    const Target &key;
    // nullptr when only the key's existence is asked about.
    const Target *name;
    // Set by any header at or below the key, so "A" exists when only "[A\B]" is present.
    bool keyExists = false;
    // True only after a header equal to the key. Values under other headers are skipped, and a key
    // whose header appears twice collects values from both.
    bool inKey = false;
    bool found = false;
    // Still points into the read buffer; lookup copies what it needs before the buffer is reused.
    ValueRef hit;

    void header(const char *h, qsizetype n)
    {
        const PathMatch m = matchHeader(h, n, key);
        inKey = m == PathMatch::Equal;
        keyExists |= m != PathMatch::None;
    }
    void value(const ValueRef &r)
    {
        if (inKey && name && matchName(r, *name)) {
            found = true; // a later duplicate wins, as on import
            hit = r;
        }
    }
};

// ---------------------------------------------------------------------------
// The whole hive in memory (for writes and listings)

struct Value {
    // Only the field matching kind has meaning: dword for Dword, text for Sz, raw for Raw.
    QString name;
    Kind kind = Kind::Sz;
    quint32 dword = 0;
    QString text;
    // The "hex...:" text exactly as it follows the '=', with LF line endings.
    QByteArray raw;
};

struct Key {
    QString path;
    QList<Value> values;
};

struct Model {
    // Keys in file order; paths are compared case-insensitively throughout.
    QList<Key> keys;

    // A linear search that returns the first key whose path matches regardless of case.
    int find(const QString &path) const
    {
        for (int i = 0; i < keys.size(); ++i) {
            if (sameText(keys.at(i).path, path))
                return i;
        }
        return -1;
    }

    // The key exists when it has a header or lies on the way to one.
    bool exists(const QString &path) const
    {
        // The empty path is the root, which always exists.
        if (path.isEmpty())
            return true;
        for (const Key &k : keys) {
            // With only "A\B\C" present, exists("A\B") is true.
            if (isAtOrBelow(k.path, path))
                return true;
        }
        return false;
    }

    // The spelling of the path as first written, component by component.
    QString canonical(const QString &path) const
    {
        // Each prefix takes the spelling of the first key at or below it. With "Soft\App" present,
        // "soft\app\new" becomes "Soft\App\new".
        const QStringList parts = path.split(QLatin1Char('\\'));
        QString result;
        for (int i = 0; i < parts.size(); ++i) {
            const QString wanted = result.isEmpty() ? parts.at(i) : result + QLatin1Char('\\') + parts.at(i);
            QString spelled = wanted;
            for (const Key &k : keys) {
                if (isAtOrBelow(k.path, wanted)) {
                    spelled = k.path.left(wanted.size());
                    break;
                }
            }
            result = spelled;
        }
        return result;
    }

    // Creates the key and its missing parents; returns its index.
    int ensure(const QString &path, bool *created = nullptr)
    {
        // An existing key is returned as is. created tells only whether the requested key itself
        // was missing.
        int idx = find(path);
        if (created)
            *created = idx < 0;
        if (idx >= 0)
            return idx;
        const QStringList parts = path.split(QLatin1Char('\\'));
        QString sub;
        QString parent;
        // Every missing prefix gets a header of its own, so in an empty model "A\B\C" adds "A",
        // "A\B" and "A\B\C".
        for (const QString &part : parts) {
            parent = sub;
            sub = sub.isEmpty() ? part : sub + QLatin1Char('\\') + part;
            idx = find(sub);
            if (idx >= 0)
                continue;
            Key key;
            key.path = canonical(sub);
            // After the parent's subtree, so the file stays grouped.
            int at = keys.size();
            if (!parent.isEmpty()) {
                // The new key goes right after the last key at or below its parent. A top-level
                // key goes at the end.
                for (int i = keys.size() - 1; i >= 0; --i) {
                    if (isAtOrBelow(keys.at(i).path, parent)) {
                        at = i + 1;
                        break;
                    }
                }
            }
            keys.insert(at, key);
            idx = at;
        }
        return idx;
    }

    // Value names match regardless of case.
    static int findValue(const Key &key, const QString &name)
    {
        for (int i = 0; i < key.values.size(); ++i) {
            if (sameText(key.values.at(i).name, name))
                return i;
        }
        return -1;
    }

    // Sets a value, keeping the spelling of an existing name; returns
    // whether anything changed.
    bool set(int keyIndex, const Value &v)
    {
        Key &key = keys[keyIndex];
        const int i = findValue(key, v.name);
        // A new name is appended, so values keep the order they were first set in.
        if (i < 0) {
            key.values.append(v);
            return true;
        }
        Value &old = key.values[i];
        // An identical value reports no change, so transact does not rewrite the hive.
        if (old.kind == v.kind && old.dword == v.dword && old.text == v.text && old.raw == v.raw)
            return false;
        // The name is left alone, keeping the spelling it was first written with.
        old.kind = v.kind;
        old.dword = v.dword;
        old.text = v.text;
        old.raw = v.raw;
        return true;
    }

    bool removeTree(const QString &path)
    {
        bool removed = false;
        // Runs backwards so removeAt does not skip the next key. The empty path matches every key,
        // which is why DeleteKey refuses it.
        for (int i = keys.size() - 1; i >= 0; --i) {
            if (isAtOrBelow(keys.at(i).path, path)) {
                keys.removeAt(i);
                removed = true;
            }
        }
        return removed;
    }

    QByteArray serialize() const
    {
        QByteArray out;
        out.reserve(4096);
        // The output always starts with REGEDIT4, and each header is preceded by a blank line.
        out.append("REGEDIT4\n");
        for (const Key &k : keys) {
            out.append("\n[");
            out.append(k.path.toUtf8());
            out.append("]\n");
            for (const Value &v : k.values) {
                // An empty name is written as '@', which scanHive reads back as the empty name.
                if (v.name.isEmpty()) {
                    out.append('@');
                } else {
                    out.append('"');
                    appendEscaped(out, v.name);
                    out.append('"');
                }
                out.append('=');
                switch (v.kind) {
                case Kind::Sz:
                    out.append('"');
                    appendEscaped(out, v.text);
                    out.append('"');
                    break;
                case Kind::Dword: {
                    char buf[16];
                    // Always eight digits, so a last line cut off without its line break can be
                    // recognized on the next read.
                    std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(v.dword));
                    out.append(buf);
                    break;
                }
                case Kind::Raw: out.append(v.raw); break;
                }
                // Every value line ends with '\n', so the file's last line always counts as
                // terminated.
                out.append('\n');
            }
        }
        return out;
    }
};

struct ModelVisitor {
    Model &model;
    int current = -1;

    // A header seen a second time reuses the first key, so duplicate sections merge.
    void header(const char *h, qsizetype n)
    {
        const QString path = normalizePath(QString::fromUtf8(h, n));
        current = model.find(path);
        if (current < 0) {
            Key key;
            // A new key takes the spelling of the keys read before it.
            key.path = model.canonical(path);
            model.keys.append(key);
            current = model.keys.size() - 1;
        }
    }
    // Values are added through set, so a later duplicate name overwrites the earlier one, in line
    // with LookupVisitor.
    void value(const ValueRef &r)
    {
        Value v;
        v.name = unescapeText(r.name, r.nameLen, r.nameEscaped);
        v.kind = r.kind;
        switch (r.kind) {
        case Kind::Sz: v.text = unescapeText(r.data, r.dataLen, r.dataEscaped); break;
        case Kind::Dword: v.dword = r.dword; break;
        case Kind::Raw:
            v.raw = QByteArray(r.data, r.dataLen);
            // CRLF becomes LF, so continuation lines are written back with LF only.
            v.raw.replace("\r\n", "\n");
            break;
        }
        model.set(current, v);
    }
};

// ---------------------------------------------------------------------------
// Transactions

enum class Change { Fail, None, Done };

// One locked read-modify-write of a hive. A damaged hive is kept aside and
// replaced by what could be parsed even when the change itself fails or
// changes nothing. Returns false when the change failed or could not be
// stored.
template <class F>
bool transact(RegRoot root, F &&change)
{
    const QString hive = hiveFilePath(root);
    // The folder must exist before the lock file can be created in it.
    if (!QDir().mkpath(registryDirectory()))
        return false;
    const QByteArray hiveName = QFile::encodeName(hive);
    HiveLock lock;
    if (!lock.acquire(hiveName))
        return false;
    QByteArray data;
    mode_t mode = 0644;
    {
        // umask can only be read by setting it, so it is set to 0 and put back at once. A new hive
        // gets 0666 minus the mask, for example 0644 under mask 022.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A missing hive reads as empty data. That scans as clean with no keys, so the first write
    // creates the file.
    if (readWholeFile(hiveName, data, &mode) == ReadStatus::Error)
        return false; // never replace what cannot be read
    Model model;
    ModelVisitor visitor{model};
    const bool clean = scanHive(data.constData(), data.constData() + data.size(), visitor);
    QString keptAs;
    // The damaged bytes are copied aside before anything replaces them. If the copy fails, nothing
    // is written.
    if (!clean) {
        keptAs = keepAside(hive, data, mode);
        if (keptAs.isEmpty())
            return false; // keep the damaged hive where it is
    }
    const Change result = change(model);
    // The hive is written when the change did something, or when it was damaged, so that it is
    // replaced by its parsed part.
    if (result == Change::Done || !clean) {
        if (!replaceFileAtomically(hiveName, model.serialize(), mode)) {
            // The hive was not replaced, so its damaged copy is still in place; the copy set aside
            // is removed.
            if (!keptAs.isEmpty())
                ::unlink(QFile::encodeName(keptAs).constData());
            return false;
        }
    }
    // The lock is released before the handler runs, so a handler that writes to the registry does
    // not wait on this lock.
    lock.release();
    if (!keptAs.isEmpty())
        tellDamage(hive, keptAs);
    return result != Change::Fail;
}

void repairHive(RegRoot root)
{
    // Changes nothing, so the hive is rewritten only if it is still damaged once the lock is held;
    // if another process repaired it first, nothing happens.
    transact(root, [](Model &) { return Change::None; });
}

struct Lookup {
    // These fields are copied out of the read buffer, so they stay valid after it is reused.
    bool keyExists = false;
    bool found = false;
    Kind kind = Kind::Sz;
    quint32 dword = 0;
    QString text;
};

Lookup lookup(RegRoot root, const QString &keyPath, const QString *name, bool wantText)
{
    // Reads take no lock: writers replace the hive by rename, so a read sees either the whole old
    // file or the whole new one.
    QByteArray &data = readBuffer();
    qsizetype length = 0;
    // The read status is ignored. A missing or unreadable hive leaves length 0, so nothing is
    // found and the key does not exist.
    readFileInto(QFile::encodeName(hiveFilePath(root)), data, length);
    const Target key(keyPath);
    std::optional<Target> valueName;
    if (name)
        valueName.emplace(*name);
    LookupVisitor v{key, valueName ? &*valueName : nullptr, false, false, false, ValueRef()};
    const bool clean = scanHive(data.constData(), data.constData() + length, v);
    Lookup result;
    result.keyExists = v.keyExists;
    result.found = v.found;
    if (v.found) {
        result.kind = v.hit.kind;
        result.dword = v.hit.dword;
        // Text is decoded only when asked for and only for an Sz value.
        if (wantText && v.hit.kind == Kind::Sz)
            result.text = unescapeText(v.hit.data, v.hit.dataLen, v.hit.dataEscaped);
    }
    // The result is already copied out. repairHive reads the hive into its own buffer, so the read
    // buffer is not disturbed.
    if (!clean)
        repairHive(root); // reads go on with what could be parsed
    return result;
}

Model loadModel(RegRoot root)
{
    // The model is built from whatever parsed; a damaged hive is repaired afterwards, the same way
    // lookup does it.
    QByteArray &data = readBuffer();
    qsizetype length = 0;
    readFileInto(QFile::encodeName(hiveFilePath(root)), data, length);
    Model model;
    ModelVisitor visitor{model};
    if (!scanHive(data.constData(), data.constData() + length, visitor))
        repairHive(root);
    return model;
}

bool keyExistsIn(RegRoot root, const QString &path)
{
    // The root always exists, so no file is read.
    if (path.isEmpty())
        return true;
    return lookup(root, path, nullptr, false).keyExists;
}

// Writes one value into an existing key (a deleted key is not recreated).
void writeValue(RegRoot root, const QString &path, const Value &value)
{
    // Invalid paths, including the empty root path, are rejected before the lock is taken.
    if (!isValidKeyPath(path))
        throw setError(value.name);
    const bool ok = transact(root, [&](Model &m) {
        // The key is checked again under the lock. If it was deleted after being opened, the write
        // fails instead of bringing the key back.
        if (!m.exists(path))
            return Change::Fail;
        bool created = false;
        const int idx = m.ensure(path, &created);
        // A key that existed only as the ancestor of another header gets its own header here. Done
        // is reported even when the value itself was unchanged.
        return (m.set(idx, value) || created) ? Change::Done : Change::None;
    });
    if (!ok)
        throw setError(value.name);
}

// The number is kept as raw 32 bits: WriteInteger passes -1 in as ffffffff, and ReadInteger turns
// it back into -1.
Value makeNumber(const QString &name, quint32 number)
{
    Value v;
    v.name = name;
    v.kind = Kind::Dword;
    v.dword = number;
    return v;
}

Value makeText(const QString &name, const QString &text)
{
    Value v;
    v.name = name;
    v.kind = Kind::Sz;
    v.text = text;
    return v;
}

} // namespace

void setHiveDamageHandler(HiveDamageHandler handler)
{
    DamageState &s = damageState();
    QMutexLocker locker(&s.mutex);
    // Replacing the handler does not clear the set of hives already told about.
    s.handler = std::move(handler);
}

// ---------------------------------------------------------------------------
// TRegistry

TRegistry::TRegistry(RegRoot root)
    : m_root(root)
{
}

TRegistry::~TRegistry() = default;

QString TRegistry::resolve(const QString &key) const
{
    // A leading backslash makes the key absolute, ignoring the open key.
    const bool absolute = key.startsWith(QLatin1Char('\\'));
    const QString path = normalizePath(key);
    // With no open key, or with the root open, a relative key resolves as if it were absolute.
    if (absolute || !m_open || m_currentPath.isEmpty())
        return path;
    if (path.isEmpty())
        return m_currentPath;
    // With "Soft\App" open, "Win\" resolves to "Soft\App\Win".
    return m_currentPath + QLatin1Char('\\') + path;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = resolve(key);
    // The empty path opens the root, which always succeeds and writes nothing.
    if (!path.isEmpty()) {
        if (!isValidKeyPath(path))
            return false;
        // Existence is checked first without the lock, so opening an existing key never writes.
        if (!keyExistsIn(m_root, path)) {
            if (!canCreate)
                return false;
            const bool ok = transact(m_root, [&](Model &m) {
                // Checked again under the lock, because another process may have created the key
                // in the meantime.
                if (m.exists(path))
                    return Change::None;
                m.ensure(path);
                return Change::Done;
            });
            if (!ok)
                return false;
        }
    }
    m_currentPath = path;
    m_open = true;
    return true;
}

void TRegistry::CloseKey()
{
    // After closing, relative keys resolve from the root.
    m_open = false;
    m_currentPath.clear();
}

bool TRegistry::KeyExists(const QString &key) const
{
    return keyExistsIn(m_root, resolve(key));
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString path = resolve(key);
    // The root cannot be deleted.
    if (path.isEmpty())
        return false;
    bool removed = false;
    const bool ok = transact(m_root, [&](Model &m) {
        removed = m.removeTree(path);
        return removed ? Change::Done : Change::None;
    });
    // Reports false when no key matched, even though nothing failed.
    return ok && removed;
}

QStringList TRegistry::GetKeyNames() const
{
    // With nothing open, the top-level keys are listed.
    const QString base = m_open ? m_currentPath : QString();
    const Model model = loadModel(m_root);
    QStringList names;
    for (const Key &k : model.keys) {
        // Keys outside the base, and the base itself, are skipped.
        if (!isAtOrBelow(k.path, base) || k.path.size() == base.size())
            continue;
        // Takes the first component after the base: with base "Soft", keys "Soft\App\Win" and
        // "Soft\Tools" give "App" and "Tools".
        const qsizetype start = base.isEmpty() ? 0 : base.size() + 1;
        qsizetype stop = k.path.indexOf(QLatin1Char('\\'), start);
        if (stop < 0)
            stop = k.path.size();
        const QString child = k.path.mid(start, stop - start);
        // Duplicates that differ only in case are dropped, keeping the first spelling seen.
        if (!names.contains(child, Qt::CaseInsensitive))
            names.append(child);
    }
    return names;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    // The root holds no values.
    if (!m_open || m_currentPath.isEmpty())
        return names;
    const Model model = loadModel(m_root);
    // Only a header equal to the open key counts, with duplicate sections already merged by the
    // model.
    const int idx = model.find(m_currentPath);
    if (idx >= 0) {
        for (const Value &v : model.keys.at(idx).values)
            names.append(v.name);
    }
    return names;
}

bool TRegistry::ValueExists(const QString &name) const
{
    if (!m_open || m_currentPath.isEmpty())
        return false;
    return lookup(m_root, m_currentPath, &name, false).found;
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!m_open || m_currentPath.isEmpty())
        return false;
    bool removed = false;
    const bool ok = transact(m_root, [&](Model &m) {
        // A key that is missing, or a name that is not there, changes nothing, and the call
        // reports false.
        const int k = m.find(m_currentPath);
        if (k < 0)
            return Change::None;
        const int v = Model::findValue(m.keys.at(k), name);
        if (v < 0)
            return Change::None;
        m.keys[k].values.removeAt(v);
        removed = true;
        return Change::Done;
    });
    return ok && removed;
}

bool TRegistry::ReadBool(const QString &name) const
{
    // Throws just as ReadInteger does when the value is missing or not a number.
    return ReadInteger(name) != 0;
}

int TRegistry::ReadInteger(const QString &name) const
{
    // Unlike ReadString, a missing value throws instead of returning a default.
    if (!m_open || m_currentPath.isEmpty())
        throw getError(name);
    const Lookup r = lookup(m_root, m_currentPath, &name, false);
    if (!r.found)
        throw getError(name);
    // A text or raw value under the name raises a type error, not a read error.
    if (r.kind != Kind::Dword)
        throw typeError(name);
    // The stored ffffffff reads back as -1.
    return static_cast<qint32>(r.dword);
}

QString TRegistry::ReadString(const QString &name) const
{
    // A missing value gives an empty string, while a value of the wrong kind still throws.
    if (!m_open || m_currentPath.isEmpty())
        return QString();
    const Lookup r = lookup(m_root, m_currentPath, &name, true);
    if (!r.found)
        return QString();
    if (r.kind != Kind::Sz)
        throw typeError(name);
    return r.text;
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    // Stored as the number 1 or 0.
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    // With the root open, the path is empty, and writeValue throws because isValidKeyPath rejects
    // it.
    if (!m_open)
        throw setError(name);
    writeValue(m_root, m_currentPath, makeNumber(name, static_cast<quint32>(value)));
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    if (!m_open)
        throw setError(name);
    writeValue(m_root, m_currentPath, makeText(name, value));
}

// ---------------------------------------------------------------------------
// RegistryBatch

RegistryBatch::RegistryBatch(RegRoot root, const QString &absoluteKey)
    : m_root(root)
    , m_key(normalizePath(absoluteKey))
{
}

void RegistryBatch::writeBool(const QString &name, bool value)
{
    // A bool is kept as the number 1 or 0, with isString false.
    m_pending.append({name, false, value ? 1 : 0, QString()});
}

void RegistryBatch::writeInteger(const QString &name, int value)
{
    m_pending.append({name, false, value, QString()});
}

void RegistryBatch::writeString(const QString &name, const QString &value)
{
    m_pending.append({name, true, 0, value});
}

void RegistryBatch::commit()
{
    // The first pending name is used in error messages; it is empty when nothing is pending.
    const QString first = m_pending.isEmpty() ? QString() : m_pending.first().name;
    if (!isValidKeyPath(m_key))
        throw setError(first);
    const bool ok = transact(m_root, [&](Model &m) {
        bool changed = false;
        // Unlike writeValue, a commit creates the key and any missing parents.
        const int idx = m.ensure(m_key, &changed);
        // In replace mode, every value whose name is not pending is removed first.
        if (m_replace) {
            QList<Value> &values = m.keys[idx].values;
            const qsizetype before = values.size();
            values.removeIf([&](const Value &v) {
                return std::none_of(m_pending.cbegin(), m_pending.cend(),
                                    [&](const Pending &p) { return sameText(p.name, v.name); });
            });
            changed |= values.size() != before;
        }
        // Pending writes are applied in order, so a later write to the same name wins.
        for (const Pending &p : std::as_const(m_pending)) {
            const Value v = p.isString ? makeText(p.name, p.text) : makeNumber(p.name, static_cast<quint32>(p.number));
            changed |= m.set(idx, v);
        }
        return changed ? Change::Done : Change::None;
    });
    if (!ok)
        throw setError(first);
    // Cleared only after success, so after a throw the pending writes are still there for another
    // commit.
    m_pending.clear();
}

} // namespace corvina
