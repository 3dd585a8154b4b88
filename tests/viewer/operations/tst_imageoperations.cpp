// The image menu and the operations on the shown picture, driven through
// the command object with a fake window: the menu by file type, the check
// marks and their stored values, zoom, the rubber band, the picture
// operations on real pixels, and the clipboard.

#include "ImageFakes.h"

#include "common/Dialogs.h"
#include "cvnview/viewer/FullScreenCommand.h"
#include "cvnview/viewer/ImageOperationsCommand.h"
#include "cvnview/viewer/imaging/ImageOps.h"
#include "cvnview/viewer/imaging/view/TEffectForm.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace corvina;

namespace {

using test::fixture;
using test::kGifSuite;

// Computes the CRC-32 used by PNG chunks, one bit at a time, starting from all ones and inverting
// at the end.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise. The polynomial
        // is therefore XORed in only when a 1 bit is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid small PNG whose header claims width x height.
QByteArray pngClaiming(int width, int height)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Any 1x1 picture gives a valid PNG, and its IHDR chunk always comes first. The patched
    // offsets below depend on that layout.
    QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG");
    // IHDR data starts after the signature (8), length (4) and type (4).
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    // The CRC covers the chunk type (4 bytes) and the IHDR data (13 bytes): 17 bytes from offset
    // 12. It is stored at 8 + 4 + 4 + 13 = 29. Without it a reader would reject the file as
    // damaged instead of meeting the huge size.
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

} // namespace

// Each test builds a fresh host, full-screen command and command object in init(), so no marks,
// counters or views carry over between rows.
class TestImageOperations : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuByFileType_data();
    void menuByFileType();
    void displayCommands_data();
    void displayCommands();
    void nextAndPreviousStep();
    void zoomSteps_data();
    void zoomSteps();
    void zoomArea();
    void operationsChangePixels_data();
    void operationsChangePixels();
    void operationsUseFullPicture();
    void operationsNeedStillKind();
    void effectsDialog();
    void clipboardRoundTrip();
    void pasteRefusesNonPictures_data();
    void pasteRefusesNonPictures();
    void rightClickOpensMenu_data();
    void rightClickOpensMenu();

private:
    // Saves image under the temporary directory and returns the path even when the save failed.
    // The warning is the only sign of a failed save; a later comparison then fails.
    QString write(const QString &name, const QImage &image);

    QTemporaryDir *m_dir = nullptr;
    test::FakeImageHost *m_host = nullptr;
    FullScreenCommand *m_fullScreen = nullptr;
    ImageOperationsCommand *m_command = nullptr;
};

void TestImageOperations::init()
{
    // Clears stored settings, so readValue() in displayCommands sees only what the current row
    // wrote.
    test::clearSettings();
    m_dir = new QTemporaryDir;
    m_host = new test::FakeImageHost;
    m_fullScreen = new FullScreenCommand(*m_host, *m_host);
    m_command = new ImageOperationsCommand(*m_host, *m_host, *m_fullScreen);
    // Showing the area lets the grid give the views their real size, which zoomArea's viewport
    // width relies on.
    m_host->area.show();
    // Starts every test with an empty clipboard, so a paste does nothing unless the test put
    // something there.
    QGuiApplication::clipboard()->clear();
}

void TestImageOperations::cleanup()
{
    // The command holds references to the full-screen command and the host, so it is deleted
    // first.
    delete m_command;
    delete m_fullScreen;
    delete m_host;
    delete m_dir;
}

QString TestImageOperations::write(const QString &name, const QImage &image)
{
    const QString path = m_dir->filePath(name);
    if (!image.save(path))
        qWarning("fixture %s not written", qPrintable(name));
    return path;
}

