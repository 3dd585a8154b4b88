/*
 * Carries out copy, move, delete, move-to-Trash and rename requests on raw byte paths, asking the
 * user through a callback whenever a step fails or a target would be replaced. fileOperation
 * creates a Shared progress record and an Engine: with no application object the Engine runs on
 * the calling thread, otherwise on a worker thread while the calling thread runs an event loop
 * that shows a delayed progress window, polls Shared on a timer and answers the worker's questions
 * through blocking queued calls. Engine::run dispatches on the function; copies and moves first
 * resolve and check every target, then walk each source through moveTree or copyTree, copyDir,
 * copyLeaf and writeFile or writeSpecial, with each fallible step wrapped in attempt. New files
 * and folders are built under a hidden or unnamed temporary and renamed or linked into place. The
 * result is the errno of the first failure the user skipped or cancelled on, else ECANCELED after
 * a cancel, else 0.
 */
#include "common/FileOperation.h"

#include "common/Dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvina {

namespace {

// Hook installed by setFileOperationWriteFault. When set, copyData calls it before every chunk
// with the target and the bytes done so far, turns a nonzero return into that errno, and skips
// cloning so that every chunk passes through the hook. g_faultMutex guards it because the worker
// thread reads it while another thread may replace it.
std::function<int(const QByteArray &, qint64)> g_writeFault;
QMutex g_faultMutex;

// 4 << 20 is 4 MiB, which is also the size of the fallback read buffer: a 10 MiB file goes in
// steps of 4, 4 and 2 MiB.
constexpr qint64 kChunk = 4 << 20; // bytes per copy step: cancel is checked between steps
// The progress window appears only if the operation is still running this long after fileOperation
// starts its timers.
constexpr int kProgressDelayMs = 500;
// Interval at which refresh copies Shared into the window and checks its cancel button.
constexpr int kProgressTickMs = 40;

// Paths stay as bytes for every system call; only text shown to the user is decoded with Qt's file
// name decoding.
QString show(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// A lone "/" survives: "/a//" gives "/a", and "///" gives "/".
QByteArray stripSlashes(QByteArray p)
{
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

// Trailing slashes are ignored: "/x/y/" gives "y", "y" gives "y", and "/" gives an empty name
// because the part after the only slash is empty.
QByteArray baseName(const QByteArray &path)
{
    const QByteArray p = stripSlashes(path);
    const int i = p.lastIndexOf('/');
    return i < 0 ? p : p.mid(i + 1);
}

// "/x/y" gives "/x", "/y" gives "/", and a bare "y" gives ".". Temporaries and hidden names are
// placed in this folder so that they share the target's file system.
QByteArray dirName(const QByteArray &path)
{
    const QByteArray p = stripSlashes(path);
    const int i = p.lastIndexOf('/');
    if (i < 0)
        return QByteArrayLiteral(".");
    if (i == 0)
        return QByteArrayLiteral("/");
    return p.left(i);
}

// Avoids a doubled slash when the folder is the root: join("/", "a") gives "/a".
QByteArray join(const QByteArray &dir, const QByteArray &name)
{
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

// The real path of `path`, resolving only its existing ancestors, so a
// target that does not exist yet still compares against its source.
QByteArray resolved(const QByteArray &path)
{
    QByteArray head = stripSlashes(path);
    QByteArray tail;
    while (true) {
        char buf[PATH_MAX];
        // Each pass moves the last component from head to tail until some ancestor exists. With
        // only /home/u existing, "/home/u/new/a" tries "/home/u/new/a", then "/home/u/new", then
        // "/home/u", and returns the real path of /home/u followed by "/new/a".
        if (::realpath(head.constData(), buf))
            return tail.isEmpty() ? QByteArray(buf) : join(QByteArray(buf), tail);
        // No ancestor resolved: the path is compared as given.
        if (head == "/" || head == ".")
            return path;
        tail = tail.isEmpty() ? baseName(head) : join(baseName(head), tail);
        head = dirName(head);
    }
}

// True when the paths are equal or inner lies below outer. The appended '/' keeps "/a/bc" from
// counting as inside "/a/b".
bool isInside(const QByteArray &inner, const QByteArray &outer)
{
    return inner == outer || inner.startsWith(outer.endsWith('/') ? outer : outer + '/');
}

// Owns one file descriptor and closes it on destruction or on reset. It cannot be copied, so each
// descriptor is closed by a single owner. A negative value means no descriptor.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Outcome of one step. err 0 means success; ECANCELED means the progress window's cancel was seen
// during the step, which attempt treats as a stop without a box; any other value is offered to the
// user as Retry/Skip/Cancel. what fills the "Cannot %1" part of the message.
struct Failure {
    int err = 0;
    QByteArray path; // the file the error is about
    QString what; // "copy", "create", ...
    QString reason; // empty: strerror(err)
};

Failure ok()
{
    return {};
}
Failure fail(int err, const QByteArray &path, const QString &what, const QString &reason = QString())
{
    return {err, path, what, reason};
}

// Progress shared between the worker and the UI thread.
struct Shared {
    // Set by the UI thread when the progress window asks to cancel; read by stopped() and by
    // copyData before every chunk.
    std::atomic<bool> cancel{false};
    // Bytes copied so far, shown in MiB by refresh.
    std::atomic<qint64> bytes{0};
    // Items finished: files written, links made, entries deleted or trashed, and whole trees moved
    // by a single rename.
    std::atomic<qint64> items{0};
    // Guards current and verb, which refresh reads from the other thread.
    QMutex mutex;
    QByteArray current;
    QString verb;
};

// Runs one request from start to end and is used once: m_first, m_yesToAll, m_lastParent, the
// staging paths and the clone and copy-range switches carry over from one item to the next. It
// holds the request and Shared by reference, so both must outlive it.
class Engine {
public:
    using Ask = std::function<int(const MessageRequest &)>;
    Engine(const FileOperationRequest &r, Shared &shared, Ask ask)
        : m_req(r)
        , m_shared(shared)
        , m_ask(std::move(ask))
    {
    }

    int run();

private:
    // True after an internal stop (Cancel in a box, or a cancel seen mid-step) or once the UI
    // thread sets the shared cancel flag.
    bool stopped() const { return m_stop || m_shared.cancel.load(std::memory_order_relaxed); }
    void setCurrent(const QString &verb, const QByteArray &path);
    // Runs one step, asking Retry/Skip/Cancel on failure. False: stop here
    // (skipped or the request ends).
    bool attempt(const std::function<Failure()> &step);
    int errorBox(const Failure &f);
    // Overwrite question: MbYes, MbNo or MbCancel.
    int confirmOverwrite(const QByteArray &target);

    bool resolveTargets(QList<QByteArray> &targets);
    bool checkUpFront(const QList<QByteArray> &targets);
    void makeParents(const QByteArray &target);

    // staged: inside a new folder still under its hidden name, where nothing
    // exists yet and files may be written under their own names.
    void copyTree(const QByteArray &src, const QByteArray &dst, bool move, bool staged = false);
    void copyDir(const QByteArray &src, const struct stat &st, const QByteArray &dst, bool move, bool staged);
    void copyLeaf(const QByteArray &src, const struct stat &st, const QByteArray &dst, bool move,
                  bool confirmed = false, bool staged = false);
    Failure writeFile(const QByteArray &src, const struct stat &st, const QByteArray &dst, bool replace, bool move,
                      bool staged);
    Failure writeSpecial(const QByteArray &src, const struct stat &st, const QByteArray &dst, bool replace,
                         bool staged);
    static QByteArray hiddenName(const QByteArray &target);
    // The name a path inside the folder being staged will have.
    QByteArray realName(const QByteArray &path) const
    {
        if (!m_stageFrom.isEmpty() && (path == m_stageFrom || path.startsWith(m_stageFrom + '/')))
            return m_stageTo + path.mid(m_stageFrom.size());
        return path;
    }
    bool listFolder(const QByteArray &path, std::vector<QByteArray> &names);
    Failure copyData(int in, int out, qint64 size, const QByteArray &dst);

    void moveTree(const QByteArray &src, const QByteArray &dst);
    void deleteTree(const QByteArray &path, dev_t rootDev);
    void trash(const QByteArray &path);
    Failure trashByBytes(const QByteArray &path, const struct stat &st);
    bool homeTrashUsable();
    int doRename();

    const FileOperationRequest &m_req;
    Shared &m_shared;
    Ask m_ask;
    // errno of the first failure the user answered with Skip or Cancel; run returns it in
    // preference to ECANCELED.
    int m_first = 0;
    bool m_stop = false;
    // Separates a user cancel, which yields ECANCELED, from a run that simply ended.
    bool m_userCancel = false;
    // Set by "All" in the overwrite question: later overwrites in this run are not asked about.
    bool m_yesToAll = false;
    // Owners are copied only when running with effective uid 0; for other users the chown calls
    // are not made.
    const bool m_isRoot = ::geteuid() == 0;
    const QString m_verbCopy = QObject::tr("Copying");
    const QString m_verbMove = QObject::tr("Moving");
    // Parent folder last found to exist, so consecutive targets in one folder cost a single stat.
    QByteArray m_lastParent;
    // While a new folder is built under its hidden name, m_stageFrom is that hidden path and
    // m_stageTo the final one; realName uses them for messages.
    QByteArray m_stageFrom, m_stageTo;
    // Cleared once the kernel reports that cloning or copy_file_range is unsupported, so later
    // files go straight to the next method.
    bool m_tryClone = true;
    bool m_tryCopyRange = true;
    // Result of homeTrashUsable, worked out once per run.
    int m_homeTrash = -1; // unknown, 0 unusable, 1 usable
    // Read/write buffer of kChunk bytes, allocated only when a file needs plain reads and writes.
    std::vector<char> m_buffer;
};

void Engine::setCurrent(const QString &verb, const QByteArray &path)
{
    // The lock keeps the verb and the path consistent for refresh, which reads both on the UI
    // thread.
    QMutexLocker lock(&m_shared.mutex);
    m_shared.verb = verb;
    m_shared.current = path;
}

int Engine::errorBox(const Failure &f)
{
    // Uses strerror text unless the failure carries its own reason. The path is passed through
    // realName, so a file inside a staged folder is shown under the name it will end up with.
    const QString reason = f.reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(f.err)) : f.reason;
    const QString text = QObject::tr("Cannot %1 \"%2\":\n%3").arg(f.what, show(realName(f.path)), reason);
    return m_ask({MsgKind::Error, QString(), text, MbRetry | MbSkip | MbCancel, MbRetry});
}

bool Engine::attempt(const std::function<Failure()> &step)
{
    // A step is run only while nothing has stopped the request; if it already has, the step is not
    // tried and false comes back.
    while (!stopped()) {
        const Failure f = step();
        if (f.err == 0)
            return true;
        if (f.err == ECANCELED) {
            m_stop = true;
            m_userCancel = true;
            return false;
        }
        // Retry runs the step again. Skip records the error in m_first if it is the first and
        // returns false, so the caller leaves this item and moves on. Cancel, or any other answer,
        // records the error too and stops the request.
        const int answer = errorBox(f);
        if (answer == MbRetry)
            continue;
        if (m_first == 0)
            m_first = f.err;
        if (answer != MbSkip)
            m_stop = true;
        return false;
    }
    return false;
}

int Engine::confirmOverwrite(const QByteArray &target)
{
    // FOF_NOCONFIRMATION or an earlier "All" answers Yes without asking.
    if (m_yesToAll || (m_req.flags & FOF_NOCONFIRMATION))
        return MbYes;
    const QString text = QObject::tr("\"%1\" already exists.\nDo you want to replace it?").arg(show(target));
    const int a = m_ask({MsgKind::Confirmation, QString(), text, MbYes | MbAll | MbNo | MbCancel, MbYes});
    if (a == MbAll) {
        m_yesToAll = true;
        return MbYes;
    }
    if (a == MbYes || a == MbNo)
        return a;
    // Cancel, or any answer other than Yes, All or No, ends the whole request.
    m_stop = true;
    m_userCancel = true;
    return MbCancel;
}

// With FOF_MULTIDESTFILES the destinations pair one to one with the sources. Otherwise there must
// be exactly one non-empty destination. If it is an existing folder (stat follows links) or there
// are several sources, each source goes into it under its own base name: "/a/x" and "/a/y" to "/b"
// give "/b/x" and "/b/y". A single source with a destination that is not a folder takes that path
// as its new name: "/a/x" to "/b/z" gives "/b/z".
bool Engine::resolveTargets(QList<QByteArray> &targets)
{
    const auto &src = m_req.sources;
    const auto &dst = m_req.destinations;
    if (m_req.flags & FOF_MULTIDESTFILES) {
        if (dst.size() != src.size()) {
            m_ask({MsgKind::Error, QString(),
                   QObject::tr("The request names %1 source(s) but %2 destination(s).").arg(src.size()).arg(dst.size()),
                   MbOk, MbOk});
            return false;
        }
        targets = dst;
        return true;
    }
    if (dst.size() != 1 || dst.first().isEmpty()) {
        m_ask({MsgKind::Error, QString(), QObject::tr("The request names no single destination folder."), MbOk, MbOk});
        return false;
    }
    struct stat st;
    const QByteArray folder = dst.first();
    const bool isFolder = ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    for (const QByteArray &s : src)
        targets.append((isFolder || src.size() > 1) ? join(folder, baseName(s)) : folder);
    return true;
}

// Refusals that must come before anything is touched.
bool Engine::checkUpFront(const QList<QByteArray> &targets)
{
    auto refuse = [&](const QString &text) {
        m_ask({MsgKind::Error, QString(), text, MbOk, MbOk});
        return false;
    };
    // Maps each target without trailing slashes to its source index, so "/p/x" and "/q/x" both
    // copied into "/b" are refused before anything starts.
    QHash<QByteArray, int> seen;
    seen.reserve(targets.size());
    for (int i = 0; i < targets.size(); ++i) {
        const auto it = seen.constFind(stripSlashes(targets[i]));
        if (it != seen.constEnd())
            return refuse(QObject::tr("\"%1\" and \"%2\" would both go to \"%3\".\nNothing was done.")
                              .arg(show(m_req.sources[*it]), show(m_req.sources[i]), show(targets[i])));
        seen.insert(stripSlashes(targets[i]), i);
        struct stat ss;
        // Only sources that are folders themselves are checked for self-containment; lstat means a
        // link to a folder is not one.
        if (::lstat(m_req.sources[i].constData(), &ss) != 0 || !S_ISDIR(ss.st_mode))
            continue;
        // Both sides are resolved, so a target under a not-yet-existing folder or reached through
        // a symlinked ancestor still compares: copying "/a" to "/a/b/a" is refused.
        if (isInside(resolved(targets[i]), resolved(m_req.sources[i])))
            return refuse(QObject::tr("Cannot %1 the folder \"%2\" into itself (\"%3\").\nNothing was done.")
                              .arg(m_req.function == FO_MOVE ? QObject::tr("move") : QObject::tr("copy"),
                                   show(m_req.sources[i]), show(targets[i])));
    }
    return true;
}

void Engine::makeParents(const QByteArray &target)
{
    // Creates missing ancestors much like mkdir -p, with the umask applied to 0777. A failure goes
    // through attempt; after a Skip the copy still goes ahead and reports its own error, after
    // Cancel run sees stopped() and ends.
    const QByteArray parent = dirName(target);
    if (parent == m_lastParent)
        return;
    struct stat st;
    if (::stat(parent.constData(), &st) == 0) {
        m_lastParent = parent;
        return;
    }
    attempt([&]() -> Failure {
        QByteArray built;
        // Splitting "/x/y" gives "", "x" and "y": the empty part keeps the leading slash without
        // calling mkdir, and EEXIST lets parts that already exist pass.
        const QList<QByteArray> parts = parent.split('/');
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                built += '/';
            built += parts[i];
            if (parts[i].isEmpty() || ::mkdir(built.constData(), 0777) == 0 || errno == EEXIST)
                continue;
            return fail(errno, built, QObject::tr("create the folder"));
        }
        return ok();
    });
}

int Engine::run()
{
    const int fn = m_req.function;
    if (fn == FO_RENAME)
        return doRename();
    if (fn == FO_DELETE) {
        const bool toTrash = m_req.flags & FOF_ALLOWUNDO;
        // The question is asked once for the whole list, and only when there is something to
        // delete; declining returns ECANCELED before anything is touched.
        if (!(m_req.flags & FOF_NOCONFIRMATION) && !m_req.sources.isEmpty()) {
            QString text;
            if (m_req.sources.size() == 1)
                text = toTrash
                    ? QObject::tr("Move \"%1\" to the Trash?").arg(show(m_req.sources.first()))
                    : QObject::tr("Delete \"%1\" for good?\nIt cannot be restored.").arg(show(m_req.sources.first()));
            else
                text = toTrash ? QObject::tr("Move these %1 items to the Trash?").arg(m_req.sources.size())
                               : QObject::tr("Delete these %1 items for good?\nThey cannot be restored.")
                                     .arg(m_req.sources.size());
            if (m_ask({MsgKind::Confirmation, QString(), text, MbYes | MbNo, MbYes}) != MbYes)
                return ECANCELED;
        }
        for (const QByteArray &s : m_req.sources) {
            if (stopped())
                break;
            if (toTrash) {
                trash(s);
            } else {
                struct stat st;
                const QByteArray p = stripSlashes(s);
                // The top item's device is taken from lstat so that deleteTree can refuse folders
                // of other file systems below it.
                if (attempt([&] {
                        return ::lstat(p.constData(), &st) == 0 ? ok() : fail(errno, p, QObject::tr("delete"));
                    }))
                    deleteTree(p, st.st_dev);
            }
        }
    } else if (fn == FO_COPY || fn == FO_MOVE) {
        QList<QByteArray> targets;
        if (!resolveTargets(targets))
            return EINVAL;
        if (!checkUpFront(targets))
            return EINVAL;
        // Sources run in order; a stop ends the loop, and items already done stay done.
        for (int i = 0; i < m_req.sources.size() && !stopped(); ++i) {
            const QByteArray src = stripSlashes(m_req.sources[i]);
            const QByteArray dst = stripSlashes(targets[i]);
            makeParents(dst);
            if (stopped())
                break;
            if (fn == FO_COPY)
                copyTree(src, dst, false);
            else
                moveTree(src, dst);
        }
    } else {
        m_ask({MsgKind::Error, QString(), QObject::tr("Unknown file operation %1.").arg(fn), MbOk, MbOk});
        return EINVAL;
    }
    // A recorded failure outranks a cancel, and a cancel outranks success.
    if (m_first)
        return m_first;
    if (m_userCancel || m_shared.cancel.load())
        return ECANCELED;
    return 0;
}

// Renames within one folder only: the destination must be a full path in the source's folder.
// Source "/d/a" with destination "/d/b" gives the new name "b"; "/e/b", "/d/x/y" and "/d/b/" are
// refused. RENAME_NOREPLACE keeps an existing name from being replaced, and EEXIST gets its own
// message. Only Retry and Cancel are offered, defaulting to Cancel, and the errno is returned
// directly rather than through m_first.
int Engine::doRename()
{
    auto refuse = [&](int err, const QString &text) {
        m_ask({MsgKind::Error, QString(), text, MbOk, MbOk});
        return err;
    };
    if (m_req.sources.size() != 1 || m_req.destinations.size() != 1)
        return refuse(EINVAL, QObject::tr("A rename takes one name and one new name."));
    const QByteArray src = stripSlashes(m_req.sources.first());
    const QByteArray dst = m_req.destinations.first();
    const QByteArray folder = dirName(src);
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    const QByteArray newName = dst.startsWith(prefix) ? dst.mid(prefix.size()) : dst;
    if (!dst.startsWith(prefix) || newName.isEmpty() || newName.contains('/') || newName == "." || newName == "..")
        return refuse(EINVAL,
                      QObject::tr("\"%1\" is not a valid new name for \"%2\":\na name cannot be empty, "
                                  "\".\" or \"..\", nor contain \"/\".")
                          .arg(show(newName.isEmpty() ? dst : newName), show(src)));
    Failure f;
    while (true) {
        f = ok();
        if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) != 0) {
            const int e = errno;
            f = e == EEXIST ? fail(e, src, QObject::tr("rename"), QObject::tr("\"%1\" already exists.").arg(show(dst)))
                            : fail(e, src, QObject::tr("rename"));
        }
        if (f.err == 0)
            return 0;
        const int answer =
            m_ask({MsgKind::Error, QString(),
                   QObject::tr("Cannot rename \"%1\":\n%2")
                       .arg(show(src), f.reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(f.err)) : f.reason),
                   MbRetry | MbCancel, MbCancel});
        if (answer != MbRetry)
            return f.err;
    }
}

