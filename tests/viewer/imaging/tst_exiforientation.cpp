// Photos turned upright by their EXIF orientation: the corpus's nine
// landscapes must all look like the untagged one, at full size, reduced,
// after a save and a batch conversion; lying or odd tags and extreme
// shapes never turn or break anything.
#include "cvnview/viewer/imaging/ExifOrientation.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageConvertEngine.h"
#include "ImageCompare.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>
#include <zlib.h>

using namespace corvina;

namespace {

const QString kCorpus = QStringLiteral(CORVINA_SHARED_DIR "/corpora/exif-orientation/");

// An EXIF block ("Exif\0\0" and a TIFF structure) holding one orientation
// entry; count and offsets can be made to lie.
QByteArray exifBlock(int orientation, bool bigEndian, quint32 ifdOffset = 8, quint16 entries = 1, quint32 count = 1)
{
    QByteArray b("Exif\0\0", 6);
    auto u16 = [&](quint16 v) {
        if (bigEndian)
            b.append(char(v >> 8)).append(char(v & 0xFF));
        else
            b.append(char(v & 0xFF)).append(char(v >> 8));
    };
    auto u32 = [&](quint32 v) {
        if (bigEndian) {
            u16(quint16(v >> 16));
            u16(quint16(v));
        } else {
            u16(quint16(v));
            u16(quint16(v >> 16));
        }
    };
    b.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(ifdOffset);
    u16(entries);
    u16(0x0112); // Orientation
    u16(3); // SHORT
    u32(count);
    u16(quint16(orientation));
    u16(0);
    u32(0); // no next directory
    return b;
}

// Wide, red at the top left, blue below it, white on the right.
QImage quarters()
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, y < 4 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

// The picture as a JPEG with the block as its first APP1.
QByteArray taggedJpeg(const QByteArray &exif, int claimedLength = -1, const QImage &picture = quarters())
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    const int length = claimedLength >= 0 ? claimedLength : int(exif.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// The picture as a PNG with an eXIf chunk (a bare TIFF structure) after IHDR.
QByteArray pngWithExif(const QByteArray &exif, const QImage &picture = quarters())
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QByteArray tiff = exif.mid(6);
    QByteArray chunk;
    const quint32 len = quint32(tiff.size());
    chunk.append(char(len >> 24)).append(char(len >> 16)).append(char(len >> 8)).append(char(len));
    const QByteArray body = QByteArray("eXIf") + tiff;
    chunk.append(body);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    chunk.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return png.left(33) + chunk + png.mid(33); // signature and IHDR first
}

// The picture as a TIFF with an orientation tag.
QByteArray tiffWithOrientation(const QString &path, int orientation)
{
    const QImage image = quarters().convertToFormat(QImage::Format_RGB888);
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height());
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    for (int y = 0; y < image.height(); ++y)
        TIFFWriteScanline(tif, const_cast<uchar *>(image.constScanLine(y)), uint32_t(y), 0);
    TIFFClose(tif);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestExifOrientation : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QImage m_upright;

private slots:
    void initTestCase()
    {
        const LoadResult upright = loadImage(kCorpus + QStringLiteral("Landscape_0.jpg"));
        QVERIFY2(upright.ok(), qPrintable(upright.error));
        QCOMPARE(upright.image.size(), QSize(1800, 1200));
        m_upright = upright.image;
    }

    void corpusComesOutUpright_data()
    {
        QTest::addColumn<int>("orientation");
        for (int i = 1; i <= 8; ++i)
            QTest::addRow("orientation %d", i) << i;
    }

