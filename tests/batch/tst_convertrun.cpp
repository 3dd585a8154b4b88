/*
 * Tests the batch conversion loop and the static path and extension helpers it relies on. Each
 * test gets src/ and out/ folders under a fresh temporary folder, and message boxes are answered
 * by a scripted provider. A run is driven synchronously through runLog, which collects the log
 * lines. The log has five header lines (title, blank, target format, target folder, blank), one
 * "path....outcome" line per source, then a blank and the totals, with a stop notice before the
 * totals when stopped. Tests check these lines, the counters, the images written, and that no
 * "*.part" file is left in the output folder.
 */
#include "common/Dialogs.h"
#include "cvnview/batch/ConvertRun.h"
#include "cvnview/viewer/imaging/ImageConvertEngine.h"
#include "cvnview/batch/TReportForm.h"
#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace corvina;

namespace {

// A plain picture of the given size and colour, so later checks can tell sources apart by their
// size.
QImage picture(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Writes that picture with default write settings; on failure the message names the path.
void makeImage(const QString &path, const QString &format, int w = 16, int h = 12, QColor colour = Qt::red)
{
    QVERIFY2(saveImage(picture(w, h, colour), path, format, WriteSettings{}), qPrintable(path));
}

// Lists leftover "*.part" files; Hidden is included so dot-named files are not missed.
QStringList partFiles(const QString &folder)
{
    return QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestConvertRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void targetNames_data();
    void targetNames();
    void saveModeTarget_data();
    void saveModeTarget();
    void convertible_data();
    void convertible();
    void logsEveryFileTruthfully();
    void failedLoadWritesNothingUnderItsName();
    void resizeRules_data();
    void resizeRules();
    void iconGetsWhiteBackground();
    void overwritePrompt_data();
    void overwritePrompt();
    void withoutPromptReplacesTarget();
    void withoutPromptKeepsThisRunsOutput();
    void damagedSourceKeptAndLogged();
    void stopAfterThreeOfTen_data();
    void stopAfterThreeOfTen();
    void unwritableTarget();

private:
    // Installs a collector, runs synchronously and returns every line logged, in order.
    QStringList runLog(ConvertRun &run);
    QTemporaryDir *m_dir = nullptr;
    // Both end in a slash, so tests append file names directly.
    QString m_src, m_out;
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestConvertRun::init()
{
    m_dir = new QTemporaryDir;
    m_src = m_dir->filePath("src/");
    m_out = m_dir->filePath("out/");
    QDir().mkpath(m_src);
    QDir().mkpath(m_out);
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestConvertRun::cleanup()
{
    delete m_scope;
    delete m_dialogs;
    delete m_dir;
}

QStringList TestConvertRun::runLog(ConvertRun &run)
{
    QStringList lines;
    run.setLog([&lines](const QString &l) { lines << l; });
    run.run();
    return lines;
}

// Only the last extension is replaced. A name without a dot, or one whose only dot comes first
// like ".hidden", gets the new extension appended. A dot in a folder name is ignored.
void TestConvertRun::targetNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("JPEG to png") << "/a/photo.JPEG"
                                 << "/t/photo.png";
    QTest::newRow("last extension only") << "/a/x.tar.gif"
                                         << "/t/x.tar.png";
    QTest::newRow("no extension") << "/a/noext"
                                  << "/t/noext.png";
    QTest::newRow("dotted folder") << "/a.b/c"
                                   << "/t/c.png";
    QTest::newRow("hidden name") << "/a/.hidden"
                                 << "/t/.hidden.png";
}

void TestConvertRun::targetNames()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    // The folder is passed without a trailing slash and the helper adds the separator.
    QCOMPARE(ImageConvertEngine::targetPath(source, "/t", ".png"), target);
}

void TestConvertRun::saveModeTarget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    // The name's own extension is replaced by the format's; a bare name is trimmed and placed in
    // the current folder; a name with no extension gets one.
    QTest::newRow("full path") << "/p/photo.jpg"
                               << "/p/photo.gif";
    QTest::newRow("bare name") << " photo.JPG "
                               << "/cur/photo.gif";
    QTest::newRow("no extension") << "/p/photo"
                                  << "/p/photo.gif";
}

void TestConvertRun::saveModeTarget()
{
    QFETCH(QString, text);
    QFETCH(QString, target);
    QCOMPARE(ImageConvertEngine::saveModeTarget(text, ".gif", "/cur"), target);
}

void TestConvertRun::convertible_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    // Case does not matter; "tif" is accepted while "tiff" is not.
    for (const char *e :
         {"bmp", "JPG", "jpeg", "Gif", "png", "pcx", "tif", "tga", "pcd", "ICO", "webp", "AVIF", "heic", "heif", "jxl"})
        QTest::newRow(e) << QString("/x/a.") + e << true;
    for (const char *e : {"wmf", "tiff", "txt", "cur"})
        QTest::newRow(e) << QString("/x/a.") + e << false;
    // "jpg" here is a whole file name with no dot, so it has no extension.
    QTest::newRow("no extension") << "/x/jpg" << false;
}

