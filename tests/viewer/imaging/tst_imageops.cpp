// Picture operations: geometry, zoom rules, brightness, palette reduction,
// effects, printing and the clipboard.
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageOps.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;
using namespace corvina::ImageOps;

namespace {

// Red rises with x and green with y while blue stays 100, so for widths up to 256 neighbouring
// columns differ in red and rows differ in green. The division is integer division: with w = 40,
// column 1 gets red 1 * 255 / 40 = 6.
QImage gradient(int w = 40, int h = 30)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 100));
    return img;
}

// A 4x3 palette picture with three colours, where pixel (x, y) holds index (x + y) % 3, so each
// row is the one above shifted by one place; pixel (2, 0) holds index 2.
QImage indexed()
{
    QImage img(4, 3, QImage::Format_Indexed8);
    img.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, uint((x + y) % 3));
    return img;
}

} // namespace

class TestImageOps : public QObject {
    Q_OBJECT

private slots:
    // The rows show the rule: a step whose product would reach 50 or more, or fall to 0.075 or
    // less, leaves the scale unchanged. For example, 45.5 * 1.1 = 50.05 is refused, while 45.0 *
    // 1.1 = 49.5 is taken; 0.08 * 0.9 = 0.072 is refused, while 0.084 * 0.9 = 0.0756 is taken.
    void zoomStep_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expected");
        QTest::newRow("in") << 1.0 << kZoomInFactor << 1.1;
        QTest::newRow("out") << 1.0 << kZoomOutFactor << 0.9;
        QTest::newRow("in reaching 50 skipped") << 45.5 << kZoomInFactor << 45.5;
        QTest::newRow("in just below 50") << 45.0 << kZoomInFactor << 49.5;
        QTest::newRow("out reaching 0.075 skipped") << 0.08 << kZoomOutFactor << 0.08;
        QTest::newRow("out just above 0.075") << 0.084 << kZoomOutFactor << 0.0756;
    }

    void zoomStep()
    {
        QFETCH(double, scale);
        QFETCH(double, factor);
        QFETCH(double, expected);
        // The comparison uses a tolerance because repeated floating multiplication rarely hits the
        // decimal value exactly.
        QVERIFY(qAbs(ImageOps::zoomStep(scale, factor) - expected) < 1e-9);
    }

    // Starting at 1.0 and zooming in thirty times gives 1.1^30 ≈ 17.449. Ten more steps reach
    // about 45.26, and one more gives 49.79. The step after that would give about 54.8, so the
    // scale is refused there and stays just under the limit.
    void thirtyZoomInsFromOne()
    {
        double s = 1.0;
        for (int i = 0; i < 30; ++i)
            s = ImageOps::zoomStep(s, kZoomInFactor);
        QVERIFY(qAbs(s - 17.449) < 0.01);
        for (int i = 0; i < 30; ++i)
            s = ImageOps::zoomStep(s, kZoomInFactor);
        QVERIFY(s < kZoomMax && s * kZoomInFactor >= kZoomMax); // stuck below the limit
    }

    void clampAfterZoomOut()
    {
        // 1000 px picture, 400 px view at scale 0.5 shows 800 picture pixels.
        QCOMPARE(clampScrollOffset(QPointF(600, 10), QSize(1000, 1000), 0.5, QSize(400, 400)), QPointF(200, 10));
        // At scale 0.25 the 400 px view spans 1600 picture pixels, more than the whole 1000 px
        // picture, so both coordinates fall back to 0.
        QCOMPARE(clampScrollOffset(QPointF(600, 600), QSize(1000, 1000), 0.25, QSize(400, 400)), QPointF(0, 0));
        // A negative offset is raised to 0, and the coordinate that is already in range (y = 3)
        // stays as it is.
        QCOMPARE(clampScrollOffset(QPointF(-5, 3), QSize(1000, 1000), 1.0, QSize(400, 400)), QPointF(0, 3));
    }

    // The rect is given in view pixels. In the "inside" row the rect is 100 px wide, so the new
    // scale is 2 * 500 / 100 = 10. The new offset is the old offset plus the rect's top-left
    // divided by the old scale: (10 + 100/2, 20 + 50/2) = (60, 45). A rejected row keeps scale 2
    // and offset (10, 20).
    void zoomToRect_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        // Picture 1000x800 at scale 2 with offset (10, 20); view 500 wide.
        QTest::newRow("inside") << QRect(QPoint(100, 50), QPoint(199, 149)) << true << 2.0 * 500 / 100
                                << QPointF(60, 45);
        QTest::newRow("zero width") << QRect(100, 50, 0, 40) << false << 2.0 << QPointF(10, 20);
        QTest::newRow("left of picture") << QRect(-1, 50, 40, 40) << false << 2.0 << QPointF(10, 20);
        QTest::newRow("past right edge") << QRect(1950, 50, 40, 40) << false << 2.0 << QPointF(10, 20);
        // With a 20 px rect the new scale would be 2 * 500 / 20 = 50, which reaches the zoom
        // limit, so the zoom is refused.
        QTest::newRow("scale would reach 50") << QRect(100, 50, 20, 20) << false << 2.0 << QPointF(10, 20);
    }

    void zoomToRect()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, applied);
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        const ZoomRectResult r = ImageOps::zoomToRect(rect, 2.0, QPointF(10, 20), QSize(1000, 800), QSize(500, 400));
        QCOMPARE(r.applied, applied);
        QVERIFY(qAbs(r.scale - scale) < 1e-9);
        QCOMPARE(r.offset, offset);
    }

    // Each new dimension is the size times the percentage, rounded half to even. In the last row,
    // 640 * 33% = 211.2 rounds to 211, and 480 * 150% = 720.
    void scaledByPercent_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pw");
        QTest::addColumn<int>("ph");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("half to even down") << QSize(5, 3) << 50 << 50 << QSize(2, 2); // 2.5 -> 2, 1.5 -> 2
        QTest::newRow("half to even up") << QSize(7, 250) << 50 << 101 << QSize(4, 252); // 3.5 -> 4, 252.5 -> 252
        QTest::newRow("not a half") << QSize(640, 480) << 33 << 150 << QSize(211, 720);
    }

    void scaledByPercent()
    {
        QFETCH(QSize, size);
        QFETCH(int, pw);
        QFETCH(int, ph);
        QFETCH(QSize, expected);
        QCOMPARE(ImageOps::scaledByPercent(size, pw, ph), expected);
    }

    // When shrinking 4 columns to 2, destination column 1 samples source column 2, and the palette
    // indices are copied as they are. When doubling 40x30 to 80x60, destination (3, 3) maps to
    // source (1, 1). A zero width gives a null picture.
    void resizeDropsLinesAndKeepsPalette()
    {
        const QImage src = indexed();
        const QImage half = resizeNearest(src, QSize(2, 3));
        QCOMPARE(half.format(), QImage::Format_Indexed8);
        QCOMPARE(half.colorTable(), src.colorTable());
        QCOMPARE(half.pixelIndex(1, 0), src.pixelIndex(2, 0)); // column 1 dropped, not blended
        const QImage big = resizeNearest(gradient(), QSize(80, 60));
        QCOMPARE(big.pixel(3, 3), gradient().pixel(1, 1));
        QVERIFY(resizeNearest(src, QSize(0, 5)).isNull());
    }

    void mirrorAndRotateKeepFormat_data()
    {
        QTest::addColumn<QImage>("src");
        QTest::newRow("rgb") << gradient(5, 3);
        QTest::newRow("indexed") << indexed();
        // A 1-bit picture 13 pixels wide, so the last byte of each line is only partly used;
        // mirroring and rotating must handle those bits too.
        QTest::newRow("mono") << gradient(13, 5).convertToFormat(QImage::Format_Mono);
    }

    void mirrorAndRotateKeepFormat()
    {
        QFETCH(QImage, src);
        const QImage m = mirror(src);
        QCOMPARE(m.format(), src.format());
        QCOMPARE(m.pixel(0, 1), src.pixel(src.width() - 1, 1));
        const QImage r = rotate90(src);
        QCOMPARE(r.format(), src.format());
        QCOMPARE(r.size(), src.size().transposed());
        // Clockwise: the top-left pixel goes to the top-right corner.
        QCOMPARE(r.pixel(r.width() - 1, 0), src.pixel(0, 0));
        // Rotating clockwise sends source (x, y) to (h - 1 - y, x), so the source's bottom-right
        // corner lands at the bottom-left.
        QCOMPARE(r.pixel(0, r.height() - 1), src.pixel(src.width() - 1, src.height() - 1));
    }

    // Rotating by 45 degrees enlarges the canvas. The corners outside the turned square take the
    // given background colour, and the centre keeps the black source colour.
    void rotateFillsWithBackground()
    {
        QImage src(20, 20, QImage::Format_RGB32);
        src.fill(Qt::black);
        const QImage r = rotate(src, 45, QColor(Qt::red));
        QVERIFY(r.width() > 20);
        QCOMPARE(r.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(r.pixel(r.width() / 2, r.height() / 2), qRgb(0, 0, 0));
    }

    // Brightness adds the amount to each channel and clamps the result to 0..255. For palette
    // pictures only the colour table changes: the red entry becomes 255 - 10 = 245.
    // addBrightnessStep caps the running total at 255, so thirty steps of 10 give 255, not 300,
    // and one step back gives 245.
    void brightnessClampsAndAddsUp()
    {
        const QImage src = gradient();
        const QImage up = brightness(src, 10);
        QCOMPARE(qRed(up.pixel(0, 0)), qRed(src.pixel(0, 0)) + 10);
        QCOMPARE(brightness(src, 1000).pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(brightness(src, -1000).pixel(5, 5), qRgb(0, 0, 0));
        // Palette pictures stay palette pictures.
        const QImage pal = brightness(indexed(), -10);
        QCOMPARE(pal.format(), QImage::Format_Indexed8);
        QCOMPARE(pal.color(0), qRgb(245, 0, 0));
        int total = 0;
        for (int i = 0; i < 30; ++i)
            total = addBrightnessStep(total, 10);
        QCOMPARE(total, 255);
        QCOMPARE(addBrightnessStep(total, -10), 245);
    }

    // Each row pairs a resolution code with the most colours it may leave and the format it must
    // produce. The VGA row uses 16 colours from a fixed palette, and the grey row uses up to 256
    // grey levels.
    void reduceColors_data()
    {
        QTest::addColumn<int>("res");
        QTest::addColumn<int>("maxColors");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("mono") << int(sMonoChrome) << 2 << QImage::Format_Mono;
        QTest::newRow("16") << int(sColor16) << 16 << QImage::Format_Indexed8;
        QTest::newRow("256") << int(sColor256) << 256 << QImage::Format_Indexed8;
        QTest::newRow("vga") << int(sColorVga) << 16 << QImage::Format_Indexed8;
        QTest::newRow("grey") << int(sJpegGray) << 256 << QImage::Format_Indexed8;
    }

    void reduceColors()
    {
        QFETCH(int, res);
        QFETCH(int, maxColors);
        QFETCH(QImage::Format, format);
        const QImage src = gradient(200, 100);
        const QImage out = ImageOps::reduceColors(src, res);
        QCOMPARE(out.format(), format);
        QVERIFY(out.colorCount() <= maxColors);
        if (res == sColorVga)
            QCOMPARE(out.colorTable(), vgaPalette());
        if (res == sJpegGray)
            QVERIFY(isGrayscale(out));
        // Dithering keeps the average brightness of a region close.
        auto mean = [](const QImage &img) {
            qint64 s = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    s += qGray(img.pixel(x, y));
            return s / (img.width() * img.height());
        };
        QVERIFY2(std::abs(mean(out) - mean(src)) < 12,
                 qPrintable(QStringLiteral("%1 vs %2").arg(mean(out)).arg(mean(src))));
    }

    // The picture has only two colours, well under the 16 limit, so both must come through
    // unchanged instead of being approximated.
    void fewColoursKeptExactly()
    {
        QImage src(10, 10, QImage::Format_RGB32);
        src.fill(qRgb(1, 2, 3));
        src.setPixel(4, 4, qRgb(200, 100, 50));
        const QImage out = ImageOps::reduceColors(src, sColor16);
        QCOMPARE(out.colorCount(), 2);
        QCOMPARE(out.pixel(4, 4), qRgb(200, 100, 50));
        QCOMPARE(out.pixel(0, 0), qRgb(1, 2, 3));
    }

    // One row per registered effect, named after the effect, so every effect added to the list
    // gets tested.
    void effectsChangeThePicture_data()
    {
        QTest::addColumn<int>("index");
        const auto &effects = imageEffects();
        for (int i = 0; i < effects.size(); ++i)
            QTest::newRow(qPrintable(effects[i].name)) << i;
    }

    void effectsChangeThePicture()
    {
        QFETCH(int, index);
        const ImageEffect &e = imageEffects()[index];
        QVERIFY(e.minAmount <= e.defaultAmount && e.defaultAmount <= e.maxAmount);
        // Half transparent all over: every effect must keep that alpha.
        QImage src = gradient(60, 40).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                src.setPixel(x, y, (src.pixel(x, y) & 0xffffff) | 0x80000000);
        const QImage out = e.apply(src, e.defaultAmount);
        QCOMPARE(out.size(), src.size());
        // This inequality only holds if every effect's default amount actually changes a gradient
        // picture.
        QVERIFY(out != src);
        QCOMPARE(qAlpha(out.pixel(0, 0)), 128);
        QCOMPARE(qAlpha(out.pixel(33, 21)), 128);
        QCOMPARE(src.pixel(1, 1), (gradient(60, 40).pixel(1, 1) & 0xffffff) | 0x80000000); // input untouched
        QVERIFY(e.apply(QImage(), e.defaultAmount).isNull());
    }

    void effectValues()
    {
        const QImage src = gradient();
        // Invert maps each channel c to 255 - c, so the constant blue of 100 becomes 155.
        QCOMPARE(invert(src).pixel(3, 3), qRgb(255 - qRed(src.pixel(3, 3)), 255 - qGreen(src.pixel(3, 3)), 155));
        QVERIFY(isGrayscale(grayscale(src)));
        // With two levels, every red value in row 0 must be exactly 0 or 255.
        const QImage poster = posterize(src, 2);
        for (int x = 0; x < poster.width(); ++x)
            QVERIFY(qRed(poster.pixel(x, 0)) == 0 || qRed(poster.pixel(x, 0)) == 255);
        // With 10 px tiles, (0, 0) and (9, 9) share a tile. Column 10 starts the next tile, whose
        // red differs because red rises with x.
        const QImage tiles = mosaic(src, 10);
        QCOMPARE(tiles.pixel(0, 0), tiles.pixel(9, 9));
        QVERIFY(tiles.pixel(0, 0) != tiles.pixel(10, 0));
        // Amount 100 for gamma and 0 for hue leave the picture unchanged.
        QCOMPARE(gamma(src, 100), src);
        QCOMPARE(hue(src, 0).pixel(7, 7), src.pixel(7, 7));
    }

    // The printer writes a PDF to a temporary file. The test checks the PDF header and that an
    // embedded image object is present; printing a null picture returns false.
    void printsToPdf()
    {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        printer.setOutputFileName(pdf);
        QVERIFY(printImage(printer, gradient(300, 200), QPoint(0, 0), QSize(300, 200)));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        QVERIFY(data.startsWith("%PDF"));
        QVERIFY(data.contains("/Subtype /Image"));
        QVERIFY(!printImage(printer, QImage(), QPoint(), QSize(1, 1)));
    }

    // Big results reuse the memory of pictures let go; a picture's copies
    // keep its memory until the last one goes.
    void pictureBuffersAreReused()
    {
        // 2000 * 1500 pixels * 4 bytes = 12,000,000 bytes.
        const QSize size(2000, 1500); // 12 MB, worth keeping
        QImage first = newPicture(size, QImage::Format_RGB32);
        QVERIFY(!first.isNull());
        first.fill(qRgb(1, 2, 3));
        // The buffer address is recorded here so the test can check later that it is reused.
        const uchar *memory = first.constBits();
        QImage copy = first;
        // Releasing the first handle while a copy still exists must not return the buffer to the
        // pool, because the copy still reads from it.
        first = QImage();
        QCOMPARE(copy.pixel(1999, 1499), qRgb(1, 2, 3));
        const qint64 kept = pooledBytes();
        copy = QImage();
        // Only after the last copy is released do the 12 MB enter the pool.
        QVERIFY(pooledBytes() >= kept + 12'000'000);
        // ARGB32 needs the same 12,000,000 bytes as RGB32, so the pooled buffer is handed out
        // again and the pool drops back to its earlier total.
        const QImage again = newPicture(size, QImage::Format_ARGB32);
        QCOMPARE(again.constBits(), memory);
        QCOMPARE(pooledBytes(), kept);
        // Writing to a shared pooled picture detaches it, as any picture.
        QImage shared = again;
        shared.setPixel(0, 0, qRgb(9, 9, 9));
        QVERIFY(shared.constBits() != again.constBits());
        // Small pictures and impossible sizes stay out of the pool.
        QCOMPARE(newPicture(QSize(10, 10), QImage::Format_RGB32).size(), QSize(10, 10));
        // 100000 * 100000 * 4 bytes is 40 GB, which newPicture refuses by returning a null
        // picture.
        QVERIFY(newPicture(QSize(100000, 100000), QImage::Format_RGB32).isNull());
    }

    void clipboardRoundTrip()
    {
        const QImage src = gradient();
        copyToClipboard(src);
        // The pasted picture is converted to RGB32 so that only pixel values are compared, not the
        // format.
        QCOMPARE(pasteFromClipboard().convertToFormat(QImage::Format_RGB32), src);
        clearClipboard();
        QVERIFY(pasteFromClipboard().isNull());
    }
};

// QTEST_MAIN is used, not the GUI-less variant, because the clipboard needs a QGuiApplication.
QTEST_MAIN(TestImageOps)
#include "tst_imageops.moc"