    // Whole, reduced for the preview, in the status bar's figures, and
    // after a save (no viewer then turns it twice).
    void corpusComesOutUpright()
    {
        QFETCH(int, orientation);
        const QString path = kCorpus + QStringLiteral("Landscape_%1.jpg").arg(orientation);
        const LoadResult whole = loadImage(path);
        QVERIFY2(whole.ok(), qPrintable(whole.error));
        QCOMPARE(whole.image.size(), QSize(1800, 1200));
        QVERIFY2(photoDifference(whole.image, m_upright) < 6,
                 qPrintable(QString::number(photoDifference(whole.image, m_upright))));

        LoadOptions reduced;
        reduced.targetSize = QSize(450, 300);
        const LoadResult small = loadImage(path, reduced);
        QVERIFY(small.ok());
        QCOMPARE(small.image.size(), QSize(450, 300));
        QVERIFY(photoDifference(small.image, m_upright) < 6);

        const ImageInfo info = queryImageInfo(path);
        QCOMPARE(QSize(info.width, info.height), QSize(1800, 1200));

        const QString saved = m_dir.filePath(QStringLiteral("saved%1.jpg").arg(orientation));
        QVERIFY(saveImage(whole.image, saved, QStringLiteral("JPG"), WriteSettings()));
        const LoadResult again = loadImage(saved);
        QCOMPARE(again.image.size(), QSize(1800, 1200));
        QVERIFY(photoDifference(again.image, m_upright) < 8);

        // Batch conversion, to a format without the tag and to JPEG, halved.
        ConvertSettings halved;
        halved.resize = ConvertSettings::ResizeMode::ByPercent;
        halved.percent = QSize(50, 50);
        for (int format : {0, 1}) {
            halved.formatIndex = format;
            const QString converted =
                m_dir.filePath(QStringLiteral("converted%1").arg(orientation)) + halved.extension();
            QString error;
            QCOMPARE(ImageConvertEngine::convert(path, converted, halved, &error),
                     ImageConvertEngine::Outcome::Written);
            const LoadResult out = loadImage(converted);
            QCOMPARE(out.image.size(), QSize(900, 600));
            QVERIFY2(photoDifference(out.image, m_upright) < 8, qPrintable(converted));
            QCOMPARE(queryImageInfo(converted).orientation, 1);
        }
    }

    // The test itself tells a turned photo from an upright one.
    void comparisonSeesATurn()
    {
        QVERIFY(photoDifference(m_upright.mirrored(true, true), m_upright) > 20);
        QVERIFY(photoDifference(m_upright.mirrored(true, false), m_upright) > 20);
    }

    void tags_data()
    {
        QVERIFY(m_dir.isValid());
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QSize>("size"); // as shown
        QTest::addColumn<bool>("redOnTop"); // the red quarter ends up at the top left
        QTest::newRow("none") << taggedJpeg(QByteArray()) << QSize(16, 8) << true;
        QTest::newRow("6, little-endian") << taggedJpeg(exifBlock(6, false)) << QSize(8, 16) << false;
        QTest::newRow("6, big-endian") << taggedJpeg(exifBlock(6, true)) << QSize(8, 16) << false;
        QTest::newRow("8") << taggedJpeg(exifBlock(8, false)) << QSize(8, 16) << false;
        QTest::newRow("0 is no turn") << taggedJpeg(exifBlock(0, false)) << QSize(16, 8) << true;
        QTest::newRow("9 is no turn") << taggedJpeg(exifBlock(9, true)) << QSize(16, 8) << true;
        QTest::newRow("directory past the block")
            << taggedJpeg(exifBlock(6, false, 0x7FFFFFF0)) << QSize(16, 8) << true;
        QTest::newRow("entry count past the block")
            << taggedJpeg(exifBlock(6, false, 8, 5000)) << QSize(8, 16) << false;
        // As many values as would fill 8 GiB, "stored" far outside the block.
        QTest::newRow("value count past the block")
            << taggedJpeg(exifBlock(6, false, 8, 1, 0x7FFFFFFF)) << QSize(16, 8) << true;
        QTest::newRow("block cut short") << taggedJpeg(exifBlock(6, false).left(16)) << QSize(16, 8) << true;
        QTest::newRow("PNG eXIf 6") << pngWithExif(exifBlock(6, false)) << QSize(8, 16) << false;
        QTest::newRow("PNG eXIf 9") << pngWithExif(exifBlock(9, true)) << QSize(16, 8) << true;
        QTest::newRow("TIFF 6") << tiffWithOrientation(m_dir.filePath(QStringLiteral("t6.tif")), 6) << QSize(8, 16)
                                << false;
        QTest::newRow("TIFF 3") << tiffWithOrientation(m_dir.filePath(QStringLiteral("t3.tif")), 3) << QSize(16, 8)
                                << false;
        QTest::newRow("block claims more than the file")
            << taggedJpeg(exifBlock(6, false), 0xFFF0) << QSize(-1, -1) << true;
    }

