// Placement, scroll bars, zoom rules and transition steps as plain data.

#include "cvnview/viewer/imaging/view/ImageTransition.h"
#include "cvnview/viewer/imaging/view/ImageViewGeometry.h"

#include <QRegion>
#include <QtTest>

#include <cmath>

using namespace corvina;

namespace {

// Checks ImageViewGeometry and ImageTransition as pure calculations, with no widget involved. Each
// geometry test builds its object through make(), which supplies a picture size, an area size,
// flags parsed from words and an optional zoom. The test then reads back placement, picture
// rectangle, scroll bars, offsets and mappings. Transition tests build an ImageTransition from a
// method, an area and a band thickness, then read its step count and the rectangles of old picture
// still showing at a given step. Every geometry gets kBar as its scroll bar extent, so an expected
// viewport loses kBar per visible bar.
constexpr int kBar = 16;

// Turns a space-separated word list into flags. Only whole words match and unknown words are
// ignored. An empty string yields default flags, so rows name only the flags they need.
ImageDisplayFlags flagsFrom(const QString &spec)
{
    ImageDisplayFlags f;
    const QStringList words = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    f.stretch = words.contains(QLatin1String("stretch"));
    f.stretchRatio = words.contains(QLatin1String("ratio"));
    f.tileWindow = words.contains(QLatin1String("tile"));
    f.center = words.contains(QLatin1String("center"));
    f.autoSize = words.contains(QLatin1String("autosize"));
    f.scrolling = words.contains(QLatin1String("scroll"));
    return f;
}

// Bar extent, picture, area and flags are all set before any zoom, because zoom is refused while
// there is no picture.
ImageViewGeometry make(QSize picture, QSize area, const QString &flags, double zoom = 1.0)
{
    ImageViewGeometry g;
    g.setScrollBarExtent(kBar);
    g.setPictureSize(picture);
    g.setAreaSize(area);
    g.setFlags(flagsFrom(flags));
    // QVERIFY returns from the enclosing function on failure, which needs a void function, hence
    // the immediately called lambda. A refused zoom marks the test failed, and make() then returns
    // the geometry unzoomed.
    if (zoom != 1.0)
        [&] { QVERIFY(g.setZoom(zoom)); }();
    return g;
}

} // namespace

class TestImageViewGeometry : public QObject {
    Q_OBJECT

private slots:
    void placementFromFlags_data();
    void placementFromFlags();
    void pictureLands_data();
    void pictureLands();
    void zoomSteps_data();
    void zoomSteps();
    void zoomStepReachingLimitIsSkipped();
    void offsetsClampedAfterZoomOut();
    void zoomToRect_data();
    void zoomToRect();
    void zoomToRectLeavesRoomForScrollBar();
    void mappingAndScrollValues();
    void autoSizeTarget();

    void transitionSteps_data();
    void transitionSteps();
    void wipeUncovers_data();
    void wipeUncovers();
    void dissolveCoversAreaOnce();
};

// Center and scroll leave placement Natural. Stretch alone gives Fill and stretch with ratio gives
// Fit. Ratio without stretch gives ShrinkToFit, and tile takes precedence over both stretch words.
void TestImageViewGeometry::placementFromFlags_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<ImagePlacement>("placement");
    QTest::newRow("none") << "" << ImagePlacement::Natural;
    QTest::newRow("center, scroll") << "center scroll" << ImagePlacement::Natural;
    QTest::newRow("stretch") << "stretch" << ImagePlacement::Fill;
    QTest::newRow("stretch ratio") << "stretch ratio" << ImagePlacement::Fit;
    QTest::newRow("ratio alone") << "ratio" << ImagePlacement::ShrinkToFit;
    QTest::newRow("tile wins") << "tile stretch ratio" << ImagePlacement::Tile;
}

