// The real media device (QMediaPlayer, GStreamer) on the sample files, bad
// input, and the player window driving it. No sound card is needed: the
// GStreamer back end falls back to a fake audio sink, which still runs
// against the clock.

#include "PlayerFakes.h"

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/viewer/player/PlayerOptions.h"
#include "cvnview/viewer/player/QtMediaBackend.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace corvina;
using namespace corvina::test;

namespace {

// Drives QtMediaBackend on its own and through TPlayer with fake hosts and options. It checks
// opening, reported lengths, playback to the end, pause, seek and step, where the video widget is
// placed, and how bad files fail. Sample files come from the shared corpus directory. Damaged
// variants are written into a temporary directory that the test object holds for the whole run.
// The player-window tests install a scripted dialog provider so message boxes land in its list,
// and each one detaches the host before its locals unwind.
const QString kSamples = QStringLiteral(CORVINA_SHARED_DIR "/corpora/media/samples/");

// Full path of a corpus sample; kSamples already ends in a slash, so the name is appended as it
// is.
QString sample(const char *name)
{
    return kSamples + QLatin1String(name);
}

// A sample that cannot be opened quietly yields empty bytes here rather than failing, and the rows
// built from it then carry empty data.
QByteArray sampleBytes(const char *name)
{
    QFile f(sample(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A host whose file list holds the given files, stepping with wrap-around.
class ListHost : public FakeHost {
public:
    using FakeHost::FakeHost;
    // Paths the host steps through, in order; set before the first openFile.
    QStringList files;
    // File names without their directory, in the order StepToFile opened them; the wrap-around
    // test reads them back.
    QStringList opened;
    // Runs the FakeHost version first, then moves from the current file by direction and opens the
    // result. Adding files.size() keeps the index non-negative: with two files, -1 from index 0
    // gives (0 - 1 + 2) % 2 = 1, and +1 from index 1 gives (1 + 1 + 2) % 2 = 0. A current file
    // that is not in the list gives index -1, so +1 lands on the first entry.
    bool StepToFile(int direction, FileKind kind) override
    {
        FakeHost::StepToFile(direction, kind);
        const int i = files.indexOf(currentFile);
        const QString next = files[(i + direction + files.size()) % files.size()];
        opened << QFileInfo(next).fileName();
        openFile(next, kind);
        return true;
    }
};

} // namespace

class TestPlayerMedia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensSamples_data();
    void opensSamples();
    void playsToTheEnd_data();
    void playsToTheEnd();
    void midiPlays_data();
    void midiPlays();
    void pauseSeekAndStep();
    void videoOverThePreview();
    void badInput_data();
    void badInput();
    void videoIntoHostPreview();
    void missingCodecNamed();
    void autoRepeat();
    void autoLoadNextWraps();

private:
    // Holds the files written during the run (the RMI wrapper, the bad-input files, the codec-less
    // AVI) and is removed together with the test object.
    QTemporaryDir m_dir;
};

void TestPlayerMedia::initTestCase()
{
    // Stops at once with the sample directory in the message when the corpus is missing, so later
    // failures are not mistaken for playback errors.
    QVERIFY2(QFile::exists(sample("fixture.wav")), qPrintable(kSamples));
    QVERIFY(m_dir.isValid());
    // Stores a player position of 10,10 under the program's registry key before any TPlayer in
    // this run is created.
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Software\\Corvina"), true);
    reg.WriteInteger(QStringLiteral("PlayerLeft"), 10);
    reg.WriteInteger(QStringLiteral("PlayerTop"), 10);
}

void TestPlayerMedia::opensSamples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("video");
    QTest::addColumn<qint64>("length"); // -1: the stream does not tell
    QTest::newRow("wav") << "fixture.wav" << false << qint64(1225);
    QTest::newRow("mid") << "fixture.mid" << false << qint64(7997);
    QTest::newRow("avi") << "fixture.avi" << true << qint64(91);
    QTest::newRow("mov h264") << "fixture.mov" << true << qint64(99);
    QTest::newRow("mov mjpeg") << "fixture-mjpeg.mov" << true << qint64(1500);
    QTest::newRow("mpg elementary") << "fixture.mpg" << true << qint64(-1);
    QTest::newRow("mpg system") << "fixture.ps.mpg" << true << qint64(-1);
    QTest::newRow("mpg 13 s") << "fixture2.mpg" << true << qint64(-1);
}

void TestPlayerMedia::opensSamples()
{
    QFETCH(QString, file);
    QFETCH(bool, video);
    QFETCH(qint64, length);
    QtMediaBackend media;
    // Every row must open and start out Stopped and not at its end, whether it is sound or video.
    QCOMPARE(media.open(kSamples + file, video), MediaBackend::OpenResult::Opened);
    QCOMPARE(media.fileName(), kSamples + file);
    QCOMPARE(media.mode(), MediaMode::Stopped);
    QCOMPARE(media.atEnd(), false);
    // Lengths are in milliseconds and may be off by 50 either way; rows marked -1 skip the check.
    if (length >= 0)
        QVERIFY2(qAbs(media.length() - length) <= 50, qPrintable(QString::number(media.length())));
    // Closing forgets the file and drops back to NotReady, the mode before any open, not the
    // Stopped that an open leaves.
    media.close();
    QVERIFY(media.fileName().isEmpty());
    QCOMPARE(media.mode(), MediaMode::NotReady);
}

void TestPlayerMedia::playsToTheEnd_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("video");
    QTest::newRow("wav") << "fixture.wav" << false;
    QTest::newRow("avi") << "fixture.avi" << true;
    QTest::newRow("mov mjpeg") << "fixture-mjpeg.mov" << true;
    QTest::newRow("mpg elementary, no duration") << "fixture.mpg" << true;
    QTest::newRow("mpg system, start-time offset") << "fixture.ps.mpg" << true;
}

