// The slide show without the main window: a fake host stands in for the
// file list, the list box and the options dialog; scripted boxes answer.

#include "common/AppState.h"
#include "common/CommandHost.h"
#include "common/Dialogs.h"
#include "cvnview/viewer/SlideForm.h"
#include "cvnview/viewer/SlideShow.h"
#include "cvnview/viewer/SlideShowCommand.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"
#include "../imaging/ImageCompare.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QtTest>

using namespace corvina;
using corvina::test::TempFolder;

namespace {

// Records what the slide show asks of its host. Options named in options count as on, setOptionBox
// calls land in boxes, list box additions land in listBox and listBoxSizes, and playerDown and
// playerUp count the player being lowered and raised.
class FakeHost : public test::BasicCommandHost, public SlideShowHost {
public:
    AppState state;
    QSet<QByteArray> options;
    QList<ListedFile> files;
    QStringList listBox;
    QList<qint64> listBoxSizes;
    QHash<QByteArray, bool> boxes;
    // Returned as delayTime. showRunsModallyAndEnds shows it becomes Timer2's interval in
    // milliseconds: 999 becomes 999000.
    int delay = 5;
    int playerDown = 0;
    int playerUp = 0;

    AppState &appState() override { return state; }
    QList<ListedFile> listedFiles(bool) const override { return files; }
    bool option(const char *name) const override { return options.contains(name); }
    void playerNotOnTop() override { ++playerDown; }
    void playerOnTop() override { ++playerUp; }
    int delayTime() const override { return delay; }
    void setOptionBox(const char *name, bool on) override { boxes.insert(name, on); }
    QStringList listBoxEntries() const override { return listBox; }
    bool listBoxContains(const QString &path) const override { return listBox.contains(path); }
    void addListBoxEntry(const QString &path, qint64 size) override
    {
        listBox << path;
        listBoxSizes << size;
    }
};

// Encodes a plain filled image in the given format and returns the bytes. The result of save is
// not checked, so a format the writer lacks yields empty bytes.
QByteArray picture(QColor colour, QSize size = {64, 48}, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A form over these slides with its first slide shown, without the
// modal loop; 320x240 is the screen the slides are fitted to.
std::unique_ptr<TSlideForm> startedForm(FakeHost &host, const QStringList &slides, bool overFileList = true)
{
    auto form = std::make_unique<TSlideForm>(host, host, slides, overFileList, nullptr);
    // The size has to be set before the first slide is prepared, because slides are fitted to the
    // form's size, as predecodesTheSlidesDue checks with 320x240.
    form->resize(320, 240);
    // Calling the handler directly does the start-up work that Timer1 would do after the window
    // appears, so the test needs no event loop or visible window.
    form->Timer1Timer();
    return form;
}

// Boxes that stay open for a while, as a user reading them would, and
// record how deeply they nest.
class SlowBoxes : public ScriptedDialogProvider {
public:
    int depth = 0;
    int deepest = 0;
    int openMs = 150;
    std::function<void()> whileOpen;
    int message(QWidget *parent, const MessageRequest &request) override
    {
        // depth goes up before whileOpen and the event pumping. A second box opened by a timer
        // while this one is still "open" would therefore raise deepest to 2.
        deepest = std::max(deepest, ++depth);
        if (whileOpen)
            whileOpen();
        QElapsedTimer open;
        open.start();
        // Pumping events for openMs lets timers fire while the box is up, as they would under a
        // real modal box. The scripted provider records the message only afterwards.
        while (open.elapsed() < openMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        --depth;
        return ScriptedDialogProvider::message(parent, request);
    }
};

} // namespace

class TestSlideShow : public QObject {
    Q_OBJECT

private slots:
    void goToSlide_data();
    void goToSlide();
    void randomStepIsUniformOverTheOthers();
    void menuRules_data();
    void menuRules();
    void menuFollowsTheRules();
    void statusText_data();
    void statusText();
    void startCheck_data();
    void startCheck();
    void showRunsModallyAndEnds();
    void loadErrors_data();
    void loadErrors();
    void missingSlideKeepsTheIndex();
    void boxesNeverPileUp();
    void predecodesTheSlidesDue();
    void changedFileIsDecodedAgain();
    void togglesStoreTheirOptions();
    void keysByMode();
    void addToListBox();
    void iconKeepsItsOwnDisplay();
    void taggedPhotosComeOutUpright_data();
    void taggedPhotosComeOutUpright();
};

// ---- order ----

void TestSlideShow::goToSlide_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");
    const int next = int(SlideStep::Next), prev = int(SlideStep::Previous), first = int(SlideStep::First),
              last = int(SlideStep::Last);
    QTest::newRow("next") << 5 << 1 << next << 2;
    // With 5 slides, Next from index 4 wraps to 0. The rows before and after cover Previous
    // wrapping from 0 to 4 and the fixed First and Last targets.
    QTest::newRow("next wraps to the first") << 5 << 4 << next << 0;
    QTest::newRow("previous") << 5 << 3 << prev << 2;
    QTest::newRow("previous wraps to the last") << 5 << 0 << prev << 4;
    QTest::newRow("first") << 5 << 3 << first << 0;
    QTest::newRow("last") << 5 << 1 << last << 4;
    // With one slide both directions land on index 0 again rather than failing.
    QTest::newRow("one slide: next shows it again") << 1 << 0 << next << 0;
    QTest::newRow("one slide: previous shows it again") << 1 << 0 << prev << 0;
}

void TestSlideShow::goToSlide()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(int, expected);
    QStringList slides;
    for (int i = 0; i < count; ++i)
        slides << QStringLiteral("/p/%1.jpg").arg(i);
    SlideSequence sequence(slides);
    sequence.start();
    // The sequence is walked to the starting index with Next, which never wraps here because from
    // is always below count.
    for (int i = 0; i < from; ++i)
        sequence.step(SlideStep::Next);
    QCOMPARE(sequence.index(), from);
    // peek must report the same index that step then moves to, and peeking must not move the
    // sequence, or the following step would land elsewhere.
    QCOMPARE(sequence.peek(SlideStep(step)), expected);
    QCOMPARE(sequence.step(SlideStep(step)), expected);
    QCOMPARE(sequence.current(), slides[expected]);
}