void TestImageOperations::menuByFileType_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("tileChecked");
    // Each word has the form name=state. on and off check isEnabled(); shown and hidden check
    // isVisible(). Items a row leaves out are not checked.
    QTest::addColumn<QString>("expected"); // shown/hidden for visibility, on/off for enabling
    QTest::newRow("JPEG") << "a.jpg" << false
                          << "Advanced1=shown StretchImage1=shown TileImage1=shown CenterImage1=shown "
                             "AnimatedGIF1=hidden Zoom1=on ZoomArea1=on SaveAs1=on SaveChanges1=hidden N3=shown";
    // With Tile checked on a JPEG, Zoom and Zoom Area are expected to be disabled, while the other
    // items stay as in the untiled row.
    QTest::newRow("JPEG tiled") << "a.jpg" << true
                                << "Advanced1=shown TileImage1=shown Zoom1=off ZoomArea1=off SaveAs1=on";
    QTest::newRow("animated GIF") << "animation.gif" << false
                                  << "Advanced1=hidden StretchImage1=shown TileImage1=shown CenterImage1=shown "
                                     "AnimatedGIF1=shown Zoom1=off ZoomArea1=off SaveAs1=on SaveChanges1=hidden";
    QTest::newRow("metafile")
        << "a.wmf" << false
        << "Advanced1=hidden StretchImage1=hidden TileImage1=hidden CenterImage1=hidden "
           "AnimatedGIF1=hidden Zoom1=off ZoomArea1=off SaveAs1=off SaveChanges1=hidden N3=hidden";
    QTest::newRow("icon") << "a.ico" << false
                          << "Advanced1=hidden StretchImage1=hidden TileImage1=hidden CenterImage1=shown "
                             "AnimatedGIF1=hidden Zoom1=off SaveAs1=on SaveChanges1=hidden N3=shown";
}

void TestImageOperations::menuByFileType()
{
    QFETCH(QString, file);
    QFETCH(bool, tileChecked);
    QFETCH(QString, expected);
    // No file is written for these rows; only the current file path and the Tile mark vary.
    const QString path = file.endsWith(QLatin1String(".gif")) ? kGifSuite + file : m_dir->filePath(file);
    m_host->state.setCurrentFile(path);
    m_host->items.value(QStringLiteral("TileImage1"))->setChecked(tileChecked);
    // A state left from another file must not survive the opening.
    for (const char *name : {"Advanced1", "StretchImage1", "TileImage1", "CenterImage1", "AnimatedGIF1", "N3"})
        m_host->items.value(QLatin1String(name))->setVisible(file == QLatin1String("a.wmf"));
    // Enabled only for the metafile, which expects these three items off; disabled for the rest,
    // which expect Zoom and Save As on.
    for (const char *name : {"Zoom1", "ZoomArea1", "SaveAs1"})
        m_host->items.value(QLatin1String(name))->setEnabled(file == QLatin1String("a.wmf"));
    // The popup handler alone must bring every item into line for the current file.
    m_command->ImagePopupPopup();
    for (const QString &word : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QAction *a = m_host->items.value(word.section(QLatin1Char('='), 0, 0));
        QVERIFY2(a, qPrintable(word));
        const QString state = word.section(QLatin1Char('='), 1);
        // Any state other than on or off is read as a visibility check, so a misspelt state counts
        // as hidden.
        if (state == QLatin1String("on") || state == QLatin1String("off"))
            QVERIFY2(a->isEnabled() == (state == QLatin1String("on")), qPrintable(word));
        else
            QVERIFY2(a->isVisible() == (state == QLatin1String("shown")), qPrintable(word));
    }
}