void TestPlayerMedia::playsToTheEnd()
{
    QFETCH(QString, file);
    QFETCH(bool, video);
    QtMediaBackend media;
    QCOMPARE(media.open(kSamples + file, video), MediaBackend::OpenResult::Opened);
    media.play();
    QCOMPARE(media.mode(), MediaMode::Playing);
    // Allows up to 15 seconds because playback runs at real speed; some rows only learn their
    // duration while they play.
    QTRY_VERIFY_WITH_TIMEOUT(media.atEnd(), 15000);
    QCOMPARE(media.mode(), MediaMode::Stopped);
    // At the end the length is known even where the stream never said it.
    QVERIFY(media.length() > 0);
    // The clamped position is compared, not the raw one, because with a start-time offset the
    // reported position can lie past the length. Once clamped, a finished stream must sit exactly
    // at its length.
    QCOMPARE(ClampPosition(media.position(), media.length()), media.length());
    // Playing again starts from the beginning.
    media.play();
    // A second play must leave the end state and reach Playing again within 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!media.atEnd() && media.mode() == MediaMode::Playing, 5000);
}

void TestPlayerMedia::midiPlays_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("mid") << sample("fixture.mid");
    // RMI: the same song in a RIFF "RMID" wrapper with a "data" chunk.
    const QByteArray smf = sampleBytes("fixture.mid");
    // Wraps the song bytes in a chunk: a 4-byte id, a 4-byte size copied in host byte order, then
    // the data. One zero byte is added when the size is odd, so the chunk ends on an even offset.
    QByteArray chunk = "data";
    const quint32 size = quint32(smf.size());
    chunk.append(reinterpret_cast<const char *>(&size), 4).append(smf);
    if (smf.size() % 2)
        chunk.append('\0');
    // The RIFF size counts the 4-byte form type plus the chunk. For a 101-byte song the chunk is 4
    // + 4 + 101 + 1 = 110 bytes and riffSize is 114.
    const quint32 riffSize = quint32(4 + chunk.size());
    QByteArray rmi = "RIFF";
    rmi.append(reinterpret_cast<const char *>(&riffSize), 4).append("RMID").append(chunk);
    const QString rmiPath = m_dir.filePath(QStringLiteral("song.rmi"));
    QFile f(rmiPath);
    // If the write fails, no file exists, so the rmi row fails at open in midiPlays instead of
    // here.
    if (f.open(QIODevice::WriteOnly))
        f.write(rmi);
    QTest::newRow("rmi") << rmiPath;
}

