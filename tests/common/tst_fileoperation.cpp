// The file operation engine on real folders: trees with awkward names, the
// questions, the refusals, the Trash, and faults (a full disk, no write
// permission, a vanishing source, Cancel, a killed process). As root the
// suite runs in a mount namespace of its own, so it can mount small tmpfs
// file systems that vanish with it.

#include "common/Dialogs.h"
#include "common/FileOperation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvina;

namespace {

// Set only in main, as root and after a private mount namespace was set up; mountTmpfs mounts
// nothing otherwise, so unprivileged runs skip or fall back where they need their own file
// systems.
bool g_ownMounts = false; // root in a private mount namespace

// Creates or truncates with mode (before umask) and checks the whole buffer went in one write
// call; every fixture file is made this way.
void put(const QByteArray &path, const QByteArray &data, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
}

// Reads the whole file in 64 KiB pieces; a path that cannot be opened gives the text "<missing>",
// which callers compare against.
QByteArray get(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray("<missing>");
    QByteArray out;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// lstat, so a dangling symbolic link counts as existing.
bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Deterministic content: i * 7 repeats every 256 bytes and i >> 12 adds one per 4 KiB block, so
// byte 0 is seed while byte 4096 is seed + 1 (4096 × 7 = 28672, a multiple of 256); a copy that
// repeats or shifts a block does not compare equal.
QByteArray pattern(qint64 size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(seed + i * 7 + (i >> 12));
    return b;
}

// Every entry below root: type, permissions, mtime and content or link target.
void snapshotInto(const QByteArray &root, const QByteArray &rel, QMap<QByteArray, QByteArray> &out)
{
    // Walks one folder; one that cannot be opened adds nothing, so its entries are absent from the
    // snapshot.
    DIR *d = ::opendir((root + rel).constData());
    if (!d)
        return;
    while (dirent *e = ::readdir(d)) {
        const QByteArray n = e->d_name;
        if (n == "." || n == "..")
            continue;
        const QByteArray r = rel + '/' + n;
        struct stat st;
        ::lstat((root + r).constData(), &st);
        // The description starts with st_mode in octal, type bits included: a regular 0640 file
        // gives "100640" and a 0755 folder "40755", which killed() uses to skip folders.
        QByteArray desc = QByteArray::number(st.st_mode, 8);
        // Folders get no mtime because adding or removing entries changes a folder's own mtime;
        // other entries get seconds and nanoseconds, so a copy must keep mtimes to the nanosecond
        // to match.
        if (!S_ISDIR(st.st_mode))
            desc += ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
                + QByteArray::number(qint64(st.st_mtim.tv_nsec));
        // Fields are separated by single spaces, so a regular file's content begins after the
        // second space, where faults() and killed() cut it out.
        if (S_ISREG(st.st_mode)) {
            desc += ' ' + get(root + r);
        } else if (S_ISLNK(st.st_mode)) {
            char buf[4096];
            const ssize_t k = ::readlink((root + r).constData(), buf, sizeof buf);
            // Links are described by their target text and never followed, so a copy must recreate
            // links rather than copy what they point to.
            desc += " -> " + QByteArray(buf, int(k));
        }
        out.insert(r, desc);
        // Keys are relative to the snapshot root, such as "/sub/deeper/big.bin", so source and
        // destination snapshots compare directly; QMap keeps them sorted whatever order readdir
        // returns.
        if (S_ISDIR(st.st_mode))
            snapshotInto(root, r, out);
    }
    ::closedir(d);
}

QMap<QByteArray, QByteArray> snapshot(const QByteArray &root)
{
    QMap<QByteArray, QByteArray> out;
    snapshotInto(root, QByteArray(), out);
    return out;
}

// Names a shell or a careless decoder would trip over.
const QList<QByteArray> &awkwardNames()
{
    // Spaces, quotes, a newline, a leading dash, shell syntax and bytes that are not UTF-8; the
    // "$(touch pwned)" name lets copyAndMoveTrees check that no file called pwned was ever
    // created.
    static const QList<QByteArray> names = {
        "with space.txt", "quote's \"double\".txt",          "new\nline.txt", "-leading-dash", "semi;colon",
        "$(touch pwned)", QByteArray("latin1-\xe9\xff.bin"),
    };
    return names;
}

// The root must not exist yet, since mkdir fails on an existing path and the QVERIFY would stop
// the helper.
void makeTree(const QByteArray &root)
{
    QVERIFY(::mkdir(root.constData(), 0755) == 0);
    int i = 0;
    for (const QByteArray &n : awkwardNames()) {
        // Sizes 100, 1100, 2100 and so on, modes alternating 0640 and 0641, and a different seed
        // each, so copied content and every permission bit are checked.
        put(root + '/' + n, pattern(100 + i * 1000, char(i)), 0640 + (i % 2));
        ++i;
    }
    QVERIFY(::mkdir((root + "/sub").constData(), 0750) == 0);
    QVERIFY(::mkdir((root + "/sub/deeper").constData(), 0700) == 0);
    // A 3 MiB file two levels down in a 0700 folder, next to an empty file, so both a long copy
    // and a zero-length one are covered.
    put(root + "/sub/deeper/big.bin", pattern(3 << 20, 'x'));
    put(root + "/sub/empty", QByteArray());
    // A relative link that resolves only from its own folder and an absolute one pointing nowhere;
    // both must arrive as links with their target text unchanged.
    QVERIFY(::symlink("../with space.txt", (root + "/sub/link").constData()) == 0);
    QVERIFY(::symlink("/nonexistent/target", (root + "/dangling").constData()) == 0);
    // A FIFO must be recreated, not opened: opening it for reading with no writer would block.
    QVERIFY(::mkfifo((root + "/sub/fifo").constData(), 0600) == 0);
    // Access time 5 ns and modification time 123456789 ns past a whole second, so the copied mtime
    // is checked to the nanosecond.
    const timespec old[2] = {{1000000000, 5}, {1000000000, 123456789}};
    QVERIFY(::utimensat(AT_FDCWD, (root + "/with space.txt").constData(), old, 0) == 0);
}

// Any path below root containing ".cvn-" counts as a leftover temporary.
bool hasTemporaries(const QByteArray &root)
{
    const auto snap = snapshot(root);
    for (auto it = snap.begin(); it != snap.end(); ++it)
        if (it.key().contains(".cvn-"))
            return true;
    return false;
}

// Runs one request synchronously through fileOperation with whatever dialog provider is installed;
// the result is 0 or an errno value, as the tests compare it.
int run(int function, const QList<QByteArray> &sources, const QList<QByteArray> &dests, int flags)
{
    FileOperationRequest r;
    r.function = function;
    r.sources = sources;
    r.destinations = dests;
    r.flags = flags;
    return fileOperation(r);
}

bool anyMessageContains(const ScriptedDialogProvider &d, const QString &s)
{
    for (const auto &m : d.messages)
        if (m.text.contains(s))
            return true;
    return false;
}

QString allMessages(const ScriptedDialogProvider &d)
{
    QStringList l;
    for (const auto &m : d.messages)
        l << m.text;
    // Joined with " | " so a failure shows every dialog text on one line.
    return l.join(QLatin1String(" | "));
}

} // namespace

// Every slot gets a fresh temporary root and a scripted dialog provider answering Cancel unless
// told otherwise; cleanup undoes mounts and removes the tree with shell tools, since fixtures
// leave read-only folders and names that are not UTF-8.
class TstFileOperation : public QObject {
    Q_OBJECT

private:
    // Created in init and deleted by hand in cleanup, after rm has removed its contents.
    QTemporaryDir *m_dir = nullptr;
    QByteArray m_root;
    // Records the messages and progress windows the engine shows; tests set its answers before
    // running a request.
    ScriptedDialogProvider *m_dialogs = nullptr;
    // Installs m_dialogs for the engine while it lives, so it must be deleted before m_dialogs.
    ScopedDialogProvider *m_scope = nullptr;
    // Mount points in mounting order; cleanup unmounts them in reverse so nested mounts go first.
    QStringList m_mounts;
    // Fallback second file system under /dev/shm, made only when no tmpfs of its own can be
    // mounted.
    std::unique_ptr<QTemporaryDir> m_shm;

