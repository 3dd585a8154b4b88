/*
 * Runs the imaging commands from the command line without a GUI. runImagingCommand creates a
 * QCoreApplication if none exists and declares every option. It then picks the first command that
 * is set, in the order --help, --info, --convert. runInfo prints one tab-separated line per file
 * from queryImageInfo. runConvert checks each option into a ConvertJob, creates the target folder,
 * then maps convertOne over the files on a private thread pool and prints the results in input
 * order. Exit status is 0 on success, 1 when a file failed or the folder could not be made, and 2
 * for a usage error.
 */
#include "cvnview/viewer/imaging/ImagingCli.h"

#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageConvertEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <memory>

namespace corvina {

namespace {

// Printed alone for --help and after every usage error; the ranges listed here are the bounds
// runConvert enforces.
const char *const kUsage =
    "Usage:\n"
    "  cvnview --info FILE...\n"
    "      One line per file: path, format, WIDTHxHEIGHT, bits per pixel, colours,\n"
    "      compression (tab separated). Exit status 1 if any file could not be read.\n"
    "  cvnview --convert --to FMT --target DIR [options] FILE...\n"
    "      Converts each FILE into DIR with the extension of FMT and prints\n"
    "      'path....OK', 'path....skipped' or 'path....failed: reason'.\n"
    "      Exit status 1 if any file failed.\n"
    "      --to FMT                bmp, jpg, gif, png, pcx, tif or tga\n"
    "      --res N                 0 Automatic, 1 Monochrome, 2 16 color, 3 256 color,\n"
    "                              4 True color, 5 16 system colors, 6 JPEG grayscale\n"
    "      --quality Q             JPEG quality 0..100 (default 80)\n"
    "      --smooth S              JPEG smoothing 0..100 (default 0)\n"
    "      --tiff-compression N    0 None, 1 CCITT, 2 FAXCCITT3, 3 FAXCCITT4, 4 LZW, 5 PACKBITS\n"
    "      --interlace             write PNG interlaced (Adam7)\n"
    "      --resize WxH            resize to W x H pixels (2..99999)\n"
    "      --scale PW,PH           resize to PW % x PH % (2..9999)\n"
    "      --target DIR            target folder (created if missing)\n"
    "  cvnview --help\n";

// Filled once by runConvert, then read by every worker thread through the reference the map lambda
// captures, so it must not change after mapping starts.
struct ConvertJob {
    QString targetDir;
    ConvertSettings settings;
};

// Result line tail for one file: "OK", "skipped" or "failed: reason".
QString convertOne(const QString &path, const ConvertJob &job)
{
    // The error text is used only for the Failed outcome; Written and Skipped ignore it.
    const QString target = ImageConvertEngine::targetPath(path, job.targetDir, job.settings.extension());
    QString error;
    switch (ImageConvertEngine::convert(path, target, job.settings, &error)) {
    case ImageConvertEngine::Outcome::Written: return QStringLiteral("OK");
    case ImageConvertEngine::Outcome::Skipped: return QStringLiteral("skipped");
    case ImageConvertEngine::Outcome::Failed: break;
    }
    return QStringLiteral("failed: ") + error;
}

// Accepts text only when it is an int within low..high inclusive; on failure *value is left
// untouched, so a default already stored there survives, e.g. "101" with 0..100 returns false.
bool parseInt(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// Needs exactly two parts, each in the same range: "640x480" split at 'x' gives 640 and 480, while
// "640" or "640x480x2" is rejected.
bool parsePair(const QString &text, QChar sep, int low, int high, QSize *size)
{
    const QStringList parts = text.split(sep);
    int a = 0, b = 0;
    if (parts.size() != 2 || !parseInt(parts[0], low, high, &a) || !parseInt(parts[1], low, high, &b))
        return false;
    *size = QSize(a, b);
    return true;
}

// An unreadable file still gets its own line and sets status 1, but the loop goes on with the
// remaining files.
int runInfo(const QStringList &files, QTextStream &out)
{
    int status = 0;
    for (const QString &path : files) {
        const ImageInfo info = queryImageInfo(path);
        if (!info.ok) {
            out << path << "\tfailed: " << info.error << '\n';
            status = 1;
            continue;
        }
        out << path << '\t' << info.formatName << '\t' << info.width << 'x' << info.height << '\t' << info.bitsPerPixel
            << '\t' << info.colors << '\t' << info.compression << '\n';
    }
    return status;
}

// Every usage problem goes through bad, which prints the message and usage and yields exit status
// 2; options not given keep the ConvertSettings defaults.
int runConvert(const QCommandLineParser &p, QTextStream &out, QTextStream &err)
{
    ConvertJob job;
    auto bad = [&err](const QString &text) {
        err << "cvnview: " << text << "\n" << kUsage;
        return 2;
    };
    // The --to value is upper-cased and looked up in writableFormats; a missing or unknown value
    // gives index -1.
    job.settings.formatIndex = int(writableFormats().indexOf(p.value(QStringLiteral("to")).toUpper()));
    if (job.settings.formatIndex < 0)
        return bad(QStringLiteral("--to needs one of ") + writableFormats().join(u' ').toLower());
    job.targetDir = p.value(QStringLiteral("target"));
    if (job.targetDir.isEmpty())
        return bad(QStringLiteral("--target DIR is needed"));
    if (p.isSet(QStringLiteral("res"))
        && !parseInt(p.value(QStringLiteral("res")), 0, 6, &job.settings.write.imageWriteRes))
        return bad(QStringLiteral("--res takes 0 to 6"));
    if (p.isSet(QStringLiteral("quality"))
        && !parseInt(p.value(QStringLiteral("quality")), 0, 100, &job.settings.write.jpegQuality))
        return bad(QStringLiteral("--quality takes 0 to 100"));
    if (p.isSet(QStringLiteral("smooth"))
        && !parseInt(p.value(QStringLiteral("smooth")), 0, 100, &job.settings.write.jpegSmooth))
        return bad(QStringLiteral("--smooth takes 0 to 100"));
    if (p.isSet(QStringLiteral("tiff-compression"))
        && !parseInt(p.value(QStringLiteral("tiff-compression")), 0, 5, &job.settings.write.tifSaveCompress))
        return bad(QStringLiteral("--tiff-compression takes 0 to 5"));
    job.settings.write.pngInterlaced = p.isSet(QStringLiteral("interlace"));
    // The conflict is reported before either value is parsed, so it wins over a malformed value.
    if (p.isSet(QStringLiteral("resize")) && p.isSet(QStringLiteral("scale")))
        return bad(QStringLiteral("--resize and --scale exclude each other"));
    if (p.isSet(QStringLiteral("resize"))) {
        QSize s;
        // Lower-casing lets "640X480" parse the same as "640x480".
        if (!parsePair(p.value(QStringLiteral("resize")).toLower(), QLatin1Char('x'), 2, 99999, &s))
            return bad(QStringLiteral("--resize takes WxH, each 2 to 99999"));
        job.settings.resize = ConvertSettings::ResizeMode::ToSize;
        job.settings.size = s;
    }
    if (p.isSet(QStringLiteral("scale"))) {
        QSize s;
        if (!parsePair(p.value(QStringLiteral("scale")), QLatin1Char(','), 2, 9999, &s))
            return bad(QStringLiteral("--scale takes PW,PH, each 2 to 9999"));
        job.settings.resize = ConvertSettings::ResizeMode::ByPercent;
        job.settings.percent = s;
    }
    const QStringList files = p.positionalArguments();
    if (files.isEmpty())
        return bad(QStringLiteral("no files given"));
    // After mkpath the path must also exist as a folder; otherwise nothing is converted and the
    // status is 1.
    if (!QDir().mkpath(job.targetDir) || !QFileInfo(job.targetDir).isDir()) {
        err << "cvnview: Fail to create directory! " << job.targetDir << '\n';
        return 1;
    }
    // Files convert in parallel on every core; lines come out in input order.
    QThreadPool pool;
    // std::max keeps the pool at one thread or more whatever idealThreadCount reports.
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    QFuture<QString> results =
        QtConcurrent::mapped(&pool, files, [&job](const QString &path) { return convertOne(path, job); });
    int status = 0;
    for (int i = 0; i < files.size(); ++i) {
        // resultAt(i) blocks until file i is done, so a slow early file holds back lines for later
        // ones; flushing after each line shows them as soon as they are known.
        const QString line = results.resultAt(i);
        // Only "failed" lines raise the status; "skipped" still exits with 0.
        if (line.startsWith(QLatin1String("failed")))
            status = 1;
        out << files[i] << "...." << line << '\n';
        out.flush();
    }
    return status;
}

} // namespace

// Only argv[1] is examined, so a command option placed later on the line does not make this an
// imaging command.
bool isImagingCommand(int argc, char **argv)
{
    if (argc < 2 || !argv[1])
        return false;
    const QByteArray a(argv[1]);
    return a == "--info" || a == "--convert" || a == "--help";
}

int runImagingCommand(int argc, char **argv)
{
    // An application that already exists is reused; one made here is destroyed when the function
    // returns.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    QStringList args;
    // Arguments are decoded with the local 8-bit encoding so that non-ASCII paths survive.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser p;
    // This makes a single-dash word such as "-info" parse like "--info".
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOptions({
        {QStringLiteral("info"), QString()},
        {QStringLiteral("convert"), QString()},
        {QStringLiteral("help"), QString()},
        {QStringLiteral("to"), QString(), QStringLiteral("FMT")},
        {QStringLiteral("res"), QString(), QStringLiteral("N")},
        {QStringLiteral("quality"), QString(), QStringLiteral("Q")},
        {QStringLiteral("smooth"), QString(), QStringLiteral("S")},
        {QStringLiteral("tiff-compression"), QString(), QStringLiteral("N")},
        {QStringLiteral("interlace"), QString()},
        {QStringLiteral("resize"), QString(), QStringLiteral("WxH")},
        {QStringLiteral("scale"), QString(), QStringLiteral("PW,PH")},
        {QStringLiteral("target"), QString(), QStringLiteral("DIR")},
    });
    // Unknown options or a missing option value end with status 2.
    if (!p.parse(args)) {
        err << "cvnview: " << p.errorText() << '\n' << kUsage;
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out << kUsage;
        return 0;
    }
    // When both --info and --convert are given, --info is the one that runs.
    if (p.isSet(QStringLiteral("info"))) {
        if (p.positionalArguments().isEmpty()) {
            err << "cvnview: --info needs at least one file\n" << kUsage;
            return 2;
        }
        return runInfo(p.positionalArguments(), out);
    }
    if (p.isSet(QStringLiteral("convert")))
        return runConvert(p, out, err);
    // Without any command option, for example only file names, usage goes to stderr with status 2.
    err << kUsage;
    return 2;
}

} // namespace corvina