void TestPlayerMedia::midiPlays()
{
    // Through GStreamer's FluidSynth element and the General MIDI sound font.
    QFETCH(QString, path);
    QtMediaBackend media;
    QCOMPARE(media.open(path, false), MediaBackend::OpenResult::Opened);
    // Both rows must report the same length of about 8 s, so the wrapped file is read as the same
    // song.
    QVERIFY(qAbs(media.length() - 7997) <= 50);
    media.play();
    // A position past 500 ms shows that sound is actually being rendered, not only that the mode
    // changed.
    QTRY_VERIFY_WITH_TIMEOUT(media.position() > 500, 10000);
    QCOMPARE(media.mode(), MediaMode::Playing);
    media.pause();
    QCOMPARE(media.mode(), MediaMode::Paused);
}

void TestPlayerMedia::pauseSeekAndStep()
{
    QtMediaBackend media;
    QCOMPARE(media.open(sample("fixture-mjpeg.mov"), true), MediaBackend::OpenResult::Opened);
    // Waits for a non-zero position so that pause, seek and step act on a stream that is already
    // running.
    media.play();
    QTRY_VERIFY_WITH_TIMEOUT(media.position() > 0, 5000);
    media.pause();
    QCOMPARE(media.mode(), MediaMode::Paused);
    media.seek(700);
    // A seek while paused must land exactly on 700 ms.
    QTRY_COMPARE_WITH_TIMEOUT(media.position(), qint64(700), 5000);
    // Stepping keeps the mode Paused. A step back of 10 after a step forward of 5 must end below
    // the forward position, but never below zero.
    media.step(5);
    QTRY_VERIFY_WITH_TIMEOUT(media.position() > 700, 5000);
    const qint64 forward = media.position();
    QCOMPARE(media.mode(), MediaMode::Paused);
    media.step(-10);
    QTRY_VERIFY_WITH_TIMEOUT(media.position() < forward, 5000);
    QVERIFY(media.position() >= 0);
}

void TestPlayerMedia::videoOverThePreview()
{
    QWidget preview;
    preview.resize(400, 300);
    preview.show();
    QtMediaBackend media;
    QCOMPARE(media.open(sample("fixture.avi"), true), MediaBackend::OpenResult::Opened);
    // Places the video widget inside preview at the given rectangle, in the preview's own
    // coordinates.
    media.setDisplay(&preview, QRect(0, 0, 400, 300));
    QVERIFY(media.videoWidget());
    QCOMPARE(media.videoWidget()->parentWidget(), &preview);
    QCOMPARE(media.videoWidget()->geometry(), QRect(0, 0, 400, 300));
    QVERIFY(media.videoWidget()->isVisible());
    // Proportions are not kept: the picture fills the rectangle.
    QCOMPARE(media.videoWidget()->aspectRatioMode(), Qt::IgnoreAspectRatio);
    media.close();
    // videoWidget() is still read after close, so the widget outlives the file and is only hidden.
    QVERIFY(!media.videoWidget()->isVisible());
}

void TestPlayerMedia::badInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("mustFail"); // else: may open, but plays out
    QByteArray badCodec = sampleBytes("fixture.avi");
    // Overwrites the codec identifier, in upper or lower case, wherever it appears with one that
    // nothing decodes; the rest of the container is unchanged.
    badCodec.replace("MP42", "ZQX9").replace("mp42", "ZQX9");
    // Keeps the sample's 44-byte header, and the data after it is cut down to 200 zero bytes.
    QByteArray lyingWav = sampleBytes("fixture.wav").left(44);
    lyingWav.append(200, '\0'); // the header still promises the whole data
    QTest::newRow("zero-byte sound") << "empty.wav" << QByteArray() << false << true;
    QTest::newRow("zero-byte video") << "empty.avi" << QByteArray() << true << true;
    QTest::newRow("text as video") << "text.mpg" << QByteArray("not a video at all\n").repeated(50) << true << true;
    QTest::newRow("junk MIDI") << "junk.mid" << QByteArray("MThd\0\0\0\6garbage", 15).repeated(4) << false << true;
    QTest::newRow("unknown video codec") << "codec.avi" << badCodec << true << true;
    QTest::newRow("WAV with a lying header") << "liar.wav" << lyingWav << false << false;
    // Only the first 20000 bytes of the longer clip are kept; this may open, but it must then run
    // out.
    QTest::newRow("truncated MPEG") << "cut.mpg" << sampleBytes("fixture2.mpg").left(20000) << true << false;
}

