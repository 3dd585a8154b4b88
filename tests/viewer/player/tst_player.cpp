// The player window and its behaviour, driven with a media double and a
// stand-in main window.

#include "PlayerFakes.h"

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/viewer/player/PlayerOptions.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace corvina;
using namespace corvina::test;

namespace {

// Stores the window position that a newly built TPlayer reads. positionRestored expects the player
// to land on these coordinates, and missingPositionReported shows that a missing value raises a
// message.
void writePlayerPosition(int left, int top)
{
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Software\\Corvina"), true);
    reg.WriteInteger(QStringLiteral("PlayerLeft"), left);
    reg.WriteInteger(QStringLiteral("PlayerTop"), top);
}

// Records whether the player was in the top layer while each message was up.
class OnTopProbe : public ScriptedDialogProvider {
public:
    TPlayer *player = nullptr;
    QList<bool> onTopDuringMessage;
    QList<bool> visibleDuringMessage;
    // The player's state is recorded before the base provider answers, so the answer and the
    // logged message list still come from ScriptedDialogProvider. Either onTop() or the window
    // flag counts as being in the top layer.
    int message(QWidget *parent, const MessageRequest &request) override
    {
        if (player) {
            onTopDuringMessage << (player->onTop() || player->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            visibleDuringMessage << player->isVisible();
        }
        return ScriptedDialogProvider::message(parent, request);
    }
};

// Member order matters: dialogs exists before scope installs it, and owner exists before the
// player is parented to it. On destruction, host goes before owner, and owner deletes the player
// as its Qt child.
struct Rig {
    OnTopProbe dialogs;
    ScopedDialogProvider scope{&dialogs};
    QWidget owner;
    TPlayer *player;
    FakeHost host;
    FixedPlayerOptions options;
    FakeMediaBackend *media;

    // The comma expression writes position 40,50 before the TPlayer constructor runs, since player
    // is built before the constructor body.
    Rig()
        : player((writePlayerPosition(40, 50), new TPlayer(&owner)))
        , host(player)
    {
        // The player takes ownership of the backend. media keeps a raw pointer, valid for as long
        // as the player lives.
        auto backend = std::make_unique<FakeMediaBackend>();
        media = backend.get();
        player->setBackend(std::move(backend));
        player->setHost(&host);
        player->setOptions(&options);
        dialogs.player = player;
    }
    // The modal hooks that modalDialogNotCovered installs capture the player, so they are cleared
    // here. The host is detached because it is destroyed before owner deletes the player.
    ~Rig()
    {
        Dialogs::setModalHooks({}, {});
        player->setHost(nullptr);
    }

