// Times the ZIP engine against Info-ZIP on the same trees in the same run:
//   compress 10,000 small files        vs zip -r -6 -q (goal: at most 1.1x)
//   compress 10 files of LARGE_MIB     vs zip -r -6 -q (goal: at most 1.1x)
//   extract both archives              vs unzip -q     (goal: at most 1.1x)
//   list 100,000 entries                                (goal: under 300 ms)
// Usage: bench_zip [SCRATCH_FOLDER] [ROUNDS] [LARGE_MIB]
//        bench_zip --list ARCHIVE (times listing one archive)
// Defaults: a temporary folder, 3 rounds (median), 100 MiB. Archive sizes
// are compared too (goal: within 1% of zip's).

#include "cvnview/archive/ZipEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace corvina;

namespace {

// Runs the work once and returns its wall time in seconds, from the timer's nanoseconds; for
// example, 1,500,000,000 ns gives 1.5.
double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

// Takes the vector by value, so sorting leaves the caller's samples in order. Returns the element
// at size/2, which for 3 rounds is index 1 and for 4 is index 2, the upper of the two middle
// values. The vector must not be empty; main clamps rounds to at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Waits with no timeout (-1), so a timed call covers the whole child run. A non-zero exit code
// only prints the child's stderr; the time is still recorded.
void run(const QString &program, const QStringList &args, const QString &cwd)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
}

// Half of each file compresses well, half does not.
QByteArray halfCompressible(qsizetype size, quint32 seed)
{
    // Qt::Uninitialized skips zero-filling, since the loop below writes every byte.
    QByteArray data(size, Qt::Uninitialized);
    // The OR makes the xorshift state odd and so never zero; a zero state would stay zero and give
    // only zero bytes.
    quint32 x = seed | 1;
    const QByteArray text = "Corvina benchmark text that deflate folds well. ";
    for (qsizetype i = 0; i < size; ++i) {
        // For size 2000, bytes 0 to 999 repeat the text and bytes 1000 to 1999 take the low byte
        // of each xorshift step.
        if (i < size / 2) {
            data[i] = text[i % text.size()];
        } else {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            data[i] = char(x);
        }
    }
    return data;
}

// Builds 100 folders of 100 files, which is 10,000 small files. Sizes are 2000 + (f*37) % 3000, so
// they run from 2000 to 4999; for example, f=1 gives 2037 and f=82 gives 2034. The seed d*100+f
// differs for every file. Open results are not checked.
void makeTrees(const QString &root, int largeMiB)
{
    QDir().mkpath(root + QStringLiteral("/small"));
    for (int d = 0; d < 100; ++d) {
        const QString sub = root + QStringLiteral("/small/d%1").arg(d);
        QDir().mkpath(sub);
        for (int f = 0; f < 100; ++f) {
            QFile out(sub + QStringLiteral("/f%1.txt").arg(f));
            out.open(QIODevice::WriteOnly);
            out.write(halfCompressible(2000 + (f * 37) % 3000, quint32(d * 100 + f)));
        }
    }
    QDir().mkpath(root + QStringLiteral("/large"));
    for (int f = 0; f < 10; ++f) {
        QFile out(root + QStringLiteral("/large/big%1.bin").arg(f));
        out.open(QIODevice::WriteOnly);
        // The shift to bytes is done after widening to qsizetype, so 100 MiB gives 104,857,600
        // bytes per file.
        out.write(halfCompressible(qsizetype(largeMiB) << 20, quint32(f + 7)));
    }
}

// One operation's median times in seconds: the engine's and Info-ZIP's.
struct Figures {
    double ours = 0;
    double theirs = 0;
};

