// Times the file operation engine against the command-line tools on the
// same files in the same run:
//   copy 10,000 files of 4 KiB        vs cp -a      (goal: at most 1.1x)
//   copy 20 files of 100 MiB          vs cp -a      (goal: at most 1.1x)
//   move 10,000 files in one fs       vs mv         (goal: at most 1.2x)
//   delete 10,000 files to the Trash  vs gio trash  (goal: under 2x)
// Usage: bench_fileops [SCRATCH_FOLDER] [ROUNDS] [PARTS]
// PARTS: any of small,large,move,trash joined by commas (default all).
// SCRATCH_FOLDER needs about 6 GiB; the Trash used is one inside it.
// Each figure is the best of ROUNDS (default 2), the two sides alternating.

#include "common/Dialogs.h"
#include "common/FileOperation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace corvina;

namespace {

// A per-process folder under the scratch folder; it is set in main and holds all the test files,
// copy targets and the private Trash.
QByteArray g_scratch;

// Writes `size` bytes in blocks of at most 1 MiB, so 100 MiB takes 100 writes and 4096 bytes one.
// Any short or failed write ends the process, which includes an open that failed, since that
// writes to fd -1.
void put(const QByteArray &path, qint64 size)
{
    static QByteArray block(1 << 20, 'x');
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (qint64 done = 0; done < size;) {
        const qint64 n = qMin<qint64>(block.size(), size - done);
        if (::write(fd, block.constData(), size_t(n)) != n) {
            std::perror(path.constData());
            std::exit(1);
        }
        done += n;
    }
    ::close(fd);
}

// Files are named f0, f1, … directly in `dir`; the paths are returned in that order for the move
// and trash commands.
QList<QByteArray> makeFlat(const QByteArray &dir, int count, qint64 size)
{
    QDir().mkpath(QFile::decodeName(dir));
    QList<QByteArray> paths;
    for (int i = 0; i < count; ++i) {
        paths << dir + "/f" + QByteArray::number(i);
        put(paths.last(), size);
    }
    return paths;
}

// Splits `count` files into folders d0, d1, … of 100 each; 10,000 gives 100 folders, and 250 gives
// 100, 100 and 50.
void makeTree(const QByteArray &dir, int count, qint64 size)
{
    const int perFolder = 100;
    for (int i = 0; i < count; i += perFolder)
        makeFlat(dir + "/d" + QByteArray::number(i / perFolder), qMin(perFolder, count - i), size);
}

void removeAll(const QByteArray &path)
{
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(path)});
}

// Called before each timing, so writeback of files made or removed earlier is not charged to the
// side being timed.
void syncAll()
{
    ::sync();
}

// The time is returned even when the tool fails; the failure only shows as a line on stderr.
double timeTool(const QString &program, const QStringList &args)
{
    syncAll();
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(program, args);
    const double s = t.nsecsElapsed() / 1e9;
    if (rc != 0)
        std::fprintf(stderr, "%s failed: %d\n", qPrintable(program), rc);
    return s;
}

double timeEngine(const FileOperationRequest &r)
{
    syncAll();
    QElapsedTimer t;
    t.start();
    const int rc = fileOperation(r);
    const double s = t.nsecsElapsed() / 1e9;
    if (rc != 0)
        std::fprintf(stderr, "engine failed: %d\n", rc);
    return s;
}

QStringList names(const QList<QByteArray> &paths)
{
    QStringList out;
    for (const auto &p : paths)
        out << QFile::decodeName(p);
    return out;
}

// `ours` and `theirs` start at 1e9 so the first qMin takes the first real time, and `goal` is the
// largest ratio of ours to theirs allowed.
struct Row {
    const char *what;
    double ours;
    double theirs;
    const char *tool;
    double goal;
};

void report(const Row &r)
{
    // For example, 1.2 s ours against 1.0 s for cp gives 1.20; against a goal of 1.1 that prints
    // MISSED.
    const double ratio = r.ours / r.theirs;
    std::printf("%-34s ours %7.3f s  %-10s %7.3f s  ratio %5.2f  goal %s %.1f  %s\n", r.what, r.ours, r.tool, r.theirs,
                ratio, r.goal == 2.0 ? "<" : "<=", r.goal,
                (r.goal == 2.0 ? ratio < r.goal : ratio <= r.goal) ? "ok" : "MISSED");
    std::fflush(stdout);
}