    // These helpers find children by object name and dereference the result, so they depend on the
    // player using exactly these names.
    QTimer *timer() { return player->findChild<QTimer *>(QStringLiteral("Timer1")); }
    QSlider *bar() { return player->findChild<QSlider *>(QStringLiteral("TrackBar1")); }
    QString pane(const char *name) { return player->findChild<QLabel *>(QLatin1String(name))->text(); }
    QAction *action(const char *name) { return player->findChild<QAction *>(QLatin1String(name)); }
    void click(const char *button) { player->findChild<QToolButton *>(QLatin1String(button))->click(); }
    void sound(const QString &path = QStringLiteral("/m/a.wav")) { host.openFile(path, FileKind::Sound); }
    void video(const QString &path = QStringLiteral("/m/b.avi")) { host.openFile(path, FileKind::Video); }
};

} // namespace

class TestPlayer : public QObject {
    Q_OBJECT
private slots:
    void openSound_data();
    void openSound();
    void playButtonAfterLoadWithoutAutoPlay();
    void statusPanesShowWholeTexts_data();
    void statusPanesShowWholeTexts();
    void openFailure_data();
    void openFailure();
    void videoErrorCodeIsSilent();
    void videoDrawnIntoPreview();
    void videoFollowsThePreviewSize();
    void failureWhilePlaying_data();
    void failureWhilePlaying();
    void timerAtEnd_data();
    void timerAtEnd();
    void timerFollowsPosition();
    void timerStopsWhenCurrentIsNotMedia();
    void buttons_data();
    void buttons();
    void trackBarMove_data();
    void trackBarMove();
    void offsetPositionsClamped();
    void mediaCommand_data();
    void mediaCommand();
    void loadButtonsFollowKind_data();
    void loadButtonsFollowKind();
    void closePlayer();
    void closeBoxEmptiesPreview();
    void keys();
    void panelToggleNeedsLoadedFile();
    void videoPopup();
    void onTopNesting();
    void modalDialogNotCovered();
    void positionRestored();
    void missingPositionReported();
    void buttonIconsReadAsEnabled();
};

// There is no row with neither auto-play nor panel.
void TestPlayer::openSound_data()
{
    QTest::addColumn<bool>("autoPlay");
    QTest::addColumn<bool>("showPanel");
    QTest::newRow("auto-play, panel") << true << true;
    QTest::newRow("auto-play, no panel") << true << false;
    QTest::newRow("no auto-play, panel") << false << true;
}

void TestPlayer::openSound()
{
    QFETCH(bool, autoPlay);
    QFETCH(bool, showPanel);
    Rig rig;
    rig.options.autoPlay = autoPlay;
    rig.options.showPlayerPanel = showPanel;
    rig.sound(QStringLiteral("/music/tune.wav"));

    // The sound opens with the video flag false, logged as 0.
    QCOMPARE(rig.media->calls.first(), QStringLiteral("open /music/tune.wav 0"));
    QCOMPARE(rig.media->calls.contains(QStringLiteral("play")), autoPlay);
    // The 800 ms timer runs only once playback started.
    QCOMPARE(rig.timer()->isActive(), autoPlay);
    QCOMPARE(rig.timer()->interval(), 800);
    QVERIFY(rig.player->PlayerInUse());
    QVERIFY(rig.player->MediaOpened());
    QCOMPARE(rig.player->ShowPlayerPanelNow(), showPanel);
    QCOMPARE(rig.player->isVisible(), showPanel);
    QVERIFY(rig.host.bringForward > 0);
    // The bar and the status show the length before anything plays.
    QCOMPARE(rig.bar()->maximum(), 61500);
    QCOMPARE(rig.bar()->value(), 0);
    QCOMPARE(rig.pane("StatPanel1"), autoPlay ? QStringLiteral("Playing") : QStringLiteral("Stopped"));
    // 61500 ms shows as 01:01:50: one minute, one second, then 50 hundredths of a second.
    QCOMPARE(rig.pane("StatPanel2"), QStringLiteral("00:00:00 / 01:01:50 (mm:ss:ms)"));
    // With the panel shown, the window title carries the file name after a space and the host's
    // status line is blank. With the panel hidden, mode and time go to the host joined by two
    // spaces.
    if (showPanel) {
        QCOMPARE(rig.player->windowTitle(), QStringLiteral(" tune.wav"));
        QVERIFY(rig.host.mediaStatus.isEmpty());
    } else {
        QCOMPARE(rig.host.mediaStatus, QStringLiteral("Playing  00:00:00 / 01:01:50 (mm:ss:ms)"));
    }
}

// Without auto-play, the timer starts only when Play is pressed.
void TestPlayer::playButtonAfterLoadWithoutAutoPlay()
{
    Rig rig;
    rig.options.autoPlay = false;
    rig.sound();
    QVERIFY(!rig.media->calls.contains(QStringLiteral("play")));
    rig.click("Play");
    QCOMPARE(rig.media->calls.last(), QStringLiteral("play"));
    QVERIFY(rig.timer()->isActive());
    QCOMPARE(rig.pane("StatPanel1"), QStringLiteral("Playing"));
}

void TestPlayer::statusPanesShowWholeTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sound") << int(FileKind::Sound);
    QTest::newRow("video") << int(FileKind::Video);
}

// The mode and the time with its unit show whole in the shown panel.
void TestPlayer::statusPanesShowWholeTexts()
{
    QFETCH(int, kind);
    Rig rig;
    rig.options.showPlayerPanel = true;
    if (FileKind(kind) == FileKind::Sound)
        rig.sound();
    else
        rig.video();
    QVERIFY(rig.player->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(rig.player));
    for (const char *name : {"StatPanel1", "StatPanel2"}) {
        auto *pane = rig.player->findChild<QLabel *>(QLatin1String(name));
        QVERIFY2(!pane->text().isEmpty(), name);
        // The width needed is the text advance plus the label frame on both sides; any pane
        // narrower than that would cut the text.
        const int needed = pane->fontMetrics().horizontalAdvance(pane->text()) + 2 * pane->frameWidth();
        QVERIFY2(needed <= pane->width(),
                 qPrintable(QStringLiteral("%1 \"%2\": %3 > %4")
                                .arg(QLatin1String(name), pane->text())
                                .arg(needed)
                                .arg(pane->width())));
    }
}