void TestSlideShow::randomStepIsUniformOverTheOthers()
{
    const int count = 5;
    // The fixed seed makes the random draws repeat from run to run, so the count bounds below pass
    // or fail the same way every time.
    SlideSequence sequence(QStringList{"a", "b", "c", "d", "e"}, 1234);
    sequence.setRandom(true);
    sequence.start();
    QList<int> hits(count, 0);
    const int steps = 20000;
    for (int i = 0; i < steps; ++i) {
        const int before = sequence.index();
        // Next and Previous alternate, so draws in both directions count towards the tally.
        const SlideStep step = i % 2 ? SlideStep::Next : SlideStep::Previous;
        // The index due is drawn ahead, so the slide can be decoded early.
        const int due = sequence.peek(step);
        QCOMPARE(sequence.step(step), due);
        QVERIFY(due != before);
        ++hits[due];
    }
    for (int h : hits)
        QVERIFY2(std::abs(h - steps / count) < steps / count / 10, qPrintable(QString::number(h)));

    // First and last stay fixed; a single slide stays put.
    QCOMPARE(sequence.step(SlideStep::Last), count - 1);
    QCOMPARE(sequence.step(SlideStep::First), 0);
    SlideSequence one(QStringList{"a"});
    one.setRandom(true);
    one.start();
    QCOMPARE(one.step(SlideStep::Next), 0);
}

// ---- the context menu ----

void TestSlideShow::menuRules_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("overFileList");
    QTest::addColumn<bool>("navigate");
    QTest::addColumn<bool>("zoom");
    QTest::addColumn<bool>("add");
    // In the rows, only manual mode enables navigation, animated and failed slides disable zoom,
    // and adding to the list box is off when the show runs over the list box.
    QTest::newRow("automatic, still, file list") << true << kSlideStill << true << false << true << true;
    QTest::newRow("manual, bitmap, file list") << false << kSlideBitmap << true << true << true << true;
    QTest::newRow("manual, animated GIF") << false << kSlideAnimated << true << true << false << true;
    QTest::newRow("after a load error") << false << kSlideFailed << true << true << false << true;
    QTest::newRow("over the list box") << true << kSlideStill << false << false << true << false;
}

void TestSlideShow::menuRules()
{
    QFETCH(bool, automatic);
    QFETCH(int, kind);
    QFETCH(bool, overFileList);
    const SlideMenuRules rules = slideMenuRules(automatic, kind, overFileList);
    QTEST(rules.navigate, "navigate");
    QTEST(rules.zoom, "zoom");
    QTEST(rules.addToListBox, "add");
}