void TestPlayerMedia::badInput()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, video);
    QFETCH(bool, mustFail);
    const QString path = m_dir.filePath(name);
    test::writeFile(path, bytes);
    QtMediaBackend media;
    // The spy is attached before open, so a failure that is signalled while opening is also
    // counted.
    QSignalSpy failed(&media, &MediaBackend::failed);
    const auto result = media.open(path, video);
    if (mustFail) {
        QCOMPARE(result, MediaBackend::OpenResult::Failed);
        QVERIFY(!media.lastError().isEmpty());
        QVERIFY(media.fileName().isEmpty());
        media.play(); // harmless without a file
        QCOMPARE(media.mode(), MediaMode::NotReady);
        return;
    }
    // For rows that need not fail, either outcome of open is accepted. Once a file has opened,
    // playback must reach its end or signal a failure within 15 s rather than hang.
    if (result == MediaBackend::OpenResult::Opened) {
        media.play();
        QTRY_VERIFY_WITH_TIMEOUT(media.atEnd() || !failed.isEmpty(), 15000);
    }
}

void TestPlayerMedia::videoIntoHostPreview()
{
    ScriptedDialogProvider dialogs;
    ScopedDialogProvider scope(&dialogs);
    QWidget owner;
    // The player is owned by owner. Host, options and dialogs are separate locals that the player
    // only points to.
    auto *player = new TPlayer(&owner);
    FakeHost host(player);
    FixedPlayerOptions options;
    player->setHost(&host);
    player->setOptions(&options);
    host.surface.resize(500, 400);
    // The image rectangle is given in host.surface coordinates and fits inside the 500x400
    // surface, so the widget takes it exactly.
    player->setImageRect(QRect(0, 0, 320, 240));
    auto *media = static_cast<QtMediaBackend *>(player->backend());

    // A long clip: a loaded machine must not see it end before the status
    // is read.
    host.openFile(sample("fixture2.mpg"), FileKind::Video);
    QVERIFY(host.surface.isVisible());
    QVERIFY(media->videoWidget());
    QCOMPARE(media->videoWidget()->parentWidget(), &host.surface);
    QCOMPARE(media->videoWidget()->geometry(), QRect(0, 0, 320, 240));
    QVERIFY(media->videoWidget()->isVisible());
    // The main window resizes the preview.
    player->setImageRect(QRect(0, 0, 500, 400));
    QCOMPARE(media->videoWidget()->geometry(), QRect(0, 0, 500, 400));
    // The preview shrinks without the main window resizing (a toolbar
    // appears above it): the picture follows and never reaches past it.
    host.surface.resize(500, 360);
    QCOMPARE(media->videoWidget()->geometry(), QRect(0, 0, 500, 360));
    player->setImageRect(QRect(0, 0, 900, 700));
    // A rectangle larger than the surface is cut to the surface: 900x700 against a 500x360 surface
    // gives 500x360.
    QCOMPARE(media->videoWidget()->geometry(), QRect(0, 0, 500, 360));
    // Waits for real progress before reading the status, so the label shows playback and not the
    // opening state.
    QTRY_VERIFY_WITH_TIMEOUT(media->position() > 0, 5000);
    player->UpdatePlayerStatus();
    // The status panel is found by its object name and has just been refreshed by
    // UpdatePlayerStatus.
    QCOMPARE(player->findChild<QLabel *>(QStringLiteral("StatPanel1"))->text(), QStringLiteral("Playing"));

    player->ClosePlayer();
    QVERIFY(!media->videoWidget()->isVisible());
    QCOMPARE(media->mode(), MediaMode::NotReady);
    QVERIFY(dialogs.messages.isEmpty());
    // The host is destroyed before owner, and owner then deletes the player, so the player must
    // not keep pointing at the host.
    player->setHost(nullptr);
}

