// The image view widget: loading, display modes checked on a grab(), zoom,
// scrolling, rubber band, progress, errors, transitions and operations.

#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

// Drives the TPMultiImage widget end to end. Tests write small generated pictures to a temporary
// directory, then load them by name or set them directly. Results are checked by sampling grab()
// pixels, reading widget state, and spying on the OnRubberband, OnProgress and OnIlibError
// signals. A magenta window palette marks every pixel the picture leaves uncovered, and the
// quadrant picture shows by colour where each part landed. Mouse events play the user, and QTRY
// macros wait for work the widget finishes later: smooth copies, finer decodes and transitions.
const QColor kBackground(255, 0, 255);
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);

// 40 x 20, one colour per quadrant: the grab tells where each part landed.
QImage quadrants(QSize size = {40, 20})
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    // For odd sizes w and h round down, so the right and bottom quadrants take the extra pixel.
    const int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, kRed);
    p.fillRect(w, 0, size.width() - w, h, kGreen);
    p.fillRect(0, h, w, size.height() - h, kBlue);
    p.fillRect(w, h, size.width() - w, size.height() - h, kYellow);
    return image;
}

QImage filled(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// One-pixel black and white checks: smooth downscaling turns them grey.
QImage checkerboard(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // (x + y) & 1 alternates every pixel in both directions, so an averaging downscale mixes equal
    // black and white into a grey near 127. The tests accept that grey between 100 and 155.
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = ((x + y) & 1) ? 0xffffffff : 0xff000000;
    }
    return image;
}

void prepare(TPMultiImage &view, QSize size)
{
    // Sets the window colour painted where there is no picture, and the widget size. The widget is
    // not shown, which grab() does not need.
    QPalette pal = view.palette();
    pal.setColor(QPalette::Window, kBackground);
    view.setPalette(pal);
    view.resize(size);
}

QColor at(TPMultiImage &view, QPoint p)
{
    // Grabs the whole widget for each sample, so tests reading many points grab once and read the
    // image instead.
    return view.grab().toImage().pixelColor(p);
}

// JPEG round trips are close, not exact.
bool near(const QColor &a, const QColor &b)
{
    // Each of red, green and blue may differ by at most 11.
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12
        && std::abs(a.blue() - b.blue()) < 12;
}

} // namespace

class TestTPMultiImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void displayModes_data();
    void displayModes();
    void autoSizeFollowsPicture();
    void smoothWhenShownSmaller();
    void bigPictureGetsSmoothCopyInBackground();
    void imageDitherOnPaletteDisplay();

    void zoomCarriesOverAndNeedsPicture();
    void scrollBarsAndGrabHand();
    void rubberBandReportsPictureRect();
    void zoomToRubberBandFillsView();

    void loadReportsProgress();
    void cancelKeepsOldPicture();
    void loadErrors_data();
    void loadErrors();
    void stretchDecodesAtViewSize();
    void operationsWorkOnFullPicture();

    void transitionRevealsNewPicture_data();
    void transitionRevealsNewPicture();

private:
    QString writeFile(const QString &name, const QImage &image, const char *format = nullptr);
    QTemporaryDir m_dir;
};

void TestTPMultiImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestTPMultiImage::writeFile(const QString &name, const QImage &image, const char *format)
{
    // A failed save returns an empty path, so it surfaces as a failed load in the caller. Quality
    // is 95, and a null format lets QImage choose from the file suffix.
    const QString path = m_dir.filePath(name);
    if (!image.save(path, format, 95))
        return {};
    return path;
}