void TestImageViewGeometry::placementFromFlags()
{
    QFETCH(QString, flags);
    QFETCH(ImagePlacement, placement);
    // The same 10 x 10 picture in a 100 x 100 area serves every row, so only the flags vary.
    QCOMPARE(make({10, 10}, {100, 100}, flags).placement(), placement);
}

void TestImageViewGeometry::pictureLands_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("hbar");
    QTest::addColumn<bool>("vbar");

    QTest::newRow("natural, top-left") << QSize(100, 50) << QSize(200, 100) << "" << 1.0 << QRectF(0, 0, 100, 50)
                                       << false << false;
    // Centring splits the spare space: (200 - 100) / 2 = 50 and (100 - 50) / 2 = 25. With 201 x
    // 101 the halves 50.5 and 25.5 land on 50 and 25.
    QTest::newRow("centred") << QSize(100, 50) << QSize(200, 100) << "center" << 1.0 << QRectF(50, 25, 100, 50) << false
                             << false;
    QTest::newRow("centred, odd space rounds down")
        << QSize(100, 50) << QSize(201, 101) << "center" << 1.0 << QRectF(50, 25, 100, 50) << false << false;
    // Fit takes the smaller ratio: min(200 / 400, 200 / 100) = 0.5 gives 200 x 50, centred at (200
    // - 50) / 2 = 75. The enlarging row uses min(4, 8) = 4 for 200 x 100 at y 50.
    QTest::newRow("fit a wide picture") << QSize(400, 100) << QSize(200, 200) << "stretch ratio center" << 1.0
                                        << QRectF(0, 75, 200, 50) << false << false;
    QTest::newRow("fit enlarges") << QSize(50, 25) << QSize(200, 200) << "stretch ratio center" << 1.0
                                  << QRectF(0, 50, 200, 100) << false << false;
    QTest::newRow("fill distorts") << QSize(100, 50) << QSize(300, 200) << "stretch" << 1.0 << QRectF(0, 0, 300, 200)
                                   << false << false;
    // Ratio without stretch only shrinks. A 50 x 50 picture stays that size and centres at 75,
    // while 400 x 200 scales by 0.5 to 200 x 100 at y 50.
    QTest::newRow("ratio alone keeps a small picture")
        << QSize(50, 50) << QSize(200, 200) << "ratio center" << 1.0 << QRectF(75, 75, 50, 50) << false << false;
    QTest::newRow("ratio alone shrinks a large one")
        << QSize(400, 200) << QSize(200, 200) << "ratio center" << 1.0 << QRectF(0, 50, 200, 100) << false << false;
    // Tiles sit at the origin and grow with zoom: 30 x 20 at zoom 2 gives a 60 x 40 tile and no
    // bars.
    QTest::newRow("tile, zoomed") << QSize(30, 20) << QSize(200, 200) << "tile scroll" << 2.0 << QRectF(0, 0, 60, 40)
                                  << false << false;
    // At zoom 2 the 200 x 200 picture overflows 150 on both axes, so it starts at the origin
    // instead of centring. Bars appear only when the scroll flag is set.
    QTest::newRow("zoomed past the area, both bars")
        << QSize(100, 100) << QSize(150, 150) << "center scroll" << 2.0 << QRectF(0, 0, 200, 200) << true << true;
    QTest::newRow("no scrolling, no bars")
        << QSize(100, 100) << QSize(150, 150) << "center" << 2.0 << QRectF(0, 0, 200, 200) << false << false;
    // The horizontal bar takes height the picture needed: the vertical one follows.
    QTest::newRow("one bar brings the other")
        << QSize(210, 190) << QSize(200, 200) << "scroll" << 1.0 << QRectF(0, 0, 210, 190) << true << true;
    // An exact fit shows no bar, so a bar needs strict overflow. In the row above, 210 > 200
    // brings the horizontal bar, leaving 200 - 16 = 184 rows for a picture 190 high.
    QTest::newRow("fits exactly, no bars")
        << QSize(200, 200) << QSize(200, 200) << "scroll" << 1.0 << QRectF(0, 0, 200, 200) << false << false;
    // Zoom multiplies the fitted scale; centring uses the space left by the bar.
    QTest::newRow("fit, zoomed") << QSize(400, 100) << QSize(200, 200) << "stretch ratio center scroll" << 2.0
                                 << QRectF(0, 42, 400, 100) << true << false;
}

