// The animated GIF view: frames, delays and loop counts against the pygif
// suite, playback and the Animate and Loop switches, display geometry, and
// files that cannot be shown.
#include "cvnview/viewer/preview/TGIFImage.h"
#include "tests/support/TestSupport.h"

#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

// The trailing slash lets file names be appended directly.
const QString kSuite = QStringLiteral(CORVINA_SHARED_DIR "/corpora/gif/pygif-suite/");

// What a suite .conf file promises for one GIF: canvas size, one reference file and one delay per
// frame, and the loop count.
struct Expected {
    QSize size;
    QStringList frameFiles; // .rgba or .png per frame
    QList<int> delaysCs; // -1 when the suite gives none
    int loopCount = 0; // -1: for ever
};

// The suite's .conf files are INI files with '#' comments after values.
Expected readConf(const QString &path)
{
    Expected e;
    QFile f(path);
    // An unreadable .conf yields an Expected with no frames, which suite() then reads as a GIF the
    // suite calls undecodable.
    if (!f.open(QIODevice::ReadOnly))
        return e;
    // Each section name maps to its keys and values; keys before any header go under the empty
    // section name.
    QMap<QString, QMap<QString, QString>> sections;
    QString section;
    for (QByteArray raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The section name is the text between the first and last characters of the line, that
            // is, inside the brackets.
            section = line.mid(1, line.size() - 2);
        } else if (line.contains(QLatin1Char('='))) {
            // The key is the text before the first '=' and the value is everything after it, so a
            // value may itself contain '='.
            sections[section][line.section(QLatin1Char('='), 0, 0).trimmed()] =
                line.section(QLatin1Char('='), 1).trimmed();
        }
    }
    const auto &config = sections.value(QStringLiteral("config"));
    e.size = QSize(config.value(QStringLiteral("width")).toInt(), config.value(QStringLiteral("height")).toInt());
    const QString loops = config.value(QStringLiteral("loop-count"));
    e.loopCount = loops == QLatin1String("infinite") ? -1 : loops.toInt();
    // frames is a comma-separated list of section names, one per frame. Each frame takes its
    // "pixels" file if present, otherwise its "image" file.
    for (const QString &name : config.value(QStringLiteral("frames")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto &frame = sections.value(name.trimmed());
        e.frameFiles.append(frame.value(QStringLiteral("pixels"), frame.value(QStringLiteral("image"))));
        e.delaysCs.append(frame.contains(QStringLiteral("delay")) ? frame.value(QStringLiteral("delay")).toInt() : -1);
    }
    return e;
}

// Builds the expected frame: a .png file is loaded and converted to ARGB32; any other file is read
// as raw RGBA, 4 bytes per pixel in row order.
QImage reference(const QString &file, QSize size)
{
    if (file.endsWith(QLatin1String(".png")))
        return QImage(kSuite + file).convertToFormat(QImage::Format_ARGB32);
    QFile f(kSuite + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray rgba = f.readAll();
    // A raw file must hold exactly width*height*4 bytes, for example 16 bytes for 2x2. Otherwise a
    // null image is returned, and its size will not match the decoded frame.
    if (rgba.size() != size.width() * size.height() * 4)
        return {};
    QImage img(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const char *p = rgba.constData() + (y * size.width() + x) * 4;
            // The file stores red, green, blue, then alpha; qRgba packs them into the ARGB32
            // pixel.
            img.setPixel(x, y, qRgba(uchar(p[0]), uchar(p[1]), uchar(p[2]), uchar(p[3])));
        }
    return img;
}

// Pixels that are not fully transparent must match exactly.
QString frameDifference(const QImage &got, const QImage &want)
{
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2").arg(got.width()).arg(got.height());
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = want.pixel(x, y);
            // Alpha must always match. Colour is compared, with alpha masked off by 0xffffff, only
            // where the wanted pixel is not fully transparent, so transparent pixels may hold any
            // colour.
            if (qAlpha(p) != qAlpha(q) || (qAlpha(q) && (p & 0xffffff) != (q & 0xffffff)))
                return QStringLiteral("pixel %1,%2 is %3, want %4").arg(x).arg(y).arg(p, 8, 16).arg(q, 8, 16);
        }
    return {};
}

} // namespace