void TestSlideShow::menuFollowsTheRules()
{
    TempFolder dir;
    // The animated GIF comes from a shared corpus. When it is absent, the GIF checks below are
    // skipped and the rest still runs.
    const QString animated = QStringLiteral(CORVINA_SHARED_DIR "/corpora/gif/pygif-suite/animation.gif");
    FakeHost host;
    host.options << "ManualSlideShow";
    QStringList slides{dir.write("a.png", picture(Qt::red))};
    const bool haveGif = QFile::exists(animated);
    if (haveGif)
        slides << animated;
    auto form = startedForm(host, slides, false);
    // The menu holds 15 items and 5 separators whatever slide is shown.
    QCOMPARE(form->imagePopup()->actions().size(), 15 + 5); // items and separators
    // The popup handler applies the menu rules, so it must run before each set of checks. Since
    // the form is not over the file list, Addtolistbox1 is hidden.
    form->ImagePopupPopup();
    QVERIFY(form->action("Nextimage1")->isEnabled());
    QVERIFY(form->action("ZoomIn1")->isEnabled());
    QVERIFY(!form->action("Addtolistbox1")->isVisible());
    // This switches from the manual start to automatic. Under the rules checked after it, Reload1
    // is then disabled.
    form->action("Automatic1")->trigger();
    form->ImagePopupPopup();
    QVERIFY(!form->action("Reload1")->isEnabled());
    if (haveGif) {
        // Switching back to manual lets GoToSlide move on to the GIF. The GIF plays in its own
        // widget while the still-image view is hidden, and zoom is turned off for it.
        form->action("Automatic1")->trigger();
        form->GoToSlide(SlideStep::Next);
        QCOMPARE(form->slideKind(), kSlideAnimated);
        QVERIFY(!form->image()->isVisibleTo(form.get()));
        QVERIFY(form->gif()->animate());
        form->ImagePopupPopup();
        QVERIFY(!form->action("ZoomIn1")->isEnabled());
    }
}

// ---- the status line ----

void TestSlideShow::statusText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("expected");
    // Index 1 of 7 is shown as "Slide 2 of 7", and the folder part of the path is dropped.
    const QString name = QStringLiteral("Slide 2 of 7 - p.x");
    // The facts in brackets are the format, the size, the depth, a colour word and the
    // compression, each separated by two spaces. The colour word depends on the depth: 24 gives
    // True color, 8 gives 256 color, 4 gives 16 color, 16 gives High color, and any other depth
    // gives "N bits/pixel".
    QTest::newRow("true colour") << kSlideStill << "JPEG" << 24 << name + " (JPEG  640x480  24 bit  True color  JPEG)";
    QTest::newRow("palette") << kSlideBitmap << "BMP" << 8 << name + " (BMP  640x480  8 bit  256 color  JPEG)";
    QTest::newRow("16 colours") << kSlideStill << "PCX" << 4 << name + " (PCX  640x480  4 bit  16 color  JPEG)";
    QTest::newRow("high colour") << kSlideStill << "BMP" << 16 << name + " (BMP  640x480  16 bit  High color  JPEG)";
    QTest::newRow("other depth") << kSlideStill << "PNG" << 32 << name + " (PNG  640x480  32 bit  32 bits/pixel  JPEG)";
    // WMF and ICO formats, a failed load and a depth of 0 each give the name alone, with no
    // bracketed facts.
    QTest::newRow("metafile: name only") << kSlideStill << "WMF" << 24 << name;
    QTest::newRow("icon: name only") << kSlideStill << "ICO" << 32 << name;
    QTest::newRow("load error: name only") << kSlideFailed << "JPEG" << 24 << name;
    QTest::newRow("no depth: name only") << kSlideStill << "JPEG" << 0 << name;
}

void TestSlideShow::statusText()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(int, bits);
    ImageInfo info;
    info.ok = true;
    info.formatName = format;
    info.width = 640;
    info.height = 480;
    info.bitsPerPixel = bits;
    info.compression = QStringLiteral("JPEG");
    QTEST(slideStatusText(1, 7, QStringLiteral("/some/where/p.x"), kind, info), "expected");
}

// ---- starting ----

