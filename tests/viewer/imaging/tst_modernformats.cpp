// WebP, AVIF, HEIC and JPEG XL: samples are made at test time with the
// encoders Debian ships, then read back through the kit's entry points and
// the animated view. Damaged and hostile files must give the kit's error.
#include "ImageCompare.h"

#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ConvertSettings.h"
#include "cvnview/viewer/imaging/ImageConvertEngine.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

const QString kCorpus = QStringLiteral(CORVINA_SHARED_DIR "/corpora/exif-orientation/");

// Runs an encoder; skips the calling test when it is not installed.
#define ENCODE(args)                                                                                                   \
    do {                                                                                                               \
        const QStringList a = (args);                                                                                  \
        if (QStandardPaths::findExecutable(a.first()).isEmpty())                                                       \
            QSKIP(qPrintable(a.first()                                                                                 \
                             + QStringLiteral(" is not installed (apt-get install webp libavif-bin "                   \
                                              "libheif-examples libjxl-tools)")));                                     \
        QProcess p;                                                                                                    \
        p.start(a.first(), a.mid(1));                                                                                  \
        QVERIFY2(p.waitForFinished(120000) && p.exitCode() == 0,                                                       \
                 qPrintable(a.join(' ') + ": " + p.readAllStandardError()));                                           \
    } while (false)

// Smooth colour ramps with a sharp block: lossy coders keep it close,
// lossless ones exactly.
QImage sourcePicture(bool alpha, bool deep)
{
    QImage image(64, 48, deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = QColor::fromRgbF(x / 63.0f, y / 47.0f, 0.5f + 0.25f * ((x + y) % 2 ? 0.1f : 0.f),
                                        alpha ? 0.25f + 0.75f * (x / 63.0f) : 1.0f);
            if (x >= 8 && x < 24 && y >= 8 && y < 20)
                c = QColor::fromRgbF(0.1f, 0.8f, 0.2f, c.alphaF());
            if (deep) // a level between two 8-bit steps
                c = QColor::fromRgba64(c.rgba64().red() | 0x40, c.rgba64().green(), c.rgba64().blue(),
                                       c.rgba64().alpha());
            image.setPixelColor(x, y, c);
        }
    return alpha ? image : image.convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void putBe32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

void putLe24(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 3; ++i)
        b[at + i] = char(v >> (8 * i));
}

// A JPEG XL codestream that declares width x height and then ends: the size
// header in its longest form and all-default image metadata.
QByteArray jxlDeclaring(quint32 width, quint32 height)
{
    QByteArray b("\xff\x0a", 2);
    quint64 bits = 0;
    int used = 0;
    auto put = [&](quint64 value, int count) {
        bits |= value << used;
        used += count;
        while (used >= 8) {
            b.append(char(bits & 0xff));
            bits >>= 8;
            used -= 8;
        }
    };
    put(0, 1); // not small
    put(3, 2); // 30-bit height
    put(height - 1, 30);
    put(0, 3); // no ratio: the width follows
    put(3, 2);
    put(width - 1, 30);
    put(1, 1); // all default metadata
    put(0, 7);
    b.append(QByteArray(16, '\0'));
    return b;
}

} // namespace

class TestModernFormats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesLikeTheSource_data();
    void decodesLikeTheSource();
    void showsPhotosUpright_data();
    void showsPhotosUpright();
    void playsAnimatedWebp();
    void refusesBadFiles_data();
    void refusesBadFiles();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestModernFormats::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(sourcePicture(false, false).save(path("opaque.png")));
    QVERIFY(sourcePicture(true, false).save(path("alpha.png")));
    QVERIFY(sourcePicture(false, true).save(path("deep.png")));
}