void Engine::copyTree(const QByteArray &src, const QByteArray &dst, bool move, bool staged)
{
    struct stat st;
    // lstat, so a symlink is copied as a link rather than followed.
    if (!attempt([&] { return ::lstat(src.constData(), &st) == 0 ? ok() : fail(errno, src, QObject::tr("read")); }))
        return;
    if (S_ISDIR(st.st_mode))
        copyDir(src, st, dst, move, staged);
    else
        copyLeaf(src, st, dst, move, false, staged);
}

// A dot-prefixed sibling of the target, so it stays on the same file system and can be renamed
// into place: "/d/a.txt" becomes "/d/.a.txt.cvn-" followed by a random base-36 number.
QByteArray Engine::hiddenName(const QByteArray &target)
{
    return join(dirName(target),
                "." + baseName(target) + ".cvn-" + QByteArray::number(QRandomGenerator::global()->generate(), 36));
}

bool Engine::listFolder(const QByteArray &path, std::vector<QByteArray> &names)
{
    // A Retry starts the listing from scratch, so names from a failed pass are cleared first.
    return attempt([&]() -> Failure {
        names.clear();
        DIR *d = ::opendir(path.constData());
        if (!d)
            return fail(errno, path, QObject::tr("read the folder"));
        // readdir returns null both at the end and on an error; errno is cleared so that only a
        // real error is left in it afterwards.
        errno = 0;
        while (dirent *e = ::readdir(d)) {
            const char *n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            names.emplace_back(n);
        }
        const int err = errno;
        ::closedir(d);
        std::sort(names.begin(), names.end()); // a predictable order
        return err ? fail(err, path, QObject::tr("read the folder")) : ok();
    });
}