void TestImageOperations::displayCommands_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("before"); // checked display items
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");
    // The names are the keys under \Image. A dash means the command must store nothing and must
    // not call applyDisplayOptions().
    QTest::addColumn<QString>("stored"); // Image values written; "-" for none
    QTest::newRow("stretch on") << "a.png"
                                << "CenterImage1"
                                << "Stretch"
                                << "StretchImage1 CenterImage1"
                                << "StretchImage=1 TileImage=0";
    // Stretch and Tile exclude each other: clicking one clears the other's mark, and both stored
    // values are written.
    QTest::newRow("tile turns stretch off") << "a.png"
                                            << "StretchImage1"
                                            << "Tile"
                                            << "TileImage1"
                                            << "StretchImage=0 TileImage=1";
    QTest::newRow("stretch turns tile off") << "a.png"
                                            << "TileImage1"
                                            << "Stretch"
                                            << "StretchImage1"
                                            << "StretchImage=1 TileImage=0";
    QTest::newRow("tile off") << "a.png"
                              << "TileImage1"
                              << "Tile"
                              << ""
                              << "StretchImage=0 TileImage=0";
    QTest::newRow("centre off") << "a.png"
                                << "CenterImage1"
                                << "Center"
                                << ""
                                << "CenterImage=0";
    QTest::newRow("animation off") << "animation.gif"
                                   << "AnimatedGIF1"
                                   << "AnimatedGif"
                                   << ""
                                   << "AnimatedGIF=0";
    // The metafile and icon rows are shown as still images. Their files are never written, so the
    // outcome rests on the path alone.
    QTest::newRow("metafile: stretch does nothing") << "a.wmf"
                                                    << ""
                                                    << "Stretch"
                                                    << ""
                                                    << "-";
    QTest::newRow("still: animation item hidden") << "a.png"
                                                  << ""
                                                  << "AnimatedGif"
                                                  << ""
                                                  << "-";
    QTest::newRow("icon: tile does nothing") << "a.ico"
                                             << ""
                                             << "Tile"
                                             << ""
                                             << "-";
}

void TestImageOperations::displayCommands()
{
    QFETCH(QString, file);
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(QString, after);
    QFETCH(QString, stored);
    const bool gif = file.endsWith(QLatin1String(".gif"));
    const QString path = gif ? kGifSuite + file : m_dir->filePath(file);
    // Only the PNG rows need a real file; the GIF comes from the corpus.
    if (file == QLatin1String("a.png"))
        write(file, fixture());
    m_host->show(path, gif ? FileKind::AnimatedGif : FileKind::StillImage);
    const QStringList modes{"StretchImage1", "TileImage1", "CenterImage1", "AnimatedGIF1"};
    // Marks in before are set checked and all others unchecked, so every row starts from a known
    // set of marks.
    for (const QString &name : modes)
        m_host->items.value(name)->setChecked(before.split(QLatin1Char(' ')).contains(name));
    // Turns animation on, so the AnimatedGif row can show the command turning it off.
    if (gif)
        m_host->gif->setAnimate(true);

    if (command == QLatin1String("Stretch"))
        m_command->StretchImage1Click();
    else if (command == QLatin1String("Tile"))
        m_command->TileImage1Click();
    else if (command == QLatin1String("Center"))
        m_command->CenterImage1Click();
    else
        m_command->AnimatedGIF1Click();

    for (const QString &name : modes)
        QVERIFY2(m_host->items.value(name)->isChecked() == after.split(QLatin1Char(' ')).contains(name),
                 qPrintable(name));
    if (stored == QLatin1String("-")) {
        // Neither Image value may exist for a refused command; init() cleared the settings, so any
        // value found was written by this command.
        QVERIFY(!test::readValue(QStringLiteral("\\Image"), QStringLiteral("StretchImage")).isValid());
        QVERIFY(!test::readValue(QStringLiteral("\\Image"), QStringLiteral("TileImage")).isValid());
        QCOMPARE(m_host->applied, 0);
        return;
    }
    // Each value in stored must exist and match as an integer; "TileImage=1" must read back as 1.
    for (const QString &pair : stored.split(QLatin1Char(' '))) {
        const QVariant value = test::readValue(QStringLiteral("\\Image"), pair.section(QLatin1Char('='), 0, 0));
        QVERIFY2(value.isValid(), qPrintable(pair));
        QCOMPARE(value.toInt(), pair.section(QLatin1Char('='), 1).toInt());
    }
    // The command must pass the new marks on to the views, so the stretch and tile checks below
    // follow after.
    QVERIFY(m_host->applied > 0);
    // The views follow the marks.
    QCOMPARE(m_host->image->stretch(), after.contains(QLatin1String("StretchImage1")));
    QCOMPARE(m_host->image->tileWindow(), after.contains(QLatin1String("TileImage1")));
    // The mark going off is not enough; the GIF view itself must stop animating.
    if (command == QLatin1String("AnimatedGif"))
        QVERIFY(!m_host->gif->animate());
}

