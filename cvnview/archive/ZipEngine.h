#pragma once
// The ZIP engine: writing, listing, deleting from and extracting ZIP
// archives. Dialogs and commands talk to the abstract ZipEngine so their
// tests can use a double; LibZipEngine is the real one, on libzip.
//
// Every operation runs synchronously on the calling thread and reports
// through ZipEvents on that same thread: a caller on the UI thread pumps
// events in globalStatus(), a caller on a worker thread marshals the
// questions to the UI thread itself. Failures come back as result codes,
// never as exceptions.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvina {

// Result codes shared by compression, extraction, deletion and listing.
namespace ZipResult {
constexpr int Ok = 0;
constexpr int Warning = 10;
// The archive differs from the listing the request was made from: nothing
// was done; the caller lists it again.
constexpr int ArchiveChanged = 20;
constexpr int NoZipToUpdate = 30;
constexpr int FilesSkipped = 40;
constexpr int EmptyZip = 50;
constexpr int NoZip = 100;
constexpr int Damaged = 110;
constexpr int NoMemory = 120;
constexpr int BadCall = 130;
constexpr int NothingToDo = 140;
constexpr int DiskFull = 150;
constexpr int Eof = 160;
constexpr int Aborted = 190;
constexpr int Internal = 250;
constexpr int TempFile = 280;
constexpr int CantRead = 290;
constexpr int CantWrite = 300;
constexpr int CantCreate = 310;
constexpr int CantSpan = 410;
constexpr int CantCreateDir = 510;
} // namespace ZipResult

// The one table from a libzip error (and the system errno behind it) to a
// result code.
int zipResultFromLibzip(int zipError, int systemError);

// How a result is shown: the box kind and its text.
struct ZipResultMessage {
    enum Kind { Information, Warning, Error } kind = Information;
    QString text;
};
ZipResultMessage zipResultMessage(const QString &operation, int code, int processed, int skipped);

enum class ZipAddMode { Add, Update, Freshen };
enum class ZipExtractMode { All, Update, Freshen };
enum class ZipOverwrite { Ask, Never, Always };
enum class ZipReplaceAnswer { Replace, Skip, ReplaceAll, Abort };
enum class ZipPasswordAnswer { Use, Skip, SkipAll, Abort };

// What identifies an archive's state at listing time; a request made from
// a listing carries it, and the engine refuses to act on a changed file.
struct ZipArchiveStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 entryCount = -1;
    bool operator==(const ZipArchiveStamp &) const = default;
};

struct ZipEntry {
    qint64 index = 0;
    QString name; // decoded: flagged or valid UTF-8 as UTF-8, else CP437
    QByteArray rawName; // the stored bytes
    quint64 size = 0;
    quint64 packedSize = 0;
    // Seconds since the epoch, from the stored local DOS time; formatted
    // by the view for the rows it shows (100,000 QDateTimes are slow).
    qint64 mtime = 0;
    quint32 crc = 0;
    bool encrypted = false;
    bool isDir = false;
    QString comment;
    int ratio = 0; // percent saved, 0 to 100
};

struct ZipListing {
    int code = ZipResult::Ok;
    QList<ZipEntry> entries; // the rows read, also when code >= 100
    ZipArchiveStamp stamp;
    quint64 totalSize = 0;
    quint64 totalPacked = 0;
};

// One selected row: the engine checks the index still holds this name.
struct ZipEntryRef {
    qint64 index = 0;
    QByteArray rawName;
};

struct ZipAddRequest {
    QString archive;
    QStringList files; // full paths, or relative to baseDir
    // The same as the file system's own bytes, for names that are not
    // valid UTF-8; used in place of files when not empty.
    QList<QByteArray> nativeFiles;
    QString baseDir; // decides stored names only; empty: current folder
    ZipAddMode mode = ZipAddMode::Add;
    int level = 6;
    QStringList storedExtensions{QStringLiteral(".ZIP"), QStringLiteral(".LZH"), QStringLiteral(".ARC"),
                                 QStringLiteral(".ARJ"), QStringLiteral(".ZOO")};
    QString password; // empty: no encryption
    QString comment; // empty: the archive keeps its comment
    bool recurse = true;
    bool includeHidden = false;
    bool includeDirEntries = false;
    bool moveFiles = false;
    bool spanDisks = false;
};

struct ZipExtractRequest {
    QString archive;
    QString targetDir; // must exist
    ZipExtractMode mode = ZipExtractMode::All;
    QStringList masks{QStringLiteral("*.*")};
    // When set, exactly these entries, ignoring the masks; checked against
    // `expected` first.
    std::optional<QList<ZipEntryRef>> selected;
    ZipArchiveStamp expected;
    ZipOverwrite overwrite = ZipOverwrite::Ask;
    bool useFolderNames = true;
    QString password;
};

struct ZipDeleteRequest {
    QString archive;
    QList<ZipEntryRef> selected;
    ZipArchiveStamp expected;
};

struct ZipRunResult {
    int code = ZipResult::Ok;
    int processed = 0;
    int skipped = 0;
    QStringList damaged; // entries not kept for a CRC or data error
};

enum class ZipSkipReason {
    NotRegular, // FIFO, device, socket: never opened
    Unreadable, // source could not be opened
    UnsafeName, // ".." component
    UnsafeLink, // a link pointing outside the target, or a path through a link
    TypeConflict, // folder against file
    Exists, // replace answered no, or overwrite never
    Password, // skipped at the password question
    Damaged, // CRC or data error, or more bytes than declared
    WriteFailed,
};

// The engine's events. Defaults answer as a caller without a user would.
class ZipEvents {
public:
    virtual ~ZipEvents() = default;
    virtual void globalStatus(int percent, int processed)
    {
        Q_UNUSED(percent);
        Q_UNUSED(processed);
    }
    virtual void status(const QString &path) { Q_UNUSED(path); }
    virtual void skipping(const QString &name, ZipSkipReason reason)
    {
        Q_UNUSED(name);
        Q_UNUSED(reason);
    }
    // Polled per buffer; true ends the run with code 190.
    virtual bool abortRequested() { return false; }
    virtual ZipReplaceAnswer replace(const QString &path)
    {
        Q_UNUSED(path);
        return ZipReplaceAnswer::Skip;
    }
    // Fill `password` and answer Use to try it.
    virtual ZipPasswordAnswer passwordQuery(const QString &entryName, QString &password)
    {
        Q_UNUSED(entryName);
        Q_UNUSED(password);
        return ZipPasswordAnswer::Skip;
    }
};

class ZipEngine {
public:
    virtual ~ZipEngine() = default;
    virtual ZipListing list(const QString &archive) = 0;
    virtual ZipRunResult add(const ZipAddRequest &request, ZipEvents &events) = 0;
    virtual ZipRunResult extract(const ZipExtractRequest &request, ZipEvents &events) = 0;
    virtual ZipRunResult remove(const ZipDeleteRequest &request, ZipEvents &events) = 0;
};

class LibZipEngine : public ZipEngine {
public:
    // Bytes free in a folder; empty when unknown.
    using FreeSpace = std::function<std::optional<quint64>(const QString &dir)>;

    LibZipEngine();
    void setFreeSpace(FreeSpace probe) { m_freeSpace = std::move(probe); }

    ZipListing list(const QString &archive) override;
    ZipRunResult add(const ZipAddRequest &request, ZipEvents &events) override;
    ZipRunResult extract(const ZipExtractRequest &request, ZipEvents &events) override;
    ZipRunResult remove(const ZipDeleteRequest &request, ZipEvents &events) override;

private:
    FreeSpace m_freeSpace;
};

} // namespace corvina