void TestModernFormats::decodesLikeTheSource_data()
{
    QTest::addColumn<QStringList>("encoder"); // %1 the source, %2 the output
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("tolerance"); // largest channel difference

    const QString in = QStringLiteral("%1"), out = QStringLiteral("%2");
    QTest::newRow("WebP lossless") << QStringList{"cwebp", "-quiet", "-lossless", in, "-o", out} << "opaque.png"
                                   << "ll.webp"
                                   << "WebP" << 24 << 0;
    // 4:2:0 chroma blurs the colours along the green block's edges.
    QTest::newRow("WebP lossy") << QStringList{"cwebp", "-quiet", "-q", "95", in, "-o", out} << "opaque.png"
                                << "lossy.webp"
                                << "WebP" << 24 << 80;
    QTest::newRow("WebP alpha") << QStringList{"cwebp", "-quiet", "-lossless", "-exact", in, "-o", out} << "alpha.png"
                                << "alpha.webp"
                                << "WebP" << 32 << 0;
    QTest::newRow("AVIF lossless") << QStringList{"avifenc", "-s", "9", "-l", in, out} << "opaque.png"
                                   << "ll.avif"
                                   << "AVIF" << 24 << 0;
    QTest::newRow("AVIF 10 bit") << QStringList{"avifenc", "-s", "9", "-d", "10", "--min", "0", "--max", "10", in, out}
                                 << "deep.png"
                                 << "deep.avif"
                                 << "AVIF" << 30 << 24;
    QTest::newRow("AVIF alpha") << QStringList{"avifenc", "-s", "9", "-l", in, out} << "alpha.png"
                                << "alpha.avif"
                                << "AVIF" << 32 << 1;
    QTest::newRow("HEIC lossy") << QStringList{"heif-enc", "-q", "95", in, "-o", out} << "opaque.png"
                                << "lossy.heic"
                                << "HEIC" << 24 << 40;
    QTest::newRow("HEIC 10 bit") << QStringList{"heif-enc", "-q", "95", "-b", "10", in, "-o", out} << "deep.png"
                                 << "deep.heic"
                                 << "HEIC" << 30 << 40;
    QTest::newRow("JPEG XL lossless") << QStringList{"cjxl", "--quiet", "-d", "0", in, out} << "opaque.png"
                                      << "ll.jxl"
                                      << "JPEG XL" << 24 << 0;
    QTest::newRow("JPEG XL lossy alpha") << QStringList{"cjxl", "--quiet", "-d", "1", in, out} << "alpha.png"
                                         << "lossy.jxl"
                                         << "JPEG XL" << 32 << 24;
    QTest::newRow("JPEG XL 16 bit") << QStringList{"cjxl", "--quiet", "-d", "0", in, out} << "deep.png"
                                    << "deep.jxl"
                                    << "JPEG XL" << 48 << 1;
}