void TestImageOperations::nextAndPreviousStep()
{
    m_host->state.setCurrentFile(m_dir->filePath(QStringLiteral("a.wmf")));
    // Next steps by +1 and Previous by -1, whatever file is current; the metafile path is never
    // written.
    m_command->Nextimage1Click();
    m_command->PrevImage1Click();
    QCOMPARE(m_host->steps, (QList<int>{1, -1}));
}

void TestImageOperations::zoomSteps_data()
{
    QTest::addColumn<bool>("optionTile");
    QTest::addColumn<int>("inSteps");
    QTest::addColumn<int>("outSteps");
    QTest::addColumn<double>("zoom");
    // Each Zoom In multiplies by 1.1, so 30 clicks give 1.1^30, about 17.4.
    QTest::newRow("30 in") << false << 30 << 0 << std::pow(1.1, 30);
    // 1.1^41 is about 49.8 and 1.1^42 about 54.8, so of 60 clicks only 41 take effect.
    QTest::newRow("in stops below 50") << false << 60 << 0 << std::pow(1.1, 41);
    // 0.9^24 is about 0.0798 and 0.9^25 about 0.0718, below 0.075, so of 40 clicks 24 take effect.
    QTest::newRow("out stops above 0.075") << false << 0 << 40 << std::pow(0.9, 24);
    QTest::newRow("in then out") << false << 3 << 3 << std::pow(1.1, 3) * std::pow(0.9, 3);
    // With the Tile option on, zoom clicks leave the zoom at 1.0.
    QTest::newRow("options tile: no zoom") << true << 5 << 0 << 1.0;
}

void TestImageOperations::zoomSteps()
{
    QFETCH(bool, optionTile);
    QFETCH(int, inSteps);
    QFETCH(int, outSteps);
    QFETCH(double, zoom);
    m_host->show(write(QStringLiteral("a.png"), fixture()), FileKind::StillImage);
    // Scrolling is turned off first, so the final check proves the zoom commands turned it on.
    // Every row expects it on, the refused tile row included.
    m_host->image->setScrolling(false);
    if (optionTile)
        m_host->options << "TileImage";
    for (int i = 0; i < inSteps; ++i)
        m_command->ZoomIn1Click();
    for (int i = 0; i < outSteps; ++i)
        m_command->ZoomOut1Click();
    // Compared within 1e-6, because repeated multiplication drifts from std::pow in the last bits.
    QVERIFY2(qAbs(m_host->image->zoom() - zoom) < 1e-6,
             qPrintable(QStringLiteral("%1 != %2").arg(m_host->image->zoom()).arg(zoom)));
    QVERIFY(m_host->image->scrolling());
}