// In the fit, zoomed row the fitted 0.5 times zoom 2 gives 400 x 100. That is wider than 200, so
// only the horizontal bar shows, and y = (184 - 100) / 2 = 42.
void TestImageViewGeometry::pictureLands()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QString, flags);
    QFETCH(double, zoom);
    QFETCH(QRectF, rect);
    QFETCH(bool, hbar);
    QFETCH(bool, vbar);
    const ImageViewGeometry g = make(picture, area, flags, zoom);
    QCOMPARE(g.pictureRect(), rect);
    QCOMPARE(g.horizontalBar(), hbar);
    QCOMPARE(g.verticalBar(), vbar);
    // A vertical bar narrows the viewport and a horizontal bar shortens it, each by kBar.
    QCOMPARE(g.viewportSize(), area - QSize(vbar ? kBar : 0, hbar ? kBar : 0));
}

// Each press multiplies the zoom, and a press landing outside the open range between 0.075 and 50
// changes nothing. Worked numbers: 1.1^41 ≈ 49.8 but 1.1^42 ≈ 54.8; 0.9^24 ≈ 0.080 but 0.9^25 ≈
// 0.072; 1.2^21 ≈ 46.0 and 0.8^11 ≈ 0.086.
void TestImageViewGeometry::zoomSteps_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("applied");

    QTest::newRow("zoom in 30 times") << 1.1 << 30 << 30; // about 17.4
    QTest::newRow("zoom in stops below 50") << 1.1 << 60 << 41;
    QTest::newRow("zoom out stops above 0.075") << 0.9 << 60 << 24;
    QTest::newRow("slide show in") << 1.2 << 40 << 21;
    QTest::newRow("slide show out") << 0.8 << 40 << 11;
}

void TestImageViewGeometry::zoomSteps()
{
    QFETCH(double, factor);
    QFETCH(int, presses);
    QFETCH(int, applied);
    ImageViewGeometry g = make({100, 100}, {100, 100}, "scroll");
    int changed = 0;
    for (int i = 0; i < presses; ++i)
        changed += g.zoomBy(factor) ? 1 : 0;
    QCOMPARE(changed, applied);
    // A tolerance is needed because repeated multiplication rounds differently from pow. The match
    // also shows that refused presses left the zoom untouched.
    QVERIFY(std::abs(g.zoom() - std::pow(factor, applied)) < 1e-9);
}

// Both limits are exclusive. 25 × 2 = 50 and 0.15 × 0.5 = 0.075 are refused and the zoom stays,
// and setZoom refuses the bounds themselves.
void TestImageViewGeometry::zoomStepReachingLimitIsSkipped()
{
    ImageViewGeometry g = make({100, 100}, {100, 100}, "");
    QVERIFY(g.setZoom(25));
    QVERIFY(!g.zoomBy(2.0)); // exactly 50
    QCOMPARE(g.zoom(), 25.0);
    QVERIFY(g.setZoom(0.15));
    QVERIFY(!g.zoomBy(0.5)); // exactly 0.075
    QCOMPARE(g.zoom(), 0.15);
    QVERIFY(!g.setZoom(50));
    QVERIFY(!g.setZoom(0.075));

    // With no picture, zoomBy refuses and the zoom stays at 1.0.
    ImageViewGeometry empty = make({}, {100, 100}, "");
    QVERIFY(!empty.zoomBy(1.1));
    QCOMPARE(empty.zoom(), 1.0);
}