void TestPlayerMedia::missingCodecNamed()
{
    // A video whose codec no installed plugin decodes: the error box says
    // which format is missing, below the usual text.
    QByteArray bytes = sampleBytes("fixture.avi");
    bytes.replace("MP42", "ZQX9").replace("mp42", "ZQX9");
    const QString path = m_dir.filePath(QStringLiteral("nocodec.avi"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ScriptedDialogProvider dialogs;
    ScopedDialogProvider scope(&dialogs);
    QWidget owner;
    auto *player = new TPlayer(&owner);
    FakeHost host(player);
    FixedPlayerOptions options;
    player->setHost(&host);
    player->setOptions(&options);
    host.openFile(path, FileKind::Video);
    // A failed open leaves the player unused and produces exactly one error box.
    QVERIFY(!player->PlayerInUse());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, MsgKind::Error);
    QCOMPARE(dialogs.messages[0].text,
             QStringLiteral("Cannot open this file!\n\nNo decoder is installed for the video format ZQX9."));
    player->setHost(nullptr);
}

void TestPlayerMedia::autoRepeat()
{
    ScriptedDialogProvider dialogs;
    ScopedDialogProvider scope(&dialogs);
    QWidget owner;
    auto *player = new TPlayer(&owner);
    FakeHost host(player);
    FixedPlayerOptions options;
    options.autoRepeat = true;
    player->setHost(&host);
    player->setOptions(&options);
    auto *media = static_cast<QtMediaBackend *>(player->backend());
    // The spy watches the underlying QMediaPlayer, so each repeat shows up as one more EndOfMedia
    // status.
    QSignalSpy status(media->mediaPlayer(), &QMediaPlayer::mediaStatusChanged);

    host.openFile(sample("fixture.avi"), FileKind::Video);
    QVERIFY(player->PlayerInUse());
    // Counts the EndOfMedia entries among the recorded status changes; two of them mean playback
    // restarted after the first end.
    auto ends = [&] {
        int n = 0;
        for (const auto &args : status)
            n += args.at(0).value<QMediaPlayer::MediaStatus>() == QMediaPlayer::EndOfMedia;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ends() >= 2, 15000);
    // After the repeats the player is still in use, and no message was shown.
    QVERIFY(player->PlayerInUse());
    QVERIFY(dialogs.messages.isEmpty());
    player->setHost(nullptr);
}

void TestPlayerMedia::autoLoadNextWraps()
{
    ScriptedDialogProvider dialogs;
    ScopedDialogProvider scope(&dialogs);
    QWidget owner;
    auto *player = new TPlayer(&owner);
    ListHost host(player);
    host.files = {sample("fixture.avi"), sample("fixture.mov")};
    FixedPlayerOptions options;
    options.autoLoadNext = true;
    options.autoRepeat = true; // load-next wins
    player->setHost(&host);
    player->setOptions(&options);

    host.openFile(host.files[0], FileKind::Video);
    // From the first file, load-next steps +1 to the mov, then wraps from the last entry back to
    // the avi, so the first two names opened are mov and then avi.
    QTRY_VERIFY_WITH_TIMEOUT(host.opened.size() >= 2, 15000);
    QCOMPARE(host.opened.mid(0, 2), QStringList({"fixture.mov", "fixture.avi"}));
    QVERIFY(host.steps.size() >= 2);
    // The first step request goes forward and asks for video files.
    QCOMPARE(host.steps[0], qMakePair(+1, int(FileKind::Video)));
    QVERIFY(dialogs.messages.isEmpty());
    player->setHost(nullptr);
}

QTEST_MAIN(TestPlayerMedia)
#include "tst_player_media.moc"
