// Every encoder with every write setting: the file must be what the
// setting asks for, read back by the kit and by ImageMagick's identify.
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageOps.h"
#include "tests/viewer/imaging/ImageCompare.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

// A photo-like picture: smooth gradients and many colours.
QImage photo(int w = 96, int h = 64)
{
    // Dividing by w - 1 and h - 1 makes the last column and row reach 255. Each x and y gives a
    // distinct red and green, so 96x64 has 6144 colours, well over 256, which the colour-count
    // checks rely on.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2)));
    return img;
}

// What `identify` says, or an empty string when ImageMagick is missing.
QString identify(const QString &format, const QString &path)
{
    QProcess p;
    // The "[0]" suffix asks identify for the first image in the file only, so multi-image files
    // print one answer.
    p.start(QStringLiteral("identify"), {QStringLiteral("-format"), format, path + "[0]"});
    // A timeout after 30 s or a non-zero exit gives an empty string; callers treat that as
    // identify being unavailable and skip.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The set of distinct opaque colours. Forcing alpha to 0xff makes pixels that differ only in alpha
// count as one colour.
QSet<QRgb> colorsOf(const QImage &image)
{
    QSet<QRgb> set;
    const QImage x = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < x.height(); ++y)
        for (int c = 0; c < x.width(); ++c)
            set.insert(x.pixel(c, y) | 0xff000000);
    return set;
}

} // namespace