void TestSlideShow::startCheck_data()
{
    QTest::addColumn<bool>("listBox");
    QTest::addColumn<QStringList>("files"); // a trailing '/' marks a folder
    QTest::addColumn<QStringList>("slides");
    // In each row, the files listed are also put in the list box, so the same list serves both
    // ways of starting.
    QTest::newRow("no image") << false << QStringList{"a.txt", "b.wav"} << QStringList{};
    QTest::newRow("a folder named like an image") << false << QStringList{"photo.jpg/", "c.txt"} << QStringList{};
    QTest::newRow("one image among others")
        << false << QStringList{"a.txt", "sub.png/", "p.jpg", "b.wav"} << QStringList{"p.jpg"};
    QTest::newRow("every GIF, images in order")
        << false << QStringList{"z.gif", "a.bmp", "m.ico"} << QStringList{"z.gif", "a.bmp", "m.ico"};
    QTest::newRow("list box: a folder named like an image") << true << QStringList{"dir.png/"} << QStringList{};
    QTest::newRow("list box: images only") << true << QStringList{"dir.png/", "x.tif", "y.doc"} << QStringList{"x.tif"};
}

void TestSlideShow::startCheck()
{
    QFETCH(bool, listBox);
    QFETCH(QStringList, files);
    QFETCH(QStringList, slides);
    TempFolder dir;
    FakeHost host;
    // name is a copy because chop changes it. Every file, whatever its extension, gets PNG bytes,
    // so the expected slides show that slides are chosen by name and by not being folders, not by
    // content.
    for (QString name : files) {
        const bool folder = name.endsWith('/');
        name.chop(folder ? 1 : 0);
        const QString path = dir.filePath(name);
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else
            dir.write(name, picture(Qt::blue));
        host.files.append({path, 0, folder});
        host.listBox << path;
    }
    ScriptedDialogProvider boxes;
    ScopedDialogProvider scoped(&boxes);
    SlideShowCommand command(host, host);
    QStringList shown;
    OperationSource during = OperationSource::FileListSelection;
    // The hook records the slide list and the operation source while the form is up, then ends the
    // show so the click returns.
    command.setShownHook([&](TSlideForm &form) {
        shown = form.sequence().slides();
        during = host.state.operationSource();
        form.EndSlideShow1Click();
    });
    // SlideShow2Click starts from the list box and SlideShow1Click from the file list.
    listBox ? command.SlideShow2Click() : command.SlideShow1Click();

    QStringList expected;
    for (const QString &name : slides)
        expected << dir.filePath(name);
    QCOMPARE(shown, expected);
    // With no slides, one error box is shown and the player is never lowered. Otherwise no box
    // appears and the player is lowered once and raised once.
    if (slides.isEmpty()) {
        QCOMPARE(boxes.messages.size(), 1);
        QCOMPARE(boxes.messages[0].text, QStringLiteral("No image files found!"));
        QCOMPARE(boxes.messages[0].kind, MsgKind::Error);
        QCOMPARE(host.playerDown, 0);
    } else {
        QVERIFY(boxes.messages.isEmpty());
        QCOMPARE(during, listBox ? OperationSource::ListBoxEntries : OperationSource::FileListSelection);
        QCOMPARE(host.playerDown, 1);
        QCOMPARE(host.playerUp, 1);
    }
    // Back to the file list, after a show and after the error alike.
    QCOMPARE(host.state.operationSource(), OperationSource::FileListSelection);
}