// Only the last row opens a good file first, to check that a failed open also tears down a file
// that was already playing.
void TestPlayer::openFailure_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("beepOnError");
    QTest::addColumn<bool>("replacesPlayingFile");
    QTest::newRow("sound, message") << int(FileKind::Sound) << false << false;
    QTest::newRow("sound, beep") << int(FileKind::Sound) << true << false;
    QTest::newRow("video, message") << int(FileKind::Video) << false << false;
    QTest::newRow("video, beep, after a playing file") << int(FileKind::Video) << true << true;
}

void TestPlayer::openFailure()
{
    QFETCH(int, kind);
    QFETCH(bool, beepOnError);
    QFETCH(bool, replacesPlayingFile);
    Rig rig;
    rig.options.beepOnError = beepOnError;
    if (replacesPlayingFile) {
        rig.host.openFile(QStringLiteral("/m/good.avi"), kind);
        QVERIFY(rig.player->isVisible());
        QVERIFY(rig.timer()->isActive());
    }
    rig.media->openResult = MediaBackend::OpenResult::Failed;
    // Preset so the test can see the player reset the host's displayed kind to NothingShown.
    rig.host.displayedKind = kind;
    rig.host.openFile(QStringLiteral("/m/broken"), kind);

    // beepOnError chooses a beep over the error box; exactly one of the two happens.
    QCOMPARE(rig.host.beeps, beepOnError ? 1 : 0);
    if (beepOnError) {
        QVERIFY(rig.dialogs.messages.isEmpty());
    } else {
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].text, QStringLiteral("Cannot open this file!"));
        QCOMPARE(rig.dialogs.messages[0].kind, MsgKind::Error);
        QCOMPARE(rig.dialogs.messages[0].buttons, int(MbOk));
    }
    QVERIFY(!rig.player->MediaOpened());
    QVERIFY(!rig.player->PlayerInUse());
    QCOMPARE(rig.host.displayedKind, int(FileKind::NothingShown));
    QCOMPARE(rig.host.pointerRestored, 1);
    QVERIFY(!rig.player->isVisible());
    QVERIFY(!rig.timer()->isActive());
    // A play command is allowed only from the good file opened earlier in the replacing row.
    QVERIFY(!rig.media->calls.contains(QStringLiteral("play")) || replacesPlayingFile);
}

// On ErrorCode the double keeps the file open, so the last logged close must come from the player
// itself. Neither a beep nor a message is expected.
void TestPlayer::videoErrorCodeIsSilent()
{
    Rig rig;
    rig.media->openResult = MediaBackend::OpenResult::ErrorCode;
    rig.video();
    QCOMPARE(rig.host.beeps, 0);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!rig.player->MediaOpened());
    QCOMPARE(rig.host.displayedKind, int(FileKind::NothingShown));
    QCOMPARE(rig.media->calls.last(), QStringLiteral("close"));
    QVERIFY(!rig.player->isVisible());
}

void TestPlayer::videoDrawnIntoPreview()
{
    Rig rig;
    rig.host.surface.resize(400, 300);
    rig.video();
    QVERIFY(rig.host.surface.isVisible());
    // Opening a video is expected to seek to 0.
    QVERIFY(rig.media->calls.contains(QStringLiteral("seek 0")));
    // No rectangle given yet: the whole preview.
    QCOMPARE(rig.media->displayWindow, &rig.host.surface);
    QCOMPARE(rig.media->displayRect, QRect(0, 0, 400, 300));

    rig.player->setImageRect(QRect(0, 0, 640, 480));
    QCOMPARE(rig.media->displayRect, QRect(0, 0, 640, 480));
    QCOMPARE(rig.player->ImageRect(), QRect(0, 0, 640, 480));

    // Play and pause set the display again.
    rig.player->PlayPause();
    // The second PlayPause undoes the first, returning to the earlier mode.
    rig.player->PlayPause();
    const int before = rig.media->displayCount;
    // Hiding the player window sets the display again, as displayCount rising shows.
    rig.player->HidePlayerWindow();
    QVERIFY(rig.media->displayCount > before);
    // Video time is shown as hours, minutes and seconds: 61500 ms gives 00:01:01.
    QCOMPARE(rig.pane("StatPanel2"), QStringLiteral("00:00:00 / 00:01:01 (hh:mm:ss)"));
}

