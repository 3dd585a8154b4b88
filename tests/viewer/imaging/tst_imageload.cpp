// Loading behaviour beyond the corpora: reduced-scale JPEG decoding,
// progress and cancel, the pixel limit, and damaged or hostile files.
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace corvina;

namespace {

// Each channel wraps every 256 pixels, so larger pictures repeat ramps; pixel (300, 10) is (44,
// 10, 54).
QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return img;
}

// An unreadable file gives an empty array, which damagedFiles checks for before using it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestImageLoad : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Written once in initTestCase and shared by jpegTargetSize, progressAndCancel and
    // truncatedJpegWarns, so those must not change it.
    QString jpeg_;

private slots:
    void initTestCase()
    {
        jpeg_ = dir_.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(saveImage(photo(800, 600), jpeg_, QStringLiteral("JPG"), WriteSettings()));
    }

    void jpegTargetSize_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("expected");
        // An empty target asks for full size. Each expected size is the smallest of 1, 1/2, 1/4
        // and 1/8 of 800 x 600 not smaller than the picture fitted into the target: 300 x 300 fits
        // it to 300 x 225, so 1/4 (200 x 150) is too small and 1/2 (400 x 300) is expected.
        QTest::newRow("full") << QSize() << QSize(800, 600);
        QTest::newRow("quarter") << QSize(200, 150) << QSize(200, 150);
        QTest::newRow("eighth") << QSize(100, 100) << QSize(100, 75);
        QTest::newRow("between halves") << QSize(300, 300) << QSize(400, 300);
        QTest::newRow("larger than picture") << QSize(2000, 2000) << QSize(800, 600);
    }

    void jpegTargetSize()
    {
        QFETCH(QSize, target);
        QFETCH(QSize, expected);
        LoadOptions o;
        o.targetSize = target;
        const LoadResult r = loadImage(jpeg_, o);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.image.size(), expected);
    }

    void progressAndCancel()
    {
        QList<int> seen;
        LoadOptions o;
        // Returning true lets the load go on; the reports must start at 0, end at 100, never go
        // down and number more than ten.
        o.progress = [&seen](int p) {
            seen << p;
            return true;
        };
        QVERIFY(loadImage(jpeg_, o).ok());
        QCOMPARE(seen.first(), 0);
        QCOMPARE(seen.last(), 100);
        QVERIFY(seen.size() > 10);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));

        // Returning false once progress reaches 50 must stop the load, mark it cancelled and
        // return no picture.
        o.progress = [](int p) { return p < 50; };
        const LoadResult r = loadImage(jpeg_, o);
        QVERIFY(r.cancelled);
        QVERIFY(r.image.isNull());
        // Cancel before decoding, for a format decoded in one go.
        const QString png = dir_.filePath(QStringLiteral("p.png"));
        QVERIFY(saveImage(photo(50, 50), png, QStringLiteral("PNG"), WriteSettings()));
        o.progress = [](int) { return false; };
        QVERIFY(loadImage(png, o).cancelled);
    }

    void pageAndFrameSelection()
    {
        const QString ico =
            QStringLiteral(CORVINA_SHARED_DIR "/corpora/ico/image-rs/multiple_entries_with_different_bit_depth.ico");
        LoadOptions o;
        // With no page chosen the 48 x 48 entry is taken; index 1 is the 16 x 16 entry and an
        // index past the last entry fails.
        QCOMPARE(loadImage(ico, o).image.size(), QSize(48, 48)); // the best entry by default
        o.pageOrFrame = 1;
        QCOMPARE(loadImage(ico, o).image.size(), QSize(16, 16));
        o.pageOrFrame = 99;
        QVERIFY(!loadImage(ico, o).ok());
    }

    // Headers that claim absurd sizes are refused before any allocation.
    void pixelLimit_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("bmp") << "BMP";
        QTest::newRow("png") << "PNG";
        QTest::newRow("gif") << "GIF";
        QTest::newRow("tga") << "TGA";
        QTest::newRow("pcx") << "PCX";
        QTest::newRow("jpg") << "JPG";
    }

    void pixelLimit()
    {
        QFETCH(QString, format);
        // e.g. dir/bigbmp.bmp for BMP, so each format writes its own file.
        const QString path = dir_.filePath(QStringLiteral("big") + format.toLower() + "." + format.toLower());
        QVERIFY(saveImage(photo(16, 16), path, format, WriteSettings()));
        QByteArray d = readAll(path);
        // Patch the size fields to 60000 x 60000.
        const quint16 s16 = 60000;
        // BMP keeps width and height as signed 32-bit little-endian at bytes 18 and 22; PNG's IHDR
        // keeps them big-endian at 16 and 20.
        if (format == u"BMP") {
            qToLittleEndian<qint32>(60000, d.data() + 18);
            qToLittleEndian<qint32>(60000, d.data() + 22);
        } else if (format == u"PNG") {
            qToBigEndian<quint32>(60000, d.data() + 16);
            qToBigEndian<quint32>(60000, d.data() + 20);
        } else if (format == u"GIF") {
            // GIF's logical screen size and TGA's image size are 16-bit little-endian at 6/8 and
            // 12/14.
            qToLittleEndian(s16, d.data() + 6);
            qToLittleEndian(s16, d.data() + 8);
        } else if (format == u"TGA") {
            qToLittleEndian(s16, d.data() + 12);
            qToLittleEndian(s16, d.data() + 14);
        } else if (format == u"PCX") {
            // PCX stores the inclusive last column and row, so 59999 means 60000 pixels; bytes
            // 66–67 hold the bytes per line, raised to match the width.
            qToLittleEndian<quint16>(59999, d.data() + 8);
            qToLittleEndian<quint16>(59999, d.data() + 10);
            qToLittleEndian<quint16>(60000, d.data() + 66);
        } else {
            // The first baseline SOF marker; its height and width follow the two marker bytes, two
            // length bytes and one precision byte, hence +5 and +7.
            const int sof = d.indexOf("\xFF\xC0");
            QVERIFY(sof > 0);
            qToBigEndian(s16, d.data() + sof + 5);
            qToBigEndian(s16, d.data() + sof + 7);
        }
        test::writeFile(path, d);
        const ImageInfo info = queryImageInfo(path);
        // The query may refuse the header outright, but if it accepts it must report the patched
        // size.
        QVERIFY(!info.ok || (info.width == 60000 && info.height == 60000));
        const LoadResult r = loadImage(path);
        QVERIFY(!r.ok());
        // When the size was readable, the refusal must be the pixel-limit message with both
        // dimensions filled in.
        if (info.ok)
            QCOMPARE(r.error, QString::fromLatin1(kPixelLimitMessage).arg(60000).arg(60000));
    }

    // Truncations and random byte changes of a small file of every format:
    // never a crash or a hang; a failure always has an error text.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *f : {"BMP", "JPG", "GIF", "PNG", "PCX", "TIF", "TGA"})
            QTest::newRow(f) << QString::fromLatin1(f);
        QTest::newRow("ICO") << "ICO";
        QTest::newRow("WMF") << "WMF";
    }

    void damagedFiles()
    {
        QFETCH(QString, format);
        QByteArray good;
        QString suffix = format.toLower();
        if (format == u"ICO") {
            // ICO and WMF rows take a sample from the corpus instead of writing one with
            // saveImage.
            good = readAll(QStringLiteral(CORVINA_SHARED_DIR "/corpora/ico/image-rs/bmp-24bpp-mask.ico"));
        } else if (format == u"WMF") {
            good = readAll(QStringLiteral(CORVINA_SHARED_DIR "/corpora/wmf/libwmf-examples/sample2.wmf"));
        } else {
            const QString src = dir_.filePath(QStringLiteral("good.") + suffix);
            WriteSettings ws;
            ws.tifSaveCompress = sLZW;
            QVERIFY(saveImage(photo(40, 30), src, format, ws));
            good = readAll(src);
        }
        QVERIFY(!good.isEmpty());
        // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
        QRandomGenerator rng(1234);
        const QString path = dir_.filePath(QStringLiteral("damaged.") + suffix);
        for (int round = 0; round < 60; ++round) {
            QByteArray d = good;
            if (round < 20) {
                // Rounds 0 to 19 keep round/20 of the file: round 0 leaves it empty, round 10
                // keeps half, and the whole file is never kept.
                d.truncate(qsizetype(good.size() * round / 20));
            } else {
                // Damage the header area mostly, where lengths and sizes live.
                const int span = std::min<int>(int(d.size()), round % 2 ? 64 : int(d.size()));
                for (int k = 0; k < 4; ++k)
                    d[rng.bounded(span)] = char(rng.bounded(256));
            }
            test::writeFile(path, d);
            const ImageInfo info = queryImageInfo(path);
            QVERIFY(info.ok || !info.error.isEmpty());
            const LoadResult r = loadImage(path);
            QVERIFY(r.ok() || !r.error.isEmpty());
            // The product is taken in 64 bits so a huge width times height cannot overflow before
            // the comparison.
            if (r.ok())
                QVERIFY(qint64(r.image.width()) * r.image.height() <= kMaxImagePixels);
        }
    }

    // A JPEG cut short still gives a picture (the rest padded), and the load
    // says it is damaged; an intact one says nothing.
    void truncatedJpegWarns()
    {
        const QByteArray whole = readAll(jpeg_);
        // The intact file is loaded first, so the warning below is known to come from the cut.
        QVERIFY(loadImage(jpeg_).warning.isEmpty());
        const QString cut = dir_.filePath(QStringLiteral("cut.jpg"));
        // Only the first half of the bytes is kept, yet the full 800 x 600 size must still come
        // back.
        test::writeFile(cut, whole.left(whole.size() / 2));
        const LoadResult r = loadImage(cut);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.image.size(), QSize(800, 600));
        QCOMPARE(r.warning, QStringLiteral("Premature end of JPEG file"));
    }

    void missingAndEmptyFiles()
    {
        // A missing file must give error text from the load and a failed query.
        QVERIFY(!loadImage(dir_.filePath(QStringLiteral("nothing.png"))).error.isEmpty());
        QVERIFY(!queryImageInfo(dir_.filePath(QStringLiteral("nothing.png"))).ok);
        const QString empty = dir_.filePath(QStringLiteral("empty.bmp"));
        // A zero-byte file, and plain text under a .png name, must both be refused.
        test::writeFile(empty, QByteArray());
        QVERIFY(!loadImage(empty).ok());
        const QString text = dir_.filePath(QStringLiteral("text.png"));
        test::writeFile(text, "this is not a picture");
        QVERIFY(!loadImage(text).ok());
        QVERIFY(!queryImageInfo(text).ok);
    }
};

QTEST_GUILESS_MAIN(TestImageLoad)
#include "tst_imageload.moc"