void TestSlideShow::showRunsModallyAndEnds()
{
    TempFolder dir;
    FakeHost host;
    // A delay of 999 seconds keeps Timer2 from moving the show on during the hook.
    host.delay = 999;
    for (const char *name : {"a.png", "b.png"})
        host.files.append({dir.write(name, picture(Qt::green)), 0, false});
    SlideShowCommand command(host, host);
    QString preparing;
    bool timer2 = false;
    int interval = 0;
    QString status;
    command.setShownHook([&](TSlideForm &form) {
        preparing = form.statusText();
        // Either form of modality is accepted: the dialog's modal flag or application-wide window
        // modality.
        QVERIFY(form.isModal() || form.windowModality() == Qt::ApplicationModal);
        QVERIFY(form.isFullScreen());
        // Timer1 starts the show half a second after the window appears.
        QTRY_VERIFY_WITH_TIMEOUT(form.running(), 3000);
        timer2 = form.timer2().isActive();
        interval = form.timer2().interval();
        status = form.statusText();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    QElapsedTimer took;
    took.start();
    command.SlideShow1Click();
    // Escape must end the modal run promptly; the 10-second limit only catches a hang.
    QVERIFY(took.elapsed() < 10000);
    QCOMPARE(preparing, QStringLiteral("Please wait while preparing slide show..."));
    QVERIFY(timer2);
    QCOMPARE(interval, 999000);
    // Only the start of the status line is compared, since the depth and colour facts after the
    // size depend on how the PNG was written.
    QVERIFY2(status.startsWith(QStringLiteral("Slide 1 of 2 - a.png (PNG  64x48  ")), qPrintable(status));
}

// ---- errors ----

void TestSlideShow::loadErrors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("beep");
    // Only the corrupt JPEG row turns on BeepOnError, so it beeps instead of showing a box. Every
    // other row expects exactly one box with some text.
    QTest::newRow("zero-byte PNG, box") << QByteArray() << "z.png" << false;
    QTest::newRow("corrupt JPEG, beep") << QByteArray("\xff\xd8garbage", 9) << "c.jpg" << true;
    QTest::newRow("corrupt bitmap, box") << QByteArray("BM\x10\0\0\0nonsense", 14) << "c.bmp" << false;
    QTest::newRow("zero-byte GIF, box") << QByteArray() << "z.gif" << false;
}

void TestSlideShow::loadErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(bool, beep);
    TempFolder dir;
    FakeHost host;
    host.options << "ManualSlideShow";
    if (beep)
        host.options << "BeepOnError";
    ScriptedDialogProvider boxes;
    ScopedDialogProvider scoped(&boxes);
    const QString bad = dir.write(name, content);
    const QString good = dir.write("good.png", picture(Qt::red));
    // The bad file comes first, so it is the slide that fails while startedForm shows the first
    // slide.
    auto form = startedForm(host, {bad, good});
    QCOMPARE(form->slideKind(), kSlideFailed);
    QCOMPARE(form->beeps(), beep ? 1 : 0);
    QCOMPARE(boxes.messages.size(), beep ? 0 : 1);
    if (!beep)
        QVERIFY(!boxes.messages[0].text.isEmpty());
    // After a failure the status line ends with the file name, with no bracketed facts after it.
    QVERIFY(form->statusText().endsWith(name)); // no header facts after an error
    // The show goes on.
    form->GoToSlide(SlideStep::Next);
    QCOMPARE(form->slideKind(), kSlideStill);
    QCOMPARE(form->image()->displayedPicture().pixelColor(0, 0), QColor(Qt::red));
    // The failed file is left on disk.
    QVERIFY(QFile::exists(bad));
}

void TestSlideShow::missingSlideKeepsTheIndex()
{
    TempFolder dir;
    FakeHost host;
    host.options << "ManualSlideShow";
    ScriptedDialogProvider boxes;
    ScopedDialogProvider scoped(&boxes);
    const QString a = dir.write("a.png", picture(Qt::red));
    const QString b = dir.write("b.png", picture(Qt::green));
    auto form = startedForm(host, {a, b});
    // b is removed after the show has started. Moving to it shows "not found!", yet the index
    // still becomes 1 and the slide stays in the sequence.
    QVERIFY(QFile::remove(b));
    form->GoToSlide(SlideStep::Next);
    QCOMPARE(form->sequence().index(), 1);
    QCOMPARE(boxes.messages.size(), 1);
    QCOMPARE(boxes.messages[0].text, b + " not found!");
    // Replaced by a folder of the same name: still not a slide to show.
    QVERIFY(QDir().mkpath(b));
    // Going First and then Next reaches index 1 again; a folder at that path brings a second box.
    form->GoToSlide(SlideStep::First);
    form->GoToSlide(SlideStep::Next);
    QCOMPARE(boxes.messages.size(), 2);
    host.options << "BeepOnError";
    // With BeepOnError on, Last, which is also index 1 here, beeps instead of adding a box.
    form->GoToSlide(SlideStep::Last);
    QCOMPARE(boxes.messages.size(), 2);
    QCOMPARE(form->beeps(), 1);
}