void TestTPMultiImage::displayModes_data()
{
    QTest::addColumn<ImageDisplayFlags>("flags");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QColor>>("colors");

    const QColor bg = kBackground;
    // Widget 200 x 150, picture 40 x 20.
    QTest::newRow("natural") << ImageDisplayFlags{} << 1.0
                             << QList<QPoint>{{5, 5}, {35, 5}, {5, 15}, {35, 15}, {45, 5}, {5, 25}}
                             << QList<QColor>{kRed, kGreen, kBlue, kYellow, bg, bg};
    // Centring puts the picture at ((200 - 40) / 2, (150 - 20) / 2) = (80, 65), so it spans x 80
    // to 120 and y 65 to 85.
    QTest::newRow("center") << ImageDisplayFlags{.center = true} << 1.0
                            << QList<QPoint>{{85, 70}, {115, 70}, {85, 80}, {115, 80}, {5, 5}, {100, 95}}
                            << QList<QColor>{kRed, kGreen, kBlue, kYellow, bg, bg};
    // Scale 5: 200 x 100, centred vertically.
    QTest::newRow("stretch with ratio") << ImageDisplayFlags{.stretch = true, .stretchRatio = true, .center = true}
                                        << 1.0 << QList<QPoint>{{50, 50},   {150, 50}, {50, 100},
                                                                {150, 100}, {100, 10}, {100, 140}}
                                        << QList<QColor>{kRed, kGreen, kBlue, kYellow, bg, bg};
    // Without ratio the picture is distorted to fill all 200 x 150, so even the corner pixels
    // belong to it.
    QTest::newRow("stretch fills") << ImageDisplayFlags{.stretch = true} << 1.0
                                   << QList<QPoint>{{50, 30}, {150, 30}, {50, 120}, {150, 120}, {1, 1}, {198, 148}}
                                   << QList<QColor>{kRed, kGreen, kBlue, kYellow, kRed, kYellow};
    QTest::newRow("ratio alone keeps a small picture")
        << ImageDisplayFlags{.stretchRatio = true, .center = true} << 1.0 << QList<QPoint>{{85, 70}, {115, 80}, {5, 5}}
        << QList<QColor>{kRed, kYellow, bg};
    // Tiles start at the widget origin even with center set. (45, 5) and (5, 25) wrap to (5, 5) in
    // red, (75, 35) wraps to (35, 15) in yellow, and (195, 145) to (35, 5) in green.
    QTest::newRow("tile") << ImageDisplayFlags{.tileWindow = true, .center = true} << 1.0
                          << QList<QPoint>{{45, 5}, {5, 25}, {75, 35}, {195, 145}}
                          << QList<QColor>{kRed, kRed, kYellow, kGreen};
    // Zoom 2 makes 80 x 40 tiles. (45, 5) falls in the green half, (85, 5) wraps to red, and (125,
    // 65) wraps to (45, 25) in yellow.
    QTest::newRow("tile, zoomed") << ImageDisplayFlags{.tileWindow = true} << 2.0
                                  << QList<QPoint>{{45, 5}, {85, 5}, {5, 45}, {125, 65}}
                                  << QList<QColor>{kGreen, kRed, kRed, kYellow};
    // Zoom 3 gives 120 x 60 with quadrants of 60 x 30, so (121, 5) lies just past the picture.
    QTest::newRow("natural, zoomed") << ImageDisplayFlags{} << 3.0
                                     << QList<QPoint>{{55, 25}, {65, 25}, {55, 35}, {119, 59}, {121, 5}}
                                     << QList<QColor>{kRed, kGreen, kBlue, kYellow, bg};
}

void TestTPMultiImage::displayModes()
{
    QFETCH(ImageDisplayFlags, flags);
    QFETCH(double, zoom);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QColor>, colors);
    TPMultiImage view;
    prepare(view, {200, 150});
    const QString path = writeFile(QStringLiteral("quadrants.png"), quadrants());
    // Loads by name first, then applies the flags and zoom to the loaded picture.
    QVERIFY(view.setImageName(path));
    QCOMPARE(view.imageName(), path);
    view.setDisplayFlags(flags);
    view.setZoom(zoom);
    const QImage shot = view.grab().toImage();
    for (qsizetype i = 0; i < points.size(); ++i)
        QCOMPARE(shot.pixelColor(points[i]), colors[i]);
}

void TestTPMultiImage::autoSizeFollowsPicture()
{
    TPMultiImage view;
    prepare(view, {200, 150});
    // With autosize the widget takes the picture's 40 x 20 size and follows the zoom, and its size
    // hint agrees.
    view.setAutoSize(true);
    view.setPicture(quadrants());
    QCOMPARE(view.size(), QSize(40, 20));
    view.setZoom(2.0);
    QCOMPARE(view.size(), QSize(80, 40));
    QCOMPARE(view.sizeHint(), QSize(80, 40));
}

