// Decodes the shared test corpora and compares with their references;
// checks that the header query agrees with the decoder and that broken
// files are refused cleanly.
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "tests/viewer/imaging/ImageCompare.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

// Joins a path under the shared corpora root; an empty rel gives the root itself, which
// initTestCase checks before anything else runs.
QString corpus(const QString &rel)
{
    return QStringLiteral(CORVINA_SHARED_DIR "/corpora/") + rel;
}

// Reference pictures are read with Qt's own readers, independent of the kit.
QImage reference(const QString &path)
{
    // Auto-transform is off, so a reference is compared as its pixels are stored, with no
    // orientation the file may carry applied to it.
    QImageReader r(path);
    r.setAutoTransform(false);
    return r.read();
}

} // namespace

class TestImageCorpora : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test of the class, so a checkout without the corpora
        // reports skips rather than empty data tables.
        if (!QDir(corpus(QString())).exists())
            QSKIP("shared corpora not present");
    }

    void decodesLikeReference_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ref");
        // Largest per-channel difference allowed by maxChannelDifference: 1 for most suites, 0
        // (exact) for GIF frames.
        QTest::addColumn<int>("tolerance");
        // PngSuite: every colour type, depth and interlace against BMP references.
        const QDir png(corpus(QStringLiteral("png/pngsuite")));
        for (const QString &f : png.entryList({QStringLiteral("*.png")}, QDir::Files)) {
            const QString ref =
                corpus(QStringLiteral("png/pngsuite-reference-bmp/")) + QFileInfo(f).completeBaseName() + ".bmp";
            // Names starting with x are left out here because refusesBrokenFiles expects exactly
            // those to be refused; a file with no BMP reference of the same base name is skipped.
            if (f.startsWith(u'x') || !QFile::exists(ref))
                continue;
            QTest::newRow(qPrintable("png/" + f)) << png.filePath(f) << ref << 1;
        }
        // bmpsuite: the good files that come with a reference.
        const QDir bmp(corpus(QStringLiteral("bmp/bmpsuite/good")));
        for (const QString &f : bmp.entryList({QStringLiteral("*.bmp")}, QDir::Files)) {
            // The bmpsuite reference sits beside the BMP under the same base name with .png, e.g.
            // g/rgb24.bmp against rgb24.png.
            const QString ref = bmp.filePath(QFileInfo(f).completeBaseName() + ".png");
            if (QFile::exists(ref))
                QTest::newRow(qPrintable("bmp/" + f)) << bmp.filePath(f) << ref << 1;
        }
        const QDir tga(corpus(QStringLiteral("tga/testsuite")));
        for (const QString &f : tga.entryList({QStringLiteral("*.tga")}, QDir::Files)) {
            // Here the reference keeps the whole file name and adds .png in a sibling directory:
            // foo.tga is checked against testsuite-reference/foo.tga.png.
            const QString ref = corpus(QStringLiteral("tga/testsuite-reference/")) + f + ".png";
            if (QFile::exists(ref))
                QTest::newRow(qPrintable("tga/" + f)) << tga.filePath(f) << ref << 1;
        }
        const QDir pcx(corpus(QStringLiteral("pcx/kimageformats")));
        for (const QString &f : pcx.entryList({QStringLiteral("*.pcx")}, QDir::Files)) {
            const QString ref = pcx.filePath(QFileInfo(f).completeBaseName() + ".png");
            if (QFile::exists(ref))
                QTest::newRow(qPrintable("pcx/" + f)) << pcx.filePath(f) << ref << 1;
        }
        const QDir ico(corpus(QStringLiteral("ico/image-rs")));
        for (const QString &f : ico.entryList({QStringLiteral("*.ico")}, QDir::Files)) {
            const QString ref = corpus(QStringLiteral("ico/image-rs-reference/")) + f + ".png";
            if (QFile::exists(ref))
                QTest::newRow(qPrintable("ico/" + f)) << ico.filePath(f) << ref << 1;
        }
        // GIF: the first frame, where the suite gives it as a PNG.
        const QDir gif(corpus(QStringLiteral("gif/pygif-suite")));
        for (const QString &f : gif.entryList({QStringLiteral("*.conf")}, QDir::Files)) {
            // Each .conf is an INI file: config/input names the GIF and config/frames lists
            // section names; the first frame's section gives its PNG under the key image, e.g.
            // frames "frame0" leads to "frame0/image".
            QSettings conf(gif.filePath(f), QSettings::IniFormat);
            const QString input = conf.value(QStringLiteral("config/input")).toString();
            const QStringList frames = conf.value(QStringLiteral("config/frames")).toStringList();
            // A conf with no frames, or a first frame with no image, yields no row.
            if (frames.isEmpty())
                continue;
            const QString image = conf.value(frames.first() + "/image").toString();
            if (!image.isEmpty())
                QTest::newRow(qPrintable("gif/" + input)) << gif.filePath(input) << gif.filePath(image) << 0;
        }
    }

    void decodesLikeReference()
    {
        QFETCH(QString, file);
        QFETCH(QString, ref);
        QFETCH(int, tolerance);
        const LoadResult loaded = loadImage(file);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        const QImage expected = reference(ref);
        QVERIFY2(!expected.isNull(), "reference unreadable");
        // Sizes are compared first because maxChannelDifference returns -1 on a size mismatch,
        // which would otherwise pass any tolerance.
        QCOMPARE(loaded.image.size(), expected.size());
        const int diff = maxChannelDifference(loaded.image, expected);
        QVERIFY2(diff <= tolerance, qPrintable(QStringLiteral("max channel difference %1").arg(diff)));
        // The header query must agree with the decoder without decoding.
        const ImageInfo info = queryImageInfo(file);
        QVERIFY2(info.ok, qPrintable(info.error));
        QCOMPARE(QSize(info.width, info.height), loaded.image.size());
        QCOMPARE(info.formatName, loaded.formatName);
        QVERIFY(info.bitsPerPixel > 0);
        QVERIFY(info.colors > 0);
        QVERIFY(!info.compression.isEmpty());
    }

    // Frames are counted by walking the blocks; Qt's reader, decoding every
    // frame, is the reference.
    void gifFrameCount_data()
    {
        QTest::addColumn<QString>("file");
        const QDir gif(corpus(QStringLiteral("gif/pygif-suite")));
        for (const QString &f : gif.entryList({QStringLiteral("*.gif")}, QDir::Files))
            QTest::newRow(qPrintable(f)) << gif.filePath(f);
    }

    void gifFrameCount()
    {
        QFETCH(QString, file);
        // Qt's reader decodes frame after frame until a read yields a null image, so frames counts
        // the frames that decode in sequence.
        QImageReader reader(file);
        int frames = 0;
        while (!reader.read().isNull())
            ++frames;
        const ImageInfo info = queryImageInfo(file);
        // When Qt decodes nothing or the query finds a zero size, the file is treated as broken:
        // the query may fail, but if it succeeds it must report at least one frame.
        if (frames == 0 || info.width == 0 || info.height == 0) {
            QVERIFY(!info.ok || info.frameCount >= 1);
            return;
        }
        QVERIFY2(info.ok, qPrintable(info.error));
        // Otherwise the frame count found by walking the blocks must equal the count of frames Qt
        // decoded.
        QCOMPARE(info.frameCount, frames);
    }

    // Files whose reading is a matter of taste: no crash, and a decoded
    // picture has the size the header query reports.
    void questionableFiles_data()
    {
        QTest::addColumn<QString>("file");
        const QDir q(corpus(QStringLiteral("bmp/bmpsuite/questionable")));
        for (const QString &f : q.entryList({QStringLiteral("*.bmp")}, QDir::Files))
            QTest::newRow(qPrintable(f)) << q.filePath(f);
    }

    void questionableFiles()
    {
        QFETCH(QString, file);
        const LoadResult loaded = loadImage(file);
        // Either outcome is accepted for these files; a refusal only has to carry an error text.
        if (!loaded.ok()) {
            QVERIFY(!loaded.error.isEmpty());
            return;
        }
        const ImageInfo info = queryImageInfo(file);
        QVERIFY(info.ok);
        QCOMPARE(QSize(info.width, info.height), loaded.image.size());
    }

    void refusesBrokenFiles_data()
    {
        QTest::addColumn<QString>("file");
        const QDir bad(corpus(QStringLiteral("bmp/bmpsuite/bad")));
        // Every file in bad is used, whatever its extension.
        for (const QString &f : bad.entryList(QDir::Files))
            QTest::newRow(qPrintable("bmp/" + f)) << bad.filePath(f);
        const QDir png(corpus(QStringLiteral("png/pngsuite")));
        for (const QString &f : png.entryList({QStringLiteral("x*.png")}, QDir::Files))
            QTest::newRow(qPrintable("png/" + f)) << png.filePath(f);
        const QDir ico(corpus(QStringLiteral("ico/image-rs-bad")));
        for (const QString &f : ico.entryList(QDir::Files))
            QTest::newRow(qPrintable("ico/" + f)) << ico.filePath(f);
        // Added by name because the rest of ico/pillow is expected to decode in
        // decodesWithoutReference, which skips this file.
        QTest::newRow("ico/decompression_bomb") << corpus(QStringLiteral("ico/pillow/decompression_bomb.ico"));
    }

    void refusesBrokenFiles()
    {
        QFETCH(QString, file);
        const LoadResult loaded = loadImage(file);
        // A refusal must not be reported as a cancellation, since no progress callback is set
        // here.
        QVERIFY(!loaded.ok());
        QVERIFY(!loaded.cancelled);
        QVERIFY(!loaded.error.isEmpty());
    }

    // Files without references: they must decode to the size the header gives.
    void decodesWithoutReference_data()
    {
        QTest::addColumn<QString>("file");
        // One filter list serves all four directories; bmpsuite/good also appears in
        // decodesLikeReference, so its files without a reference are still covered here.
        for (const QString &dir : {QStringLiteral("wmf/libwmf-examples"), QStringLiteral("cursors/cur"),
                                   QStringLiteral("ico/pillow"), QStringLiteral("bmp/bmpsuite/good")}) {
            const QDir d(corpus(dir));
            for (const QString &f : d.entryList({QStringLiteral("*.wmf"), QStringLiteral("*.cur"),
                                                 QStringLiteral("*.ico"), QStringLiteral("*.bmp")},
                                                QDir::Files)) {
                // decompression_bomb.ico is expected to be refused in refusesBrokenFiles;
                // no_cursors.cur is left out of this check.
                if (f == u"decompression_bomb.ico" || f == u"no_cursors.cur")
                    continue;
                QTest::newRow(qPrintable(dir + "/" + f)) << d.filePath(f);
            }
        }
    }

    void decodesWithoutReference()
    {
        QFETCH(QString, file);
        const LoadResult loaded = loadImage(file);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        const ImageInfo info = queryImageInfo(file);
        QVERIFY2(info.ok, qPrintable(info.error));
        QCOMPARE(QSize(info.width, info.height), loaded.image.size());
    }

    // Photo CD has no public samples: ImageMagick makes one.
    void decodesPhotoCd()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("src.png"));
        const QString pcd = dir.filePath(QStringLiteral("photo.pcd"));
        QImage src(300, 200, QImage::Format_RGB32);
        // A gradient: red rises with x, green with y, blue stays 128; at x = 150, y = 100 the
        // pixel is (127, 127, 128).
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                src.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 200, 128));
        QVERIFY(src.save(png));
        // The trailing ! asks the external convert command for exactly 768 x 512, ignoring aspect;
        // any non-zero exit, including failure to start, skips the test.
        if (QProcess::execute(QStringLiteral("convert"),
                              {png, QStringLiteral("-resize"), QStringLiteral("768x512!"), pcd})
            != 0)
            QSKIP("ImageMagick cannot write PCD here");
        const ImageInfo info = queryImageInfo(pcd);
        QVERIFY2(info.ok, qPrintable(info.error));
        QCOMPARE(info.formatName, QStringLiteral("PCD"));
        QCOMPARE(QSize(info.width, info.height), QSize(768, 512));
        const LoadResult loaded = loadImage(pcd);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.image.size(), QSize(768, 512));
        // Photo YCC is lossy: colours close to the source's.
        const QImage expected = src.scaled(768, 512);
        const QRgb a = loaded.image.pixel(384, 256), b = expected.pixel(384, 256);
        QVERIFY2(std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24,
                 qPrintable(QStringLiteral("%1 vs %2").arg(a, 0, 16).arg(b, 0, 16)));
    }
};

QTEST_GUILESS_MAIN(TestImageCorpora)
#include "tst_imagecorpora.moc"