void TestSlideShow::boxesNeverPileUp()
{
    TempFolder dir;
    FakeHost host;
    SlowBoxes boxes;
    ScopedDialogProvider scoped(&boxes);
    const QString a = dir.write("a.png", picture(Qt::red));
    const QString b = dir.write("b.png", picture(Qt::green));
    auto form = startedForm(host, {a, b});
    // Without ManualSlideShow the show is automatic, so Timer2 runs from the start.
    QVERIFY(form->timer2().isActive());
    QList<bool> advancingWhileOpen;
    // Each time a box opens, this records whether Timer2 is still running. Both entries must be
    // false: the show is paused while a box is up.
    boxes.whileOpen = [&] { advancingWhileOpen << form->timer2().isActive(); };
    // The folder is emptied during the show.
    QVERIFY(QFile::remove(a) && QFile::remove(b));
    // Restarting Timer2 at 300 ms brings the first advance, and with it the first box, quickly.
    form->timer2().start(300);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.messages.size(), 1, 2000);
    // The delay starts again when the box is closed: the next box is a full
    // interval away, not due at once.
    QVERIFY2(form->timer2().remainingTime() > 200, qPrintable(QString::number(form->timer2().remainingTime())));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.messages.size(), 2, 2000);
    QCOMPARE(advancingWhileOpen, QList<bool>({false, false}));
    // Although SlowBoxes pumps events while open, no box ever opened inside another.
    QCOMPARE(boxes.deepest, 1);
    for (const auto &shown : std::as_const(boxes.messages))
        QVERIFY(shown.text.endsWith(" not found!"));
    QCOMPARE(form->sequence().count(), 2); // nothing lost
    form->EndSlideShow1Click();
    // Ending the show stops Timer2.
    QVERIFY(!form->timer2().isActive());
}

// ---- decoding ahead ----

void TestSlideShow::predecodesTheSlidesDue()
{
    TempFolder dir;
    FakeHost host;
    host.options << "ManualSlideShow";
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QStringList slides;
    for (int i = 0; i < 4; ++i)
        slides << dir.write(QStringLiteral("s%1.jpg").arg(i), picture(colours[i], {1600, 1200}, "JPEG"));
    auto form = startedForm(host, slides);
    // Manual: the next and the previous slide are on their way.
    QVERIFY(form->prefetcher().has(slides[1]));
    QVERIFY(form->prefetcher().has(slides[3]));
    // With 4 slides shown from index 0, slide 1 is next and slide 3 is previous by wrapping, while
    // slide 2 is two steps away and not decoded ahead.
    QVERIFY(!form->prefetcher().has(slides[2]));
    for (int step : {1, 2, 1, 0, 3}) {
        // The direction comes from the target: from 0, going to 1 is Next, going to 2 from 1 is
        // Next, and 2→1, 1→0 and 0→3 are Previous, since in each the target is not index + 1
        // modulo 4.
        form->GoToSlide(step == (form->sequence().index() + 1) % 4 ? SlideStep::Next : SlideStep::Previous);
        QCOMPARE(form->sequence().index(), step);
        // shownPrepared means the slide came from the decode-ahead result rather than being loaded
        // on the spot.
        QVERIFY(form->shownPrepared());
        const QImage &shown = form->image()->displayedPicture();
        // Fitted to the 320x240 screen, not decoded whole.
        QCOMPARE(shown.size(), QSize(320, 240));
        const QColor c = shown.pixelColor(160, 120);
        const QColor want = colours[step];
        // JPEG is lossy, so each channel may differ from the fill colour by up to 7.
        QVERIFY2(std::abs(c.red() - want.red()) < 8 && std::abs(c.green() - want.green()) < 8
                     && std::abs(c.blue() - want.blue()) < 8,
                 qPrintable(c.name()));
        QCOMPARE(form->image()->pictureSize(), QSize(320, 240));
    }
    // Zooming takes the whole picture.
    form->zoom(1.2);
    QVERIFY(!form->shownPrepared());
    QCOMPARE(form->image()->pictureSize(), QSize(1600, 1200));
    QCOMPARE(form->image()->zoom(), 1.2);
    // The zoom carries over, and so does the whole picture.
    form->GoToSlide(SlideStep::Next);
    QVERIFY(!form->shownPrepared());
    QCOMPARE(form->image()->pictureSize(), QSize(1600, 1200));
    form->zoom(0.8);
    // Zoom factors multiply: 1.2 and then 0.8 give 0.96.
    QCOMPARE(form->image()->zoom(), 1.2 * 0.8);

    // Automatic and random: only the slide drawn next is decoded ahead.
    form->action("Automatic1")->trigger();
    form->action("RandomDisplay1")->trigger();
    const QString due = slides[form->sequence().peek(SlideStep::Next)];
    QVERIFY(form->prefetcher().has(due));
    form->Timer2Timer();
    QCOMPARE(form->sequence().current(), due);
}