void TestPlayer::videoFollowsThePreviewSize()
{
    Rig rig;
    rig.host.surface.resize(400, 300);
    rig.video();
    // What the main window does when a video opens.
    rig.player->setImageRect(rig.host.surface.rect());
    // "Full Panel": the file pane goes, the preview widens, the main
    // window keeps its size.
    rig.action("FullPanel1")->trigger();
    QCOMPARE(rig.host.fullPanel, QList<bool>({true}));
    rig.host.surface.resize(700, 300);
    // Resizing the surface alone updates both the backend's display and ImageRect.
    QCOMPARE(rig.media->displayRect, QRect(0, 0, 700, 300));
    QCOMPARE(rig.player->ImageRect(), QRect(0, 0, 700, 300));
    // A toolbar above the preview makes it shorter.
    rig.host.surface.resize(700, 260);
    QCOMPARE(rig.media->displayRect, QRect(0, 0, 700, 260));
    // A file named on the command line opens before the window shows: the
    // preview's size is not yet its real one, which comes with the show.
    rig.host.surface.hide();
    rig.player->setImageRect(rig.host.surface.rect());
    rig.host.surface.resize(640, 360);
    rig.host.surface.show();
    // The size taken at show replaces the one recorded while the surface was hidden.
    QCOMPARE(rig.media->displayRect, QRect(0, 0, 640, 360));

    // A rectangle of its own is kept.
    rig.player->setImageRect(QRect(10, 10, 100, 80));
    rig.host.surface.resize(500, 260);
    // A rectangle that differs from the surface's is not replaced on resize.
    QCOMPARE(rig.media->displayRect, QRect(10, 10, 100, 80));
    // With no file the preview is left alone.
    rig.player->setImageRect(rig.host.surface.rect());
    rig.player->ClosePlayer();
    const int count = rig.media->displayCount;
    rig.host.surface.resize(300, 200);
    // After ClosePlayer, a resize makes no further setDisplay call.
    QCOMPARE(rig.media->displayCount, count);
}

void TestPlayer::failureWhilePlaying_data()
{
    QTest::addColumn<bool>("beepOnError");
    QTest::newRow("message") << false;
    QTest::newRow("beep") << true;
}

void TestPlayer::failureWhilePlaying()
{
    // For example a codec that turns out to be missing only at play time.
    QFETCH(bool, beepOnError);
    Rig rig;
    rig.options.beepOnError = beepOnError;
    rig.video();
    // The backend's failed signal reports a problem found only during play.
    emit rig.media->failed(QStringLiteral("decoder gone"));
    QCOMPARE(rig.host.beeps, beepOnError ? 1 : 0);
    QCOMPARE(rig.dialogs.messages.size(), beepOnError ? 0 : 1);
    QCOMPARE(rig.host.closePreviews, 1);
    QVERIFY(rig.media->fileName().isEmpty());
    QVERIFY(!rig.player->isVisible());
    QVERIFY(!rig.player->PlayerInUse());
    QVERIFY(!rig.timer()->isActive());
    // A later failure of a closed file reports nothing.
    emit rig.media->failed(QStringLiteral("again"));
    QCOMPARE(rig.host.closePreviews, 1);
    // Beeps and messages together stay at one, from the first failure.
    QCOMPARE(rig.host.beeps + rig.dialogs.messages.size(), 1);
}

// anotherFile is what StepToFile returns. The rows show that loading the next file is tried before
// repeating: a repeat happens only when no next file is wanted or none was found, and the timer
// stays on whenever something plays next.
void TestPlayer::timerAtEnd_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("loadNext");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("anotherFile");
    QTest::addColumn<bool>("stepped");
    QTest::addColumn<bool>("replayed");
    QTest::addColumn<bool>("timerOn");
    QTest::newRow("stop") << int(FileKind::Sound) << false << false << true << false << false << false;
    QTest::newRow("repeat") << int(FileKind::Sound) << false << true << true << false << true << true;
    QTest::newRow("next sound") << int(FileKind::Sound) << true << false << true << true << false << true;
    QTest::newRow("next video") << int(FileKind::Video) << true << false << true << true << false << true;
    QTest::newRow("next wins over repeat") << int(FileKind::Sound) << true << true << true << true << false << true;
    QTest::newRow("no other file, repeat") << int(FileKind::Sound) << true << true << false << true << true << true;
    QTest::newRow("no other file, stop") << int(FileKind::Video) << true << false << false << true << false << false;
}