void TestImageOperations::zoomArea()
{
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(Qt::gray);
    m_host->show(write(QStringLiteral("big.png"), big), FileKind::StillImage);
    m_host->image->setScrolling(false);
    // A band before Zoom Area is not a zoom.
    m_command->SmartImage1Rubberband(QRect(10, 10, 50, 40));
    QCOMPARE(m_host->image->zoom(), 1.0);

    // The zoom fits the band's width to the viewport: a viewport 200 wide and a band 50 wide give
    // 4.0. The band's height (30) does not enter the expected value.
    const double expected = double(m_host->image->viewportRect().width()) / 50;
    m_command->ZoomArea1Click();
    // Zoom Area first turns on the rubber band and the cross cursor; both are undone once the band
    // arrives.
    QVERIFY(m_host->image->allowRubberBand());
    QCOMPARE(m_host->image->cursor().shape(), Qt::CrossCursor);
    // The real mouse drag exercises the view. The command only acts on the band that the next line
    // hands it, as the window would.
    QTest::mousePress(m_host->image, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(m_host->image, QPoint(60, 40));
    QTest::mouseRelease(m_host->image, Qt::LeftButton, {}, QPoint(60, 40));
    // The view reports the band; the window hands it on.
    m_command->SmartImage1Rubberband(QRect(10, 10, 50, 30));
    // Within 0.05, to allow for the viewport width of the view at that moment.
    QVERIFY2(qAbs(m_host->image->zoom() - expected) < 0.05, qPrintable(QString::number(m_host->image->zoom())));
    QVERIFY(!m_host->image->allowRubberBand());
    QVERIFY(m_host->image->scrolling());
    // After the zoom the cursor returns to the view's grab hand, matching scrolling being back on.
    QCOMPARE(m_host->image->cursor().shape(), m_host->image->grabHandCursor().shape());
}

void TestImageOperations::operationsChangePixels_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QImage>("expected");
    // Expected pictures are built by hand from the fixture, pixel by pixel, rather than by the
    // code under test.
    const QImage f = fixture();
    QImage flipped(4, 2, QImage::Format_RGB32);
    QImage rotated(2, 4, QImage::Format_RGB32);
    QImage brighter(4, 2, QImage::Format_RGB32), darker(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const QRgb c = f.pixel(x, y);
            // A horizontal mirror: column x moves to column 3 - x, so red at (0, 0) goes to (3,
            // 0).
            flipped.setPixel(3 - x, y, c);
            // The 4x2 picture becomes 2x4. Pixel (x, y) lands at (1 - y, x), so red at (0, 0) ends
            // at (1, 0), the new top right.
            rotated.setPixel(1 - y, x, c); // clockwise
            // Adds 10 to each channel, clamped at 255: (250, 0, 0) becomes (255, 10, 10).
            brighter.setPixel(x, y, qRgb(qMin(255, qRed(c) + 10), qMin(255, qGreen(c) + 10), qMin(255, qBlue(c) + 10)));
            // Takes 10 from each channel, clamped at 0: (5, 5, 5) becomes (0, 0, 0).
            darker.setPixel(x, y, qRgb(qMax(0, qRed(c) - 10), qMax(0, qGreen(c) - 10), qMax(0, qBlue(c) - 10)));
        }
    QTest::newRow("flip") << "flip" << flipped;
    QTest::newRow("rotate 90") << "rotate" << rotated;
    QTest::newRow("brighter") << "brighter" << brighter;
    QTest::newRow("darker") << "darker" << darker;
}

void TestImageOperations::operationsChangePixels()
{
    QFETCH(QString, operation);
    QFETCH(QImage, expected);
    const QString path = write(QStringLiteral("a.png"), fixture());
    m_host->show(path, FileKind::StillImage);
    if (operation == QLatin1String("flip"))
        m_command->FlipImage1Click();
    else if (operation == QLatin1String("rotate"))
        m_command->RotateImage1Click();
    else if (operation == QLatin1String("brighter"))
        m_command->IncreaseBrightness1Click();
    else
        m_command->ReduceBrightness1Click();
    // QImage equality includes the format, so both sides are compared as RGB32.
    const QImage shown = m_host->image->picture().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, expected);
    // In memory only: the file is as it was.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), fixture());
}

// A big picture shown stretched is held reduced; an operation works on the
// whole of it.
void TestImageOperations::operationsUseFullPicture()
{
    // A 16x16 red square at the top left is placed so the flip can be traced on the full picture.
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(Qt::white);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            big.setPixel(x, y, qRgb(255, 0, 0));
    // Stretch is checked and applied before the picture is shown, so the view loads it reduced.
    m_host->items.value(QStringLiteral("StretchImage1"))->setChecked(true);
    m_host->applyDisplayOptions();
    m_host->show(write(QStringLiteral("big.jpg"), big), FileKind::StillImage);
    QVERIFY(m_host->image->isReduced());
    // Flipping must swap the reduced copy for the whole picture; the next check requires it.
    m_command->FlipImage1Click();
    QVERIFY(!m_host->image->isReduced());
    const QImage shown = m_host->image->displayedPicture();
    QCOMPARE(shown.size(), QSize(2000, 1000));
    // Mirrored, the square covers columns 1984 to 1999, and (1992, 8) is inside it. The thresholds
    // allow for JPEG losses.
    QVERIFY(qRed(shown.pixel(1992, 8)) > 200 && qGreen(shown.pixel(1992, 8)) < 60);
    // The old corner at (8, 8) is now white, so its green is high.
    QVERIFY(qGreen(shown.pixel(8, 8)) > 200);
}