void TestSlideShow::changedFileIsDecodedAgain()
{
    TempFolder dir;
    FakeHost host;
    host.options << "ManualSlideShow";
    const QString a = dir.write("a.png", picture(Qt::red));
    const QString b = dir.write("b.png", picture(Qt::green));
    auto form = startedForm(host, {a, b});
    QVERIFY(form->prefetcher().has(b));
    form->prefetcher().take(b); // let the job finish, then keep it
    // Going back to the first slide queues b again as its neighbour, so a decoded copy of the
    // green picture is waiting.
    form->GoToSlide(SlideStep::First);
    QVERIFY(form->prefetcher().has(b));
    // Rewritten after it was decoded ahead: a different size on disk.
    test::writeFile(b, picture(Qt::blue, {70, 50}));
    form->GoToSlide(SlideStep::Next);
    // A blue pixel shows the fresh file was decoded, not the green copy kept from before.
    QCOMPARE(form->image()->displayedPicture().pixelColor(1, 1), QColor(Qt::blue));
    // Reload reads the file again even when nothing seems changed.
    QImage magenta(70, 50, QImage::Format_RGB32);
    magenta.fill(Qt::magenta);
    // The magenta picture has the same 70x50 size as the blue one it replaces, so only
    // Reload1Click, not a change check, can bring it on screen.
    QVERIFY(magenta.save(b, "PNG"));
    form->Reload1Click();
    QCOMPARE(form->image()->displayedPicture().pixelColor(1, 1), QColor(Qt::magenta));
}

// ---- toggles, keys, list box ----

void TestSlideShow::togglesStoreTheirOptions()
{
    TempFolder dir;
    FakeHost host;
    auto form = startedForm(host, {dir.write("a.png", picture(Qt::red)), dir.write("b.png", picture(Qt::red))});
    // With no options set, the show starts automatic with the picture stretched, and Timer2
    // running.
    QVERIFY(form->action("Automatic1")->isChecked());
    QVERIFY(form->action("StretchImage1")->isChecked());
    QVERIFY(form->timer2().isActive());

    form->action("Automatic1")->trigger();
    QVERIFY(!form->timer2().isActive());
    // Unchecking Automatic1 stores ManualSlideShow as 1 under "\\Image" and also sets the host's
    // option box to match.
    QCOMPARE(test::readInt("\\Image", "ManualSlideShow"), 1);
    QCOMPARE(host.boxes.value("ManualSlideShow"), 1);
    form->action("Automatic1")->trigger();
    QVERIFY(form->timer2().isActive());
    QCOMPARE(test::readInt("\\Image", "ManualSlideShow"), 0);

    form->action("RandomDisplay1")->trigger();
    QCOMPARE(test::readInt("\\Image", "RandomSlides"), 1);
    QCOMPARE(host.boxes.value("RandomSlides"), 1);
    QVERIFY(form->sequence().random());

    // Stretch and tile exclude each other and are not stored.
    form->action("TileImage1")->trigger();
    QVERIFY(!form->action("StretchImage1")->isChecked());
    QVERIFY(form->image()->tileWindow());
    QVERIFY(!form->image()->stretch());
    // Ctrl+H brings stretching back, and tile is unchecked in turn.
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(!form->action("TileImage1")->isChecked());
    QVERIFY(form->image()->stretch());
    // No stretch value has been stored under "\\Image".
    QVERIFY(!test::readValue("\\Image", "StretchImage1").isValid());

    // Status line on and off.
    form->action("Showstatus1")->trigger();
    QVERIFY(!form->status()->isVisibleTo(form.get()));
}

void TestSlideShow::keysByMode()
{
    TempFolder dir;
    FakeHost host;
    QStringList slides;
    for (int i = 0; i < 3; ++i)
        slides << dir.write(QStringLiteral("k%1.png").arg(i), picture(Qt::cyan));
    auto form = startedForm(host, slides);
    // Automatic: arrows do nothing.
    QTest::keyClick(form.get(), Qt::Key_Right);
    QCOMPARE(form->sequence().index(), 0);
    // This switches to manual; from here the arrow keys, End, Home and double clicks move the
    // show.
    form->action("Automatic1")->trigger();
    QTest::keyClick(form.get(), Qt::Key_Left);
    // With 3 slides, Left from index 0 wraps to 2, and Right from 2 wraps to 0.
    QCOMPARE(form->sequence().index(), 2);
    QTest::keyClick(form.get(), Qt::Key_Right);
    QCOMPARE(form->sequence().index(), 0);
    QTest::keyClick(form.get(), Qt::Key_End);
    QCOMPARE(form->sequence().index(), 2);
    QTest::keyClick(form.get(), Qt::Key_Home);
    QCOMPARE(form->sequence().index(), 0);
    // A double click on the picture moves to the next slide, from 0 to 1.
    QTest::mouseDClick(form->image(), Qt::LeftButton);
    QCOMPARE(form->sequence().index(), 1);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    // After Escape the show no longer runs and the arrow keys stop moving it.
    QVERIFY(!form->running());
    QTest::keyClick(form.get(), Qt::Key_Right);
    QCOMPARE(form->sequence().index(), 1);
}