void TestPlayer::timerAtEnd()
{
    QFETCH(int, kind);
    QFETCH(bool, loadNext);
    QFETCH(bool, repeat);
    QFETCH(bool, anotherFile);
    QFETCH(bool, stepped);
    QFETCH(bool, replayed);
    QFETCH(bool, timerOn);
    Rig rig;
    rig.options.autoLoadNext = loadNext;
    rig.options.autoRepeat = repeat;
    rig.host.stepFinds = anotherFile;
    rig.host.openFile(QStringLiteral("/m/one"), kind);
    // runToEnd marks the end without logging anything; clearing the log afterwards leaves only
    // what the tick does.
    rig.media->runToEnd();
    rig.media->calls.clear();

    // One tick is driven directly instead of waiting 800 ms.
    rig.player->session()->tick();

    QCOMPARE(rig.host.steps.size(), stepped ? 1 : 0);
    if (stepped)
        QCOMPARE(rig.host.steps[0], qMakePair(+1, kind));
    QCOMPARE(rig.media->calls.contains(QStringLiteral("play")), replayed);
    if (replayed)
        QCOMPARE(rig.media->calls.mid(0, 2), QStringList({"seek 0", "play"}));
    QCOMPARE(rig.timer()->isActive(), timerOn);
}

void TestPlayer::timerFollowsPosition()
{
    Rig rig;
    rig.sound();
    rig.media->pos = 30250;
    rig.player->session()->tick();
    // 30250 ms shows as 00:30:25, meaning 0 minutes, 30 seconds and 25 hundredths.
    QCOMPARE(rig.bar()->value(), 30250);
    QCOMPARE(rig.pane("StatPanel2"), QStringLiteral("00:30:25 / 01:01:50 (mm:ss:ms)"));
    QVERIFY(rig.timer()->isActive());
    QVERIFY(rig.host.steps.isEmpty());
}

void TestPlayer::timerStopsWhenCurrentIsNotMedia()
{
    Rig rig;
    rig.sound();
    // Once the host's current file is a still image, the next tick stops the timer.
    rig.host.currentKind = int(FileKind::StillImage);
    rig.player->session()->tick();
    QVERIFY(!rig.timer()->isActive());
}

// Every row starts at 10000 ms. Step and Back move one 40 ms frame to 10040 or 9960, Prev goes to
// 0 and Next to the length 61500. Pause toggles, so while paused it plays.
void TestPlayer::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("timerOn");
    QTest::newRow("Prev: home") << "Prev" << true << qint64(0) << "Paused" << false;
    QTest::newRow("Next: end") << "Next" << true << qint64(61500) << "Paused" << false;
    QTest::newRow("Step") << "Step" << false << qint64(10040) << "Paused" << false;
    QTest::newRow("Back") << "Back" << false << qint64(9960) << "Paused" << false;
    QTest::newRow("Play") << "Play" << false << qint64(10000) << "Playing" << true;
    QTest::newRow("Pause while playing") << "Pause" << true << qint64(10000) << "Paused" << false;
    QTest::newRow("Pause while paused") << "Pause" << false << qint64(10000) << "Playing" << true;
}

void TestPlayer::buttons()
{
    QFETCH(QString, button);
    QFETCH(bool, playing);
    QFETCH(qint64, position);
    QFETCH(QString, mode);
    QFETCH(bool, timerOn);
    Rig rig;
    rig.options.autoPlay = playing;
    rig.sound();
    rig.media->pos = 10000;
    // Without auto-play nothing was started, and the mode is set to Paused directly on the double.
    if (!playing)
        rig.media->state = MediaMode::Paused;
    rig.click(button.toLatin1().constData());
    QCOMPARE(rig.media->pos, position);
    QCOMPARE(rig.pane("StatPanel1"), mode);
    QCOMPARE(rig.timer()->isActive(), timerOn);
    QCOMPARE(rig.bar()->value(), int(position));
}