void TestModernFormats::decodesLikeTheSource()
{
    QFETCH(QStringList, encoder);
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(QString, format);
    QFETCH(int, bits);
    QFETCH(int, tolerance);
    encoder.replaceInStrings(QStringLiteral("%1"), path(source));
    encoder.replaceInStrings(QStringLiteral("%2"), path(output));
    ENCODE(encoder);

    const ImageInfo info = queryImageInfo(path(output));
    QVERIFY2(info.ok, qPrintable(info.error));
    QCOMPARE(info.formatName, format);
    QCOMPARE(QSize(info.width, info.height), QSize(64, 48));
    QCOMPARE(info.bitsPerPixel, bits);

    const LoadResult loaded = loadImage(path(output));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.formatName, format);
    const bool alpha = source == u"alpha.png";
    QCOMPARE(loaded.image.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The 16-bit source is compared as Qt brings it to 8 bits.
    const QImage reference = QImage(path(source)).convertToFormat(QImage::Format_ARGB32);
    const int difference = maxChannelDifference(loaded.image, reference);
    QVERIFY2(difference >= 0 && difference <= tolerance, qPrintable(QString::number(difference)));

    // Known by its content under another format's name.
    const QString disguised = path(QStringLiteral("disguised-") + output + QStringLiteral(".png"));
    QVERIFY(QFile::copy(path(output), disguised));
    const LoadResult fromDisguised = loadImage(disguised);
    QCOMPARE(fromDisguised.formatName, format);
    QCOMPARE(fromDisguised.image, loaded.image);

    // Asked for a thumbnail, any decoder gives a picture that still fills it.
    LoadOptions small;
    small.targetSize = QSize(16, 16);
    const LoadResult reduced = loadImage(path(output), small);
    QVERIFY2(reduced.ok(), qPrintable(reduced.error));
    QVERIFY(reduced.image.width() >= 16 && reduced.image.width() <= 64);
    QCOMPARE(reduced.image.width() * 3, reduced.image.height() * 4);
    if (format == u"WebP")
        QCOMPARE(reduced.image.size(), QSize(16, 12)); // libwebp scales while decoding

    // Converted to PNG, the picture is the one shown.
    ConvertSettings png;
    png.formatIndex = 3;
    QString why;
    QCOMPARE(ImageConvertEngine::convert(path(output), path(output + QStringLiteral(".png")), png, &why),
             ImageConvertEngine::Outcome::Written);
    QCOMPARE(maxChannelDifference(QImage(path(output + QStringLiteral(".png"))), loaded.image), 0);
}

void TestModernFormats::showsPhotosUpright_data()
{
    // The corpus photo stored on its side with EXIF orientation 6.
    QTest::addColumn<QStringList>("encoder");
    QTest::addColumn<QString>("output");
    const QString in = kCorpus + QStringLiteral("Landscape_6.jpg");
    // cwebp keeps the EXIF chunk; the pixels stay on their side.
    QTest::newRow("WebP EXIF") << QStringList{"cwebp", "-quiet", "-metadata", "exif", in, "-o", "%2"} << "l6.webp";
    // heif-enc copies the EXIF block and adds no rotation box.
    QTest::newRow("HEIC EXIF") << QStringList{"heif-enc", "-q", "60", in, "-o", "%2"} << "l6.heic";
    // avifenc adds a rotation box and keeps the EXIF tag as it was: turning
    // by both would lay the photo down again.
    QTest::newRow("AVIF irot and EXIF") << QStringList{"avifenc", "-s", "10", in, "%2"} << "l6.avif";
    // cjxl moves the tag into the codestream.
    QTest::newRow("JPEG XL") << QStringList{"cjxl", "--quiet", in, "%2"} << "l6.jxl";
}

void TestModernFormats::showsPhotosUpright()
{
    QFETCH(QStringList, encoder);
    QFETCH(QString, output);
    const QImage upright(kCorpus + QStringLiteral("Landscape_0.jpg"));
    if (upright.isNull())
        QSKIP("the orientation corpus is missing");
    encoder.replaceInStrings(QStringLiteral("%2"), path(output));
    ENCODE(encoder);

    const ImageInfo info = queryImageInfo(path(output));
    QVERIFY2(info.ok, qPrintable(info.error));
    QCOMPARE(QSize(info.width, info.height), upright.size());
    const LoadResult loaded = loadImage(path(output));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), upright.size());
    QVERIFY2(photoDifference(loaded.image, upright) < 12,
             qPrintable(QString::number(photoDifference(loaded.image, upright))));
    // A reduced decode is upright too, and fills the upright target.
    LoadOptions small;
    small.targetSize = QSize(450, 300);
    const LoadResult reduced = loadImage(path(output), small);
    QVERIFY2(reduced.ok(), qPrintable(reduced.error));
    QVERIFY(reduced.image.width() >= 450 && reduced.image.width() > reduced.image.height());
    QVERIFY(photoDifference(reduced.image, upright) < 12);
}