void TestTPMultiImage::smoothWhenShownSmaller()
{
    TPMultiImage view;
    prepare(view, {100, 100});
    view.setDisplayFlags({.stretch = true, .stretchRatio = true});
    // The 400-pixel checkerboard fitted into 100 shows at a quarter size. A grey sample proves
    // smoothing, since any single source pixel is black or white.
    view.setPicture(checkerboard(400));
    const QColor c = at(view, {50, 50});
    QVERIFY2(c.red() > 100 && c.red() < 155, qPrintable(c.name()));
}

void TestTPMultiImage::bigPictureGetsSmoothCopyInBackground()
{
    TPMultiImage view;
    prepare(view, {100, 100});
    view.setDisplayFlags({.stretch = true, .stretchRatio = true});
    view.setPicture(checkerboard(2100)); // over the size scaled at once
    // The check is retried for up to 20000 ms, so the smooth copy may arrive after setPicture
    // returns. Every sampled diagonal point from (10, 90) to (87, 13), in steps of 7, must be
    // grey.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shot = view.grab().toImage();
            for (int i = 10; i < 90; i += 7) {
                const int red = shot.pixelColor(i, 100 - i).red();
                if (red < 100 || red > 155)
                    return false;
            }
            return true;
        }(),
        20000);
}

void TestTPMultiImage::imageDitherOnPaletteDisplay()
{
    // 76 lies between two levels of the display's palette (51 and 102).
    TPMultiImage view;
    prepare(view, {40, 40});
    // setDisplayDepth(8) sets the display depth. The central 20 x 20 block of a grey picture is
    // then read through its green channel.
    view.setDisplayDepth(8);
    view.setPicture(filled({40, 40}, QColor(76, 76, 76)));
    auto levels = [&view] {
        QSet<int> seen;
        double sum = 0;
        const QImage shot = view.grab().toImage();
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x) {
                const int v = shot.pixelColor(x, y).green();
                seen.insert(v);
                sum += v;
            }
        return std::make_pair(seen, sum / 400);
    };
    const auto [plain, plainMean] = levels();
    // Without dithering every sample maps to a single level.
    QCOMPARE(plain.size(), 1);
    view.setImageDither(true);
    const auto [dithered, ditheredMean] = levels();
    // With dithering both neighbouring levels appear, and their mix over 400 samples averages
    // within 6 of 76.
    QVERIFY(dithered.contains(51) && dithered.contains(102));
    QVERIFY2(std::abs(ditheredMean - 76) < 6, qPrintable(QString::number(ditheredMean)));
}

void TestTPMultiImage::zoomCarriesOverAndNeedsPicture()
{
    TPMultiImage view;
    prepare(view, {200, 150});
    // With no picture zoomBy refuses and the zoom stays 1.0. After two steps, loading another file
    // keeps 1.1 × 1.1 = 1.21 instead of resetting it.
    QVERIFY(!view.zoomBy(1.1));
    QCOMPARE(view.zoom(), 1.0);
    view.setPicture(quadrants());
    QVERIFY(view.zoomBy(1.1));
    QVERIFY(view.zoomBy(1.1));
    QVERIFY(view.setImageName(writeFile(QStringLiteral("next.png"), quadrants({60, 30}))));
    QCOMPARE(view.zoom(), 1.1 * 1.1);
}