void TestPlayer::trackBarMove_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("plays");
    QTest::newRow("sound resumes") << int(FileKind::Sound) << true;
    QTest::newRow("video only moves") << int(FileKind::Video) << false;
}

void TestPlayer::trackBarMove()
{
    QFETCH(int, kind);
    QFETCH(bool, plays);
    Rig rig;
    rig.options.autoPlay = false;
    rig.host.openFile(QStringLiteral("/m/x"), kind);
    rig.media->calls.clear();
    // One page step from 0 is expected to seek to 5000.
    rig.bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(rig.media->calls.first(), QStringLiteral("seek 5000"));
    // After the move, a sound resumes playing while a video only changes position; the timer runs
    // in both cases.
    QCOMPARE(rig.media->calls.contains(QStringLiteral("play")), plays);
    QVERIFY(rig.timer()->isActive());
}

void TestPlayer::offsetPositionsClamped()
{
    Rig rig;
    rig.media->len = 5000;
    rig.video();
    // An MPEG-1 stream reporting its start time on top of the position.
    rig.media->pos = 5600;
    // With length 5000 and position 5600, the bar is clamped to 5000, and 5000 ms shows as
    // 00:00:05 in video format.
    rig.player->UpdatePlayerStatus();
    QCOMPARE(rig.bar()->value(), 5000);
    QCOMPARE(rig.pane("StatPanel2"), QStringLiteral("00:00:05 / 00:00:05 (hh:mm:ss)"));
    // Past the end counts as the end.
    rig.player->session()->tick();
    QVERIFY(!rig.timer()->isActive());
}

// Commands 0 to 3 step backward or forward through sounds or videos, and 5 opens the options.
// Commands 4 and 6 do nothing; their kind of 0 is never compared.
void TestPlayer::mediaCommand_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("options");
    QTest::newRow("0 previous sound") << 0 << -1 << int(FileKind::Sound) << 0;
    QTest::newRow("1 next sound") << 1 << +1 << int(FileKind::Sound) << 0;
    QTest::newRow("2 previous video") << 2 << -1 << int(FileKind::Video) << 0;
    QTest::newRow("3 next video") << 3 << +1 << int(FileKind::Video) << 0;
    QTest::newRow("4 nothing") << 4 << 0 << 0 << 0;
    QTest::newRow("5 options") << 5 << 0 << 0 << 1;
    QTest::newRow("6 nothing") << 6 << 0 << 0 << 0;
}

void TestPlayer::mediaCommand()
{
    QFETCH(int, n);
    QFETCH(int, direction);
    QFETCH(int, kind);
    QFETCH(int, options);
    Rig rig;
    rig.player->MediaCommand(PlayerCommand(n));
    if (direction) {
        QCOMPARE(rig.host.steps, (QList<QPair<int, int>>{{direction, kind}}));
    } else {
        QVERIFY(rig.host.steps.isEmpty());
    }
    QCOMPARE(rig.host.optionsShown, options);
}

void TestPlayer::loadButtonsFollowKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sound") << int(FileKind::Sound);
    QTest::newRow("video") << int(FileKind::Video);
}

void TestPlayer::loadButtonsFollowKind()
{
    QFETCH(int, kind);
    Rig rig;
    rig.host.openFile(QStringLiteral("/m/x"), kind);
    // SpeedButton1 steps back and SpeedButton2 forward, both within the open file's kind;
    // SpeedButton3 opens the options.
    rig.click("SpeedButton1");
    rig.click("SpeedButton2");
    rig.click("SpeedButton3");
    QCOMPARE(rig.host.steps, (QList<QPair<int, int>>{{-1, kind}, {+1, kind}}));
    QCOMPARE(rig.host.optionsShown, 1);
}

void TestPlayer::closePlayer()
{
    Rig rig;
    rig.sound();
    QVERIFY(rig.player->isVisible());
    // Toggling hides the panel, so the status text moves to the host until ClosePlayer blanks it.
    rig.player->TogglePlayerPanel();
    QVERIFY(!rig.host.mediaStatus.isEmpty());
    rig.player->ClosePlayer();
    QVERIFY(rig.host.mediaStatus.isEmpty());
    QCOMPARE(rig.media->calls.last(), QStringLiteral("close"));
    QVERIFY(rig.media->fileName().isEmpty());
    QVERIFY(!rig.player->isVisible());
    QVERIFY(!rig.player->PlayerInUse());
    QVERIFY(!rig.player->ShowPlayerPanelNow());
    QVERIFY(!rig.timer()->isActive());
    QCOMPARE(rig.host.displayedKind, int(FileKind::NothingShown));
    QCOMPARE(rig.host.closePreviews, 1); // through the window's close handling
    QVERIFY(rig.host.mediaStatus.isEmpty());

    // Nothing loaded: nothing happens.
    const int calls = rig.media->calls.size();
    rig.player->ClosePlayer();
    QCOMPARE(rig.media->calls.size(), calls);
    QCOMPARE(rig.host.closePreviews, 1);
}

