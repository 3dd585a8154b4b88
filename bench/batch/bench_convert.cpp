// Conversion speed: N JPEG photos of W x H pixels to PNG, first through the
// kit's command line (the same code as "cvnview --convert"), then through
// the conversion run the dialog uses. While the run goes on, a 20 ms timer
// measures the longest gap the event loop left, i.e. how long the window
// could not repaint or notice Stop.
//   bench_convert [N=200] [W=4000] [H=3000]

#include "cvnview/batch/ConvertRun.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImagingCli.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace corvina;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    const int w = argc > 2 ? QByteArray(argv[2]).toInt() : 4000;
    const int h = argc > 3 ? QByteArray(argv[3]).toInt() : 3000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("src"));

    out << "making " << n << " photos of " << w << "x" << h << "...\n";
    out.flush();
    // A few distinct photo-like pictures, written as JPEG under N names.
    QStringList sources;
    for (int k = 0; k < std::min(n, 4); ++k) {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgb((x * 255 / w + k * 40) & 255, (y * 255 / h) & 255, ((x ^ y) * 7 + k) & 255);
        }
        saveImage(img, dir.filePath(QStringLiteral("src/p%1.jpg").arg(k)), QStringLiteral("JPG"), WriteSettings{});
    }
    for (int i = 0; i < n; ++i) {
        const QString path = dir.filePath(QStringLiteral("src/p%1.jpg").arg(i));
        if (i >= 4)
            QFile::copy(dir.filePath(QStringLiteral("src/p%1.jpg").arg(i % 4)), path);
        sources << path;
    }

    // The command line, in process; its per-file lines go to /dev/null.
    QByteArrayList args = {"cvnview", "--convert", "--to", "png", "--target", QFile::encodeName(dir.filePath("cli"))};
    for (const QString &s : sources)
        args << QFile::encodeName(s);
    std::vector<char *> argvCli;
    for (QByteArray &a : args)
        argvCli.push_back(a.data());
    int argcCli = int(argvCli.size());
    fflush(stdout);
    const int savedFd = dup(1);
    const int nullFd = open("/dev/null", O_WRONLY);
    dup2(nullFd, 1);
    QElapsedTimer t;
    t.start();
    const int status = runImagingCommand(argcCli, argvCli.data());
    const qint64 cliMs = t.elapsed();
    fflush(stdout);
    dup2(savedFd, 1);
    close(nullFd);
    close(savedFd);
    out << "command line: " << cliMs << " ms (status " << status << ")\n";
    out.flush();

    ConvertRun::Params p;
    p.sources = sources;
    p.targetFolder = dir.filePath("run");
    QDir().mkpath(p.targetFolder);
    p.settings.formatIndex = 3;
    ConvertRun run(p);
    int lines = 0;
    run.setLog([&lines](const QString &) { ++lines; });
    QElapsedTimer gap;
    qint64 worstGap = 0;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] { worstGap = std::max(worstGap, gap.restart()); });
    t.restart();
    gap.start();
    ticker.start();
    run.run();
    const qint64 runMs = t.elapsed();
    out << "conversion run: " << runMs << " ms, " << run.filesWritten() << " of " << n
        << " written, longest event-loop gap " << worstGap << " ms\n";
    out << "run / command line: " << double(runMs) / double(std::max<qint64>(cliMs, 1)) << "\n";
    return run.filesWritten() == n ? 0 : 1;
}