void report(const char *what, const Figures &f)
{
    // A ratio above 1 means the engine was slower; 1.10 s against 1.00 s prints 1.10, the edge of
    // the goal.
    std::printf("%-28s ours %8.3f s  Info-ZIP %8.3f s  ratio %.2f\n", what, f.ours, f.theirs, f.ours / f.theirs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // List-only mode needs the archive in argv[2]. It builds no trees and times a single list
    // call.
    if (argc > 2 && qstrcmp(argv[1], "--list") == 0) {
        LibZipEngine engine;
        ZipListing listing;
        const double t = timed([&] { listing = engine.list(QString::fromLocal8Bit(argv[2])); });
        std::printf("listed %lld entries (code %d) in %.3f s\n", qlonglong(listing.entries.size()), listing.code, t);
        return 0;
    }
    // The temporary folder is made even when a scratch folder is given; it is deleted when main
    // returns.
    QTemporaryDir temp;
    const QString scratch = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    // atoi of a non-number gives 0, which is clamped to 1 round.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const int largeMiB = argc > 3 ? std::max(1, atoi(argv[3])) : 100;
    const QString root = scratch + QStringLiteral("/zipbench");
    // Clears what an earlier run left, so trees and archives start fresh.
    QDir(root).removeRecursively();
    makeTrees(root, largeMiB);

    LibZipEngine engine;
    ZipEvents events;
    for (const QString &tree : {QStringLiteral("small"), QStringLiteral("large")}) {
        const QString ours = root + QStringLiteral("/ours-") + tree + QStringLiteral(".zip");
        const QString theirs = root + QStringLiteral("/theirs-") + tree + QStringLiteral(".zip");
        std::vector<double> a, b, c, d;
        for (int r = 0; r < rounds; ++r) {
            // Removing both archives each round makes every round a fresh creation; zip -r on an
            // existing archive would update it instead.
            QFile::remove(ours);
            QFile::remove(theirs);
            a.push_back(timed([&] {
                ZipAddRequest add;
                add.archive = ours;
                // baseDir root with the relative name tree mirrors the zip command, which runs in
                // root and is given tree.
                add.baseDir = root;
                add.files = {tree};
                // Level 6 matches zip's -6.
                add.level = 6;
                if (const int code = engine.add(add, events).code)
                    std::fprintf(stderr, "compression ended with code %d\n", code);
            }));
            b.push_back(timed([&] {
                run(QStringLiteral("zip"),
                    {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), theirs, tree}, root);
            }));
            // Both extraction folders are emptied and recreated each round, so each tool extracts
            // into an empty folder.
            const QString outA = root + QStringLiteral("/xa");
            const QString outB = root + QStringLiteral("/xb");
            QDir(outA).removeRecursively();
            QDir(outB).removeRecursively();
            QDir().mkpath(outA);
            QDir().mkpath(outB);
            c.push_back(timed([&] {
                ZipExtractRequest ex;
                // Each tool extracts its own archive: the engine extracts ours, unzip extracts
                // theirs.
                ex.archive = ours;
                ex.targetDir = outA;
                if (const int code = engine.extract(ex, events).code)
                    std::fprintf(stderr, "extraction ended with code %d\n", code);
            }));
            d.push_back(timed([&] {
                run(QStringLiteral("unzip"), {QStringLiteral("-q"), theirs, QStringLiteral("-d"), outB}, root);
            }));
        }
        const QByteArray label = tree.toLatin1();
        report(("compress " + label).constData(), {median(a), median(b)});
        report(("extract " + label).constData(), {median(c), median(d)});
        // Sizes come from the last round's archives. For example, 1,010,000 against 1,000,000
        // bytes prints +1.00%.
        const double sizeOurs = double(QFileInfo(ours).size());
        const double sizeTheirs = double(QFileInfo(theirs).size());
        std::printf("%-28s ours %.0f  Info-ZIP %.0f  (%+.2f%%)\n", ("size " + label).constData(), sizeOurs, sizeTheirs,
                    (sizeOurs / sizeTheirs - 1) * 100);
    }

    // Listing: 100,000 empty entries made with the engine.
    const QString many = root + QStringLiteral("/many");
    QDir().mkpath(many);
    for (int i = 0; i < 100000; ++i)
        QFile(many + QStringLiteral("/e%1").arg(i)).open(QIODevice::WriteOnly);
    ZipAddRequest add;
    add.archive = root + QStringLiteral("/many.zip");
    add.baseDir = root;
    add.files = {QStringLiteral("many")};
    // The result code of this add is not checked.
    engine.add(add, events);
    std::vector<double> l;
    for (int r = 0; r < rounds; ++r)
        l.push_back(timed([&] { engine.list(add.archive); }));
    std::printf("%-28s %8.3f s\n", "list 100,000 entries", median(l));
    // Removes only the zipbench subfolder, even when the scratch folder was given on the command
    // line.
    QDir(root).removeRecursively();
    return 0;
}
