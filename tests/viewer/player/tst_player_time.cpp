// The status line texts: two-character fields, sound and video clocks,
// clamping of offset positions, mode names.

#include "cvnview/viewer/player/PlayerTime.h"

#include <QtTest>

using namespace corvina;

// Checks the pure formatting helpers behind the player's status line: SoundTimeText in mm:ss:ms,
// VideoTimeText in hh:mm:ss, ClampPosition and MediaModeName. Each is checked against a data table
// of inputs and the exact expected text. No media or window is involved, so the test runs without
// a GUI.
class TestPlayerTime : public QObject {
    Q_OBJECT
private slots:
    void soundText_data();
    void soundText();
    void videoText_data();
    void videoText();
    void clamp_data();
    void clamp();
    void modeNames();
};

void TestPlayerTime::soundText_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << qint64(0) << "00:00:00 / 00:00:00 (mm:ss:ms)";
    // The milliseconds field shows the first two digits of 500.
    QTest::newRow("61.5 s") << qint64(61500) << qint64(61500) << "01:01:50 / 01:01:50 (mm:ss:ms)";
    // Every field is two characters: the value's decimal text is padded with a zero to two
    // characters and cut to its first two. So 5 ms shows 05, 10 shows 10, and 123 shows 12.
    QTest::newRow("5 ms padded") << qint64(5) << qint64(1005) << "00:00:05 / 00:01:05 (mm:ss:ms)";
    // 59999 ms is 59 s and 999 ms; nothing is rounded up, so the length stays below one minute.
    QTest::newRow("123 ms cut") << qint64(123) << qint64(59999) << "00:00:12 / 00:59:99 (mm:ss:ms)";
    QTest::newRow("10 ms two digits") << qint64(10) << qint64(60010) << "00:00:10 / 01:00:10 (mm:ss:ms)";
    // Minutes are not wrapped at the hour; three digits are cut.
    QTest::newRow("125 minutes") << qint64(125 * 60000) << qint64(125 * 60000) << "12:00:00 / 12:00:00 (mm:ss:ms)";
}

void TestPlayerTime::soundText()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(QString, text);
    QCOMPARE(SoundTimeText(position, length), text);
}

void TestPlayerTime::videoText_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("text");
    // Seconds are cut, not rounded, so a 91 ms length still shows as zero.
    QTest::newRow("start") << qint64(0) << qint64(91) << "00:00:00 / 00:00:00 (hh:mm:ss)";
    // Minutes count within the hour.
    QTest::newRow("75 minutes at its end")
        << qint64(75 * 60000) << qint64(75 * 60000) << "01:15:00 / 01:15:00 (hh:mm:ss)";
    // 3599999 ms is one millisecond short of an hour and shows as 59 minutes 59 seconds.
    QTest::newRow("seconds within the minute")
        << qint64(3599999) << qint64(3600000) << "00:59:59 / 01:00:00 (hh:mm:ss)";
    // 100 hours has three digits and shows only its first two, like the minutes of the sound
    // clock.
    QTest::newRow("100 hours cut") << qint64(100LL * 3600000) << qint64(100LL * 3600000 + 61000)
                                   << "10:00:00 / 10:01:01 (hh:mm:ss)";
}

void TestPlayerTime::videoText()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(QString, text);
    QCOMPARE(VideoTimeText(position, length), text);
}

void TestPlayerTime::clamp_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("shown");
    QTest::newRow("inside") << qint64(400) << qint64(1000) << qint64(400);
    // The position is kept within 0..length: past the end gives the length, below zero gives 0,
    // and an unknown length of 0 forces 0.
    QTest::newRow("start-time offset past the end") << qint64(1500) << qint64(1000) << qint64(1000);
    QTest::newRow("before the start") << qint64(-300) << qint64(1000) << qint64(0);
    QTest::newRow("length unknown") << qint64(500) << qint64(0) << qint64(0);
}

void TestPlayerTime::clamp()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(qint64, shown);
    QCOMPARE(ClampPosition(position, length), shown);
}

void TestPlayerTime::modeNames()
{
    // All seven modes are compared as one list, so a single mismatch shows every name at once.
    const QStringList names{MediaModeName(MediaMode::NotReady), MediaModeName(MediaMode::Stopped),
                            MediaModeName(MediaMode::Playing),  MediaModeName(MediaMode::Recording),
                            MediaModeName(MediaMode::Seeking),  MediaModeName(MediaMode::Paused),
                            MediaModeName(MediaMode::Open)};
    QCOMPARE(names, QStringList({"Not ready", "Stopped", "Playing", "Recording", "Seeking", "Paused", "Open"}));
}

QTEST_GUILESS_MAIN(TestPlayerTime)
#include "tst_player_time.moc"