void TestConvertRun::convertible()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QCOMPARE(ImageConvertEngine::isConvertibleSource(path), ok);
}

void TestConvertRun::logsEveryFileTruthfully()
{
    // Two good images, a text file, a PNG with a valid signature but garbage after it, a name that
    // never exists, and a FIFO.
    makeImage(m_src + "a.bmp", "BMP", 20, 10);
    makeImage(m_src + "photo.JPEG", "JPG", 8, 6);
    QFile text(m_src + "notes.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    QFile broken(m_src + "broken.png");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n garbage");
    broken.close();

    ConvertRun::Params p;
    // A FIFO named .tga: opening it for reading would block with no writer, and the log shows it
    // is refused as "not a regular file" instead.
    QCOMPARE(mkfifo(QFile::encodeName(m_src + "pipe.tga").constData(), 0600), 0);
    p.sources = {m_src + "a.bmp",        m_src + "notes.txt", m_src + "broken.png",
                 m_src + "vanished.gif", m_src + "pipe.tga",  m_src + "photo.JPEG"};
    // Given without a slash, it is shown with one in the header line.
    p.targetFolder = m_dir->filePath("out"); // no trailing slash
    // Index 3 is PNG, as the "Convert to png" header shows.
    p.settings.formatIndex = 3;
    ConvertRun run(p);
    const QStringList log = runLog(run);
    QCOMPARE(log.mid(0, 5), QStringList({"RESULT REPORT", "", "Convert to png", "Target directory " + m_out, ""}));
    QCOMPARE(log[5], m_src + "a.bmp....OK");
    // The text file is skipped by extension, yet it still counts among the six files read.
    QCOMPARE(log[6], m_src + "notes.txt....skipped");
    // The failure line must carry a reason after the colon, not just the prefix.
    QVERIFY2(log[7].startsWith(m_src + "broken.png....failed: ")
                 && log[7].size() > (m_src + "broken.png....failed: ").size(),
             qPrintable(log[7]));
    QVERIFY(log[8].startsWith(m_src + "vanished.gif....failed: "));
    QCOMPARE(log[9], m_src + "pipe.tga....failed: not a regular file");
    QCOMPARE(log[10], m_src + "photo.JPEG....OK");
    // Every listed source counts as read; only the two OK lines count as written.
    QCOMPARE(log.mid(11), QStringList({"", "Files read: 6", "Files written: 2"}));
    QCOMPARE(run.filesRead(), 6);
    QCOMPARE(run.filesWritten(), 2);

    const LoadResult a = loadImage(m_out + "a.png");
    QVERIFY(a.ok());
    QCOMPARE(a.formatName, QString("PNG"));
    QCOMPARE(a.image.size(), QSize(20, 10));
    QVERIFY(QFile::exists(m_out + "photo.png"));
    // Only the two good outputs are in the folder; failures leave nothing, partial files included.
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestConvertRun::failedLoadWritesNothingUnderItsName()
{
    // A good picture right before a broken one must not reappear under the
    // broken one's name, and the broken one's old target stays as it was.
    makeImage(m_src + "good.png", "PNG");
    // "GIF89a" alone is a GIF signature with no picture data, so loading it fails.
    QFile broken(m_src + "bad.gif");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("GIF89a");
    broken.close();
    // A file already at the broken source's target; it must keep its content.
    QFile old(m_out + "bad.bmp");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    ConvertRun::Params p;
    p.sources = {m_src + "good.png", m_src + "bad.gif"};
    p.targetFolder = m_out;
    // Index 0 is BMP, so bad.gif would map to bad.bmp.
    p.settings.formatIndex = 0;
    ConvertRun run(p);
    runLog(run);
    QCOMPARE(run.filesWritten(), 1);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old content"));
    QVERIFY(partFiles(m_out).isEmpty());
}

void TestConvertRun::resizeRules_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("value");
    QTest::addColumn<QSize>("expected");
    // Without resizing, the values are ignored and the 30 x 20 picture keeps its size.
    QTest::newRow("none") << int(ConvertSettings::ResizeMode::None) << QSize(5, 5) << QSize(30, 20);
    QTest::newRow("to size") << int(ConvertSettings::ResizeMode::ToSize) << QSize(7, 9) << QSize(7, 9);
    // 50% of 30 is 15 and 250% of 20 is 50, each side scaled by its own percentage.
    QTest::newRow("by percent") << int(ConvertSettings::ResizeMode::ByPercent) << QSize(50, 250) << QSize(15, 50);
    // 30 x 2.5 % = 0.75 -> 1; 20 x 2 % = 0.4 -> 0: refused, not a crash.
    QTest::newRow("percent to nothing") << int(ConvertSettings::ResizeMode::ByPercent) << QSize(3, 2) << QSize();
}