void TestPlayer::closeBoxEmptiesPreview()
{
    Rig rig;
    rig.sound();
    // The window close box empties the host's preview once, even though FakeHost::ClosePreview
    // calls ClosePlayer again from inside.
    QVERIFY(rig.player->close());
    QCOMPARE(rig.host.closePreviews, 1);
    QVERIFY(rig.media->fileName().isEmpty());
    QCOMPARE(rig.host.currentKind, int(FileKind::Other));
    QCOMPARE(rig.host.displayedKind, int(FileKind::NothingShown));
    QVERIFY(!rig.player->PlayerInUse());
    QVERIFY(!rig.timer()->isActive());
}

void TestPlayer::keys()
{
    Rig rig;
    rig.sound();
    QWidget *child = rig.bar(); // keys reach the window before its controls

    // Ctrl+P switches between pause and play, stopping the timer while paused.
    QTest::keyClick(child, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(rig.media->mode(), MediaMode::Paused);
    QVERIFY(!rig.timer()->isActive());
    QTest::keyClick(child, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(rig.media->mode(), MediaMode::Playing);

    // Ctrl+V hides the panel, and the status text moves to the host.
    QTest::keyClick(child, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!rig.player->isVisible());
    QVERIFY(!rig.player->ShowPlayerPanelNow());
    QCOMPARE(rig.host.mediaStatus, QStringLiteral("Playing  00:00:00 / 01:01:50 (mm:ss:ms)"));

    // The main window's Ctrl+Y.
    rig.player->TogglePlayerPanel();
    QVERIFY(rig.player->isVisible());
    QVERIFY(rig.host.mediaStatus.isEmpty());

    const int forward = rig.host.bringForward;
    // Tab hands focus to the main window by bringing it forward; Shift+Tab does not.
    QTest::keyClick(child, Qt::Key_Tab);
    QCOMPARE(rig.host.bringForward, forward + 1);
    QTest::keyClick(rig.player, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(rig.host.bringForward, forward + 1);
}

void TestPlayer::panelToggleNeedsLoadedFile()
{
    Rig rig;
    // With nothing loaded, Ctrl+V and Ctrl+P have no effect and send no command.
    QTest::keyClick(rig.player, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!rig.player->ShowPlayerPanelNow());
    QVERIFY(!rig.player->isVisible());
    QTest::keyClick(rig.player, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(rig.media->calls.isEmpty());
}

void TestPlayer::videoPopup()
{
    Rig rig;
    rig.video();
    // A right click on a video shows the popup, with PlaybackControl1 checked while the panel is
    // visible.
    QTest::mouseClick(rig.player, Qt::RightButton, {}, QPoint(150, 80));
    auto *popup = rig.player->findChild<QMenu *>(QStringLiteral("VideoPopup"));
    QVERIFY(popup->isVisible());
    QVERIFY(rig.action("PlaybackControl1")->isChecked());
    popup->hide();

    rig.action("FullPanel1")->trigger();
    rig.action("FullPanel1")->trigger();
    // Each FullPanel1 trigger alternates the request sent to the host: true, then false.
    QCOMPARE(rig.host.fullPanel, QList<bool>({true, false}));

    rig.action("PlaybackControl1")->trigger();
    QVERIFY(!rig.player->isVisible());
    rig.action("PlaybackControl1")->trigger();
    QVERIFY(rig.player->isVisible());

    // Closefile1 goes through the host's ClosePreview.
    rig.action("Closefile1")->trigger();
    QCOMPARE(rig.host.closePreviews, 1);
    QVERIFY(!rig.player->PlayerInUse());
}

void TestPlayer::onTopNesting()
{
    Rig rig;
    rig.sound();
    const QPoint where = rig.player->pos();
    // Lowering counts: after two PlayerNotOnTop calls, one PlayerOnTop is not enough, and only the
    // second raises the player again. The player stays visible and keeps its position throughout.
    rig.player->PlayerNotOnTop();
    rig.player->PlayerNotOnTop();
    QVERIFY(!rig.player->onTop());
    QVERIFY(!rig.player->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(rig.player->isVisible());
    rig.player->PlayerOnTop();
    QVERIFY(!rig.player->onTop());
    rig.player->PlayerOnTop();
    QVERIFY(rig.player->onTop());
    QVERIFY(rig.player->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(rig.player->isVisible());
    QCOMPARE(rig.player->pos(), where);
    // An unmatched PlayerOnTop does not leave a debt behind.
    rig.player->PlayerOnTop();
    rig.player->PlayerNotOnTop();
    QVERIFY(!rig.player->onTop());
}

void TestPlayer::modalDialogNotCovered()
{
    Rig rig;
    TPlayer *player = rig.player;
    // The hooks lower the player around each modal dialog and raise it afterwards.
    Dialogs::setModalHooks([player] { player->PlayerNotOnTop(); }, [player] { player->PlayerOnTop(); });
    rig.sound();
    QVERIFY(player->isVisible() && player->onTop());
    Dialogs::information(QStringLiteral("any message"));
    rig.media->openResult = MediaBackend::OpenResult::Failed;
    rig.sound(QStringLiteral("/m/bad.wav"));
    // Two messages were shown, the information and the open failure, and the player was not on top
    // during either. During the first it still stayed visible.
    QCOMPARE(rig.dialogs.onTopDuringMessage, QList<bool>({false, false}));
    QCOMPARE(rig.dialogs.visibleDuringMessage.first(), true);
    QVERIFY(player->onTop());
}

void TestPlayer::positionRestored()
{
    Rig rig;
    // This overwrites the 40,50 that Rig stored before the second player reads the position.
    writePlayerPosition(123, 77);
    TPlayer player(&rig.owner);
    QCOMPARE(player.pos(), QPoint(123, 77));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestPlayer::missingPositionReported()
{
    Rig rig;
    {
        TRegistry reg;
        reg.OpenKey(QStringLiteral("\\Software\\Corvina"), false);
        reg.DeleteValue(QStringLiteral("PlayerLeft"));
    }
    // With PlayerLeft deleted, construction reports exactly one message and still finishes,
    // setting the object name.
    TPlayer player(&rig.owner);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].text, QStringLiteral("Failed to get data for 'PlayerLeft'"));
    QCOMPARE(player.objectName(), QStringLiteral("Player"));
}

void TestPlayer::buttonIconsReadAsEnabled()
{
    // The icon theme the program chooses when the desktop names none; the
    // offscreen platform knows no theme folders of its own.
    const QString oldTheme = QIcon::themeName();
    const QStringList oldPaths = QIcon::themeSearchPaths();
    // /usr/share/icons is added so the offscreen platform can find the theme; the original theme
    // and paths are restored at the end.
    QIcon::setThemeSearchPaths(oldPaths + QStringList{QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    if (QIcon::fromTheme(QStringLiteral("media-playback-start-symbolic")).isNull())
        QSKIP("the Adwaita icon theme is not installed");
    Rig rig;
    const QColor face = rig.player->palette().color(QPalette::Button);
    for (const char *name :
         {"Play", "Pause", "Next", "Prev", "Step", "Back", "SpeedButton1", "SpeedButton2", "SpeedButton3"}) {
        auto *button = rig.player->findChild<QToolButton *>(QLatin1String(name));
        QVERIFY(button);
        const double enabled = test::iconContrast(button->icon(), QIcon::Normal, face);
        const double disabled = test::iconContrast(button->icon(), QIcon::Disabled, face);
        // Dark on the face while enabled; clearly paler only when disabled.
        QVERIFY2(enabled > 120, qPrintable(QString("%1: %2").arg(name).arg(enabled)));
        QVERIFY2(disabled < enabled - 40, qPrintable(QString("%1: %2 vs %3").arg(name).arg(disabled).arg(enabled)));
    }
    QIcon::setThemeName(oldTheme);
    QIcon::setThemeSearchPaths(oldPaths);
}

QTEST_MAIN(TestPlayer)
#include "tst_player.moc"