// Offsets are in picture pixels and clamped so the view never passes the far edge. A 1000 x 800
// picture seen through 200 x 200 at zoom 1 allows at most (800, 600).
void TestImageViewGeometry::offsetsClampedAfterZoomOut()
{
    ImageViewGeometry g = make({1000, 800}, {200, 200}, "");
    g.setOffset({900, 700});
    QCOMPARE(g.offset(), QPointF(800, 600)); // never shows beyond the edge
    QVERIFY(g.zoomBy(0.9));
    // Zooming out by 0.9 widens the visible span to 200 / 0.9 ≈ 222.2 picture pixels, so the clamp
    // pulls the offset back to about (777.8, 577.8).
    const double visible = 200 / 0.9;
    QCOMPARE(g.offset(), QPointF(1000 - visible, 800 - visible));
    // Zooming out until refused ends near 0.9^24 ≈ 0.08, making the picture about 80 wide, smaller
    // than the area. Both offsets therefore clamp to zero.
    while (g.zoomBy(0.9)) { }
    QCOMPARE(g.offset(), QPointF(0, 0)); // picture now smaller than the area
    g.setOffset({-5, -5});
    QCOMPARE(g.offset(), QPointF(0, 0));
}

// In every accepted row the zoom equals view width over rectangle width. For example 200 / 50 = 4
// even though 150 / 40 = 3.75, 200 / 5 = 40 and 200 / 100 = 2; width 4 would need 50 and is
// refused. A refused row keeps zoom 1 and a null offset.
void TestImageViewGeometry::zoomToRect_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("offset");

    // Picture 400 x 300 in an area of 200 x 150.
    QTest::newRow("inside") << "" << QRect(100, 50, 50, 40) << true << 4.0 << QPointF(100, 50);
    QTest::newRow("corners reversed") << "" << QRect(150, 90, -50, -40) << true << 4.0 << QPointF(100, 50);
    QTest::newRow("zero width") << "" << QRect(100, 50, 0, 40) << false << 1.0 << QPointF();
    QTest::newRow("zero height") << "" << QRect(100, 50, 40, 0) << false << 1.0 << QPointF();
    QTest::newRow("left of the picture") << "" << QRect(-1, 50, 50, 40) << false << 1.0 << QPointF();
    QTest::newRow("above the picture") << "" << QRect(10, -1, 50, 40) << false << 1.0 << QPointF();
    // 350 + 50 = 400 touches the right edge and is accepted, while x 351, or a bottom of 261 + 40
    // = 301, overshoots the 400 x 300 picture.
    QTest::newRow("beyond the right edge") << "" << QRect(351, 50, 50, 40) << false << 1.0 << QPointF();
    QTest::newRow("beyond the bottom edge") << "" << QRect(10, 261, 50, 40) << false << 1.0 << QPointF();
    QTest::newRow("up to the right edge") << "" << QRect(350, 50, 50, 40) << true << 4.0 << QPointF(350, 50);
    QTest::newRow("scale would reach 50") << "" << QRect(10, 10, 4, 4) << false << 1.0 << QPointF();
    QTest::newRow("scale just under 50") << "" << QRect(10, 10, 5, 5) << true << 40.0 << QPointF(10, 10);
    // At zoom 2 only 150 / 2 = 75 rows show, so the offset clamps from 280 to 300 - 75 = 225.
    QTest::newRow("near the bottom, offset clamped") << "" << QRect(0, 280, 100, 20) << true << 2.0 << QPointF(0, 225);
    // With the picture fitted at half size, 100 picture pixels fill 200.
    QTest::newRow("fitted picture") << "stretch ratio" << QRect(0, 0, 100, 75) << true << 4.0 << QPointF(0, 0);
}

// In the fitted row the picture shows at 0.5, so the 100-pixel-wide rectangle covers 50 display
// pixels, and 200 / 50 = 4.
void TestImageViewGeometry::zoomToRect()
{
    QFETCH(QString, flags);
    QFETCH(QRect, rect);
    QFETCH(bool, applied);
    QFETCH(double, zoom);
    QFETCH(QPointF, offset);
    ImageViewGeometry g = make({400, 300}, {200, 150}, flags);
    QCOMPARE(g.zoomToRect(rect), applied);
    QCOMPARE(g.zoom(), zoom);
    QCOMPARE(g.offset(), offset);
}