void TestConvertRun::resizeRules()
{
    QFETCH(int, mode);
    QFETCH(QSize, value);
    QFETCH(QSize, expected);
    makeImage(m_src + "p.png", "PNG", 30, 20);
    ConvertRun::Params p;
    p.sources = {m_src + "p.png"};
    p.targetFolder = m_out;
    p.settings.formatIndex = 0;
    p.settings.resize = ConvertSettings::ResizeMode(mode);
    // Both fields get the same value; the chosen mode decides which one is used.
    p.settings.size = value;
    p.settings.percent = value;
    ConvertRun run(p);
    const QStringList log = runLog(run);
    // An invalid expected size marks the row where resizing must fail: the file line reports
    // failure and no output is written.
    if (!expected.isValid()) {
        QVERIFY(log[5].contains("....failed: "));
        QVERIFY(!QFile::exists(m_out + "p.bmp"));
        return;
    }
    QCOMPARE(loadImage(m_out + "p.bmp").image.size(), expected);
}

void TestConvertRun::iconGetsWhiteBackground()
{
    // A transparent 16 x 16 icon with an opaque blue 8 x 8 square in the middle.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            icon.setPixel(x, y, qRgb(0, 0, 255));
    QVERIFY(icon.save(m_src + "i.ico", "ICO"));
    ConvertRun::Params p;
    p.sources = {m_src + "i.ico"};
    p.targetFolder = m_out;
    p.settings.formatIndex = 1; // JPG
    ConvertRun run(p);
    runLog(run);
    const QImage out = loadImage(m_out + "i.jpg").image;
    QCOMPARE(out.size(), QSize(16, 16));
    // JPG has no alpha, so the transparent corner must come out near white; the thresholds leave
    // room for JPEG loss.
    QVERIFY(qRed(out.pixel(0, 0)) > 240 && qGreen(out.pixel(0, 0)) > 240 && qBlue(out.pixel(0, 0)) > 240);
    // The centre keeps its blue.
    QVERIFY(qBlue(out.pixel(8, 8)) > 200 && qRed(out.pixel(8, 8)) < 60);
}

void TestConvertRun::overwritePrompt_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<QStringList>("tails"); // log tails of the three files
    QTest::addColumn<int>("finalWidth"); // width of the shared target
    // Three sources named p.png from different folders target out/p.bmp;
    // the first writes it, the second and third find it there.
    QTest::newRow("yes, yes") << QList<int>{MbYes, MbYes} << 2 << QStringList{"OK", "OK", "OK"} << 3;
    // Each No skips its file, so the first source's width of 1 remains.
    QTest::newRow("no, no") << QList<int>{MbNo, MbNo} << 2 << QStringList{"OK", "skipped", "skipped"} << 1;
    // All answers the first prompt for the rest of the run, so no second prompt appears.
    QTest::newRow("all asks once") << QList<int>{MbAll} << 1 << QStringList{"OK", "OK", "OK"} << 3;
    // Cancel ends the run before the second file is logged, and the run then reports itself
    // cancelled.
    QTest::newRow("cancel ends at once") << QList<int>{MbCancel} << 1 << QStringList{"OK"} << 1;
}

