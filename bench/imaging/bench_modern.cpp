// AVIF, HEIC and JPEG XL: the kit's decode of a 12-megapixel picture (what
// the preview runs) against the reference decoders on the same file in the
// same run: avifdec and heif-convert writing a PNG to /dev/shm, djxl with no
// output. Goal: at most 1.2 times theirs.
//   bench_modern [runs]

#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Takes the vector by value, so sorting leaves the caller's copy alone. For an even count it
// returns the upper of the two middle values: {3, 1, 4, 2} gives 3. An empty vector would be read
// past its end.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs work the given number of times and returns the median in milliseconds. A failed run still
// counts toward the timing and clears *ok. Nothing here sets *ok back to true, so the caller must
// start it at true.
double timeMs(const std::function<bool()> &work, int runs, bool *ok)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!work())
            *ok = false;
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// Returns true only if the program started, finished within 600 seconds and exited normally with
// code 0. A program that fails to start makes waitForFinished return false.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Their chatter would bury the table.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    // Keeps the first three fields of /proc/loadavg: the 1-, 5- and 15-minute averages. Returns
    // "?" if the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The run count comes from the first argument and is at least 1. atoi gives 0 for text that is
    // not a number, so "abc" also means 1 run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // Every encoder and decoder must be found on PATH before anything is generated. Exit code 2
    // marks a missing tool or folder, apart from 1 for a failed encode or decode.
    for (const char *tool : {"avifenc", "avifdec", "heif-enc", "heif-convert", "cjxl", "djxl"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed (apt-get install libavif-bin libheif-examples libjxl-tools)\n",
                         tool);
            return 2;
        }
    // The folder is in /dev/shm, so both sides read and write files at memory speed rather than
    // disk speed.
    QTemporaryDir dir(QStringLiteral("/dev/shm/bench_modern.XXXXXX"));
    if (!dir.isValid())
        return 2;
    // A photo-like 4000 x 3000 picture: smooth shading, edges and grain.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient sky(0, 0, 4000, 3000);
        sky.setColorAt(0, QColor(40, 90, 170));
        sky.setColorAt(1, QColor(230, 190, 120));
        p.fillRect(photo.rect(), sky);
        // Positions step by fixed multipliers modulo the width and height. This spreads the 300
        // ellipses over the frame in the same way on every run.
        for (int i = 0; i < 300; ++i) {
            p.setBrush(QColor::fromHsv(i * 37 % 360, 120, 90 + i % 150));
            p.drawEllipse(QPointF((i * 997) % 4000, (i * 613) % 3000), 40 + i % 120, 30 + i % 90);
        }
    }
    // The fixed seed gives the same grain on every run, so the encoded files, and the timings, can
    // be compared between runs.
    QRandomGenerator grain(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // bounded(9u) gives 0 to 8, so n runs from -4 to +4. The same n is added to all three
            // channels and then clamped to 0 to 255.
            const int n = int(grain.bounded(9u)) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    photo.save(png);
    const QString avif = dir.filePath(QStringLiteral("photo.avif"));
    const QString heic = dir.filePath(QStringLiteral("photo.heic"));
    const QString jxl = dir.filePath(QStringLiteral("photo.jxl"));
    const QString out = dir.filePath(QStringLiteral("x.png"));
    std::printf("encoding the 12 MP picture...\n");
    std::fflush(stdout);
    // The three encoders run in order, and the first failure stops the chain. The program then
    // exits with 1 before any timing is done.
    if (!run(QStringLiteral("avifenc"), {QStringLiteral("-s"), QStringLiteral("8"), png, avif})
        || !run(QStringLiteral("heif-enc"),
                {QStringLiteral("-q"), QStringLiteral("80"), png, QStringLiteral("-o"), heic})
        || !run(QStringLiteral("cjxl"),
                {QStringLiteral("--quiet"), QStringLiteral("-d"), QStringLiteral("1"), png, jxl})) {
        std::fprintf(stderr, "an encoder failed\n");
        return 1;
    }
    struct Case {
        const char *name;
        QString file;
        QString tool;
        QStringList args;
    };
    // avifdec and heif-convert both write the same out PNG, replacing it on each run. djxl gets no
    // output path, so it only decodes.
    const Case cases[] = {
        {"AVIF", avif, QStringLiteral("avifdec"), {avif, out}},
        {"HEIC", heic, QStringLiteral("heif-convert"), {heic, out}},
        {"JPEG XL", jxl, QStringLiteral("djxl"), {jxl}},
    };
    std::printf("load average before: %s; %d runs each, medians\n", qPrintable(loadAverage()), runs);
    std::printf("%-8s %10s %12s %7s  %s\n", "format", "ours ms", "reference ms", "ratio", "reference");
    bool allOk = true;
    bool allMet = true;
    for (const Case &c : cases) {
        bool ok = true;
        // Interleaved: both see the same machine load.
        std::vector<double> ours, theirs;
        for (int i = 0; i < runs; ++i) {
            // Each timeMs call here runs once. The medians are taken below over the interleaved
            // pairs, and any failure on either side clears the shared ok.
            ours.push_back(timeMs([&] { return corvina::loadImage(c.file).ok(); }, 1, &ok));
            theirs.push_back(timeMs([&] { return run(c.tool, c.args); }, 1, &ok));
        }
        const double a = median(ours), b = median(theirs);
        allOk = allOk && ok;
        // The goal holds only if every format's median is within 1.2 times its reference's.
        // Against 100 ms, 120 ms passes and 121 ms fails.
        allMet = allMet && a <= 1.2 * b;
        std::printf("%-8s %10.1f %12.1f %7.2f  %s %s%s\n", c.name, a, b, a / b, qPrintable(c.tool),
                    qPrintable(c.args.join(u' ')), ok ? "" : "  (FAILED)");
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    std::printf("goal (at most 1.2 times the reference): %s\n", allMet ? "met" : "NOT met");
    // Only failed decodes or tool runs give exit code 1. A missed goal is reported in the table
    // but still returns 0.
    return allOk ? 0 : 1;
}