// Copies `src` both ways; best of `rounds`.
Row benchCopy(const char *what, const QByteArray &src, int rounds)
{
    Row row{what, 1e9, 1e9, "cp -a", 1.1};
    // The first copy after the files were made pays for their writeback on
    // a busy disk; an untimed warm-up copy takes that for both sides.
    timeTool(QStringLiteral("cp"),
             {QStringLiteral("-a"), QFile::decodeName(src), QFile::decodeName(g_scratch + "/warm-up")});
    removeAll(g_scratch + "/warm-up");
    for (int i = 0; i < rounds; ++i) {
        for (int side = 0; side < 2; ++side) {
            const QByteArray dst = g_scratch + "/copy-target";
            // Round 0 runs the engine first and round 1 runs cp first, and so on, so neither side
            // always comes second.
            if ((side + i) % 2 == 0) {
                FileOperationRequest r;
                r.function = FO_COPY;
                r.sources = {src};
                r.destinations = {dst};
                r.flags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION;
                row.ours = qMin(row.ours, timeEngine(r));
            } else {
                row.theirs = qMin(row.theirs,
                                  timeTool(QStringLiteral("cp"),
                                           {QStringLiteral("-a"), QFile::decodeName(src), QFile::decodeName(dst)}));
            }
            // Both sides copy to the same copy-target path, and it is removed after each side, so
            // every copy starts with no target.
            removeAll(dst);
        }
    }
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    // Keeps any platform already chosen and otherwise uses offscreen. This has to happen before
    // QApplication is made, because the platform is read when the application is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const QByteArray scratch = argc > 1 ? QByteArray(argv[1]) : QByteArray("/var/tmp");
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    const QByteArray parts = argc > 3 ? QByteArray(argv[3]) : QByteArray("small,large,move,trash");
    // `parts` is split again on every call; an unknown name is simply never asked for.
    auto want = [&](const char *part) { return parts.split(',').contains(part); };
    // The pid in the name keeps runs that share a scratch folder apart.
    g_scratch = scratch + "/bench_fileops." + QByteArray::number(::getpid());
    QDir().mkpath(QFile::decodeName(g_scratch + "/data"));
    // Set before the application starts and before any tool runs, so the engine and `gio trash`,
    // which inherits the environment, both use the Trash inside the scratch folder.
    qputenv("XDG_DATA_HOME", g_scratch + "/data"); // a Trash of our own
    QApplication app(argc, argv);
    ScriptedDialogProvider dialogs; // no window to click; nothing is asked
    ScopedDialogProvider scope(&dialogs);

    double load[3];
    // The averages are printed only when all three could be read.
    if (::getloadavg(load, 3) == 3)
        std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);

    if (want("small")) {
        makeTree(g_scratch + "/small", 10000, 4096);
        report(benchCopy("copy 10,000 files of 4 KiB", g_scratch + "/small", rounds));
        removeAll(g_scratch + "/small");
    }
    if (want("large")) {
        // 100 << 20 is 104,857,600 bytes per file.
        makeFlat(g_scratch + "/large", 20, 100 << 20);
        report(benchCopy("copy 20 files of 100 MiB", g_scratch + "/large", rounds));
        removeAll(g_scratch + "/large");
    }
    if (want("move")) {
        Row row{"move 10,000 files (one fs)", 1e9, 1e9, "mv", 1.2};
        for (int i = 0; i < rounds; ++i) {
            for (int side = 0; side < 2; ++side) {
                const QByteArray from = g_scratch + "/move-src", to = g_scratch + "/move-dst";
                // The files are made again for every side, because each move leaves the source
                // folder empty.
                const QList<QByteArray> files = makeFlat(from, 10000, 4096);
                QDir().mkpath(QFile::decodeName(to));
                if ((side + i) % 2 == 0) {
                    FileOperationRequest r;
                    r.function = FO_MOVE;
                    r.sources = files;
                    r.destinations = {to};
                    r.flags = FOF_NOCONFIRMATION;
                    row.ours = qMin(row.ours, timeEngine(r));
                } else {
                    row.theirs =
                        qMin(row.theirs,
                             timeTool(QStringLiteral("mv"),
                                      QStringList{QStringLiteral("-t"), QFile::decodeName(to)} + names(files)));
                }
                removeAll(from);
                removeAll(to);
            }
        }
        report(row);
    }
    if (want("trash")) {
        Row row{"delete 10,000 files to the Trash", 1e9, 1e9, "gio trash", 2.0};
        for (int i = 0; i < rounds; ++i) {
            for (int side = 0; side < 2; ++side) {
                const QByteArray from = g_scratch + "/trash-src";
                const QList<QByteArray> files = makeFlat(from, 10000, 4096);
                if ((side + i) % 2 == 0) {
                    FileOperationRequest r;
                    r.function = FO_DELETE;
                    r.sources = files;
                    r.flags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION;
                    row.ours = qMin(row.ours, timeEngine(r));
                } else {
                    row.theirs =
                        qMin(row.theirs,
                             timeTool(QStringLiteral("gio"), QStringList{QStringLiteral("trash")} + names(files)));
                }
                removeAll(from);
                // The private Trash is emptied between sides, so each side starts trashing into an
                // empty one.
                removeAll(g_scratch + "/data/Trash");
            }
        }
        report(row);
    }

    if (::getloadavg(load, 3) == 3)
        std::printf("load average at end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    // The scripted provider records anything the engine tried to ask; only the first message is
    // printed.
    if (!dialogs.messages.isEmpty())
        std::printf("engine asked: %s\n", qPrintable(dialogs.messages.first().text));
    removeAll(g_scratch);
    return 0;
}