void TestTPMultiImage::scrollBarsAndGrabHand()
{
    TPMultiImage view;
    prepare(view, {200, 150});
    view.setScrolling(true);
    view.setPicture(quadrants({80, 60})); // quadrants of 40 x 30
    view.setZoom(5.0); // 400 x 300
    const QRect vp = view.viewportRect();
    // At zoom 5 the picture shows as 400 x 300, larger than the 200 x 150 widget. Both bars
    // therefore take room from the viewport, and the cursor becomes the open hand for dragging.
    QVERIFY(vp.width() < 200 && vp.height() < 150);
    QCOMPARE(view.cursor().shape(), Qt::OpenHandCursor);
    QCOMPARE(at(view, {5, 5}), kRed);

    view.setScrollOffset({40, 30});
    // Offsets are picture pixels, so (40, 30), the yellow quadrant's top-left corner, now sits in
    // the viewport's corner.
    QCOMPARE(at(view, {5, 5}), kYellow);

    // Dragging 100 pixels left and 50 up moves 20 and 10 picture pixels on.
    view.setScrollOffset({0, 0});
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseMove(&view, QPoint(50, 50));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(view.scrollOffset(), QPointF(20, 10));
    QCOMPARE(view.cursor().shape(), Qt::OpenHandCursor);
    // With offset (20, 10), the quadrant split at picture (40, 30) lies at display (100, 100), so
    // samples at 5 and 105 fall on either side.
    QCOMPARE(at(view, {5, 5}), kRed);
    QCOMPARE(at(view, {105, 5}), kGreen);
    QCOMPARE(at(view, {5, 105}), kBlue);

    // The scroll bars count display pixels.
    QScrollBar *hbar = nullptr;
    for (QScrollBar *bar : view.findChildren<QScrollBar *>())
        if (bar->orientation() == Qt::Horizontal)
            hbar = bar;
    QVERIFY(hbar && !hbar->isHidden());
    // The bar value is the offset times the zoom, 20 × 5 = 100. Setting 200 moves the offset to
    // 40, bringing the green quadrant's left edge to the viewport's.
    QCOMPARE(hbar->value(), 100);
    hbar->setValue(200);
    QCOMPARE(view.scrollOffset(), QPointF(40, 10));
    QCOMPARE(at(view, {5, 5}), kGreen);

    // At the bottom-right corner, zooming out pulls the offsets back so the
    // view still ends at the picture's edge.
    view.setScrollOffset({1000, 1000});
    QVERIFY(view.zoomBy(0.9));
    const QRect after = view.viewportRect();
    // The 1000 offsets first clamp to the far corner. At zoom 5 × 0.9 = 4.5 the visible span is
    // the viewport size over 4.5, so each offset becomes the picture size less that span.
    QCOMPARE(view.scrollOffset(), QPointF(80 - after.width() / 4.5, 60 - after.height() / 4.5));
    QCOMPARE(at(view, {after.width() - 2, after.height() - 2}), kYellow);
}

void TestTPMultiImage::rubberBandReportsPictureRect()
{
    TPMultiImage view;
    prepare(view, {200, 150});
    view.setPicture(quadrants());
    view.setZoom(2.0);
    QSignalSpy spy(&view, &TPMultiImage::OnRubberband);

    // Off: a drag reports nothing.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&view, QPoint(50, 30));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(50, 30));
    // Until setAllowRubberBand is called, a drag emits no OnRubberband.
    QCOMPARE(spy.count(), 0);

    view.setAllowRubberBand(true);
    QCOMPARE(view.cursor().shape(), Qt::CrossCursor);
    // Dragged up and to the left: corners come ordered, in picture pixels.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 30));
    QTest::mouseMove(&view, QPoint(10, 10));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(spy.count(), 1);
    // At zoom 2 display points (50, 30) and (10, 10) become picture (25, 15) and (5, 5), giving
    // the rectangle (5, 5, 20, 10).
    QCOMPARE(spy.at(0).at(0).toRect(), QRect(5, 5, 20, 10));
}