// The still view also carries video: only a still kind is worked on.
void TestImageOperations::operationsNeedStillKind()
{
    m_host->show(write(QStringLiteral("a.png"), fixture()), FileKind::StillImage);
    // The picture stays loaded but the kind says Video, so every operation, paste included, must
    // leave it alone.
    m_host->state.setCurrentKind(FileKind::Video);
    m_command->FlipImage1Click();
    m_command->RotateImage1Click();
    m_command->IncreaseBrightness1Click();
    m_command->PasteFromClipboard1Click();
    QCOMPARE(m_host->image->picture().convertToFormat(QImage::Format_RGB32), fixture());
}

void TestImageOperations::effectsDialog()
{
    ScriptedDialogProvider dialogs;
    ScopedDialogProvider scope(&dialogs);
    m_host->show(write(QStringLiteral("a.png"), fixture()), FileKind::StillImage);
    // The effect is found by its function, not by its position in the list, so reordering the list
    // does not break the test.
    int invert = -1;
    for (int i = 0; i < ImageOps::imageEffects().size(); ++i)
        if (ImageOps::imageEffects().at(i).apply == &ImageOps::invert)
            invert = i;
    QVERIFY(invert >= 0);
    dialogs.dialogHandler = [invert](QDialog *dialog) {
        auto *form = qobject_cast<TEffectForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        // Amount 100 is passed, the same amount the expected picture uses below.
        form->setEffect(invert);
        form->setAmount(100);
        form->accept();
        return int(QDialog::Accepted);
    };
    m_command->MoreEffects1Click();
    QCOMPARE(m_host->image->picture().convertToFormat(QImage::Format_RGB32),
             ImageOps::invert(fixture(), 100).convertToFormat(QImage::Format_RGB32));
    // Shows the player was taken off top before the dialog and put back after it.
    QCOMPARE(m_host->playerLog, (QStringList{"off", "on"}));

    // Cancel keeps the picture.
    const QImage before = m_host->image->picture();
    // The dialog is rejected, so the picture must stay byte for byte as before.
    dialogs.dialogHandler = [](QDialog *dialog) {
        dialog->reject();
        return int(QDialog::Rejected);
    };
    m_command->MoreEffects1Click();
    QCOMPARE(m_host->image->picture(), before);
}

void TestImageOperations::clipboardRoundTrip()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A big picture shown stretched is copied whole, not as shown.
    QImage big(1600, 1200, QImage::Format_RGB32);
    // A flat colour keeps the pixel check below close to exact despite JPEG.
    big.fill(qRgb(10, 20, 30));
    m_host->items.value(QStringLiteral("StretchImage1"))->setChecked(true);
    m_host->applyDisplayOptions();
    m_host->show(write(QStringLiteral("big.jpg"), big), FileKind::StillImage);
    QVERIFY(m_host->image->isReduced());
    m_command->CopytoClipboard1Click();
    // The copy has the file's size, not the reduced copy's.
    QCOMPARE(clipboard->image().size(), QSize(1600, 1200));

    // Paste into another still picture replaces it; the file stays.
    const QString small = write(QStringLiteral("a.png"), fixture());
    m_host->show(small, FileKind::StillImage);
    m_command->PasteFromClipboard1Click();
    QCOMPARE(m_host->image->picture().size(), QSize(1600, 1200));
    // Allows 3 levels of JPEG error on the blue channel, which was stored as 30.
    QVERIFY(qAbs(qBlue(m_host->image->picture().pixel(5, 5)) - 30) <= 3);
    // Pasting changes the view only; the file on disk keeps its 4x2 size.
    QCOMPARE(QImage(small).size(), QSize(4, 2));

    // Clear, then paste: nothing changes.
    m_command->ClearClipboard1Click();
    QVERIFY(clipboard->image().isNull());
    // Showing the file again drops the pasted picture, so the empty paste that follows is compared
    // against the fixture.
    m_host->show(small, FileKind::StillImage);
    m_command->PasteFromClipboard1Click();
    QCOMPARE(m_host->image->picture().convertToFormat(QImage::Format_RGB32), fixture());

    // An animated GIF copies the frame on screen; pasting onto it does nothing.
    m_host->show(kGifSuite + QStringLiteral("animation.gif"), FileKind::AnimatedGif);
    // stepFrame() must succeed; the copy is then compared with whatever frame currentFrame()
    // returns.
    QVERIFY(m_host->gif->stepFrame());
    m_command->CopytoClipboard1Click();
    // Both sides are converted to ARGB32, since the clipboard need not return the view's own
    // format.
    QCOMPARE(clipboard->image().convertToFormat(QImage::Format_ARGB32),
             m_host->gif->currentFrame().convertToFormat(QImage::Format_ARGB32));
    const QImage frame = m_host->gif->currentFrame();
    m_command->PasteFromClipboard1Click();
    QCOMPARE(m_host->gif->currentFrame(), frame);
}