    void tags()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(QSize, size);
        QFETCH(bool, redOnTop);
        const char *suffix = jpeg.startsWith("\x89PNG")        ? "png"
            : (jpeg.startsWith("II") || jpeg.startsWith("MM")) ? "tif"
                                                               : "jpg";
        const QString path = m_dir.filePath(QStringLiteral("tagged.") + QLatin1String(suffix));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(jpeg);
        f.close();
        const LoadResult r = loadImage(path);
        if (!size.isValid()) {
            // A broken file: the kit's error or a picture, never a crash.
            QVERIFY(r.ok() || !r.error.isEmpty());
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.image.size(), size);
        const ImageInfo info = queryImageInfo(path);
        QCOMPARE(QSize(info.width, info.height), size);
        const QRgb corner = r.image.pixel(1, 1);
        QCOMPARE(qRed(corner) > 128 && qBlue(corner) < 128, redOnTop);
    }

    // One row or column of pixels as long as the format allows (JPEG
    // stops at 65,500), red (black in grey) at its start, also turned to
    // stand upright.
    void longThinPictures_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size"); // as shown
        QTest::addColumn<bool>("startAtEnd"); // the red start comes out at the far end
        QImage jpegRow(65500, 1, QImage::Format_RGB32);
        jpegRow.fill(Qt::white);
        QImage pngRow(100000, 1, QImage::Format_RGB32);
        pngRow.fill(Qt::white);
        for (int x = 0; x < 64; ++x) {
            jpegRow.setPixel(x, 0, qRgb(255, 0, 0));
            pngRow.setPixel(x, 0, qRgb(255, 0, 0));
        }
        QTest::newRow("JPEG 65500 x 1") << taggedJpeg({}, -1, jpegRow) << QSize(65500, 1) << false;
        QTest::newRow("JPEG 65500 x 1, 6") << taggedJpeg(exifBlock(6, false), -1, jpegRow) << QSize(1, 65500) << false;
        QTest::newRow("JPEG 65500 x 1, 3") << taggedJpeg(exifBlock(3, true), -1, jpegRow) << QSize(65500, 1) << true;
        QTest::newRow("JPEG 65500 x 1, 8") << taggedJpeg(exifBlock(8, true), -1, jpegRow) << QSize(1, 65500) << true;
        QImage greyRow(65500, 1, QImage::Format_Grayscale8);
        greyRow.fill(255);
        std::fill_n(greyRow.scanLine(0), 64, uchar(0));
        QTest::newRow("grey JPEG, 6") << taggedJpeg(exifBlock(6, false), -1, greyRow) << QSize(1, 65500) << false;
        QTest::newRow("grey JPEG, 2") << taggedJpeg(exifBlock(2, false), -1, greyRow) << QSize(65500, 1) << true;
        QTest::newRow("PNG 100000 x 1") << pngWithExif(exifBlock(1, false), pngRow) << QSize(100000, 1) << false;
        QTest::newRow("PNG 100000 x 1, 6") << pngWithExif(exifBlock(6, false), pngRow) << QSize(1, 100000) << false;
    }

    void longThinPictures()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(bool, startAtEnd);
        QVERIFY(!file.isEmpty());
        const QString path =
            m_dir.filePath(file.startsWith("\x89PNG") ? QStringLiteral("long.png") : QStringLiteral("long.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
        f.close();
        const ImageInfo info = queryImageInfo(path);
        QVERIFY2(info.ok, qPrintable(info.error));
        QCOMPARE(QSize(info.width, info.height), size);
        const LoadResult r = loadImage(path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.image.size(), size);
        const QPoint last(size.width() - 1, size.height() - 1);
        const QPoint inset(std::min(1, last.x()), std::min(1, last.y()));
        const QPoint start = startAtEnd ? last - inset : inset;
        // Red, or dark in grey, at the start; white at the other end.
        const QRgb dark = r.image.pixel(start);
        QVERIFY2(qGreen(dark) < 80, qPrintable(QString::number(dark, 16)));
        const QRgb white = r.image.pixel(last - start);
        QVERIFY2(qGreen(white) > 200, qPrintable(QString::number(white, 16)));
        // A screen-sized decode of it works too.
        LoadOptions screen;
        screen.targetSize = QSize(1280, 800);
        QVERIFY(loadImage(path, screen).ok());
    }
};

QTEST_GUILESS_MAIN(TestExifOrientation)
#include "tst_exiforientation.moc"
