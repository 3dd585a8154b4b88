// Peak memory of the image view on a very large picture, run on demand:
//
//   bench_viewmemory --make big.jpg 10000 10000   (writes the test picture)
//   QT_QPA_PLATFORM=offscreen bench_viewmemory big.jpg [--fit]
//
// It loads the picture, zooms out step by step down to a fit and back in,
// scrolls across it and paints after each step, then prints the peak
// resident memory against the decoded size (budget: 2.5 times). With --fit
// the view stretches the picture to its size, as the preview does.

#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace corvina;

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

int makePicture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot allocate %d x %d\n", width, height);
        return 1;
    }
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, ((x / 64 + y / 64) & 1) * 200);
    }
    WriteSettings settings;
    settings.jpegQuality = 85;
    QString error;
    if (!saveImage(image, path, QStringLiteral("JPG"), settings, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

qint64 slowestPaintMs = 0;

void paint(TPMultiImage &view)
{
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    view.repaint();
    slowestPaintMs = std::max(slowestPaintMs, timer.elapsed());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args.at(1) == u"--make")
        return makePicture(args.at(2), args.at(3).toInt(), args.at(4).toInt());
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s FILE [--fit] | --make FILE WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const bool fit = args.contains(QStringLiteral("--fit"));
    const double baseline = peakMegabytes();

    TPMultiImage view;
    view.resize(1280, 800);
    view.setScrolling(true);
    if (fit)
        view.setDisplayFlags({.stretch = true, .stretchRatio = true, .center = true, .scrolling = true});
    view.show();
    QString error;
    QObject::connect(&view, &TPMultiImage::OnIlibError, [&error](const QString &e) { error = e; });

    QElapsedTimer timer;
    timer.start();
    if (!view.setImageName(args.at(1))) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 loadMs = timer.elapsed();
    paint(view);

    timer.restart();
    int steps = 0;
    while (view.zoomBy(0.9) && ++steps < 60)
        paint(view);
    QTest::qWait(3000); // let the background scaled copy arrive
    paint(view);
    for (int i = 0; i < 30 && view.zoomBy(1.1); ++i)
        paint(view);
    for (int i = 0; i < 20; ++i) {
        view.setScrollOffset(view.scrollOffset() + QPointF(400, 300));
        paint(view);
    }
    const qint64 workMs = timer.elapsed();

    const QSize size = view.pictureSize();
    const double decoded = double(size.width()) * size.height() * 4 / (1024 * 1024);
    const double peak = peakMegabytes();
    std::printf("picture %dx%d, decoded %.0f MB (%s), held %dx%d\n", size.width(), size.height(), decoded,
                fit ? "fit" : "natural", view.displayedPicture().width(), view.displayedPicture().height());
    std::printf("load %lld ms, %d zoom steps + scrolling %lld ms, slowest repaint %lld ms\n",
                static_cast<long long>(loadMs), steps + 30, static_cast<long long>(workMs),
                static_cast<long long>(slowestPaintMs));
    std::printf("peak RSS %.0f MB (before loading %.0f MB): %.2f x decoded, budget 2.5 x: %s\n", peak, baseline,
                peak / decoded, peak <= 2.5 * decoded ? "OK" : "OVER");
    return peak <= 2.5 * decoded ? 0 : 1;
}