class TestGifImage : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void suite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("knownDifference");
        // Maps suite names to the reason their mismatch is expected; rows missing from the map get
        // an empty string and must pass.
        const QMap<QString, QString> known = {
            {"image-zero-width", "Qt's reader refuses an empty image: reported as a load error"},
            {"image-zero-height", "Qt's reader refuses an empty image: reported as a load error"},
            {"image-zero-size", "Qt's reader refuses an empty image: reported as a load error"},
            {"no-data", "the kit refuses a GIF without an image: reported as a load error"},
            {"invalid-colors", "Qt's reader shows what it can decode instead of refusing"},
            {"overflow-codes", "Qt's reader shows what it can decode instead of refusing"},
            {"plain-text", "Qt's reader shows what it can decode instead of refusing"},
            {"gif87a-animation", "images without delays or loop extension are one still here"},
        };
        for (const QString &conf : QDir(kSuite).entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name)) {
            // chopped(5) drops ".conf", leaving the name that both the .conf and .gif files share.
            const QString name = conf.chopped(5);
            QTest::newRow(qPrintable(name)) << name << known.value(name);
        }
    }
    void suite()
    {
        QFETCH(QString, name);
        QFETCH(QString, knownDifference);
        const Expected want = readConf(kSuite + name + ".conf");
        TGIFImage view;
        // With animation off, frames advance only through stepFrame, never by the timer.
        view.setAnimate(false);
        QSignalSpy failed(&view, &TGIFImage::loadFailed);
        const bool loaded = view.setFileName(kSuite + name + ".gif");
        // Whatever happens, a failure is reported once with a text and leaves
        // the view empty.
        QCOMPARE(failed.size(), loaded ? 0 : 1);
        if (!loaded) {
            QVERIFY(!failed[0][0].toString().isEmpty());
            QVERIFY(view.isEmpty());
            QCOMPARE(view.frameCount(), 0);
        }

        // problem records the first mismatch. The order of the checks decides which one is
        // reported: undecodable, refused, frame count, loop count, then each frame.
        QString problem;
        if (want.frameFiles.isEmpty()) {
            if (loaded)
                problem = QStringLiteral("loaded a GIF the suite calls undecodable");
        } else if (!loaded) {
            problem = QStringLiteral("refused: ") + view.errorString();
        } else if (view.frameCount() != want.frameFiles.size()) {
            problem = QStringLiteral("%1 frames, want %2").arg(view.frameCount()).arg(want.frameFiles.size());
        } else if (view.fileLoopCount() != want.loopCount) {
            problem = QStringLiteral("loop count %1, want %2").arg(view.fileLoopCount()).arg(want.loopCount);
        } else {
            for (int i = 0; i < want.frameFiles.size() && problem.isEmpty(); ++i) {
                // Frame 0 is current right after loading; each later frame takes one stepFrame.
                if (i > 0 && !view.stepFrame()) {
                    problem = QStringLiteral("stopped before frame %1").arg(i);
                    break;
                }
                const QString diff = frameDifference(view.currentFrame(), reference(want.frameFiles[i], want.size));
                if (!diff.isEmpty())
                    problem = QStringLiteral("frame %1: %2").arg(i).arg(diff);
                // The suite gives delays in centiseconds. 50 becomes 500 ms. A delay below
                // kMinDelayMs, including the -1 for none, which becomes -10, is replaced by
                // kDefaultDelayMs.
                const int wantDelay = want.delaysCs[i] * 10 >= TGIFImage::kMinDelayMs ? want.delaysCs[i] * 10
                                                                                      : TGIFImage::kDefaultDelayMs;
                // Delays are checked only when the GIF has more than one frame.
                if (problem.isEmpty() && want.frameFiles.size() > 1 && view.currentDelayMs() != wantDelay)
                    problem = QStringLiteral("frame %1 delay %2 ms, want %3")
                                  .arg(i)
                                  .arg(view.currentDelayMs())
                                  .arg(wantDelay);
            }
        }
        if (!knownDifference.isEmpty())
            QEXPECT_FAIL("", qPrintable(knownDifference), Continue);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void frameCountWithoutDecoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("frames");
        QTest::newRow("animation") << "animation.gif" << 4;
        QTest::newRow("images with and without delays") << "animation-multi-image.gif" << 4;
        QTest::newRow("still of four images") << "images-combine.gif" << 1;
        QTest::newRow("no delays but loops") << "animation-no-delays.gif" << 4;
        QTest::newRow("single image") << "gif87a.gif" << 1;
        QTest::newRow("missing") << "none.gif" << 0;
        QTest::newRow("not a GIF") << "animation.0.png" << 0;
    }
    void frameCountWithoutDecoding()
    {
        QFETCH(QString, name);
        QFETCH(int, frames);
        // gifFrameCount reports 0 for a missing file and for a file that is not a GIF.
        QCOMPARE(TGIFImage::gifFrameCount(kSuite + name), frames);
        if (frames > 0) {
            TGIFImage view;
            QVERIFY(view.setFileName(kSuite + name));
            // For readable GIFs, the loaded view must agree with the count made without decoding.
            QCOMPARE(view.frameCount(), frames);
        }
    }

    void animateSwitchAndTimer()
    {
        TGIFImage view;
        // Turning animation off before loading keeps the first frame from starting the timer.
        view.setAnimate(false);
        QVERIFY(view.setFileName(kSuite + "animation-speed.gif"));
        QVERIFY(!view.isRunning());
        const QImage first = view.currentFrame();
        QSignalSpy changed(&view, &TGIFImage::frameChanged);
        view.setAnimate(true);
        QVERIFY(view.isRunning());
        // Turning animation on starts the timer. The first frameChanged must arrive within 2 s and
        // moves to frame 1, whose delay in this file is 500 ms.
        QVERIFY(changed.wait(2000));
        QCOMPARE(view.currentFrameIndex(), 1);
        QCOMPARE(view.currentDelayMs(), 500);
        QVERIFY(view.currentFrame() != first);
        // Off: back to the first frame, still.
        view.setAnimate(false);
        QVERIFY(!view.isRunning());
        QCOMPARE(view.currentFrameIndex(), 0);
        QCOMPARE(view.currentFrame(), first);
        // After turning animation off, no frame change arrives in the next 400 ms.
        QVERIFY(!changed.wait(400));

        // A still never starts the timer.
        QVERIFY(view.setFileName(kSuite + "images-combine.gif"));
        view.setAnimate(true);
        QCOMPARE(view.frameCount(), 1);
        // A single-frame GIF never starts the timer, and stepping it fails.
        QVERIFY(!view.isRunning());
        QVERIFY(!view.stepFrame());
    }

    void loopSwitchAgainstFileLoopCount()
    {
        // animation.gif loops for ever; patch its loop extension to repeat once.
        QFile f(kSuite + "animation.gif");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf("NETSCAPE2.0");
        QVERIFY(at > 0);
        // In the loop extension the 11-byte identifier is followed by a sub-block length byte,
        // then a sub-block id, then the loop count's low byte at at+13.
        bytes[at + 13] = 1;
        const QString path = dir_.filePath("once.gif");
        test::writeFile(path, bytes);

        TGIFImage view;
        view.setAnimate(false);
        // With Loop off, the file's own loop count decides when playback stops.
        view.setLoop(false);
        QVERIFY(view.setFileName(path));
        QCOMPARE(view.fileLoopCount(), 1);
        QSignalSpy finished(&view, &TGIFImage::finished);
        int steps = 0;
        while (view.stepFrame() && steps < 100)
            ++steps;
        QCOMPARE(steps, 7); // frames 1 2 3, then one repeat 0 1 2 3
        // Reaching the end of the allowed repeats emits finished once and leaves the last frame,
        // index 3, shown.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(view.currentFrameIndex(), 3);

        view.setLoop(true);
        // Loading again restarts from frame 0. With Loop on, playback repeats however many times
        // the file allows.
        QVERIFY(view.setFileName(path));
        for (steps = 0; steps < 20 && view.stepFrame(); ++steps) { }
        QCOMPARE(steps, 20); // for ever
        // 20 steps over 4 frames end back on index 0.
        QCOMPARE(view.currentFrameIndex(), 20 % 4);
    }

    void displayModes_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<bool>("tile");
        QTest::addColumn<bool>("center");
        QTest::addColumn<QRect>("rect");
        // A 40x40 picture in a 200x100 view.
        QTest::newRow("plain") << false << false << false << QRect(0, 0, 40, 40);
        QTest::newRow("centre") << false << false << true << QRect(80, 30, 40, 40);
        // Stretching keeps the aspect ratio: 40x40 into 200x100 becomes 100x100. Centring adds
        // offsets of (200-40)/2 = 80 and (100-40)/2 = 30 for the plain picture, and (200-100)/2 =
        // 50 for the stretched one.
        QTest::newRow("stretch") << true << false << false << QRect(0, 0, 100, 100);
        QTest::newRow("stretch centred") << true << false << true << QRect(50, 0, 100, 100);
        // With tile set, stretch and centre are ignored and frameRect is the picture at the
        // origin.
        QTest::newRow("tile wins") << true << true << true << QRect(0, 0, 40, 40);
    }
    void displayModes()
    {
        QFETCH(bool, stretch);
        QFETCH(bool, tile);
        QFETCH(bool, center);
        QFETCH(QRect, rect);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // The top-left 20x20 quarter is red and the rest white, so any corner of the picture can
        // be found on screen.
        QPainter(&picture).fillRect(0, 0, 20, 20, Qt::red);
        const QString path = dir_.filePath("still.gif");
        QVERIFY(saveImage(picture, path, "GIF", WriteSettings{}));

        TGIFImage view;
        view.resize(200, 100);
        view.setStretchRatio(stretch);
        view.setTile(tile);
        view.setCenter(center);
        QVERIFY(view.setFileName(path));
        QCOMPARE(view.frameRect(), rect);
        const QImage shown = view.grab().toImage();
        // One pixel inside the top-left corner of frameRect is red in every mode.
        QCOMPARE(QColor(shown.pixel(rect.topLeft() + QPoint(1, 1))), QColor(Qt::red));
        if (tile) {
            // The picture repeats: the red corner again at (40, 40) and (80, 40).
            QCOMPARE(QColor(shown.pixel(41, 41)), QColor(Qt::red));
            // x=161 lies one pixel into the fifth tile across, which starts at 160.
            QCOMPARE(QColor(shown.pixel(161, 41)), QColor(Qt::red));
            // (61, 61) is 21 pixels into the tile at (40, 40), past the red quarter, so it is
            // white.
            QCOMPARE(QColor(shown.pixel(61, 61)), QColor(Qt::white));
        }
    }

    void badFilesAreReportedNeverThrown_data()
    {
        QTest::addColumn<QByteArray>("data");
        QFile f(kSuite + "animation.gif");
        f.open(QIODevice::ReadOnly);
        const QByteArray gif = f.readAll();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a GIF") << QByteArray("\x89PNG\r\n\x1a\n0000000000000000000000", 30);
        // 13 bytes hold only the 6-byte signature and the 7-byte screen descriptor, with no image.
        QTest::newRow("header only") << gif.left(13);
        // 0x2c is the image separator, so keeping 12 bytes from the first one ends the file inside
        // the first image.
        QTest::newRow("cut in the first image") << gif.left(gif.indexOf(char(0x2c)) + 12);
    }
    void badFilesAreReportedNeverThrown()
    {
        QFETCH(QByteArray, data);
        const QString path = dir_.filePath("bad.gif");
        test::writeFile(path, data);
        TGIFImage view;
        QSignalSpy failed(&view, &TGIFImage::loadFailed);
        // Every row must fail the same way: one loadFailed with a text, an empty view and no timer
        // running.
        QVERIFY(!view.setFileName(path));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed[0][0].toString().isEmpty());
        QVERIFY(view.isEmpty());
        QVERIFY(!view.isRunning());
    }

    void damagedLaterFramesEndTheAnimation()
    {
        QFile f(kSuite + "animation.gif");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray gif = f.readAll();
        TGIFImage view;
        view.setAnimate(false);
        const QString path = dir_.filePath("cut.gif");
        int loadedPrefixes = 0;
        // Each prefix from the header onwards is tried on the same view; prefixes that fail to
        // load are skipped.
        for (qsizetype len = 13; len < gif.size(); ++len) {
            test::writeFile(path, gif.left(len));
            if (!view.setFileName(path))
                continue;
            ++loadedPrefixes;
            // Every step either shows a decodable frame or stops; never loops on
            // a broken frame for ever.
            int steps = 0;
            while (view.stepFrame() && steps < 50)
                ++steps;
            // A single-frame result must stop within 50 steps; only a multi-frame animation may
            // still be stepping after 50.
            QVERIFY(steps < 50 || view.frameCount() > 1);
            QVERIFY(!view.currentFrame().isNull());
        }
        QVERIFY(loadedPrefixes > 0);
        // Loading a missing file afterwards still fails cleanly on a view that has already held
        // frames.
        QVERIFY(!view.setFileName(dir_.filePath("missing.gif")));
    }

    void clearEmptiesTheView()
    {
        TGIFImage view;
        QVERIFY(view.setFileName(kSuite + "animation.gif"));
        // With no setAnimate call, loading an animation starts it running at once.
        QVERIFY(view.isRunning());
        view.clear();
        QVERIFY(view.isEmpty());
        QVERIFY(!view.isRunning());
        QCOMPARE(view.frameCount(), 0);
        QVERIFY(view.fileName().isEmpty());
        // After clear, frameRect is a null QRect, as well as having no frames and no file name.
        QCOMPARE(view.frameRect(), QRect());
    }
};

QTEST_MAIN(TestGifImage)
#include "tst_gifimage.moc"