// A new folder is copied under a hidden name and renamed into place when
// done, so its files can be written straight under their own names: no
// partial tree ever shows under the real name. Moves copy file by file
// instead, each one whole at its target before its source goes.
void Engine::copyDir(const QByteArray &src, const struct stat &st, const QByteArray &dst, bool move, bool staged)
{
    setCurrent(move ? m_verbMove : m_verbCopy, src);
    struct stat dt;
    // Inside a staged folder nothing can exist yet, so the target is not looked up.
    const bool exists = !staged && ::lstat(dst.constData(), &dt) == 0;
    if (exists && !S_ISDIR(dt.st_mode)) {
        attempt([&] {
            return fail(ENOTDIR, src, move ? QObject::tr("move the folder") : QObject::tr("copy the folder"),
                        QObject::tr("\"%1\" is a file, not a folder.").arg(show(dst)));
        });
        return;
    }
    // Copying a folder onto itself, for example through two paths to the same inode, is refused.
    if (exists && dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) {
        attempt([&] {
            return fail(EINVAL, src, QObject::tr("copy the folder"),
                        QObject::tr("it is the same folder as its target."));
        });
        return;
    }
    // Only a copy into a folder that does not exist yet is staged, and only at the outermost such
    // folder: folders inside it are already hidden through it. An existing target folder is merged
    // into directly, and a move builds under the real name.
    const bool stage = !exists && !staged && !move;
    const QByteArray build = stage ? hiddenName(dst) : dst;
    if (!exists) {
        if (!attempt([&] {
                // Created 0700 so that it is private while it fills; the source's mode is applied
                // once the contents are in.
                return ::mkdir(build.constData(), 0700) == 0 ? ok()
                                                             : fail(errno, dst, QObject::tr("create the folder"));
            }))
            return;
    }
    if (stage) {
        m_stageFrom = build;
        m_stageTo = dst;
    }
    std::vector<QByteArray> names;
    if (listFolder(src, names)) {
        for (const QByteArray &n : names) {
            if (stopped())
                break;
            copyTree(join(src, n), join(build, n), move, staged || stage);
        }
    }
    // Staging ends with this folder's contents, so realName stops translating before the rename
    // below.
    if (stage)
        m_stageFrom.clear();
    // Owner and mode are set only on folders this call created; an existing target folder keeps
    // its own.
    if (!exists) {
        if (m_isRoot)
            (void)::lchown(build.constData(), st.st_uid, st.st_gid);
        ::chmod(build.constData(), st.st_mode & 07777);
    }
    // Times are set after the children are written, because adding entries changes a folder's
    // modification time. This also applies to an existing target folder.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, build.constData(), times, AT_SYMLINK_NOFOLLOW);
    if (stage) {
        // Also after Cancel: what was copied is kept, whole, under the real name.
        while (::renameat2(AT_FDCWD, build.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) != 0) {
            const Failure f = fail(errno, dst, QObject::tr("create the folder"));
            if (errorBox(f) == MbRetry)
                continue;
            if (m_first == 0)
                m_first = f.err;
            break;
        }
    }
    if (move && !stopped()) {
        // A folder still holding skipped entries stays where it is.
        if (::rmdir(src.constData()) != 0 && errno != ENOTEMPTY && errno != EEXIST)
            attempt([&] {
                return ::rmdir(src.constData()) == 0 ? ok() : fail(errno, src, QObject::tr("remove the folder"));
            });
    }
}