void TestImageOperations::pasteRefusesNonPictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("text") << "text/plain" << QByteArray("not a picture");
    // Eight signature bytes, "rubbish" and the literal's closing NUL make the 16 bytes.
    QTest::newRow("damaged PNG") << "image/png" << QByteArray("\x89PNG\r\n\x1a\nrubbish", 16);
    // A valid PNG whose header alone claims 20000 x 20000.
    QTest::newRow("PNG claiming 20000 x 20000") << "image/png" << pngClaiming(20000, 20000);
}

void TestImageOperations::pasteRefusesNonPictures()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    // setMimeData() gives the clipboard ownership of mime, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setData(format, data);
    QGuiApplication::clipboard()->setMimeData(mime);
    m_host->show(write(QStringLiteral("a.png"), fixture()), FileKind::StillImage);
    // A QImage's cache key changes when the image is replaced or altered, so an equal key shows
    // the paste left it alone.
    const qint64 key = m_host->image->displayedPicture().cacheKey();
    m_command->PasteFromClipboard1Click();
    QCOMPARE(m_host->image->displayedPicture().cacheKey(), key);
}

void TestImageOperations::rightClickOpensMenu_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("still, right") << "image" << int(FileKind::StillImage) << int(Qt::RightButton) << true;
    QTest::newRow("bitmap, right") << "image" << int(FileKind::Bitmap) << int(Qt::RightButton) << true;
    QTest::newRow("still, left") << "image" << int(FileKind::StillImage) << int(Qt::LeftButton) << false;
    QTest::newRow("video, right") << "image" << int(FileKind::Video) << int(Qt::RightButton) << false;
    QTest::newRow("filled GIF view, right") << "gif" << int(FileKind::AnimatedGif) << int(Qt::RightButton) << true;
    // Here nothing is loaded into the GIF view; only the kind says AnimatedGif, and no menu may
    // open.
    QTest::newRow("empty GIF view, right")
        << "empty gif" << int(FileKind::AnimatedGif) << int(Qt::RightButton) << false;
}

void TestImageOperations::rightClickOpensMenu()
{
    QFETCH(QString, view);
    QFETCH(int, kind);
    QFETCH(int, button);
    QFETCH(bool, opens);
    // Only the filled GIF row loads a file; the "empty gif" row leaves the GIF view without one.
    if (view == QLatin1String("gif"))
        m_host->show(kGifSuite + QStringLiteral("animation.gif"), FileKind::AnimatedGif);
    // Set after show(), so this kind, not the one show() gave, is what the handlers see.
    m_host->state.setCurrentKind(FileKind(kind));
    const QPoint at(30, 40);
    if (view == QLatin1String("image"))
        m_command->SmartImage1MouseDown(Qt::MouseButton(button), at);
    else
        m_command->GIFImage1MouseDown(Qt::MouseButton(button), at);
    // The point handed to the handler must reach popupImageMenu() unchanged, exactly once, and
    // only when a menu is expected.
    QCOMPARE(m_host->popups, opens ? QList<QPoint>{at} : QList<QPoint>{});
}

// QTEST_MAIN builds the application object, so the clipboard and the widgets can be used.
QTEST_MAIN(TestImageOperations)
#include "tst_imageoperations.moc"
