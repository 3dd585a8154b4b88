// Timing of the text and hex viewer on a file far larger than memory, and of
// the hex formatter against xxd. Run on demand:
//   bench_fileviewer [size in MiB of the sparse file, default 4096]
#include "cvnview/viewer/preview/TFileViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace corvina;

namespace {

// Measures TFileViewer on a sparse file of the requested size in MiB, 4096 by default. In text
// mode and then in hex mode it times opening, the first paint, jumping to the end, paging up 100
// times and jumping to the middle. Each run prints the process's resident memory, read in KiB from
// the VmRSS line of /proc/self/status, or -1 when that cannot be read. It then writes 64 MiB of
// random bytes and times TFileViewer::formatHex into memory, plus a full hex dump to the temporary
// directory and, when possible, to /dev/shm, against xxd when it is installed. The program returns
// 1 only when a file cannot be created or opened or a dump fails.
qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

double ms(const QElapsedTimer &t)
{
    // Elapsed time in milliseconds with fractions, taken from the timer's nanosecond count.
    return t.nsecsElapsed() / 1e6;
}

void viewerTimings(const QString &path, bool hex)
{
    TFileViewer viewer;
    viewer.resize(900, 700);
    viewer.setInHexMode(hex);
    viewer.grab(); // fonts and backing store, once per program
    QElapsedTimer t;
    t.start();
    if (!viewer.open(path)) {
        std::printf("open failed: %s\n", qPrintable(viewer.errorString()));
        return;
    }
    // Two readings from the same start: openOnly is the open call alone, and open adds the first
    // painted page.
    const double openOnly = ms(t);
    viewer.grab(); // the first page drawn
    const double open = ms(t);
    t.restart();
    viewer.scrollToEnd();
    viewer.grab();
    const double end = ms(t);
    t.restart();
    // One hundred single-page steps back from the end, painted once at the end.
    for (int i = 0; i < 100; ++i)
        viewer.scrollPages(-1);
    viewer.grab();
    const double pages = ms(t);
    t.restart();
    viewer.scrollToOffset(viewer.fileSize() / 2);
    viewer.grab();
    const double middle = ms(t);
    std::printf("%-4s open %6.2f ms, +paint %7.2f ms  end+paint %7.2f ms  100 pages up %7.2f ms  "
                "middle %6.2f ms  RSS %lld KiB\n",
                hex ? "hex" : "text", openOnly, open, end, pages, middle, residentKiB());
}

bool dumpTo(const QString &source, const QString &target)
{
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // Maps the whole source; formatting reads straight from the mapping in 4 MiB slices.
    const uchar *data = in.map(0, in.size());
    if (!data)
        return false;
    const int digits = TFileViewer::offsetDigitsFor(in.size());
    const qint64 chunk = 4 << 20;
    // Room for one slice at 16 input bytes per output line: 4 MiB gives 262144 lines of
    // hexLineLength(digits) each. The last slice passes only its remaining bytes.
    QByteArray buffer(chunk / 16 * TFileViewer::hexLineLength(digits), '\0');
    for (qint64 pos = 0; pos < in.size(); pos += chunk) {
        const qint64 n =
            TFileViewer::formatHex(data + pos, std::min(chunk, in.size() - pos), pos, digits, buffer.data());
        // A short write, for example on a full disk, stops the dump with false.
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 4096;
    QTemporaryDir dir;

    const QString sparse = dir.filePath(QStringLiteral("sparse.bin"));
    {
        QFile f(sparse);
        // Resizing to 8 bytes short of the target leaves a region that is never written. The
        // 8-byte marker at that offset brings the file to exactly mib MiB.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(mib * 1024 * 1024 - 8))
            return 1;
        f.seek(mib * 1024 * 1024 - 8);
        f.write("THE END\n");
    }
    std::printf("sparse file of %lld MiB, RSS before %lld KiB\n", mib, residentKiB());
    viewerTimings(sparse, false);
    viewerTimings(sparse, true);

    // Hex rendering of 64 MiB of random bytes to a file, against xxd.
    const QString random = dir.filePath(QStringLiteral("random.bin"));
    const qint64 rsize = 64LL * 1024 * 1024;
    {
        QFile f(random);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // One block is 2^18 four-byte words, which is 1 MiB, so 64 blocks fill the 64 MiB file.
        std::vector<quint32> block(1 << 18);
        for (qint64 done = 0; done < rsize; done += qint64(block.size()) * 4) {
            QRandomGenerator::global()->fillRange(block.data(), block.size());
            f.write(reinterpret_cast<const char *>(block.data()), qint64(block.size()) * 4);
        }
    }
    QElapsedTimer t;
    {
        // The formatting alone, into memory.
        QFile in(random);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        const uchar *data = in.map(0, in.size());
        const int digits = TFileViewer::offsetDigitsFor(in.size());
        QByteArray buffer((1 << 20) / 16 * TFileViewer::hexLineLength(digits), '\0');
        t.restart();
        qint64 total = 0;
        // The file is a whole number of MiB, so every 1 MiB slice is full. total adds up the
        // output bytes and is printed with the time.
        for (qint64 pos = 0; pos < in.size(); pos += 1 << 20)
            total += TFileViewer::formatHex(data + pos, 1 << 20, pos, digits, buffer.data());
        std::printf("hex formatting of 64 MiB in memory: %.1f ms (%lld bytes)\n", ms(t), total);
    }
    const QString xxd = QStandardPaths::findExecutable(QStringLiteral("xxd"));
    // On disk the page cache's write-back dominates both; in memory the
    // formatting shows.
    QStringList targets{dir.path()};
    QTemporaryDir shm(QStringLiteral("/dev/shm/bench-fileviewer-XXXXXX"));
    if (shm.isValid())
        targets.append(shm.path());
    for (const QString &target : targets) {
        t.restart();
        if (!dumpTo(random, target + QStringLiteral("/ours.hex")))
            return 1;
        const double ours = ms(t);
        if (xxd.isEmpty()) {
            std::printf("hex dump of 64 MiB to %s: %.1f ms (xxd not installed)\n", qPrintable(target), ours);
            continue;
        }
        t.restart();
        // xxd writes its dump to the second path itself; the timing includes starting the process.
        QProcess::execute(xxd, {random, target + QStringLiteral("/xxd.hex")});
        const double theirs = ms(t);
        // The ratio is xxd's time over ours, so a value above 1 means the built-in formatter was
        // quicker.
        std::printf("hex dump of 64 MiB to %s: ours %.1f ms, xxd %.1f ms, %.1fx faster\n", qPrintable(target), ours,
                    theirs, theirs / ours);
        // Both dumps are removed before the next target.
        QFile::remove(target + QStringLiteral("/ours.hex"));
        QFile::remove(target + QStringLiteral("/xxd.hex"));
    }
    return 0;
}