void Engine::copyLeaf(const QByteArray &src, const struct stat &st, const QByteArray &dst, bool move, bool confirmed,
                      bool staged)
{
    setCurrent(move ? m_verbMove : m_verbCopy, src);
    struct stat dt;
    bool replace = false;
    // Inside a staged folder there is nothing to collide with, so the target is not looked up.
    if (!staged && ::lstat(dst.constData(), &dt) == 0) {
        if (dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) {
            attempt([&] {
                return fail(EINVAL, src, move ? QObject::tr("move") : QObject::tr("copy"),
                            QObject::tr("the source and the target \"%1\" are the same file.").arg(show(dst)));
            });
            return;
        }
        if (S_ISDIR(dt.st_mode)) {
            attempt([&] {
                return fail(EISDIR, src, move ? QObject::tr("move") : QObject::tr("copy"),
                            QObject::tr("\"%1\" is a folder; a file cannot replace it.").arg(show(dst)));
            });
            return;
        }
        // confirmed is passed by moveTree after it has already asked, so the question is not
        // repeated.
        if (!confirmed && confirmOverwrite(dst) != MbYes)
            return;
        replace = true;
    }
    // Regular files are copied through their data; links, FIFOs, sockets and devices are recreated
    // by writeSpecial.
    if (!attempt([&] {
            return S_ISREG(st.st_mode) ? writeFile(src, st, dst, replace, move, staged)
                                       : writeSpecial(src, st, dst, replace, staged);
        }))
        return;
    m_shared.items.fetch_add(1, std::memory_order_relaxed);
    if (move) {
        // Before unlinking, the source is checked to be the same inode with the same size and
        // modification time as when it was listed; if it differs it is kept and the user is told.
        attempt([&]() -> Failure {
            struct stat now;
            if (::lstat(src.constData(), &now) != 0)
                return fail(errno, src, QObject::tr("remove the moved file"));
            if (now.st_ino != st.st_ino || now.st_size != st.st_size || now.st_mtim.tv_sec != st.st_mtim.tv_sec
                || now.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
                return fail(EAGAIN, src, QObject::tr("move"),
                            QObject::tr("it changed while it was being copied; it was kept."));
            return ::unlink(src.constData()) == 0 ? ok() : fail(errno, src, QObject::tr("remove the moved file"));
        });
    }
}

// Copies `size` bytes; fewer means the source shrank meanwhile.
Failure Engine::copyData(int in, int out, qint64 size, const QByteArray &dst)
{
    std::function<int(const QByteArray &, qint64)> fault;
    {
        QMutexLocker lock(&g_faultMutex);
        fault = g_writeFault;
    }
    // Cloning shares the data blocks in a single call and counts all the bytes at once. It is
    // skipped for empty files and while a fault hook is installed, so that the hook sees every
    // chunk.
    if (m_tryClone && !fault && size > 0) {
        if (::ioctl(out, FICLONE, in) == 0) {
            m_shared.bytes.fetch_add(size, std::memory_order_relaxed);
            return ok();
        }
        // These errors mean the file system cannot clone, so cloning is not tried again in this
        // run; other errors only send this file to the next method.
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL || errno == ENOSYS)
            m_tryClone = false; // EXDEV: another pair of file systems may still clone
    }
    qint64 done = 0;
    bool range = m_tryCopyRange;
    while (done < size) {
        // Checked before every chunk; the resulting ECANCELED makes attempt stop without asking
        // anything.
        if (m_shared.cancel.load(std::memory_order_relaxed))
            return fail(ECANCELED, dst, QString());
        if (fault) {
            if (const int e = fault(dst, done))
                return fail(e, dst, QObject::tr("write"));
        }
        const size_t want = size_t(qMin<qint64>(kChunk, size - done));
        ssize_t n = -1;
        // copy_file_range advances the file offsets of both descriptors, so the fallback below
        // continues from where it stopped. Falling back is allowed only when the very first call
        // fails with an unsupported kind of error; once data has been copied, any error is a real
        // failure. Only ENOSYS turns it off for the rest of the run.
        if (range) {
            n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (n < 0 && done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                if (errno == ENOSYS)
                    m_tryCopyRange = false;
                range = false; // plain reads and writes for this file
            } else if (n < 0) {
                return fail(errno, dst, QObject::tr("write"));
            }
        }
        if (!range) {
            if (m_buffer.empty())
                m_buffer.resize(size_t(kChunk));
            n = ::read(in, m_buffer.data(), want);
            if (n < 0)
                return fail(errno, dst, QObject::tr("read the source of"));
            // write may take fewer bytes than asked, so it is repeated until the whole chunk is
            // out.
            for (ssize_t w = 0; w < n;) {
                const ssize_t k = ::write(out, m_buffer.data() + w, size_t(n - w));
                if (k < 0)
                    return fail(errno, dst, QObject::tr("write"));
                w += k;
            }
        }
        // A return of 0 is the end of the source before size bytes were copied, so the source
        // shrank. Bytes appended after the size was taken are not copied, because the loop stops
        // at size.
        if (n == 0)
            return fail(EAGAIN, dst, QObject::tr("copy"), QObject::tr("its source shrank while it was being copied."));
        done += n;
        m_shared.bytes.fetch_add(n, std::memory_order_relaxed);
    }
    return ok();
}