void TestConvertRun::overwritePrompt()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, prompts);
    QFETCH(QStringList, tails);
    QFETCH(int, finalWidth);
    QStringList sources;
    for (int i = 1; i <= 3; ++i) {
        const QString folder = m_dir->filePath(QString("d%1/").arg(i));
        QDir().mkpath(folder);
        // Each source's width equals its number, so the final width tells which one wrote the
        // shared target.
        makeImage(folder + "p.png", "PNG", i, 4);
        sources << folder + "p.png";
    }
    m_dialogs->messageAnswers = answers;
    ConvertRun::Params p;
    p.sources = sources;
    p.targetFolder = m_out;
    p.settings.formatIndex = 0;
    p.promptOverwrite = true;
    ConvertRun run(p);
    const QStringList log = runLog(run);
    QCOMPARE(m_dialogs->messages.size(), prompts);
    // The prompt shows the full target path, with Yes, No, Cancel and All buttons.
    QCOMPARE(m_dialogs->messages.first().text, "Overwrite " + m_out + "p.bmp?");
    QCOMPARE(m_dialogs->messages.first().buttons, MbYes | MbNo | MbCancel | MbAll);
    for (int i = 0; i < tails.size(); ++i)
        QCOMPARE(log[5 + i], sources[i] + "...." + tails[i]);
    // A blank line follows the last file processed, whether or not the run was cancelled.
    QCOMPARE(log[5 + tails.size()], QString());
    // Cancelling from the overwrite prompt does not add the stop notice.
    QVERIFY(!log.contains("Operation stopped."));
    QCOMPARE(log.last(), QString("Files written: %1").arg(tails.count("OK")));
    // The run counts as cancelled exactly when fewer than three files were logged.
    QCOMPARE(run.cancelled(), tails.size() < 3);
    QCOMPARE(loadImage(m_out + "p.bmp").image.width(), finalWidth);
    QVERIFY(partFiles(m_out).isEmpty());
}

void TestConvertRun::withoutPromptReplacesTarget()
{
    // With promptOverwrite left off and the default format, the p.bmp already there before the run
    // is replaced without a question.
    makeImage(m_src + "p.png", "PNG", 9, 9);
    makeImage(m_out + "p.bmp", "BMP", 2, 2);
    ConvertRun::Params p;
    p.sources = {m_src + "p.png"};
    p.targetFolder = m_out;
    ConvertRun run(p);
    runLog(run);
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(loadImage(m_out + "p.bmp").image.size(), QSize(9, 9));
}

void TestConvertRun::withoutPromptKeepsThisRunsOutput()
{
    // List box entries from three folders, all named p.png: the first one's
    // output stays, the later ones fail without a question.
    QStringList sources;
    for (int i = 1; i <= 3; ++i) {
        const QString folder = m_dir->filePath(QString("d%1/").arg(i));
        QDir().mkpath(folder);
        makeImage(folder + "p.png", "PNG", i, 4);
        sources << folder + "p.png";
    }
    makeImage(m_src + "other.png", "PNG", 5, 5);
    sources << m_src + "other.png";
    ConvertRun::Params p;
    p.sources = sources;
    p.targetFolder = m_out;
    p.settings.formatIndex = 0;
    ConvertRun run(p);
    const QStringList log = runLog(run);
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(
        log.mid(5, 4),
        QStringList({sources[0] + "....OK", sources[1] + "....failed: another file of this run has the same name",
                     sources[2] + "....failed: another file of this run has the same name", sources[3] + "....OK"}));
    QCOMPARE(log.mid(9), QStringList({"", "Files read: 4", "Files written: 2"}));
    // The first source, width 1, is what stays in p.bmp.
    QCOMPARE(loadImage(m_out + "p.bmp").image.width(), 1);
    QVERIFY(partFiles(m_out).isEmpty());

    // A second run is a new run: it replaces the earlier run's file.
    ConvertRun again(p);
    QCOMPARE(runLog(again)[5], sources[0] + "....OK");
}