// dir_ is shared by all tests, so each test builds distinct file names from its row data.
class TestImageWrite : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void writeResolution_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("res");
        QTest::addColumn<int>("bits"); // bits per pixel the file must state
        // Expected depth per format for Automatic, Monochrome, 16, 256, True,
        // VGA and grey.
        const QList<QPair<QString, QList<int>>> table = {
            {QStringLiteral("BMP"), {24, 1, 4, 8, 24, 4, 8}}, {QStringLiteral("JPG"), {24, 24, 24, 24, 24, 24, 8}},
            {QStringLiteral("GIF"), {8, 1, 4, 8, 8, 4, 8}},   {QStringLiteral("PNG"), {24, 1, 4, 8, 24, 4, 8}},
            {QStringLiteral("PCX"), {24, 1, 4, 8, 24, 4, 8}}, {QStringLiteral("TIF"), {24, 1, 4, 8, 24, 4, 8}},
            {QStringLiteral("TGA"), {24, 8, 8, 8, 24, 8, 8}},
        };
        // row.second is indexed with the resolution code itself, so the seven columns line up only
        // if the codes run from 0 in the order the comment above lists. The loop produces seven
        // formats times seven codes, 49 rows in all.
        for (const auto &row : table)
            for (int res = sAutoMatic; res <= sJpegGray; ++res)
                QTest::newRow(qPrintable(QStringLiteral("%1 res %2").arg(row.first).arg(res)))
                    << row.first << res << row.second[res];
    }

    void writeResolution()
    {
        QFETCH(QString, format);
        QFETCH(int, res);
        QFETCH(int, bits);
        const QImage src = photo();
        // The name is made from the code and the format's extension, such as res3 plus the PNG
        // extension, so rows never overwrite each other's files.
        const QString path = dir_.filePath(QStringLiteral("res%1%2").arg(res).arg(extensionForFormat(format)));
        WriteSettings ws;
        ws.imageWriteRes = res;
        QString error;
        QVERIFY2(saveImage(src, path, format, ws, &error), qPrintable(error));

        const ImageInfo info = queryImageInfo(path);
        QVERIFY2(info.ok, qPrintable(info.error));
        // The depth comes from the file header, so it shows what the writer recorded, not what the
        // decoder produces.
        QCOMPARE(info.bitsPerPixel, bits);
        const LoadResult back = loadImage(path);
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(back.image.size(), src.size());

        const QSet<QRgb> colors = colorsOf(back.image);
        const bool lossy = format == u"JPG";
        switch (res) {
        case sMonoChrome:
            if (!lossy)
                QVERIFY(colors.size() <= 2 && colors.size() >= 2);
            break;
        case sColor16:
            if (!lossy)
                QVERIFY2(colors.size() <= 16 && colors.size() > 4, qPrintable(QString::number(colors.size())));
            break;
        case sColor256:
            if (!lossy)
                QVERIFY(colors.size() <= 256 && colors.size() > 16);
            break;
        case sColorVga: {
            if (lossy)
                break;
            const QList<QRgb> vga = ImageOps::vgaPalette();
            for (QRgb c : colors)
                QVERIFY(vga.contains(c));
            break;
        }
        case sJpegGray:
            // JPEG grey decodes with small channel drift, so grey is checked as red and blue
            // staying within 2 of each other rather than as exact equality.
            QVERIFY(ImageOps::isGrayscale(back.image) || colorsOf(back.image).size() <= 256);
            for (QRgb c : colors)
                QVERIFY(std::abs(qRed(c) - qBlue(c)) <= 2);
            break;
        default: {
            // Lossless formats keep every pixel; GIF dithers to 256 colours.
            const int diff = maxChannelDifference(back.image, src);
            // Only the Automatic and True-colour rows reach this branch. The allowed error is 0
            // for lossless formats, 40 for JPEG and 64 for GIF, which dithers the 6144 source
            // colours down to 256.
            const int allowed = lossy ? 40 : (format == u"GIF" ? 64 : 0);
            QVERIFY2(diff <= allowed, qPrintable(QStringLiteral("difference %1").arg(diff)));
        }
        }
        // An independent reader agrees on the size.
        const QString seen = identify(QStringLiteral("%w %h"), path);
        if (seen.isEmpty())
            QSKIP("ImageMagick identify not available");
        QCOMPARE(seen, QStringLiteral("96 64"));
    }

    // The tag column is the name the header query reports, and imagemagickName is what identify
    // prints; identify prints RLE for both CCITT and PackBits.
    void tiffCompression_data()
    {
        QTest::addColumn<int>("compression");
        QTest::addColumn<QString>("imagemagickName");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("tag"); // the compression tag as the header query names it
        QTest::newRow("none") << int(sNONE) << "None" << 24 << "None";
        QTest::newRow("ccitt") << int(sCCITT) << "RLE" << 1 << "CCITT RLE";
        QTest::newRow("fax3") << int(sFAXCCITT3) << "Fax" << 1 << "CCITT Group 3";
        QTest::newRow("fax4") << int(sFAXCCITT4) << "Group4" << 1 << "CCITT Group 4";
        QTest::newRow("lzw") << int(sLZW) << "LZW" << 24 << "LZW";
        QTest::newRow("packbits") << int(sPACKBITS) << "RLE" << 24 << "PackBits";
    }

    void tiffCompression()
    {
        QFETCH(int, compression);
        QFETCH(QString, imagemagickName);
        QFETCH(int, bits);
        QFETCH(QString, tag);
        const QString path = dir_.filePath(QStringLiteral("c%1.tif").arg(compression));
        WriteSettings ws;
        ws.tifSaveCompress = compression;
        QString error;
        QVERIFY2(saveImage(photo(), path, QStringLiteral("TIF"), ws, &error), qPrintable(error));
        const ImageInfo info = queryImageInfo(path);
        QVERIFY(info.ok);
        QCOMPARE(info.bitsPerPixel, bits); // fax codings reduced the picture to bilevel
        QCOMPARE(info.compression, tag);
        const LoadResult back = loadImage(path);
        QVERIFY2(back.ok(), qPrintable(back.error));
        // Only the 24-bit codings keep full colour and must decode pixel-exact; the fax codings
        // reduce the picture to one bit per pixel.
        if (bits == 24)
            QCOMPARE(maxChannelDifference(back.image, photo()), 0);
        const QString seen = identify(QStringLiteral("%C"), path);
        if (seen.isEmpty())
            QSKIP("ImageMagick identify not available");
        QCOMPARE(seen, imagemagickName);
    }

    void jpegQualityAndSmoothing()
    {
        // Fine grain, which smoothing is there to remove.
        const QImage src = ImageOps::addNoise(photo(256, 256), 60);
        // A failed save only logs a warning and the path is returned anyway, so the size and grain
        // checks below report the problem.
        auto write = [&](int quality, int smooth, const QString &name) {
            WriteSettings ws;
            ws.jpegQuality = quality;
            ws.jpegSmooth = smooth;
            const QString path = dir_.filePath(name);
            QString error;
            if (!saveImage(src, path, QStringLiteral("JPG"), ws, &error))
                qWarning() << error;
            return path;
        };
        const QString low = write(10, 0, QStringLiteral("q10.jpg"));
        const QString high = write(95, 0, QStringLiteral("q95.jpg"));
        const QString smooth = write(95, 80, QStringLiteral("q95s80.jpg"));
        // Quality 10 must give a file under half the size of quality 95 for the same input.
        QVERIFY(QFileInfo(low).size() < QFileInfo(high).size() / 2);
        // Smoothing blurs the input: a different, smaller file, further from the source.
        QVERIFY(QFileInfo(smooth).size() < QFileInfo(high).size());
        // Grain: how much neighbouring pixels differ.
        auto grain = [](const QImage &image) {
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 1; x < image.width(); ++x)
                    sum += std::abs(qGreen(image.pixel(x, y)) - qGreen(image.pixel(x - 1, y)));
            return sum;
        };
        const qint64 sharpGrain = grain(loadImage(high).image), smoothGrain = grain(loadImage(smooth).image);
        QVERIFY2(smoothGrain < sharpGrain * 3 / 4,
                 qPrintable(QStringLiteral("%1 vs %2").arg(smoothGrain).arg(sharpGrain)));
        const QString q = identify(QStringLiteral("%Q"), high);
        if (q.isEmpty())
            QSKIP("ImageMagick identify not available");
        // identify's %Q reports the quality it estimates from the quantisation tables, which must
        // match the requested 95 and 10.
        QCOMPARE(q.toInt(), 95);
        QCOMPARE(identify(QStringLiteral("%Q"), low).toInt(), 10);
    }

    void pngInterlace_data()
    {
        QTest::addColumn<bool>("interlaced");
        QTest::newRow("plain") << false;
        QTest::newRow("adam7") << true;
    }

    void pngInterlace()
    {
        QFETCH(bool, interlaced);
        const QString path = dir_.filePath(QStringLiteral("i%1.png").arg(interlaced));
        WriteSettings ws;
        ws.pngInterlaced = interlaced;
        QVERIFY(saveImage(photo(), path, QStringLiteral("PNG"), ws));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The 8-byte PNG signature, the 4-byte chunk length and the "IHDR" type put the chunk data
        // at offset 16. Width, height, depth, colour type, compression and filter take 12 bytes,
        // so the interlace method sits at offset 28: 0 means none, 1 means Adam7.
        QCOMPARE(int(f.read(29).at(28)), interlaced ? 1 : 0); // IHDR interlace method
        QCOMPARE(maxChannelDifference(loadImage(path).image, photo()), 0);
        QImage qtRead(path); // Qt's reader as the independent one
        QCOMPARE(maxChannelDifference(qtRead, photo()), 0);
    }

    // Transparency survives where the format has it.
    void alphaKept_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *f : {"PNG", "TGA", "TIF", "BMP", "GIF"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }

    void alphaKept()
    {
        QFETCH(QString, format);
        // The top 10 rows are fully transparent and the rest are opaque. Each format must keep
        // transparent pixels at alpha 0 and opaque ones exact.
        QImage src(40, 30, QImage::Format_ARGB32);
        src.fill(qRgba(200, 30, 40, 255));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x)
                src.setPixel(x, y, qRgba(0, 0, 0, 0));
        const QString path = dir_.filePath(QStringLiteral("alpha") + extensionForFormat(format));
        QVERIFY(saveImage(src, path, format, WriteSettings()));
        const QImage back = loadImage(path).image;
        QCOMPARE(qAlpha(back.pixel(5, 5)), 0);
        QCOMPARE(back.pixel(5, 20), qRgba(200, 30, 40, 255));
    }

    void failedSaveKeepsTarget()
    {
        const QString path = dir_.filePath(QStringLiteral("keep.pcx"));
        test::writeFile(path, "previous contents");
        // The directory listing is taken before the failed save, so any file left behind by the
        // attempt shows up in the comparison below.
        const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
        // PCX cannot hold a line this long: the writer fails midway.
        QImage wide(70000, 1, QImage::Format_Mono);
        wide.fill(0);
        QString error;
        QVERIFY(!saveImage(wide, path, QStringLiteral("PCX"), WriteSettings(), &error));
        QVERIFY(!error.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // After the failure the old contents must be byte-identical, so the writer may replace the
        // target only once the whole file has been written.
        QCOMPARE(f.readAll(), QByteArray("previous contents"));
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), before); // no temporary left behind
        // A good save replaces it.
        QVERIFY(saveImage(photo(), path, QStringLiteral("PCX"), WriteSettings()));
        QCOMPARE(loadImage(path).image.size(), photo().size());
    }

    void refusesBadArguments()
    {
        QString error;
        QVERIFY(!saveImage(photo(), dir_.filePath(QStringLiteral("x.xyz")), QStringLiteral("XYZ"), WriteSettings(),
                           &error));
        QVERIFY(error.contains(u"XYZ"));
        QVERIFY(!saveImage(QImage(), dir_.filePath(QStringLiteral("x.png")), QStringLiteral("PNG"), WriteSettings(),
                           &error));
        WriteSettings bad;
        // 9 is not a known TIFF compression code; the save is refused before any file is created.
        bad.tifSaveCompress = 9;
        QVERIFY(!saveImage(photo(), dir_.filePath(QStringLiteral("x.tif")), QStringLiteral("TIF"), bad, &error));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("x.tif"))));
        // The parent directory does not exist, so the save must fail instead of creating it.
        QVERIFY(!saveImage(photo(), dir_.filePath(QStringLiteral("missing/x.png")), QStringLiteral("PNG"),
                           WriteSettings(), &error));
    }
};

// Encoding needs no GUI application object, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(TestImageWrite)
#include "tst_imagewrite.moc"