void TestImageViewGeometry::zoomToRectLeavesRoomForScrollBar()
{
    // 216 / 100 would be the scale without bars; zoomed, both bars show and
    // the rectangle must fill the 200 pixels left.
    ImageViewGeometry g = make({400, 300}, {216, 166}, "scroll");
    QVERIFY(g.zoomToRect(QRect(0, 0, 100, 100)));
    QVERIFY(g.verticalBar());
    // Measured against 216 - 16 = 200 pixels the zoom is exactly 2, not 2.16, so picture x 100
    // lands on the viewport's right edge.
    QCOMPARE(g.zoom(), 2.0);
    QCOMPARE(g.mapFromPicture(QPointF(100, 0)).x(), 200.0);
}

void TestImageViewGeometry::mappingAndScrollValues()
{
    // The centred 50 x 25 picture at zoom 2 covers 100 x 50 from (50, 25). Display (60, 35) is
    // therefore (10, 10) into it and maps to picture (5, 5), and back.
    ImageViewGeometry centred = make({50, 25}, {200, 100}, "center", 2.0);
    QCOMPARE(centred.pictureRect(), QRectF(50, 25, 100, 50));
    QCOMPARE(centred.mapToPicture(QPointF(60, 35)), QPointF(5, 5));
    QCOMPARE(centred.mapFromPicture(QPointF(5, 5)), QPointF(60, 35));

    ImageViewGeometry scrolled = make({400, 300}, {200, 150}, "scroll", 2.0);
    scrolled.setOffset({10, 20});
    // Scroll values are display pixels, the offset times the zoom: (10, 20) × 2 = (20, 40). The
    // picture rectangle starts that far above and to the left.
    QCOMPARE(scrolled.scrollValue(), QPoint(20, 40));
    QCOMPARE(scrolled.pictureRect().topLeft(), QPointF(-20, -40));
    QCOMPARE(scrolled.mapToPicture(QPointF(0, 0)), QPointF(10, 20));
    // The range is the 800 x 600 zoomed picture less the 184 x 134 viewport left by two bars.
    // Setting a scroll value divides by the zoom, so (100, 2) becomes (50, 1).
    QCOMPARE(scrolled.scrollRange(), QPoint(800 - 184, 600 - 134));
    scrolled.setScrollValue({100, 2});
    QCOMPARE(scrolled.offset(), QPointF(50, 1));

    ImageViewGeometry tiled = make({30, 20}, {200, 200}, "tile");
    // Tiling maps display points back modulo the tile: 95 - 90 = 5 and 45 - 40 = 5.
    QCOMPARE(tiled.mapToPicture(QPointF(95, 45)), QPointF(5, 5));
}

void TestImageViewGeometry::autoSizeTarget()
{
    // 101 × 1.5 = 151.5 and 51 × 1.5 = 76.5 come out as 152 and 77. A fitted picture, or no
    // autosize flag, gives an invalid size.
    QCOMPARE(make({101, 51}, {10, 10}, "autosize", 1.5).autoSizeTarget(), QSize(152, 77));
    QVERIFY(!make({101, 51}, {10, 10}, "autosize stretch ratio").autoSizeTarget().isValid());
    QVERIFY(!make({101, 51}, {10, 10}, "").autoSizeTarget().isValid());
}