void TestSlideShow::addToListBox()
{
    TempFolder dir;
    FakeHost host;
    const QString a = dir.write("Photo.PNG", picture(Qt::red));
    // The list box check matches case exactly, so "photo.png" does not block adding "Photo.PNG".
    host.listBox << dir.filePath("photo.png"); // another file on a case-sensitive disk
    auto form = startedForm(host, {a});
    QTest::keyClick(form.get(), Qt::Key_Space); // also in automatic mode
    QCOMPARE(host.listBox.size(), 2);
    QCOMPARE(host.listBox.last(), a);
    // The size recorded is the file's size on disk.
    QCOMPARE(host.listBoxSizes.last(), QFileInfo(a).size());
    // Insert, a second add key, must not add the slide again once it is in the list box.
    QTest::keyClick(form.get(), Qt::Key_Insert);
    QCOMPARE(host.listBox.size(), 2);

    FakeHost overList;
    overList.listBox << a;
    // Over the list box, adding is off. Even after the list box is emptied, Space adds nothing.
    auto fromList = startedForm(overList, {a}, false);
    overList.listBox.clear();
    QTest::keyClick(fromList.get(), Qt::Key_Space);
    QVERIFY(overList.listBox.isEmpty());
}

void TestSlideShow::iconKeepsItsOwnDisplay()
{
    const QString icon = QStringLiteral(CORVINA_SHARED_DIR "/corpora/ico/image-rs/bmp-24bpp-mask.ico");
    // The icon comes from a shared corpus, so the test is skipped without it.
    if (!QFile::exists(icon))
        QSKIP("icon corpus not present");
    TempFolder dir;
    FakeHost host;
    host.options << "ManualSlideShow";
    ScriptedDialogProvider boxes;
    ScopedDialogProvider scoped(&boxes);
    auto form = startedForm(host, {dir.write("a.png", picture(Qt::red)), icon});
    // Tile is turned on while the PNG is shown; it must not carry over to the icon.
    form->action("TileImage1")->trigger();
    QVERIFY(form->image()->tileWindow());
    form->GoToSlide(SlideStep::Next);
    QVERIFY(boxes.messages.isEmpty());
    QVERIFY(form->image()->hasPicture());
    // Centred in its own size: the show's tile setting does not apply.
    QVERIFY(!form->image()->tileWindow());
    QVERIFY(!form->image()->scrolling());
    QVERIFY(!form->image()->autoSize());
    QVERIFY(form->image()->center());
    // The status line for the icon is its name only, with no bracketed facts.
    QCOMPARE(form->statusText(), QStringLiteral("Slide 2 of 2 - bmp-24bpp-mask.ico"));
}

void TestSlideShow::taggedPhotosComeOutUpright_data()
{
    QTest::addColumn<int>("orientation");
    // One row for each of the eight EXIF orientation values.
    for (int i = 1; i <= 8; ++i)
        QTest::addRow("orientation %d", i) << i;
}

// Each sample photo, prepared for an 800 x 600 screen, looks like the
// untagged one.
void TestSlideShow::taggedPhotosComeOutUpright()
{
    QFETCH(int, orientation);
    const QString corpus = QStringLiteral(CORVINA_SHARED_DIR "/corpora/exif-orientation/");
    // The untagged photo loaded whole is the reference that every tagged photo must match.
    const QImage upright = loadImage(corpus + QStringLiteral("Landscape_0.jpg")).image;
    if (upright.isNull())
        QSKIP("the exif-orientation corpus is not there");
    const PreparedSlide slide =
        SlidePrefetcher::prepare(corpus + QStringLiteral("Landscape_%1.jpg").arg(orientation), QSize(800, 600));
    QVERIFY2(slide.error.isEmpty(), qPrintable(slide.error));
    // Every orientation must come out landscape, fitted to the full 800-pixel width with a height
    // of 533.
    QCOMPARE(slide.image.size(), QSize(800, 533));
    // photoDifference must stay under 8, which allows for decoding and scaling differences but not
    // for a rotated or mirrored picture.
    QVERIFY(photoDifference(slide.image, upright) < 8);
}

QTEST_MAIN(TestSlideShow)
#include "tst_slideshow.moc"