void TestModernFormats::playsAnimatedWebp()
{
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    QStringList args{"img2webp", "-loop", "3", "-lossless"};
    const int delays[] = {80, 250, 40};
    for (int i = 0; i < 3; ++i) {
        QImage frame(20, 10, QImage::Format_RGB32);
        frame.fill(colours[i]);
        const QString name = path(QStringLiteral("f%1.png").arg(i));
        QVERIFY(frame.save(name));
        args << "-d" << QString::number(delays[i]) << name;
    }
    args << "-o" << path("anim.webp");
    ENCODE(args);

    const ImageInfo info = queryImageInfo(path("anim.webp"));
    QVERIFY2(info.ok, qPrintable(info.error));
    QCOMPARE(info.frameCount, 3);
    QCOMPARE(FileKindOf(path("anim.webp")), FileKind::AnimatedGif); // played by the animated view
    // A still of an animation is a chosen frame.
    LoadOptions second;
    second.pageOrFrame = 1;
    QCOMPARE(loadImage(path("anim.webp"), second).image.pixelColor(5, 5), QColor(Qt::green));

    TGIFImage view;
    QVERIFY2(view.setFileName(path("anim.webp")), qPrintable(view.errorString()));
    QCOMPARE(view.frameCount(), 3);
    QCOMPARE(view.fileLoopCount(), 2); // three passes: two repetitions
    view.setAnimate(false); // stepped by hand
    view.setLoop(false);
    QSignalSpy finished(&view, &TGIFImage::finished);
    int steps = 0;
    do {
        const int at = view.currentFrameIndex();
        QCOMPARE(view.currentFrame().pixelColor(10, 5), colours[at]);
        QCOMPARE(view.currentDelayMs(), delays[at] < TGIFImage::kMinDelayMs ? TGIFImage::kDefaultDelayMs : delays[at]);
        ++steps;
    } while (view.stepFrame() && steps < 100);
    QCOMPARE(steps, 9); // three frames, three passes
    QCOMPARE(finished.count(), 1);
}

void TestModernFormats::refusesBadFiles_data()
{
    // A damaged copy of a sample: cut, overwritten or made to lie about its
    // size. "mayDecode": lossy data can be damaged into other valid data.
    QTest::addColumn<QStringList>("encoder");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("mayDecode");
    QTest::addColumn<QString>("error"); // a part of the expected message

    const QStringList webp{"cwebp", "-quiet", "-q", "80", "%1", "-o", "%2"};
    const QStringList webpAlpha{"cwebp", "-quiet", "-lossless", "%3", "-o", "%2"};
    const QStringList avif{"avifenc", "-s", "10", "%1", "%2"};
    const QStringList heic{"heif-enc", "-q", "50", "%1", "-o", "%2"};
    const QStringList jxl{"cjxl", "--quiet", "%1", "%2"};
    const QString tooLarge = QStringLiteral("Picture too large");
    for (const auto &[name, encoder] :
         {std::pair{"WebP", webp}, std::pair{"AVIF", avif}, std::pair{"HEIC", heic}, std::pair{"JPEG XL", jxl}}) {
        QTest::addRow("%s truncated header", name) << encoder << "head" << false << QString();
        QTest::addRow("%s truncated data", name) << encoder << "half" << false << QString();
        QTest::addRow("%s corrupt data", name) << encoder << "corrupt" << true << QString();
    }
    // Sizes over the kit's limit are refused before any decoding.
    QTest::newRow("WebP huge canvas") << webpAlpha << "webp-canvas" << false << tooLarge;
    QTest::newRow("HEIC huge size") << heic << "ispe" << false << tooLarge;
    QTest::newRow("AVIF huge size") << avif << "ispe" << false << tooLarge;
    QTest::newRow("JPEG XL huge size") << QStringList() << "jxl-huge" << false << tooLarge;
    // 100,000 x 1: only JPEG XL can hold it; the others are made to claim it.
    QTest::newRow("JPEG XL 100000 x 1") << QStringList{"cjxl", "--quiet", "-d", "0", "%4", "%2"} << "none" << true
                                        << QString();
    QTest::newRow("WebP claims 100000 x 1") << webpAlpha << "webp-wide" << false << QString();
    QTest::newRow("HEIC claims 100000 x 1") << heic << "ispe-wide" << false << QString();
}