void TestConvertRun::damagedSourceKeptAndLogged()
{
    // Detail enough that the cut falls well inside the picture data.
    QImage detailed(256, 192, QImage::Format_RGB32);
    // Red and green stay below 64 and blue at 200 or above everywhere, so any surviving pixel is
    // clearly blue.
    for (int y = 0; y < detailed.height(); ++y)
        for (int x = 0; x < detailed.width(); ++x)
            detailed.setPixel(x, y, qRgb((x * 7 + y * 3) % 64, (x ^ y) % 64, 200 + (x * y) % 56));
    QVERIFY(saveImage(detailed, m_src + "whole.jpg", "JPG", WriteSettings{}));
    QFile whole(m_src + "whole.jpg");
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(m_src + "cut.jpg");
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Only the first half of the file's bytes is kept.
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    ConvertRun::Params p;
    p.sources = {m_src + "cut.jpg", m_src + "whole.jpg"};
    p.targetFolder = m_out;
    p.settings.formatIndex = 3;
    ConvertRun run(p);
    const QStringList log = runLog(run);
    // The decoder's warning is logged after OK, and the damaged file still counts as written.
    QCOMPARE(log[5], m_src + "cut.jpg....OK (damaged: Premature end of JPEG file)");
    QCOMPARE(log[6], m_src + "whole.jpg....OK");
    QCOMPARE(log.mid(7), QStringList({"", "Files read: 2", "Files written: 2"}));
    // The part that was read survives.
    const QImage out = loadImage(m_out + "cut.png").image;
    // The output keeps the full 256 x 192 size, and the top rows that were read keep their colour,
    // checked near (2, 2).
    QCOMPARE(out.size(), QSize(256, 192));
    QVERIFY(qBlue(out.pixel(2, 2)) > 180 && qRed(out.pixel(2, 2)) < 80);
}

void TestConvertRun::stopAfterThreeOfTen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("stop confirmed") << int(MbYes);
    QTest::newRow("stop declined") << int(MbNo);
}

void TestConvertRun::stopAfterThreeOfTen()
{
    QFETCH(int, answer);
    QStringList sources;
    for (int i = 0; i < 10; ++i) {
        makeImage(m_src + QString("f%1.png").arg(i), "PNG", 64, 64);
        sources << m_src + QString("f%1.png").arg(i);
    }
    // A real report form supplies the stop flag the run polls.
    TReportForm report;
    ConvertRun::Params p;
    p.sources = sources;
    p.targetFolder = m_out;
    p.settings.formatIndex = 1;
    ConvertRun run(p);
    // The log goes into the report, so the lines checked below come from the form.
    run.setLog([&report](const QString &l) { report.addLine(l); });
    run.setStopRequest([&report] { return report.stopRequested(); });
    // Stop is pressed while the third file is under way.
    connect(&run, &ConvertRun::fileStarting, this, [&](int i) {
        if (i == 2) {
            // The answer for the stop confirmation is set just before the click, so it is the only
            // answer queued.
            m_dialogs->messageAnswers = {answer};
            report.StopButton->click();
        }
    });
    report.showRunning();
    run.run();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QString("Are you sure you want to stop here?"));
    const QStringList log = report.lines();
    // Yes stops once the third file has finished: that file is written and logged OK, then the
    // stop notice follows, and f3 and later never start.
    if (answer == MbYes) {
        QCOMPARE(run.filesRead(), 3);
        QCOMPARE(log.mid(5),
                 QStringList({sources[0] + "....OK", sources[1] + "....OK", sources[2] + "....OK", "",
                              "Operation stopped.", "", "Files read: 3", "Files written: 3"}));
        QVERIFY(!QFile::exists(m_out + "f3.jpg"));
    } else {
        // No lets all ten files run.
        QCOMPARE(run.filesRead(), 10);
        QVERIFY(!log.contains("Operation stopped."));
        QCOMPARE(log.last(), QString("Files written: 10"));
    }
    QVERIFY(partFiles(m_out).isEmpty());
}

void TestConvertRun::unwritableTarget()
{
    makeImage(m_src + "a.png", "PNG");
    makeImage(m_src + "b.png", "PNG");
    // A target "folder" that is a file: nothing can be written there.
    QFile blocker(m_dir->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ConvertRun::Params p;
    p.sources = {m_src + "a.png", m_src + "b.png"};
    p.targetFolder = m_dir->filePath("blocker");
    ConvertRun run(p);
    const QStringList log = runLog(run);
    // Each source fails on its own line; the run carries on to the next file rather than stopping.
    QVERIFY(log[5].startsWith(m_src + "a.png....failed: "));
    QVERIFY(log[6].startsWith(m_src + "b.png....failed: "));
    QCOMPARE(run.filesWritten(), 0);
    QCOMPARE(log.last(), QString("Files written: 0"));
}

QTEST_MAIN(TestConvertRun)
#include "tst_convertrun.moc"