void TestTPMultiImage::zoomToRubberBandFillsView()
{
    TPMultiImage view;
    prepare(view, {200, 150});
    view.setPicture(quadrants());
    view.setAllowRubberBand(true);
    // The signal is connected to zoomToRect, so releasing the drag zooms at once.
    connect(&view, &TPMultiImage::OnRubberband, &view, &TPMultiImage::zoomToRect);
    // Picture pixels 15..25 x 5..15: red, green, blue and yellow around (20, 10).
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(15, 5));
    QTest::mouseMove(&view, QPoint(25, 15));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(25, 15));
    // At zoom 1 the drag gives a 10 x 10 picture rectangle, zoomed to 200 / 10 = 20 with offset
    // (15, 5). Picture (20, 10) then lands at display (100, 100), and the four samples straddle
    // it.
    QCOMPARE(view.zoom(), 20.0);
    QCOMPARE(view.scrollOffset(), QPointF(15, 5));
    QCOMPARE(at(view, {10, 10}), kRed);
    QCOMPARE(at(view, {190, 10}), kGreen);
    QCOMPARE(at(view, {10, 110}), kBlue);
    QCOMPARE(at(view, {190, 110}), kYellow);
}

void TestTPMultiImage::loadReportsProgress()
{
    TPMultiImage view;
    QList<int> seen;
    // This listener leaves the cancel flag alone. Reports arrive during setImageName, must never
    // decrease and must end at 100.
    connect(&view, &TPMultiImage::OnProgress, &view, [&seen](int percent, bool &) { seen.append(percent); });
    QVERIFY(view.setImageName(writeFile(QStringLiteral("p.png"), quadrants())));
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), 100);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
}

void TestTPMultiImage::cancelKeepsOldPicture()
{
    TPMultiImage view;
    prepare(view, {100, 100});
    const QString first = writeFile(QStringLiteral("first.png"), filled({50, 50}, kRed));
    const QString second = writeFile(QStringLiteral("second.png"), filled({80, 80}, kBlue));
    QVERIFY(view.setImageName(first));

    int calls = 0;
    // Setting cancel on the first report stops the load.
    connect(&view, &TPMultiImage::OnProgress, &view, [&calls](int, bool &cancel) {
        ++calls;
        cancel = true;
    });
    QSignalSpy errors(&view, &TPMultiImage::OnIlibError);
    // A cancelled load returns false but emits no error. The first picture's name, size and pixels
    // all remain.
    QVERIFY(!view.setImageName(second));
    QCOMPARE(calls, 1); // stopped at the first report
    QCOMPARE(errors.count(), 0);
    QCOMPARE(view.imageName(), first);
    QCOMPARE(view.pictureSize(), QSize(50, 50));
    QCOMPARE(at(view, {10, 10}), kRed);
}

void TestTPMultiImage::loadErrors_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("name");
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        quadrants({400, 400}).save(&buffer, "PNG");
    }
    QTest::newRow("missing file") << QByteArray() << "missing.png";
    QTest::newRow("not a picture") << QByteArray("this is no picture at all") << "text.jpg";
    // A third of a valid 400 x 400 PNG gives a file that starts correctly but ends early.
    QTest::newRow("truncated PNG") << png.left(png.size() / 3) << "cut.png";
}

void TestTPMultiImage::loadErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    if (!content.isEmpty())
        test::writeFile(path, content);
    TPMultiImage view;
    prepare(view, {100, 100});
    view.setPicture(filled({50, 50}, kRed));
    QSignalSpy errors(&view, &TPMultiImage::OnIlibError);
    bool ok = true;
    // An exception escaping setImageName fails the test instead of ending the run.
    try {
        ok = view.setImageName(path);
    } catch (...) {
        QFAIL("loading threw");
    }
    QVERIFY(!ok);
    // Unlike a cancel, a failed load emits exactly one OnIlibError with a message. It also clears
    // the previous picture and name, so the background shows.
    QCOMPARE(errors.count(), 1);
    QVERIFY(!errors.at(0).at(0).toString().isEmpty());
    QVERIFY(!view.hasPicture());
    QVERIFY(view.imageName().isEmpty());
    QCOMPARE(at(view, {10, 10}), kBackground);
}