void TestModernFormats::refusesBadFiles()
{
    QFETCH(QStringList, encoder);
    QFETCH(QString, damage);
    QFETCH(bool, mayDecode);
    QFETCH(QString, error);
    const QString out = path(QStringLiteral("bad-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    if (!encoder.isEmpty()) {
        if (damage == u"none") {
            QImage wide(100000, 1, QImage::Format_RGB32);
            for (int x = 0; x < wide.width(); ++x)
                wide.setPixel(x, 0, qRgb(x % 256, (x / 256) % 256, 77));
            QVERIFY(wide.save(path("wide.png")));
        }
        encoder.replaceInStrings(QStringLiteral("%1"), path("opaque.png"));
        encoder.replaceInStrings(QStringLiteral("%2"), out);
        encoder.replaceInStrings(QStringLiteral("%3"), path("alpha.png"));
        encoder.replaceInStrings(QStringLiteral("%4"), path("wide.png"));
        ENCODE(encoder);
    }
    QByteArray bytes = readAll(out);
    if (damage == u"head") {
        bytes.truncate(20);
    } else if (damage == u"half") {
        bytes.truncate(bytes.size() / 2);
    } else if (damage == u"corrupt") {
        for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; i += 7)
            bytes[i] = char(bytes[i] ^ 0x5a);
    } else if (damage == u"webp-canvas" || damage == u"webp-wide") {
        // Lossless with alpha is a plain VP8L chunk: wrap it in an extended
        // header of an animation whose canvas says otherwise.
        QVERIFY(bytes.mid(12, 4) == "VP8L");
        const bool wide = damage == u"webp-wide";
        QByteArray vp8x("VP8X\x0a\0\0\0\x12\0\0\0", 12);
        vp8x.append(QByteArray(6, '\0'));
        putLe24(vp8x, 12, (wide ? 100000 : 20000) - 1);
        putLe24(vp8x, 15, (wide ? 1 : 20000) - 1);
        bytes.insert(12, vp8x);
        const quint32 riff = quint32(bytes.size() - 8);
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = char(riff >> (8 * i));
    } else if (damage.startsWith(u"ispe")) {
        // The image spatial extents property of every image in the file.
        const bool wide = damage == u"ispe-wide";
        for (qsizetype at = bytes.indexOf("ispe"); at >= 0; at = bytes.indexOf("ispe", at + 4)) {
            putBe32(bytes, at + 8, wide ? 100000 : 60000);
            putBe32(bytes, at + 12, wide ? 1 : 60000);
        }
    } else if (damage == u"jxl-huge") {
        bytes = jxlDeclaring(100000, 100000);
    }
    QVERIFY(writeAll(out, bytes));

    const ImageInfo info = queryImageInfo(out);
    const LoadResult loaded = loadImage(out);
    if (loaded.ok()) {
        QVERIFY2(mayDecode, "a damaged file was read as good");
        QVERIFY(info.ok);
        QCOMPARE(loaded.image.size(), QSize(info.width, info.height));
    } else {
        QVERIFY(!loaded.error.isEmpty());
        QVERIFY2(loaded.error.contains(error), qPrintable(loaded.error));
    }
    // The animated view refuses it with the same kind of message.
    if (!loaded.ok() && out.endsWith(u"WebP-huge-canvas")) {
        TGIFImage view;
        QVERIFY(!view.setFileName(out));
        QVERIFY2(view.errorString().contains(error), qPrintable(view.errorString()));
    }
}

QTEST_MAIN(TestModernFormats)
#include "tst_modernformats.moc"