Failure Engine::writeFile(const QByteArray &src, const struct stat &st, const QByteArray &dst, bool replace, bool move,
                          bool staged)
{
    // O_NONBLOCK: if the entry was swapped for a FIFO since it was listed,
    // opening it must not hang; it is refused below.
    Fd in(::open(src.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // O_NOFOLLOW makes the open fail if a symlink was put in place of the file since it was
    // listed.
    if (in.get() < 0)
        return fail(errno, src, QObject::tr("read"));
    // The size and times that count are those of the file actually opened, not those from the
    // earlier lstat.
    struct stat before;
    if (::fstat(in.get(), &before) != 0)
        return fail(errno, src, QObject::tr("read"));
    if (!S_ISREG(before.st_mode))
        return fail(EINVAL, src, QObject::tr("copy"), QObject::tr("it is no longer a regular file."));

    const QByteArray folder = dirName(dst);
    QByteArray tmpName;
    Fd out;
    if (staged) {
        // Inside a folder still under its hidden name: the real name is safe.
        out.reset(::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0)
            return fail(errno, dst, QObject::tr("write"));
        tmpName = dst;
    } else {
        // O_TMPFILE creates an unnamed file in the target folder: nothing shows under any name
        // until it is linked in below.
        out.reset(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            const int e = errno;
            // These errors mean the file system cannot make unnamed files; any other error is
            // reported.
            if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL)
                return fail(e, dst, QObject::tr("write"));
            // No unnamed files here: a hidden temporary name in the target folder.
            tmpName = hiddenName(dst);
            out.reset(::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (out.get() < 0)
                return fail(errno, dst, QObject::tr("write"));
        }
    }
    // Closes the output and removes a named temporary. An unnamed file is freed when it is closed,
    // and in a staged folder tmpName is the target itself, so a partial file is removed there too.
    auto discard = [&](const Failure &f) {
        out.reset();
        if (!tmpName.isEmpty())
            ::unlink(tmpName.constData());
        return f;
    };

    // Exactly the size from fstat is copied; copyData reports a source that shrank.
    Failure f = copyData(in.get(), out.get(), before.st_size, dst);
    if (f.err)
        return discard(f);
    // For a move, a source that changed during the copy is refused, because copyLeaf would
    // otherwise delete content that was never copied.
    if (move) {
        struct stat after;
        if (::fstat(in.get(), &after) != 0)
            return discard(fail(errno, src, QObject::tr("move")));
        if (after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec
            || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
            return discard(
                fail(EAGAIN, src, QObject::tr("move"), QObject::tr("it changed while it was being copied.")));
    }
    if (m_isRoot)
        (void)::fchown(out.get(), st.st_uid, st.st_gid);
    // The output was created 0600; the real mode is applied through the descriptor after the data
    // is in.
    if (::fchmod(out.get(), st.st_mode & 07777) != 0)
        return discard(fail(errno, dst, QObject::tr("set the permissions of")));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (::futimens(out.get(), times) != 0)
        return discard(fail(errno, dst, QObject::tr("set the time of")));
    // For a move the data is flushed to disk before copyLeaf unlinks the source.
    if (move && ::fsync(out.get()) != 0)
        return discard(fail(errno, dst, QObject::tr("write")));
    // In a staged folder the file already has its final name.
    if (staged)
        return ok();

    // An unnamed file is linked in through /proc/self/fd. A new target is linked straight to its
    // name, where linkat fails rather than replace anything that appeared meanwhile. When
    // replacing, the file is first linked under a hidden name and then renamed over the target,
    // because linkat cannot replace an existing name.
    if (tmpName.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(out.get());
        if (!replace) {
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, dst.constData(), AT_SYMLINK_FOLLOW) != 0)
                return discard(fail(errno, dst, QObject::tr("write")));
        } else {
            tmpName = hiddenName(dst);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, tmpName.constData(), AT_SYMLINK_FOLLOW) != 0) {
                // Cleared so that discard does not unlink a name that was never made.
                tmpName.clear();
                return discard(fail(errno, dst, QObject::tr("write")));
            }
        }
    }
    if (!tmpName.isEmpty()) {
        // When replacing, rename swaps the target in one step; otherwise RENAME_NOREPLACE fails if
        // something has appeared under that name meanwhile.
        const int r = replace ? ::rename(tmpName.constData(), dst.constData())
                              : ::renameat2(AT_FDCWD, tmpName.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE);
        if (r != 0)
            return discard(fail(errno, dst, QObject::tr("write")));
    }
    if (move) {
        // Flushes the folder so that the new entry is on disk before the source is removed. The
        // file is already in place, so it is not discarded if this fails.
        Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0 || ::fsync(dir.get()) != 0)
            return fail(errno, folder, QObject::tr("flush the folder"));
    }
    return ok();
}