void TestTPMultiImage::stretchDecodesAtViewSize()
{
    const QString path = writeFile(QStringLiteral("big.jpg"), quadrants({2000, 1600}), "JPG");
    TPMultiImage view;
    prepare(view, {200, 160});
    view.setDisplayFlags({.stretch = true, .stretchRatio = true});
    QVERIFY(view.setImageName(path));
    // A 2000 x 1600 JPEG in a 200 x 160 fitted view is held reduced. pictureSize still reports the
    // full size while displayedPicture stays under 1000 wide, and JPEG loss is why near() compares
    // colours.
    QVERIFY(view.isReduced());
    QCOMPARE(view.pictureSize(), QSize(2000, 1600));
    QVERIFY(view.displayedPicture().width() < 1000);
    QVERIFY(near(at(view, {50, 40}), kRed));
    QVERIFY(near(at(view, {150, 120}), kYellow));

    // Zooming past the decoded size brings a finer decode.
    view.setZoom(8.0);
    // The fitted scale is 200 / 2000 = 0.1, so zoom 8 shows 1600 display pixels across.
    // QTRY_VERIFY waits for the replacement, after which picture() has full size and isReduced is
    // false.
    QTRY_VERIFY(view.displayedPicture().width() >= 1600);
    QCOMPARE(view.picture().size(), QSize(2000, 1600));
    QVERIFY(!view.isReduced());
}

void TestTPMultiImage::operationsWorkOnFullPicture()
{
    const QString path = writeFile(QStringLiteral("ops.jpg"), quadrants({2000, 1000}), "JPG");
    TPMultiImage view;
    prepare(view, {200, 100});
    view.setDisplayFlags({.stretch = true, .stretchRatio = true});
    QVERIFY(view.setImageName(path));
    QVERIFY(view.isReduced());
    // Rotating a reduced picture swaps the full size to 1000 x 2000, and the displayed copy
    // becomes that full size as well.
    view.rotate(90);
    QCOMPARE(view.pictureSize(), QSize(1000, 2000));
    QCOMPARE(view.displayedPicture().size(), QSize(1000, 2000));

    view.setPicture(filled({10, 10}, QColor(100, 100, 100)));
    view.changeBrightness(10);
    view.changeBrightness(10);
    // Two steps of 10 raise 100 to 120 in each channel.
    QCOMPARE(view.picture().pixelColor(5, 5), QColor(120, 120, 120));
    view.setPicture(quadrants());
    view.mirror();
    // Mirroring swaps left and right, so (5, 5), formerly red, now shows the green quadrant.
    QCOMPARE(view.picture().pixelColor(5, 5), kGreen);
}

void TestTPMultiImage::transitionRevealsNewPicture_data()
{
    QTest::addColumn<FXMethod>("method");
    QTest::newRow("wipe left") << FXMethod::WipeLeft;
    QTest::newRow("wipe right") << FXMethod::WipeRight;
    QTest::newRow("wipe up") << FXMethod::WipeUp;
    QTest::newRow("wipe down") << FXMethod::WipeDown;
    QTest::newRow("dissolve") << FXMethod::Dissolve;
}

void TestTPMultiImage::transitionRevealsNewPicture()
{
    QFETCH(FXMethod, method);
    TPMultiImage view;
    prepare(view, {100, 80});
    view.setDisplayFlags({.stretch = true});
    // The view is shown and stretched so the 10 x 10 pictures fill it, with a 40 ms delay and
    // 10-pixel bands.
    view.setPicture(filled({10, 10}, kRed));
    view.show();
    view.setFXMethod(method);
    view.setFXDelay(40);
    view.setFXColRowThick(10);

    view.setPicture(filled({10, 10}, kBlue));
    QVERIFY(view.isTransitionRunning()); // returned at once, still running
    auto count = [&view](const QColor &color) {
        const QImage shot = view.grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); y += 5)
            for (int x = 0; x < shot.width(); x += 5)
                n += shot.pixelColor(x, y) == color ? 1 : 0;
        return n;
    };
    // Sampling every 5 pixels of 100 x 80 gives 20 × 16 = 320 points: all red at first, a mix
    // while running, and all blue once done.
    const int samples = 20 * 16;
    QCOMPARE(count(kRed), samples);
    QTRY_VERIFY(count(kRed) > 0 && count(kBlue) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isTransitionRunning(), 10000);
    QCOMPARE(count(kBlue), samples);
}

QTEST_MAIN(TestTPMultiImage)
#include "tst_tpmultiimage.moc"
