// The command line front end, run as a separate headless process.
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

// code stays -1 when the process does not finish in time and becomes -2 when it does not exit
// normally. lines holds the non-empty lines of standard output, and err holds all of standard
// error.
struct Run {
    int code = -1;
    QStringList lines;
    QString err;
};

Run cli(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing every display variable and any platform override checks that the driver runs
    // headless; a driver needing a display would fail here.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // must work with no display at all
    p.setProcessEnvironment(env);
    // CLI_DRIVER is a path set at build time.
    p.start(QStringLiteral(CLI_DRIVER), args);
    Run r;
    // After 120 s without finishing, the default Run is returned, so tests comparing the code see
    // -1.
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    return img;
}

} // namespace

class TestImagingCli : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The source paths are filled in by initTestCase; ico_ points into the shared test corpus
    // rather than the temporary directory.
    QString jpeg_, png_, broken_, text_, ico_;

private slots:
    void initTestCase()
    {
        jpeg_ = dir_.filePath(QStringLiteral("src/photo.jpeg"));
        png_ = dir_.filePath(QStringLiteral("src/shot.png"));
        broken_ = dir_.filePath(QStringLiteral("src/broken.gif"));
        text_ = dir_.filePath(QStringLiteral("src/notes.txt"));
        ico_ = QStringLiteral(CORVINA_SHARED_DIR "/corpora/ico/image-rs/bmp-32bpp-alpha.ico");
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("src"))));
        QVERIFY(saveImage(photo(64, 48), jpeg_, QStringLiteral("JPG"), WriteSettings()));
        QVERIFY(saveImage(photo(30, 20), png_, QStringLiteral("PNG"), WriteSettings()));
        // Only a GIF signature and two more bytes, so the header is recognised but decoding fails.
        test::writeFile(broken_, "GIF89a\x10\x00");
        test::writeFile(text_, "hello");
    }

    void help()
    {
        const Run r = cli({QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.lines.join(u'\n').contains(u"--convert"));
    }

    void info()
    {
        const Run r = cli({QStringLiteral("--info"), jpeg_, png_, broken_});
        // One failing file makes the exit code 1, but every file still gets a line. A run where
        // all files succeed exits 0, as the last check shows.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.lines.size(), 3);
        // Lines are tab-separated: path, format, size, bits per pixel and colour count, where
        // 16777216 is 2^24 for 24-bit colour. Only the first five fields are compared.
        QCOMPARE(r.lines[0].split(u'\t').mid(0, 5),
                 QStringList({jpeg_, QStringLiteral("JPEG"), QStringLiteral("64x48"), QStringLiteral("24"),
                              QStringLiteral("16777216")}));
        QVERIFY(r.lines[1].startsWith(png_ + "\tPNG\t30x20\t24\t"));
        QVERIFY(r.lines[2].startsWith(broken_ + "\tfailed: "));
        QCOMPARE(cli({QStringLiteral("--info"), png_}).code, 0);
    }

    // Lines come out in input order whatever finishes first.
    void convertReportsEveryFile()
    {
        const QString target = dir_.filePath(QStringLiteral("out"));
        const Run r = cli({QStringLiteral("--convert"), QStringLiteral("--to"), QStringLiteral("png"),
                           QStringLiteral("--target"), target, jpeg_, broken_, text_, png_});
        QCOMPARE(r.code, 1);
        // Each input gets exactly one line, in input order. The suffix is OK, failed: with a
        // reason, or skipped for a file that is not a picture.
        QCOMPARE(r.lines.size(), 4);
        QCOMPARE(r.lines[0], jpeg_ + "....OK");
        QVERIFY(r.lines[1].startsWith(broken_ + "....failed: "));
        QCOMPARE(r.lines[2], text_ + "....skipped");
        QCOMPARE(r.lines[3], png_ + "....OK");
        // photo.jpeg -> photo.png: the old extension replaced, the new one lower case.
        const ImageInfo info = queryImageInfo(target + "/photo.png");
        QVERIFY(info.ok);
        QCOMPARE(info.formatName, QStringLiteral("PNG"));
        // A failed file leaves no output behind in the target directory.
        QVERIFY(!QFile::exists(target + "/broken.png"));
    }

    void convertNamesTargetsAsTheBatchDoes()
    {
        // A hidden file's leading dot is part of its name, not an extension.
        QTemporaryDir src;
        // A file named only ".png" has no extension, so the new extension is appended: ".png.bmp".
        // In "scan.2024.png" only the last extension is replaced.
        const QString hidden = src.filePath(QStringLiteral(".png"));
        const QString dotted = src.filePath(QStringLiteral("scan.2024.png"));
        QVERIFY(saveImage(photo(8, 6), hidden, QStringLiteral("PNG"), WriteSettings()));
        QVERIFY(saveImage(photo(8, 6), dotted, QStringLiteral("PNG"), WriteSettings()));
        QTemporaryDir out;
        const Run r = cli({QStringLiteral("--convert"), QStringLiteral("--to"), QStringLiteral("bmp"),
                           QStringLiteral("--target"), out.path(), hidden, dotted});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.lines, QStringList({hidden + "....OK", dotted + "....OK"}));
        // QDir::Hidden is needed for the listing to include the dot file, and sorting by name
        // fixes the order.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({QStringLiteral(".png.bmp"), QStringLiteral("scan.2024.bmp")}));
    }

    // The --res values use the same numbering as the write tests: 1 is monochrome, 5 is VGA and 6
    // is grey. The --scale row shrinks 64x48 by 50% and 25% to 32x12.
    void convertOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("compression");
        QTest::newRow("resize") << QStringList{"--to", "bmp", "--resize", "100x10"} << "photo.bmp" << QSize(100, 10)
                                << 24 << "None";
        QTest::newRow("scale halves to even")
            << QStringList{"--to", "tga", "--scale", "50,25"} << "photo.tga" << QSize(32, 12) << 24 << "None";
        QTest::newRow("monochrome") << QStringList{"--to", "pcx", "--res", "1"} << "photo.pcx" << QSize(64, 48) << 1
                                    << "RLE";
        QTest::newRow("vga gif") << QStringList{"--to", "gif", "--res", "5"} << "photo.gif" << QSize(64, 48) << 4
                                 << "LZW";
        QTest::newRow("fax4 tiff") << QStringList{"--to", "tif", "--tiff-compression", "3"} << "photo.tif"
                                   << QSize(64, 48) << 1 << "CCITT Group 4";
        QTest::newRow("interlaced png") << QStringList{"--to", "png", "--interlace"} << "photo.png" << QSize(64, 48)
                                        << 24 << "Deflate, interlaced";
        QTest::newRow("grey jpeg") << QStringList{"--to", "jpg", "--res", "6", "--quality", "50", "--smooth", "20"}
                                   << "photo.jpg" << QSize(64, 48) << 8 << "JPEG baseline";
    }

    void convertOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(QSize, size);
        QFETCH(int, bits);
        QFETCH(QString, compression);
        QTemporaryDir out;
        // The options go between --convert and --target, and the JPEG source is always the single
        // input.
        const Run r = cli(QStringList{QStringLiteral("--convert")} + options
                          + QStringList{QStringLiteral("--target"), out.path(), jpeg_});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.lines, QStringList{jpeg_ + "....OK"});
        const ImageInfo info = queryImageInfo(out.filePath(output));
        QVERIFY2(info.ok, qPrintable(info.error));
        QCOMPARE(QSize(info.width, info.height), size);
        QCOMPARE(info.bitsPerPixel, bits);
        QCOMPARE(info.compression, compression);
    }

    // Every pixel that is fully transparent in the icon must come out white in the BMP, which has
    // no alpha channel.
    void iconGetsWhiteBackground()
    {
        QTemporaryDir out;
        const Run r = cli({QStringLiteral("--convert"), QStringLiteral("--to"), QStringLiteral("bmp"),
                           QStringLiteral("--target"), out.path(), ico_});
        QCOMPARE(r.code, 0);
        const QImage icon = loadImage(ico_).image;
        const QImage bmp = loadImage(out.filePath(QStringLiteral("bmp-32bpp-alpha.bmp"))).image;
        QVERIFY(!bmp.hasAlphaChannel());
        int checked = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (qAlpha(icon.pixel(x, y)) == 0) {
                    QCOMPARE(bmp.pixel(x, y), qRgb(255, 255, 255));
                    ++checked;
                }
        // Requiring at least one checked pixel makes sure the icon really has transparent pixels,
        // so the loop tested something.
        QVERIFY(checked > 0);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no format") << QStringList{"--convert", "--target", "x", "a.png"};
        QTest::newRow("unknown format") << QStringList{"--convert", "--to", "webp", "--target", "x", "a.png"};
        QTest::newRow("res out of range")
            << QStringList{"--convert", "--to", "bmp", "--res", "7", "--target", "x", "a.png"};
        QTest::newRow("bad resize") << QStringList{"--convert", "--to",     "bmp", "--resize",
                                                   "1x10",      "--target", "x",   "a.png"};
        QTest::newRow("resize and scale") << QStringList{"--convert", "--to",  "bmp",      "--resize", "10x10",
                                                         "--scale",   "50,50", "--target", "x",        "a.png"};
        QTest::newRow("no files") << QStringList{"--info"};
        QTest::newRow("unknown option") << QStringList{"--info", "--frobnicate", "a.png"};
    }

    // Each invalid command line must exit with 2 and print a message to standard error; the file
    // names given do not need to exist.
    void badArguments()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.code, 2);
        QVERIFY(!r.err.isEmpty());
    }
};

// The driver runs as a separate process, so the test itself needs no GUI application object.
QTEST_GUILESS_MAIN(TestImagingCli)
#include "tst_imagingcli.moc"