    // A small tmpfs (another file system) at `path`; an empty result when
    // this run cannot mount one.
    QByteArray mountTmpfs(const QByteArray &path, const QByteArray &options = "size=64m")
    {
        ::mkdir(path.constData(), 0755);
        // The mkdir result is ignored, so an existing folder is mounted over; the mount is
        // recorded for cleanup only if it succeeded.
        if (g_ownMounts && ::mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) == 0) {
            m_mounts << QFile::decodeName(path);
            return path;
        }
        return {};
    }

    // A folder on another file system than m_root: an own tmpfs, else /dev/shm.
    QByteArray otherFileSystem()
    {
        // Own tmpfs first; without one, the empty result falls through to /dev/shm.
        const QByteArray mine = mountTmpfs(m_root + "/other");
        if (!mine.isEmpty())
            return mine;
        struct stat a, b;
        // A different st_dev means a different file system; when /dev/shm shares the root's device
        // there is no second file system and the caller skips.
        if (::stat("/dev/shm", &a) == 0 && ::stat(m_root.constData(), &b) == 0 && a.st_dev != b.st_dev) {
            m_shm.reset(new QTemporaryDir(QStringLiteral("/dev/shm/cvn-test-XXXXXX")));
            return QFile::encodeName(m_shm->path());
        }
        return {};
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755); // the unprivileged child must get in
        // The raw byte path every helper appends to, so names that are not UTF-8 can be built.
        m_root = QFile::encodeName(m_dir->path());
        m_dialogs = new ScriptedDialogProvider;
        m_dialogs->defaultMessageAnswer = MbCancel;
        m_scope = new ScopedDialogProvider(m_dialogs);
        // Clears any write hook a previous slot left, so each test starts without injected faults
        // or delays.
        setFileOperationWriteFault(nullptr);
    }

    void cleanup()
    {
        setFileOperationWriteFault(nullptr);
        // Reverse order unmounts inner mounts before outer ones; MNT_DETACH lets the unmount go
        // through even if something still uses the file system.
        for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it)
            ::umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
        m_mounts.clear();
        // Scope first, so the provider it installed is removed before the object itself is freed.
        delete m_scope;
        delete m_dialogs;
        // QTemporaryDir cannot remove names that are not valid UTF-8.
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), m_dir->path()});
        // Runs after the owner was given write permission, because folders left at 0555 would
        // refuse removal of their entries.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_dir->path()});
        delete m_dir;
        // The /dev/shm folder is cleared the same way before its QTemporaryDir is reset.
        if (m_shm) {
            QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), m_shm->path()});
            QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_shm->path()});
            m_shm.reset();
        }
    }

    // Each path ends with a NUL and the list with one more: 6 + 1 + 4 + 1 + 1 = 13 bytes;
    // splitting gives the paths back, and a lone NUL is an empty list.
    void nulLists()
    {
        const QList<QByteArray> paths = {"/a b/x", QByteArray("/\xff/y")};
        const QByteArray list = joinNulList(paths);
        QCOMPARE(list, QByteArray("/a b/x\0/\xff/y\0\0", 13));
        QCOMPARE(splitNulList(list), paths);
        QVERIFY(splitNulList(QByteArray(1, '\0')).isEmpty());
    }

    // Whole trees with awkward names, links and a FIFO, to the same and to
    // another file system, into a new folder and merged into an existing one.
    void copyAndMoveTrees_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("otherFs");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("copy, same fs") << int(FO_COPY) << false << false;
        QTest::newRow("copy, other fs") << int(FO_COPY) << true << false;
        QTest::newRow("copy, merged") << int(FO_COPY) << false << true;
        QTest::newRow("move, same fs") << int(FO_MOVE) << false << false;
        QTest::newRow("move, other fs") << int(FO_MOVE) << true << false;
        QTest::newRow("move, merged") << int(FO_MOVE) << false << true;
        QTest::newRow("move, merged, other fs") << int(FO_MOVE) << true << true;
    }

    // Compares the destination entry by entry with a source snapshot taken beforehand, so modes,
    // nanosecond mtimes, contents, link targets and the FIFO must all come through; a merged
    // target must also keep its own file.
    void copyAndMoveTrees()
    {
        QFETCH(int, function);
        QFETCH(bool, otherFs);
        QFETCH(bool, targetExists);
        const QByteArray src = m_root + "/tree";
        makeTree(src);
        QByteArray targetRoot = m_root;
        if (otherFs) {
            targetRoot = otherFileSystem();
            if (targetRoot.isEmpty())
                QSKIP("no second file system: needs root (own tmpfs) or a tmpfs /dev/shm");
        }
        const QByteArray dst = targetRoot + "/copy of tree";
        auto expected = snapshot(src);
        if (targetExists) {
            QVERIFY(::mkdir(dst.constData(), 0755) == 0);
            put(dst + "/already there", "kept");
            // The existing file's description comes from the target itself, so it must be left
            // untouched.
            expected.insert("/already there", snapshot(dst).value("/already there"));
        }

        // FOF_MULTIDESTFILES pairs each source with its own destination, so dst is the tree's new
        // name rather than a folder to put it in.
        const int result = run(function, {src}, {dst}, FOF_MULTIDESTFILES);
        QCOMPARE(result, 0);
        QVERIFY2(m_dialogs->messages.isEmpty(), qPrintable(allMessages(*m_dialogs)));
        const auto got = snapshot(dst);
        QCOMPARE(got.keys(), expected.keys());
        for (const QByteArray &k : expected.keys())
            QVERIFY2(got.value(k) == expected.value(k), k.constData());
        // Only a copy leaves the source; a move must remove it, also across file systems.
        QCOMPARE(exists(src), function == FO_COPY);
        QVERIFY(!hasTemporaries(dst));
        // A file named pwned in the root or the current folder would mean one of the names reached
        // a shell.
        QVERIFY(!exists(m_root + "/pwned") && !exists("pwned"));
    }

    // One destination folder for several sources.
    void destinationFolder()
    {
        QVERIFY(::mkdir((m_root + "/t").constData(), 0755) == 0);
        put(m_root + "/a", "A");
        put(m_root + "/b", "B");
        // Without FOF_MULTIDESTFILES the single destination is a folder that receives each source
        // under its own name.
        QCOMPARE(run(FO_COPY, {m_root + "/a", m_root + "/b"}, {m_root + "/t"}, 0), 0);
        QCOMPARE(get(m_root + "/t/a"), QByteArray("A"));
        QCOMPARE(get(m_root + "/t/b"), QByteArray("B"));
        // A missing folder is made for several sources; one source takes the name.
        QCOMPARE(run(FO_COPY, {m_root + "/a", m_root + "/b"}, {m_root + "/new/deeper"}, 0), 0);
        QCOMPARE(get(m_root + "/new/deeper/b"), QByteArray("B"));
        QCOMPARE(run(FO_COPY, {m_root + "/a"}, {m_root + "/renamed copy"}, 0), 0);
        QCOMPARE(get(m_root + "/renamed copy"), QByteArray("A"));
    }

    // The overwrite question, its answers, and confirmations turned off.
    void overwrite_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QByteArray>("expectX");
        QTest::addColumn<QByteArray>("expectY");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("result");
        // Answers are used one per question: Yes then No overwrites x and keeps y after two
        // questions; All covers the rest after one; Cancel writes nothing and returns ECANCELED;
        // FOF_NOCONFIRMATION overwrites with no question at all.
        QTest::newRow("yes, no") << QList<int>{MbYes, MbNo} << 0 << QByteArray("new x") << QByteArray("old y") << 2
                                 << 0;
        QTest::newRow("yes to all") << QList<int>{MbAll} << 0 << QByteArray("new x") << QByteArray("new y") << 1 << 0;
        QTest::newRow("cancel") << QList<int>{MbCancel} << 0 << QByteArray("old x") << QByteArray("old y") << 1
                                << ECANCELED;
        QTest::newRow("no confirmation") << QList<int>{} << int(FOF_NOCONFIRMATION) << QByteArray("new x")
                                         << QByteArray("new y") << 0 << 0;
    }

    void overwrite()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, flags);
        QFETCH(QByteArray, expectX);
        QFETCH(QByteArray, expectY);
        QFETCH(int, questions);
        QFETCH(int, result);
        for (const char *d : {"/s", "/t"})
            QVERIFY(::mkdir((m_root + d).constData(), 0755) == 0);
        put(m_root + "/s/x", "new x");
        put(m_root + "/s/y", "new y");
        put(m_root + "/t/x", "old x");
        put(m_root + "/t/y", "old y");
        m_dialogs->messageAnswers = answers;
        QCOMPARE(run(FO_COPY, {m_root + "/s/x", m_root + "/s/y"}, {m_root + "/t"}, flags), result);
        QCOMPARE(get(m_root + "/t/x"), expectX);
        QCOMPARE(get(m_root + "/t/y"), expectY);
        QCOMPARE(m_dialogs->messages.size(), questions);
        if (questions) {
            // The question offers Yes, All, No and Cancel and names the existing target by its
            // decoded path.
            QCOMPARE(m_dialogs->messages.first().buttons, MbYes | MbAll | MbNo | MbCancel);
            QVERIFY(m_dialogs->messages.first().text.contains(m_dir->path() + "/t/x"));
        }
        // No temporary may be left beside the targets, whatever the answer.
        QVERIFY(!hasTemporaries(m_root + "/t"));
    }

    // Requests refused with a clear message, leaving everything as it was.
    void refusals_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QList<QByteArray>>("sources");
        QTest::addColumn<QList<QByteArray>>("dests");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        using L = QList<QByteArray>;
        // Refusals covered: a file onto itself or onto its hard link (same inode, other name), a
        // folder into itself or its descendant, file onto folder and folder onto file, two sources
        // onto one name, a missing source, and new names with a slash, "." or "..", or already
        // taken.
        QTest::newRow("copy file onto itself") << int(FO_COPY) << L{"/f"} << L{"/f"} << EINVAL << "same file";
        QTest::newRow("copy file onto its hard link")
            << int(FO_COPY) << L{"/f"} << L{"/hardlink"} << EINVAL << "same file";
        QTest::newRow("move file onto itself") << int(FO_MOVE) << L{"/f"} << L{"/f"} << EINVAL << "same";
        QTest::newRow("copy folder into itself") << int(FO_COPY) << L{"/d"} << L{"/d/sub/d"} << EINVAL << "into itself";
        QTest::newRow("move folder into itself") << int(FO_MOVE) << L{"/d"} << L{"/d/d"} << EINVAL << "into itself";
        QTest::newRow("copy folder onto itself") << int(FO_COPY) << L{"/d"} << L{"/d"} << EINVAL << "into itself";
        QTest::newRow("file onto folder") << int(FO_COPY) << L{"/f"} << L{"/d"} << EISDIR << "is a folder";
        QTest::newRow("move file onto folder") << int(FO_MOVE) << L{"/f"} << L{"/d"} << EISDIR << "is a folder";
        QTest::newRow("folder onto file") << int(FO_COPY) << L{"/d"} << L{"/g"} << ENOTDIR << "is a file";
        QTest::newRow("move folder onto file") << int(FO_MOVE) << L{"/d"} << L{"/g"} << ENOTDIR << "is a file";
        QTest::newRow("two sources, one name")
            << int(FO_MOVE) << L{"/f", "/d/f"} << L{"/t/f", "/t/f"} << EINVAL << "both go to";
        QTest::newRow("missing source") << int(FO_COPY) << L{"/nothing"} << L{"/t/nothing"} << ENOENT << "No such file";
        QTest::newRow("rename with slash")
            << int(FO_RENAME) << L{"/f"} << L{"/d/f"} << EINVAL << "not a valid new name";
        QTest::newRow("rename to dot") << int(FO_RENAME) << L{"/f"} << L{"/."} << EINVAL << "not a valid new name";
        QTest::newRow("rename to dot dot") << int(FO_RENAME) << L{"/f"} << L{"/.."} << EINVAL << "not a valid new name";
        QTest::newRow("rename onto existing") << int(FO_RENAME) << L{"/f"} << L{"/g"} << EEXIST << "already exists";
        QTest::newRow("rename onto folder") << int(FO_RENAME) << L{"/f"} << L{"/d"} << EEXIST << "already exists";
    }

    void refusals()
    {
        QFETCH(int, function);
        QFETCH(QList<QByteArray>, sources);
        QFETCH(QList<QByteArray>, dests);
        QFETCH(int, result);
        QFETCH(QString, message);
        put(m_root + "/f", "file f");
        put(m_root + "/g", "file g");
        QVERIFY(::link((m_root + "/f").constData(), (m_root + "/hardlink").constData()) == 0);
        QVERIFY(::mkdir((m_root + "/d").constData(), 0755) == 0);
        QVERIFY(::mkdir((m_root + "/d/sub").constData(), 0755) == 0);
        put(m_root + "/d/f", "file d/f");
        QVERIFY(::mkdir((m_root + "/t").constData(), 0755) == 0);
        const auto before = snapshot(m_root);
        // Rows hold paths relative to the test root, which is prefixed here.
        for (auto &s : sources)
            s.prepend(m_root);
        for (auto &d : dests)
            d.prepend(m_root);

        QCOMPARE(run(function, sources, dests, FOF_MULTIDESTFILES), result);
        // The whole tree, modes and mtimes included, must be as before: refusals happen before
        // anything is touched.
        QCOMPARE(snapshot(m_root), before);
        QVERIFY2(anyMessageContains(*m_dialogs, message), qPrintable(allMessages(*m_dialogs)));
        // The message must name the first source and, with two sources, the last as well.
        QVERIFY2(anyMessageContains(*m_dialogs, QFile::decodeName(sources.first())),
                 qPrintable(allMessages(*m_dialogs)));
        if (sources.size() > 1)
            QVERIFY(anyMessageContains(*m_dialogs, QFile::decodeName(sources.last())));
    }

    void rename_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // A change of letter case only, shell syntax with quotes and a newline, a name that is not
        // UTF-8, and a folder; each must rename without any dialog.
        QTest::newRow("letter case") << QByteArray("readme.txt") << QByteArray("README.TXT");
        QTest::newRow("awkward") << QByteArray("plain") << QByteArray("-x ;$(touch pwned) \"q\"\n");
        QTest::newRow("not utf-8") << QByteArray("caf\xe9") << QByteArray("caf\xe9-\xff");
        QTest::newRow("folder") << QByteArray("dir") << QByteArray("dir 2");
    }

    void rename()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        // The "dir" row makes a folder; the others make a file.
        if (from == "dir")
            QVERIFY(::mkdir((m_root + '/' + from).constData(), 0755) == 0);
        else
            put(m_root + '/' + from, "content");
        QCOMPARE(run(FO_RENAME, {m_root + '/' + from}, {m_root + '/' + to}, 0), 0);
        QVERIFY(!exists(m_root + '/' + from));
        QVERIFY(exists(m_root + '/' + to));
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // The delete question says where things go; No leaves everything.
    void deleteQuestion_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("says");
        // With FOF_ALLOWUNDO the question must say the files go to the Trash; without it, that
        // they go for good.
        QTest::newRow("trash") << int(FOF_ALLOWUNDO) << "Trash";
        QTest::newRow("for good") << 0 << "for good";
    }

    void deleteQuestion()
    {
        QFETCH(int, flags);
        QFETCH(QString, says);
        put(m_root + "/a", "a");
        put(m_root + "/b", "b");
        m_dialogs->messageAnswers = {MbNo};
        // One question covers both files, and No cancels the whole request.
        QCOMPARE(run(FO_DELETE, {m_root + "/a", m_root + "/b"}, {}, flags), ECANCELED);
        QVERIFY(exists(m_root + "/a") && exists(m_root + "/b"));
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY(m_dialogs->messages.first().text.contains(says));
        QCOMPARE(m_dialogs->messages.first().buttons, MbYes | MbNo);

        m_dialogs->messageAnswers = {MbYes};
        QCOMPARE(run(FO_DELETE, {m_root + "/a"}, {}, flags), 0);
        QVERIFY(!exists(m_root + "/a"));
        // The question for a single file names its full path.
        QVERIFY(m_dialogs->messages.last().text.contains(m_dir->path() + "/a"));
    }

    // To the Trash in this test's XDG_DATA_HOME; a file that cannot go there
    // is reported and kept, even without confirmations.
    void trash()
    {
        // Files go to XDG_DATA_HOME/Trash/files and records to Trash/info; the test refuses to run
        // unless XDG_DATA_HOME lies under the temporary folder, so the user's own Trash is never
        // touched.
        const QByteArray trashFiles = QFile::encodeName(qEnvironmentVariable("XDG_DATA_HOME")) + "/Trash/files";
        QVERIFY2(qEnvironmentVariableIsSet("XDG_DATA_HOME")
                     && qEnvironmentVariable("XDG_DATA_HOME").startsWith(QDir::tempPath()),
                 "run through run-isolated.sh");
        const QByteArray home = QFile::encodeName(qEnvironmentVariable("XDG_DATA_HOME"));
        // Same file system as the Trash, so the move is a rename.
        const QByteArray dir = home + "/fixture";
        QVERIFY(::mkdir(dir.constData(), 0755) == 0);
        put(dir + "/with space;$(x).txt", "to trash");
        QVERIFY(::mkdir((dir + "/folder").constData(), 0755) == 0);
        put(dir + "/folder/inside", "inside");
        const QByteArray latin1 = "caf\xe9 \xff";
        put(dir + '/' + latin1, "not utf-8");
        // Dropping the last five characters, "files", gives the Trash folder; this plants an info
        // record under the Latin-1 name so the Trash must pick another.
        put(trashFiles.left(trashFiles.size() - 5) + "info/" + latin1 + ".trashinfo", "taken");
        // Three sources in one request, a file with shell syntax in its name, a folder with
        // contents and the Latin-1 name, with no confirmation and so no dialog at all.
        QCOMPARE(run(FO_DELETE, {dir + "/with space;$(x).txt", dir + "/folder", dir + '/' + latin1}, {},
                     FOF_ALLOWUNDO | FOF_NOCONFIRMATION),
                 0);
        QVERIFY2(m_dialogs->messages.isEmpty(), qPrintable(allMessages(*m_dialogs)));
        QVERIFY(!exists(dir + "/with space;$(x).txt") && !exists(dir + "/folder") && !exists(dir + '/' + latin1));
        QCOMPARE(get(trashFiles + "/with space;$(x).txt"), QByteArray("to trash"));
        QCOMPARE(get(trashFiles + "/folder/inside"), QByteArray("inside"));
        // The name already in use in the Trash gets a number; its info
        // file records the original path percent-encoded.
        QCOMPARE(get(trashFiles + '/' + latin1 + " 2"), QByteArray("not utf-8"));
        // The record must begin with its section header and Path, with the space and each byte
        // that is not UTF-8 percent-encoded, and carry a deletion date.
        const QByteArray info = get(trashFiles.left(trashFiles.size() - 5) + "info/" + latin1 + " 2.trashinfo");
        QVERIFY2(info.startsWith("[Trash Info]\nPath=") && info.contains("/fixture/caf%E9%20%FF\n")
                     && info.contains("DeletionDate="),
                 info.constData());

        // A file the Trash cannot take: its folder is read-only.
        QByteArray locked = mountTmpfs(m_root + "/ro");
        // As root permission bits are not enforced, so a read-only remount of an own tmpfs is what
        // stops the file from leaving.
        if (!locked.isEmpty()) {
            put(locked + "/kept", "kept");
            QVERIFY(::mount(nullptr, locked.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        } else {
            // The chmod fallback only works unprivileged, so reaching it as root without an own
            // tmpfs fails here.
            QVERIFY(::geteuid() != 0);
            locked = dir + "/locked";
            QVERIFY(::mkdir(locked.constData(), 0755) == 0);
            put(locked + "/kept", "kept");
            QVERIFY(::chmod(locked.constData(), 0555) == 0);
        }
        // Skip answers the error: the file stays and the request reports non-zero.
        m_dialogs->messageAnswers = {MbSkip};
        const int result = run(FO_DELETE, {locked + "/kept"}, {}, FOF_ALLOWUNDO | FOF_NOCONFIRMATION);
        QVERIFY(result != 0);
        QCOMPARE(get(locked + "/kept"), QByteArray("kept"));
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY(m_dialogs->messages.first().text.contains(QFile::decodeName(locked + "/kept")));
        // The error offers Retry, Skip and Cancel.
        QCOMPARE(m_dialogs->messages.first().buttons, MbRetry | MbSkip | MbCancel);
        ::chmod(locked.constData(), 0755);
        // Logged for the fault report: the result and the message, newlines flattened to spaces.
        qInfo("FAULT | Trash refuses a file (read-only folder), confirmations off | result %d | %s", result,
              qPrintable(m_dialogs->messages.first().text.replace('\n', ' ')));
    }

    // Deleting for good never enters another mounted file system.
    void deleteStopsAtMounts()
    {
        const QByteArray tree = m_root + "/tree";
        makeTree(tree);
        // A tmpfs mounted inside the tree, holding a file the delete must not reach.
        const QByteArray mnt = mountTmpfs(tree + "/sub/mounted");
        if (mnt.isEmpty())
            QSKIP("needs root to mount a file system inside the tree");
        put(mnt + "/precious", "precious");
        m_dialogs->messageAnswers = {MbSkip};
        // Deleting for good with no confirmation; Skip answers the error at the mount point.
        const int result = run(FO_DELETE, {tree}, {}, FOF_NOCONFIRMATION);
        // EXDEV, the file on the mount kept, the checked parts of the tree gone, and the message
        // naming the mount point.
        QCOMPARE(result, EXDEV);
        QCOMPARE(get(mnt + "/precious"), QByteArray("precious"));
        QVERIFY(!exists(tree + "/with space.txt") && !exists(tree + "/sub/deeper"));
        QVERIFY(anyMessageContains(*m_dialogs, QFile::decodeName(mnt)));
    }

    void progressWindow_data()
    {
        QTest::addColumn<int>("slowMs");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("shown");
        QTest::newRow("quick") << 0 << 0 << false;
        // Each written chunk of the 16 MiB copy sleeps slowMs in the write hook, which returns 0
        // so no error is injected: 0 ms is quick enough for no window, 150 ms long enough for one,
        // and FOF_SILENT hides it even then.
        QTest::newRow("long") << 150 << 0 << true;
        QTest::newRow("long, silent") << 150 << int(FOF_SILENT) << false;
    }

    void progressWindow()
    {
        QFETCH(int, slowMs);
        QFETCH(int, flags);
        QFETCH(bool, shown);
        put(m_root + "/f", pattern(16 << 20, 'p'));
        setFileOperationWriteFault([slowMs](const QByteArray &, qint64) {
            QThread::msleep(slowMs);
            return 0;
        });
        QCOMPARE(run(FO_COPY, {m_root + "/f"}, {m_root + "/g"}, FOF_MULTIDESTFILES | flags), 0);
        // A window counts as shown when any progress title was recorded; progressOpen of 0 means
        // each window opened was closed again.
        QCOMPARE(!m_dialogs->progressTitles.isEmpty(), shown);
        QCOMPARE(m_dialogs->progressOpen, 0);
        QCOMPARE(get(m_root + "/g"), get(m_root + "/f"));
    }

    // Faults inside the request: always non-zero, a message naming the
    // file, no source byte lost, nothing truncated under a real name.
    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("function");
        QTest::newRow("disk full, copy") << "enospc" << int(FO_COPY);
        QTest::newRow("disk full, move") << "enospc" << int(FO_MOVE);
        QTest::newRow("no write permission, copy") << "eacces" << int(FO_COPY);
        QTest::newRow("no write permission, move") << "eacces" << int(FO_MOVE);
        QTest::newRow("source vanishes, copy") << "vanish" << int(FO_COPY);
        QTest::newRow("source vanishes, move") << "vanish" << int(FO_MOVE);
        QTest::newRow("cancel inside 100 MiB, copy") << "cancel" << int(FO_COPY);
        QTest::newRow("cancel inside 100 MiB, move") << "cancel" << int(FO_MOVE);
    }

    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(int, function);
        const QByteArray src = m_root + "/src";
        QVERIFY(::mkdir(src.constData(), 0755) == 0);
        // 100 MiB for Cancel so the copy is still running when Cancel lands, 3 MiB otherwise.
        const qint64 bigSize = fault == "cancel" ? (100 << 20) : (3 << 20);
        put(src + "/a small", pattern(1000, 'a'));
        put(src + "/big file", pattern(bigSize, 'b'));
        put(src + "/z small", pattern(2000, 'z'));
        const auto original = snapshot(src);
        QByteArray target = m_root + "/target";
        bool inject = false;
        QElapsedTimer sinceCancel;
        qint64 cancelLatency = -1;

        if (fault == "enospc") {
            // As root a 1 MiB tmpfs makes the 3 MiB file hit a real ENOSPC; otherwise the write
            // hook returns ENOSPC for writes to "big file", and inject marks the log line.
            if (mountTmpfs(target, "size=1m").isEmpty()) {
                // A move must cross file systems to write anything.
                if (function == FO_MOVE) {
                    // A move within one file system is a rename that writes nothing, so the hook
                    // would never fire.
                    const QByteArray other = otherFileSystem();
                    if (other.isEmpty())
                        QSKIP("no second file system: needs root (own tmpfs) or a tmpfs /dev/shm");
                    target = other + "/target";
                    QVERIFY(::mkdir(target.constData(), 0755) == 0);
                }
                QVERIFY(exists(target));
                inject = true;
                setFileOperationWriteFault(
                    [](const QByteArray &t, qint64) { return t.endsWith("/big file") ? ENOSPC : 0; });
            }
        } else {
            // A move across file systems copies, so faults can strike it.
            const QByteArray other = function == FO_MOVE ? otherFileSystem() : m_root;
            if (other.isEmpty())
                QSKIP("no second file system: needs root (own tmpfs) or a tmpfs /dev/shm");
            target = other + "/target";
            QVERIFY(::mkdir(target.constData(), 0755) == 0);
        }
        if (fault == "vanish") {
            // Removes "z small" while "big file" is written; the expected ENOENT relies on "z
            // small" being handled after "big file".
            setFileOperationWriteFault([src](const QByteArray &t, qint64) {
                if (t.endsWith("/big file"))
                    ::unlink((src + "/z small").constData());
                return 0;
            });
        }
        if (fault == "cancel") {
            // A slow disk, so the window shows and Cancel lands mid-file.
            setFileOperationWriteFault([](const QByteArray &, qint64) {
                QThread::msleep(40);
                return 0;
            });
            // Returns false until 8 MiB are done, then starts the timer and asks to cancel; at 40
            // ms per chunk the copy is far from its 100 MiB end.
            m_dialogs->progressCancel = [&](const ProgressState &s) {
                if (s.done < (8 << 20))
                    return false;
                sinceCancel.start();
                return true;
            };
        }

        int result = 0;
        QString messages;
        if (fault == "eacces") {
            // 0555 on the target folder denies creating the copy inside it.
            QVERIFY(::chmod(target.constData(), 0555) == 0);
            if (::geteuid() == 0) {
                // Root ignores permissions: run the request as nobody.
                QProcess child;
                // setpriv runs the helper as nobody with no extra groups; the arguments are
                // function, flags 16, 0 ms per chunk, /dev/null as marker, source and destination,
                // and the helper prints its messages and exits with the result.
                child.start(QStringLiteral("setpriv"),
                            {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                             QStringLiteral("--clear-groups"), QStringLiteral(CORVINA_FILEOP_CHILD),
                             QString::number(function), QStringLiteral("16"), QStringLiteral("0"),
                             QStringLiteral("/dev/null"), QFile::decodeName(src), QFile::decodeName(target + "/src")});
                QVERIFY(child.waitForFinished(60000));
                QCOMPARE(child.exitStatus(), QProcess::NormalExit);
                result = child.exitCode();
                messages = QString::fromUtf8(child.readAllStandardOutput());
                // The helper exits 2 on bad arguments, so its standard error is shown in that
                // case.
                QVERIFY2(result != 2, qPrintable(child.readAllStandardError()));
            } else {
                result = run(function, {src}, {target + "/src"}, FOF_MULTIDESTFILES);
                messages = allMessages(*m_dialogs);
            }
        } else {
            result = run(function, {src}, {target + "/src"}, FOF_MULTIDESTFILES);
            if (sinceCancel.isValid())
                cancelLatency = sinceCancel.elapsed();
            messages = allMessages(*m_dialogs);
        }

        // One errno per fault: ENOSPC, EACCES, ENOENT for the vanished file, ECANCELED for Cancel.
        const int expected = fault == "enospc" ? ENOSPC
            : fault == "eacces"                ? EACCES
            : fault == "vanish"                ? ENOENT
                                               : ECANCELED;
        QCOMPARE(result, expected);
        // The message names the file concerned.
        if (fault == "enospc")
            QVERIFY2(messages.contains(QFile::decodeName(target + "/src/big file"))
                         && messages.contains(QStringLiteral("No space")),
                     qPrintable(messages));
        else if (fault == "eacces")
            QVERIFY2(messages.contains(QFile::decodeName(target + "/src"))
                         && messages.contains(QStringLiteral("Permission denied")),
                     qPrintable(messages));
        else if (fault == "vanish")
            QVERIFY2(messages.contains(QFile::decodeName(src + "/z small")), qPrintable(messages));
        else {
            // Cancel shows no message, a progress window must have been open, and the request must
            // stop within 200 ms of the Cancel.
            QVERIFY(messages.isEmpty());
            QVERIFY(!m_dialogs->progressTitles.isEmpty());
            QVERIFY2(cancelLatency >= 0 && cancelLatency < 200, qPrintable(QString::number(cancelLatency)));
        }

        // No source byte lost: each file is whole at its source or its target.
        ::chmod(target.constData(), 0755);
        for (auto it = original.begin(); it != original.end(); ++it) {
            if (fault == "vanish" && it.key() == "/z small")
                continue; // removed by someone else
            const QByteArray at = get(src + it.key());
            const QByteArray there = get(target + "/src" + it.key());
            // Content is what follows the second space of "mode seconds.nanoseconds content", the
            // snapshot's description of a regular file.
            const QByteArray content = it.value().mid(it.value().indexOf(' ', it.value().indexOf(' ') + 1) + 1);
            // Each file must be whole at its source or its target, and any file present under its
            // real name at the target must be whole.
            QVERIFY2(at == content || there == content, it.key().constData());
            if (there != "<missing>")
                QVERIFY2(there == content, it.key().constData()); // nothing truncated under a real name
        }
        QVERIFY(!hasTemporaries(target));
        // The partly copied "big file" must be gone after Cancel, not left short.
        if (fault == "cancel")
            QVERIFY(!exists(target + "/src/big file"));
        // One log line per row: data tag, result, whether the fault was injected, and the message
        // or the Cancel latency.
        qInfo("FAULT | %s | result %d%s | %s", QTest::currentDataTag(), result, inject ? " (injected)" : "",
              qPrintable(fault == "cancel" ? QStringLiteral("stopped %1 ms after Cancel").arg(cancelLatency)
                                           : messages.replace('\n', ' ')));
    }

    // A process killed mid-copy or mid-move leaves every source byte and no
    // truncated file under a real name.
    void killed_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("otherFs");
        QTest::newRow("copy") << int(FO_COPY) << false;
        QTest::newRow("copy, other fs") << int(FO_COPY) << true;
        QTest::newRow("move") << int(FO_MOVE) << false;
        QTest::newRow("move, other fs") << int(FO_MOVE) << true;
    }

    void killed()
    {
        QFETCH(int, function);
        QFETCH(bool, otherFs);
        const QByteArray src = m_root + "/src";
        QVERIFY(::mkdir(src.constData(), 0755) == 0);
        QVERIFY(::mkdir((src + "/sub").constData(), 0755) == 0);
        // Six files of 1 to 6 MiB plus a 5 MiB file in sub: 26 MiB in seven files.
        for (int i = 0; i < 6; ++i)
            put(src + "/file " + QByteArray::number(i), pattern((i + 1) << 20, char('a' + i)));
        put(src + "/sub/last", pattern(5 << 20, 'L'));
        const auto original = snapshot(src);
        QByteArray targetRoot = m_root;
        if (otherFs) {
            targetRoot = otherFileSystem();
            if (targetRoot.isEmpty())
                QSKIP("no second file system: needs root (own tmpfs) or a tmpfs /dev/shm");
        }
        const QByteArray dst = targetRoot + "/dst";
        const QByteArray marker = m_root + "/started";

        // A move within one file system is one rename per entry and writes
        // no data, so it is killed at once; the others once well under way.
        const bool renames = function == FO_MOVE && !otherFs;
        QProcess child;
        // Flags 16 and 60 ms per chunk; the helper creates the marker when its first chunk is
        // about to be written.
        child.start(QStringLiteral(CORVINA_FILEOP_CHILD),
                    {QString::number(function), QStringLiteral("16"), QStringLiteral("60"), QFile::decodeName(marker),
                     QFile::decodeName(src), QFile::decodeName(dst)});
        QVERIFY(child.waitForStarted());
        if (!renames) {
            QElapsedTimer waited;
            waited.start();
            // Waits up to 20 s for the marker, then 400 ms more so several chunks are written; the
            // helper must still be running when killed.
            while (!exists(marker) && waited.elapsed() < 20000)
                QThread::msleep(5);
            QVERIFY(exists(marker));
            QThread::msleep(400);
            QCOMPARE(child.state(), QProcess::Running);
        } else {
            // A same-file-system move writes no chunk, so no marker appears; it is killed 20 ms
            // after starting and may have finished by then, so CrashExit is not checked in that
            // case.
            QThread::msleep(20);
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        if (!renames)
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        int whole = 0, atTarget = 0;
        for (auto it = original.begin(); it != original.end(); ++it) {
            // Folder descriptions start with "40", the folder type bits in octal.
            if (it.value().startsWith("40"))
                continue; // folders
            const QByteArray content = it.value().mid(it.value().indexOf(' ', it.value().indexOf(' ') + 1) + 1);
            const QByteArray at = get(src + it.key());
            const QByteArray there = get(dst + it.key());
            // A file gone from its source must be whole at the target; whole counts every file
            // checked.
            QVERIFY2(at == content || there == content, it.key().constData());
            if (at == "<missing>")
                QVERIFY(there == content);
            if (there != "<missing>") {
                QVERIFY2(there == content, it.key().constData());
                ++atTarget;
            }
            ++whole;
        }
        // All seven files were checked.
        QVERIFY(whole == 7);
        qInfo("FAULT | SIGKILL mid-%s | killed | %d of 7 files whole at the target, every file whole somewhere, no "
              "partial file under a real name",
              QTest::currentDataTag(), atTarget);
        if (!renames)
            QVERIFY(atTarget < 7); // it really was killed mid-way
    }
};

// Makes a mount namespace only as root and only if marking / private succeeds, so later tmpfs
// mounts never propagate outside; otherwise g_ownMounts stays false.
int main(int argc, char **argv)
{
    // Before any thread exists: a mount namespace of our own, so the tmpfs
    // file systems below stay private and vanish with the process.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        g_ownMounts = true;
    QApplication app(argc, argv);
    TstFileOperation t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_fileoperation.moc"