// Partial bands round the step count up: 100 / 10 gives 10, 105 / 10 gives 11 and 55 / 10 gives 6.
// Thickness 0 counts as 1, so 7 rows give 7 steps. Dissolve uses kDissolveSteps for 100 x 50, but
// 20 x 20 in blocks of 10 holds only 4 blocks. An empty area has no steps.
void TestImageViewGeometry::transitionSteps_data()
{
    QTest::addColumn<FXMethod>("method");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<int>("steps");
    QTest::newRow("none") << FXMethod::None << QSize(100, 50) << 10 << 0;
    QTest::newRow("wipe right") << FXMethod::WipeRight << QSize(100, 50) << 10 << 10;
    QTest::newRow("wipe left, partial column") << FXMethod::WipeLeft << QSize(105, 50) << 10 << 11;
    QTest::newRow("wipe down") << FXMethod::WipeDown << QSize(100, 55) << 10 << 6;
    QTest::newRow("wipe up, thickness 0 taken as 1") << FXMethod::WipeUp << QSize(100, 7) << 0 << 7;
    QTest::newRow("dissolve") << FXMethod::Dissolve << QSize(100, 50) << 10 << ImageTransition::kDissolveSteps;
    QTest::newRow("dissolve, few blocks") << FXMethod::Dissolve << QSize(20, 20) << 10 << 4;
    QTest::newRow("empty area") << FXMethod::WipeRight << QSize(0, 50) << 10 << 0;
}

void TestImageViewGeometry::transitionSteps()
{
    QFETCH(FXMethod, method);
    QFETCH(QSize, area);
    QFETCH(int, thickness);
    QFETCH(int, steps);
    const ImageTransition t(method, area, thickness);
    QCOMPARE(t.stepCount(), steps);
    // After the last step no part of the old picture remains. With no steps this already holds at
    // step 0.
    QVERIFY(t.oldParts(steps).isEmpty());
}

void TestImageViewGeometry::wipeUncovers_data()
{
    QTest::addColumn<FXMethod>("method");
    QTest::addColumn<QRect>("oldAfterThreeSteps");
    QTest::newRow("right") << FXMethod::WipeRight << QRect(30, 0, 70, 50);
    QTest::newRow("left") << FXMethod::WipeLeft << QRect(0, 0, 70, 50);
    QTest::newRow("down") << FXMethod::WipeDown << QRect(0, 30, 100, 20);
    QTest::newRow("up") << FXMethod::WipeUp << QRect(0, 0, 100, 20);
}

void TestImageViewGeometry::wipeUncovers()
{
    QFETCH(FXMethod, method);
    QFETCH(QRect, oldAfterThreeSteps);
    // Three steps of 10 pixels uncover 30 pixels from the side where the wipe starts. A right wipe
    // leaves old picture from x 30 to 100, and a down wipe from y 30 to 50.
    const ImageTransition t(method, {100, 50}, 10);
    // Step 0 shows the whole old picture as a single rectangle.
    QCOMPARE(t.oldParts(0), QList<QRect>{QRect(0, 0, 100, 50)});
    QCOMPARE(t.oldParts(3), QList<QRect>{oldAfterThreeSteps});
}

void TestImageViewGeometry::dissolveCoversAreaOnce()
{
    // 25 is no multiple of 10: edge blocks are clipped to the area.
    const ImageTransition t(FXMethod::Dissolve, {25, 25}, 10);
    // At step 0 the blocks must tile the 25 x 25 area exactly: no overlap, areas summing to 625,
    // and their union the whole square. Blocks of 10 give 3 x 3 blocks, with the last row and
    // column 5 wide.
    QRegion covered;
    int area = 0;
    for (const QRect &r : t.oldParts(0)) {
        QVERIFY(!covered.intersects(r));
        covered += r;
        area += r.width() * r.height();
    }
    QCOMPARE(area, 25 * 25);
    QCOMPARE(covered, QRegion(0, 0, 25, 25));
    // Each step must remove at least one block, so the count of old parts falls strictly until the
    // last step.
    qsizetype before = t.oldParts(0).size();
    for (int step = 1; step <= t.stepCount(); ++step) {
        const qsizetype now = t.oldParts(step).size();
        QVERIFY(now < before);
        before = now;
    }
}

QTEST_APPLESS_MAIN(TestImageViewGeometry)
#include "tst_imageviewgeometry.moc"