// Links, FIFOs, sockets and devices are made anew, never opened.
Failure Engine::writeSpecial(const QByteArray &src, const struct stat &st, const QByteArray &dst, bool replace,
                             bool staged)
{
    // In a staged folder the entry is made under its final name; elsewhere it is made under a
    // hidden sibling and renamed.
    const QByteArray tmp = staged ? dst : hiddenName(dst);
    if (S_ISLNK(st.st_mode)) {
        // readlink does not add a terminating NUL, so the buffer has one spare byte and is cut to
        // the length returned: a link to "abc" has size 3, a buffer of 4 and n = 3. When lstat
        // reports size 0, a PATH_MAX+1 buffer is used.
        QByteArray target(int(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(src.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return fail(errno, src, QObject::tr("read the link"));
        target.truncate(int(n));
        if (::symlink(target.constData(), tmp.constData()) != 0)
            return fail(errno, dst, QObject::tr("create the link"));
        if (m_isRoot)
            (void)::lchown(tmp.constData(), st.st_uid, st.st_gid);
    } else {
        // The full st_mode lets mknod make a FIFO, socket or device of the same type, with device
        // numbers from st_rdev; chmod follows because mknod applies the umask.
        if (::mknod(tmp.constData(), st.st_mode, st.st_rdev) != 0)
            return fail(errno, src, QObject::tr("copy the special file"));
        if (m_isRoot)
            (void)::lchown(tmp.constData(), st.st_uid, st.st_gid);
        ::chmod(tmp.constData(), st.st_mode & 07777);
    }
    // AT_SYMLINK_NOFOLLOW sets the times of a link itself rather than of its target.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, tmp.constData(), times, AT_SYMLINK_NOFOLLOW);
    if (staged)
        return ok();
    const int r = replace ? ::rename(tmp.constData(), dst.constData())
                          : ::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE);
    // The hidden entry is removed if it cannot be renamed into place.
    if (r != 0) {
        const int e = errno;
        ::unlink(tmp.constData());
        return fail(e, dst, QObject::tr("create"));
    }
    return ok();
}

void Engine::moveTree(const QByteArray &src, const QByteArray &dst)
{
    setCurrent(m_verbMove, src);
    // The common case first: one rename, nothing in the way.
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) {
        m_shared.items.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    struct stat st;
    if (!attempt([&] { return ::lstat(src.constData(), &st) == 0 ? ok() : fail(errno, src, QObject::tr("move")); }))
        return;
    struct stat dt;
    // The target exists: the same entry, or a folder against a file, is refused.
    if (::lstat(dst.constData(), &dt) == 0) {
        if (dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) {
            attempt([&] {
                return fail(EINVAL, src, QObject::tr("move"),
                            QObject::tr("the source and the target \"%1\" are the same.").arg(show(dst)));
            });
            return;
        }
        if (S_ISDIR(st.st_mode) != S_ISDIR(dt.st_mode)) {
            attempt([&] {
                return S_ISDIR(st.st_mode)
                    ? fail(ENOTDIR, src, QObject::tr("move the folder"),
                           QObject::tr("\"%1\" is a file, not a folder.").arg(show(dst)))
                    : fail(EISDIR, src, QObject::tr("move"),
                           QObject::tr("\"%1\" is a folder; a file cannot replace it.").arg(show(dst)));
            });
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            // Across file systems the folder is copied file by file into the existing one and each
            // source file is removed after it is written.
            if (dt.st_dev != st.st_dev) {
                copyDir(src, st, dst, true, false);
                return;
            }
            // Merge: move each entry into the existing folder.
            std::vector<QByteArray> names;
            // On the same file system the folders are merged: each entry is moved by a recursive
            // call, renamed where nothing is in the way.
            if (!listFolder(src, names))
                return;
            for (const QByteArray &n : names) {
                if (stopped())
                    return;
                moveTree(join(src, n), join(dst, n));
            }
            // The result is ignored: a folder still holding skipped entries simply stays.
            if (!stopped())
                ::rmdir(src.constData()); // kept when entries were skipped
            return;
        }
        if (confirmOverwrite(dst) != MbYes)
            return;
        // After confirmation a plain rename replaces the existing file in one step.
        if (::rename(src.constData(), dst.constData()) == 0) {
            m_shared.items.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // Across file systems the file is copied and then removed; confirmed is true because the
        // question has already been answered.
        if (errno == EXDEV)
            copyLeaf(src, st, dst, true, true);
        else
            attempt([&] {
                return ::rename(src.constData(), dst.constData()) == 0 ? ok() : fail(errno, src, QObject::tr("move"));
            });
        return;
    }
    // No target exists. e keeps the errno of the last rename: EXDEV counts as success here so that
    // no box appears and the tree is copied across below. EINVAL is retried as a plain rename for
    // file systems that reject RENAME_NOREPLACE. A skipped failure leaves e nonzero, so nothing is
    // counted.
    int e = 0;
    attempt([&]() -> Failure {
        if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
            return ok();
        e = errno;
        if (e == EXDEV)
            return ok();
        if (e == EINVAL && ::rename(src.constData(), dst.constData()) == 0) // no RENAME_NOREPLACE here
            return e = 0, ok();
        return fail(e, src, QObject::tr("move"));
    });
    if (e == EXDEV)
        copyTree(src, dst, true);
    else if (e == 0)
        m_shared.items.fetch_add(1, std::memory_order_relaxed);
}

void Engine::deleteTree(const QByteArray &path, dev_t rootDev)
{
    setCurrent(QObject::tr("Deleting"), path);
    struct statx sx;
    // statx with AT_SYMLINK_NOFOLLOW, so a link to a folder is unlinked, not descended into.
    if (!attempt([&] {
            return ::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0
                ? ok()
                : fail(errno, path, QObject::tr("delete"));
        }))
        return;
    if (S_ISDIR(sx.stx_mode)) {
        // A folder is left alone when statx reports it as a mount root, or when it is on another
        // device than the top item; deleting "/mnt" with a disk mounted at "/mnt/disk" keeps that
        // disk's folder and reports it. The mount-root bit is trusted only when the attribute mask
        // says it is reported.
        const bool mountRoot =
            (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        if (mountRoot || makedev(sx.stx_dev_major, sx.stx_dev_minor) != rootDev) {
            attempt([&] {
                return fail(EXDEV, path, QObject::tr("delete"),
                            QObject::tr("another file system is mounted there; it was left alone."));
            });
            return;
        }
        std::vector<QByteArray> names;
        if (!listFolder(path, names))
            return;
        // Entries are deleted depth first and in sorted order, then the folder itself.
        for (const QByteArray &n : names) {
            if (stopped())
                return;
            deleteTree(join(path, n), rootDev);
        }
        if (stopped())
            return;
        attempt([&] {
            if (::rmdir(path.constData()) == 0)
                return ok();
            // Entries skipped below were reported already.
            return errno == ENOTEMPTY && m_first ? ok() : fail(errno, path, QObject::tr("delete the folder"));
        });
        return;
    }
    // Only non-folders are counted as items.
    if (attempt([&] { return ::unlink(path.constData()) == 0 ? ok() : fail(errno, path, QObject::tr("delete")); }))
        m_shared.items.fetch_add(1, std::memory_order_relaxed);
}

// QFile cannot name a file whose name is not valid UTF-8; such a file goes
// to the home Trash by hand, as the freedesktop Trash describes: an info file
// made first (claiming the name), then the rename.
Failure Engine::trashByBytes(const QByteArray &path, const struct stat &st)
{
    const QByteArray trash =
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "/Trash";
    const QByteArray files = trash + "/files", info = trash + "/info";
    // Creates the Trash folder and its "files" and "info" folders as needed, owner-only.
    for (const QByteArray &d : {trash, files, info})
        if (::mkdir(d.constData(), 0700) != 0 && errno != EEXIST)
            return fail(errno, path, QObject::tr("move to the Trash"),
                        QObject::tr("%1; it was not deleted.").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat ts;
    // The entry is moved by a rename, which cannot cross file systems, so a source on another
    // device than the Trash is refused and kept.
    if (::stat(files.constData(), &ts) != 0 || ts.st_dev != st.st_dev)
        return fail(
            EXDEV, path, QObject::tr("move to the Trash"),
            QObject::tr(
                "its name is not valid UTF-8 and it lies on another file system than the Trash; it was not deleted."));
    const QByteArray absolute = resolved(path);
    // The original location is stored as an absolute path with everything but '/' percent-encoded,
    // which carries bytes that are not valid UTF-8.
    const QByteArray body = "[Trash Info]\nPath=" + absolute.toPercentEncoding("/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + "\n";
    const QByteArray base = baseName(path);
    // Tries "name", then "name 2", "name 3" and so on up to 9999. The info file is created with
    // O_EXCL to claim a name, then the entry is renamed into "files" with RENAME_NOREPLACE. On
    // EEXIST from either, the info file is removed and the next number is tried.
    for (int n = 1; n < 10000; ++n) {
        const QByteArray name = n == 1 ? base : base + ' ' + QByteArray::number(n);
        const QByteArray infoFile = info + '/' + name + ".trashinfo";
        Fd fd(::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno, path, QObject::tr("move to the Trash"),
                        QObject::tr("%1; it was not deleted.").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (::write(fd.get(), body.constData(), size_t(body.size())) != body.size()
            || ::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, (files + '/' + name).constData(), RENAME_NOREPLACE)
                != 0) {
            const int e = errno;
            ::unlink(infoFile.constData());
            if (e == EEXIST)
                continue;
            return fail(e, path, QObject::tr("move to the Trash"),
                        QObject::tr("%1; it was not deleted.").arg(QString::fromLocal8Bit(std::strerror(e))));
        }
        m_shared.items.fetch_add(1, std::memory_order_relaxed);
        return ok();
    }
    // All 9999 names are taken.
    return fail(EEXIST, path, QObject::tr("move to the Trash"));
}

bool Engine::homeTrashUsable()
{
    // Worked out once per run: usable only if the Trash and its "files" and "info" folders all
    // exist as folders after trying to create them.
    if (m_homeTrash < 0) {
        const QByteArray trash =
            QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "/Trash";
        m_homeTrash = 1;
        for (const QByteArray &d : {trash, trash + "/files", trash + "/info"}) {
            struct stat st;
            if ((::mkdir(d.constData(), 0700) != 0 && errno != EEXIST) || ::stat(d.constData(), &st) != 0
                || !S_ISDIR(st.st_mode))
                m_homeTrash = 0;
        }
    }
    return m_homeTrash == 1;
}

void Engine::trash(const QByteArray &raw)
{
    const QByteArray path = stripSlashes(raw);
    setCurrent(QObject::tr("Moving to the Trash"), path);
    attempt([&]() -> Failure {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return fail(errno, path, QObject::tr("move to the Trash"));
        // If decoding and encoding again do not give back the same bytes, QFile cannot name the
        // file, so it goes through trashByBytes.
        const QString name = QFile::decodeName(path);
        if (QFile::encodeName(name) != path)
            return trashByBytes(path, st);
        // Without a Trash folder QFile::moveToTrash (Qt 6.4) moves the file
        // into "files" below the working folder and reports success.
        if (!homeTrashUsable())
            return fail(EIO, path, QObject::tr("move to the Trash"),
                        QObject::tr("the Trash folder cannot be made; it was not deleted."));
        QFile file(name);
        if (!file.moveToTrash())
            return fail(EIO, path, QObject::tr("move to the Trash"),
                        QObject::tr("%1; it was not deleted.").arg(file.errorString()));
        // On success QFile reports the path inside the Trash; a relative path means it landed
        // below the working folder. The entry is renamed back, and the info file, written relative
        // to the working folder as well, is removed.
        if (QDir::isRelativePath(file.fileName())) {
            // Put it back where it was.
            const QByteArray misplaced = QFile::encodeName(file.fileName());
            if (::rename(misplaced.constData(), path.constData()) == 0)
                ::unlink(QFile::encodeName(QStringLiteral("info/") + QFileInfo(file.fileName()).fileName()
                                           + QStringLiteral(".trashinfo"))
                             .constData());
            return fail(EIO, path, QObject::tr("move to the Trash"),
                        QObject::tr("the Trash folder cannot be used; it was not deleted."));
        }
        m_shared.items.fetch_add(1, std::memory_order_relaxed);
        return ok();
    });
}

} // namespace

// Splits a NUL-separated list ended by an empty entry: "a\0b\0\0" gives ["a", "b"]. The first
// empty entry ends the list, so anything after it is ignored; a list without the final NUL, such
// as "a", still gives ["a"], and an empty list gives none.
QList<QByteArray> splitNulList(const QByteArray &list)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    while (start < list.size()) {
        const qsizetype end = list.indexOf('\0', start);
        const qsizetype stop = end < 0 ? list.size() : end;
        if (stop == start)
            break; // the closing empty entry
        out.append(list.mid(start, stop - start));
        start = stop + 1;
    }
    return out;
}

QByteArray joinNulList(const QList<QByteArray> &paths)
{
    // Inverse of splitNulList: ["a", "b"] gives "a\0b\0\0", and an empty list gives a single "\0".
    QByteArray out;
    for (const QByteArray &p : paths) {
        out += p;
        out += '\0';
    }
    out += '\0';
    return out;
}

void setFileOperationWriteFault(std::function<int(const QByteArray &, qint64)> fault)
{
    // Replaces the hook under the mutex; an empty function removes it, which also lets copyData
    // clone again.
    QMutexLocker lock(&g_faultMutex);
    g_writeFault = std::move(fault);
}

int fileOperation(const FileOperationRequest &request)
{
    Shared shared;
    // Without an application object there is no event loop: the Engine runs on the calling thread,
    // asks through Dialogs directly and shows no progress window.
    if (!QCoreApplication::instance()) {
        Engine engine(request, shared, [](const MessageRequest &m) { return Dialogs::message(m); });
        return engine.run();
    }

    // Questions from the worker are asked here, on the calling thread.
    QObject context;
    auto ask = [&context](const MessageRequest &m) {
        int answer = MbCancel;
        QMetaObject::invokeMethod(
            &context, [&] { answer = Dialogs::message(m); }, Qt::BlockingQueuedConnection);
        return answer;
    };

    QEventLoop loop;
    std::unique_ptr<ProgressWindow> progress;
    QString title;
    switch (request.function) {
    case FO_MOVE: title = QObject::tr("Moving"); break;
    case FO_COPY: title = QObject::tr("Copying"); break;
    case FO_DELETE: title = QObject::tr("Deleting"); break;
    default: title = QObject::tr("Renaming"); break;
    }
    // Copies the verb and path under the lock and shows the bytes in MiB with one decimal:
    // 3,670,016 bytes shows "3.5 MiB". A cancel in the window sets the shared flag, which the
    // worker sees at its next stopped() check or chunk.
    auto refresh = [&] {
        if (!progress)
            return;
        ProgressState state;
        {
            QMutexLocker lock(&shared.mutex);
            state.text = shared.verb + QLatin1Char(' ') + QFile::decodeName(shared.current);
        }
        const qint64 bytes = shared.bytes.load();
        state.text +=
            QObject::tr("\n%1 item(s), %2 MiB done").arg(shared.items.load()).arg(double(bytes) / (1 << 20), 0, 'f', 1);
        state.done = bytes;
        progress->update(state);
        if (progress->cancelRequested())
            shared.cancel = true;
    };
    QTimer appear;
    appear.setSingleShot(true);
    // Fires once after kProgressDelayMs; FOF_SILENT suppresses the window, and an operation that
    // finishes sooner never shows one.
    QObject::connect(&appear, &QTimer::timeout, &context, [&] {
        if (!(request.flags & FOF_SILENT)) {
            progress = Dialogs::progress(title);
            refresh();
        }
    });
    QTimer tick;
    // Until the window exists, refresh returns at once.
    QObject::connect(&tick, &QTimer::timeout, &context, refresh);
    appear.start(kProgressDelayMs);
    tick.start(kProgressTickMs);

    int result = 0;
    // The quit is queued to context, so loop.exec handles it even when the worker finishes before
    // exec has started.
    std::thread worker([&] {
        Engine engine(request, shared, ask);
        result = engine.run();
        QMetaObject::invokeMethod(
            &context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Runs the timers and the workers' blocking questions until the worker queues the quit.
    loop.exec();
    // result is read only after the join; then the timers stop and the window is destroyed.
    worker.join();
    tick.stop();
    appear.stop();
    progress.reset();
    return result;
}

} // namespace corvina
