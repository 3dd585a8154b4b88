// Scanning: the system scanner against SANE's test back end (a private
// configuration folder naming only it), and the two commands against a
// double for the choices the test back end cannot make. SANE reads its
// configuration once per process, so each configuration of the scanner's
// own tests runs in a child process of this program.

#include "ImageFakes.h"

#include "common/Dialogs.h"
#include "cvnview/viewer/FullScreenCommand.h"
#include "cvnview/viewer/ImageOperationsCommand.h"
#include "cvnview/viewer/Scanner.h"

#include <QDialog>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace corvina;

namespace {

// The test back end's settings; its default picture is solid black, so a
// pattern is asked for to tell a real picture from an empty buffer.
QString testBackEndConfig(const QString &mode, int depth, const QString &extra, int dpi = 50)
{
    // The extra settings are appended after the defaults, so a row that passes "three-pass true"
    // adds a second line for a key already written as false. The dpi fills the resolution line,
    // which fixes the pixel size of the page the back end delivers.
    return QStringLiteral("number_of_devices 2\nmode %1\ndepth %2\nhand-scanner false\nthree-pass false\n"
                          "three-pass-order RGB\nresolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
                          "resolution %3\ntest-picture \"Color pattern\"\ninvert-endianess false\n"
                          "read-limit false\nread-limit-size 1\nread-delay false\nread-delay-duration 1000\n"
                          "read-status-code \"Default\"\nfuzzy-parameters false\nppl-loss 0\nnon-blocking false\n"
                          "select-fd false\nenable-test-options false\ngeometry_min 0.0\ngeometry_max 200.0\n"
                          "geometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n")
               .arg(mode)
               .arg(depth)
               .arg(dpi)
        + extra;
}

// 80 x 100 mm at 50 dpi.
const QSize kTestPictureSize(157, 196);

// Returns false when the file cannot be opened or when fewer bytes are written than the UTF-8
// encoding holds. The comparison is in bytes, not characters.
bool write(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// Samples every third pixel in each direction, so the count is a lower bound. For the 157 x 196
// test picture that is 53 x 66 samples.
int distinctColours(const QImage &image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

// The child: lists the devices and scans the first one into OUT, cancelling
// once CANCEL_AT bytes have arrived when that is set.
const char *const kChildOut = "CORVINA_SCAN_CHILD_OUT";
// Both names travel in the environment. main switches into child mode only when the output folder
// variable is set.
const char *const kChildCancelAt = "CORVINA_SCAN_CHILD_CANCEL_AT";

// Writes one report line per fact (list error, each device, elapsed ms, last progress, then
// cancelled or scan error) for runChild and ChildResult to search by prefix.
int scanChild(const QString &out)
{
    const std::shared_ptr<Scanner> scanner = makeSystemScanner();
    QList<ScannerDevice> devices;
    QString error;
    QStringList report;
    if (!scanner->devices(&devices, &error))
        report << QStringLiteral("list error ") + error;
    for (const ScannerDevice &d : devices)
        report << QStringLiteral("device ") + d.name + u' ' + d.label;
    // With no device the child still scans, using a name no back end has, so listsDevicesOrNone
    // can check that a missing device fails with a reason.
    const QString device = devices.isEmpty() ? QStringLiteral("nosuch:0") : devices.first().name;
    // -1 means never cancel. The progress callback then always leaves the flag false.
    const qint64 cancelAt = qEnvironmentVariableIsSet(kChildCancelAt) ? qgetenv(kChildCancelAt).toLongLong() : -1;
    std::atomic_bool cancel{false};
    qint64 lastDone = 0, lastTotal = 0;
    QElapsedTimer clock;
    clock.start();
    const QImage picture = scanner->scan(
        device, cancel,
        [&](qint64 done, qint64 total) {
            lastDone = done;
            lastTotal = total;
            // The flag is set from inside the progress callback, so cancellation can only happen
            // at a progress report whose count has already reached the threshold.
            cancel = cancelAt >= 0 && done >= cancelAt;
        },
        &error);
    report << QStringLiteral("ms %1").arg(clock.elapsed())
           << QStringLiteral("progress %1 %2").arg(lastDone).arg(lastTotal);
    if (!picture.isNull())
        picture.save(out + QStringLiteral("/scan.png"));
    else
        report << (error.isEmpty() ? QStringLiteral("cancelled") : QStringLiteral("scan error ") + error);
    QFile f(out + QStringLiteral("/report.txt"));
    // Exit code 0 only when a non-empty report was written. runChild treats any other code as a
    // failed child and returns an empty result.
    return f.open(QIODevice::WriteOnly) && f.write(report.join(u'\n').toUtf8()) > 0 ? 0 : 1;
}

// Holds what the child left behind. An empty report means the child failed or timed out.
struct ChildResult {
    QStringList report;
    QImage picture;
    bool has(const QString &prefix) const
    {
        return std::any_of(report.begin(), report.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }
    // Returns the rest of the first line with that prefix, or an empty string when none matches.
    // These two cases cannot be told apart here.
    QString line(const QString &prefix) const
    {
        for (const QString &l : report)
            if (l.startsWith(prefix))
                return l.mid(prefix.size());
        return {};
    }
};

// Runs this program as the child on a configuration folder holding dll
// (and test.conf when given).
ChildResult runChild(const QString &dll, const QString &test, qint64 cancelAt = -1)
{
    // The folder serves both as the SANE configuration and as the child's output. It is removed
    // when this function returns, after the report and picture have been read.
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("dll.conf")), dll);
    // An empty test text leaves out test.conf, so the test back end gets no settings file.
    if (!test.isEmpty())
        write(dir.filePath(QStringLiteral("test.conf")), test);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The copied environment already carries the parent's SANE_CONFIG_DIR from initTestCase.
    // Inserting the key here replaces it with this private folder.
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), dir.path());
    env.insert(QLatin1String(kChildOut), dir.path());
    if (cancelAt >= 0)
        env.insert(QLatin1String(kChildCancelAt), QString::number(cancelAt));
    child.setProcessEnvironment(env);
    // The child's own output goes straight to the test log, which helps when it hangs in the
    // driver.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same executable with no arguments. The environment alone puts it into child
    // mode.
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildResult result;
    // A child that runs past 60 seconds or exits non-zero yields an empty report and a null
    // picture.
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return result;
    QFile report(dir.filePath(QStringLiteral("report.txt")));
    if (report.open(QIODevice::ReadOnly))
        result.report = QString::fromUtf8(report.readAll()).split(u'\n');
    result.picture.load(dir.filePath(QStringLiteral("scan.png")));
    return result;
}

// Records every device it is asked to scan in scanned, so tests can check which one the command
// chose.
class FakeScanner : public Scanner {
public:
    QList<ScannerDevice> list;
    QString listError;
    QImage picture;
    QString scanError;
    QStringList scanned;
    bool untilCancelled = false; // a page that never ends unless cancelled

    bool devices(QList<ScannerDevice> *out, QString *error) override
    {
        *out = list;
        *error = listError;
        // The list is handed out even when an error is set, but the call then returns false.
        return listError.isEmpty();
    }
    QImage scan(const QString &device, const std::atomic_bool &cancel, const Progress &progress,
                QString *error) override
    {
        scanned << device;
        // Reports 1 of 2 before anything else, which gives a progress window a chance to cancel.
        progress(1, 2);
        if (untilCancelled) {
            QElapsedTimer clock;
            clock.start();
            // Polls the flag every 5 ms for at most 10 seconds. cancelledScanLeavesTheView demands
            // under 5 seconds, so reaching this limit fails that test.
            while (!cancel && clock.elapsed() < 10000)
                QThread::msleep(5);
            // A null picture with an empty error is how a cancelled scan is reported, matching
            // what scanChild writes as cancelled.
            error->clear();
            return {};
        }
        *error = scanError;
        // The preset picture is returned only when no scan error is set.
        return scanError.isEmpty() ? picture : QImage();
    }
};

} // namespace

class TestScan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scansTheTestPicture_data();
    void scansTheTestPicture();
    void listsDevicesOrNone();
    void cancelEndsTheRealScan_data();
    void cancelEndsTheRealScan();
    void scanCommandFillsTheViewOnly();
    void cancelledScanLeavesTheView();
    void scanOverAnotherKind_data();
    void scanOverAnotherKind();

    void selectedScannerIsScanned();
    void noScannerFound_data();
    void noScannerFound();
    void errorsEndInErrorBox_data();
    void errorsEndInErrorBox();

private:
    // Configuration for scans made in this process. It lives as long as the test object, because
    // SANE reads its configuration once per process.
    QTemporaryDir m_config;
    test::FakeImageHost *m_host = nullptr;
    FullScreenCommand *m_fullScreen = nullptr;
    ImageOperationsCommand *m_command = nullptr;
    std::shared_ptr<FakeScanner> m_fake;
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

// Gives this process the test back end in colour at 50 dpi, so scanCommandFillsTheViewOnly, which
// sets no scanner, can reach it.
void TestScan::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(write(m_config.filePath(QStringLiteral("dll.conf")), QStringLiteral("test\n")));
    QVERIFY(write(m_config.filePath(QStringLiteral("test.conf")),
                  testBackEndConfig(QStringLiteral("Color"), 8, QString())));
    // Must be set before anything in this process first reaches SANE; afterwards the folder would
    // not be read again.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_config.path()));
}

// Every test function gets fresh fakes. The command is built on the host (passed twice) and on the
// full-screen command, so those must outlive it.
void TestScan::init()
{
    m_host = new test::FakeImageHost;
    m_fullScreen = new FullScreenCommand(*m_host, *m_host);
    m_command = new ImageOperationsCommand(*m_host, *m_host, *m_fullScreen);
    m_fake = std::make_shared<FakeScanner>();
    m_dialogs = new ScriptedDialogProvider;
    // While the scope object exists, the command's dialogs and message boxes go to the scripted
    // provider.
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestScan::cleanup()
{
    // Deleted in reverse order of creation, so the scope ends before its provider and the command
    // before the objects it was built on.
    delete m_scope;
    delete m_dialogs;
    delete m_command;
    delete m_fullScreen;
    delete m_host;
    m_fake.reset();
}

void TestScan::scansTheTestPicture_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("colour");
    QTest::newRow("colour 8-bit") << "Color" << 8 << true;
    QTest::newRow("colour 16-bit") << "Color" << 16 << true;
    QTest::newRow("gray 8-bit") << "Gray" << 8 << false;
    QTest::newRow("gray 16-bit") << "Gray" << 16 << false;
    // Line art is asked for as Gray at depth 1, and must still come back without colour.
    QTest::newRow("line art") << "Gray" << 1 << false;
}

// The picture has the back end's size, is not blank, and has colour exactly
// when scanned in colour; progress ends at its total.
void TestScan::scansTheTestPicture()
{
    QFETCH(QString, mode);
    QFETCH(int, depth);
    QFETCH(bool, colour);
    // A configuration naming only the test back end, at the default 50 dpi.
    const ChildResult r = runChild(QStringLiteral("test\n"), testBackEndConfig(mode, depth, QString()));
    QVERIFY2(!r.picture.isNull(), qPrintable(r.report.join(u';')));
    // 80 mm / 25.4 x 50 is about 157.5 and 100 mm gives about 196.9; the expected size is the
    // whole pixels below each.
    QCOMPARE(r.picture.size(), kTestPictureSize);
    // More than one colour rules out an empty or solid buffer, since the default test picture is
    // solid black.
    QVERIFY(distinctColours(r.picture) > 1);
    bool anyColour = false;
    for (int y = 0; y < r.picture.height() && !anyColour; ++y)
        for (int x = 0; x < r.picture.width() && !anyColour; ++x) {
            const QRgb p = r.picture.pixel(x, y);
            // A pixel counts as coloured when its three channels are not all equal. The loops stop
            // at the first such pixel.
            anyColour = qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
        }
    QCOMPARE(anyColour, colour);
    const QStringList progress = r.line(QStringLiteral("progress ")).split(u' ');
    QCOMPARE(progress.size(), 2);
    QVERIFY(progress.at(0).toLongLong() > 0);
    // The final progress must equal the total; both are compared as the text the child wrote.
    QCOMPARE(progress.at(0), progress.at(1));
}

void TestScan::listsDevicesOrNone()
{
    // With number_of_devices set to 2, the back end offers test:0 and test:1.
    const ChildResult two = runChild(QStringLiteral("test\n"), testBackEndConfig(QStringLiteral("Gray"), 8, QString()));
    // The trailing space keeps each prefix from also matching longer device names.
    QVERIFY(two.has(QStringLiteral("device test:0 ")));
    QVERIFY(two.has(QStringLiteral("device test:1 ")));
    QVERIFY(!two.has(QStringLiteral("list error")));

    // An empty back end list is no device, not an error; a device that is
    // not there fails with a reason.
    const ChildResult none = runChild(QString(), QString());
    QVERIFY(!none.report.isEmpty());
    QVERIFY(!none.has(QStringLiteral("device ")));
    QVERIFY(!none.has(QStringLiteral("list error")));
    QVERIFY(none.has(QStringLiteral("scan error ")));
    QVERIFY(!none.line(QStringLiteral("scan error ")).isEmpty());
}

void TestScan::cancelEndsTheRealScan_data()
{
    QTest::addColumn<QString>("config");
    // At 300 dpi the 80 mm width is about 944 pixels, roughly 2.8 KB per line in 8-bit colour, so
    // a 4096-byte cancel lands early in the page.
    QTest::newRow("colour, one pass") << testBackEndConfig(QStringLiteral("Color"), 8, QString(), 300);
    QTest::newRow("colour, three passes")
        << testBackEndConfig(QStringLiteral("Color"), 8, QStringLiteral("three-pass true\n"), 300);
    QTest::newRow("gray 16-bit, slow reads") << testBackEndConfig(
        QStringLiteral("Gray"), 16, QStringLiteral("read-delay true\nread-delay-duration 2000\n"), 300);
}

// Cancel part-way through a page on the real back end: the scan ends soon,
// gives no picture and no error, and the back end is left usable (the child
// exits cleanly instead of hanging in the driver).
void TestScan::cancelEndsTheRealScan()
{
    QFETCH(QString, config);
    // 4096 is the byte count at which the child's progress callback starts asking to cancel.
    const ChildResult r = runChild(QStringLiteral("test\n"), config, 4096);
    QVERIFY2(!r.report.isEmpty(), "the child hung or failed");
    QVERIFY2(r.has(QStringLiteral("cancelled")), qPrintable(r.report.join(u';')));
    QVERIFY(r.picture.isNull());
    const QStringList progress = r.line(QStringLiteral("progress ")).split(u' ');
    QCOMPARE(progress.size(), 2);
    // Cancel is only requested once 4096 bytes have been reported, so the last count cannot be
    // lower.
    QVERIFY(progress.at(0).toLongLong() >= 4096);
    // A negative total is accepted, for a back end that reports no known page size.
    QVERIFY(progress.at(0).toLongLong() < progress.at(1).toLongLong() || progress.at(1).toLongLong() < 0);
    QVERIFY2(r.line(QStringLiteral("ms ")).toLongLong() < 20000, qPrintable(r.line(QStringLiteral("ms "))));
}

// Through the command and the real back end: the scan lands in the image
// view behind a progress window, the current file stays.
void TestScan::scanCommandFillsTheViewOnly()
{
    // No scanner is injected here, so the scan uses the command's own scanner. The size check ties
    // it to the test back end set up in initTestCase.
    m_host->state.setCurrentFile(QStringLiteral("/pictures/shown.png"));
    m_host->state.setCurrentKind(FileKind::StillImage);
    m_command->ScanImage1Click();
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(m_host->image->hasPicture());
    QCOMPARE(m_host->image->picture().size(), kTestPictureSize);
    QVERIFY(distinctColours(m_host->image->picture()) > 1);
    QCOMPARE(m_host->state.currentFile(), QStringLiteral("/pictures/shown.png"));
    QVERIFY(m_dialogs->progressTitles.contains(QStringLiteral("Scan Image")));
    // Zero open progress windows means the one shown during the scan was closed afterwards.
    QCOMPARE(m_dialogs->progressOpen, 0);
}

// Cancel in the progress window reaches the worker; the view keeps its
// picture and no box follows.
void TestScan::cancelledScanLeavesTheView()
{
    m_command->setScanner(m_fake);
    m_fake->list = {{QStringLiteral("a:1"), QString()}};
    m_fake->untilCancelled = true;
    QElapsedTimer clock;
    clock.start();
    QImage before(10, 10, QImage::Format_RGB32);
    before.fill(Qt::green);
    m_host->image->setPicture(before, false);
    // Cancels as soon as any progress arrives. The fake's first report of 1 of 2 triggers it.
    m_dialogs->progressCancel = [](const ProgressState &s) { return s.done > 0; };
    m_command->ScanImage1Click();
    QVERIFY2(clock.elapsed() < 5000, "Cancel did not reach the worker");
    QVERIFY(m_dialogs->messages.isEmpty());
    // The 10 x 10 picture set beforehand must survive the cancelled scan.
    QCOMPARE(m_host->image->picture().size(), QSize(10, 10));
    QCOMPARE(m_dialogs->progressOpen, 0);
}

void TestScan::scanOverAnotherKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("closes");
    QTest::newRow("sound") << int(FileKind::Sound) << true;
    QTest::newRow("animated GIF") << int(FileKind::AnimatedGif) << true;
    QTest::newRow("text or other") << int(FileKind::Other) << true;
    // Only a still image already shown in the image view has no preview to close.
    QTest::newRow("still image") << int(FileKind::StillImage) << false;
}

// Whatever the preview held gives way to the scan, which the image
// commands and Save As then act on; the current file stays.
void TestScan::scanOverAnotherKind()
{
    QFETCH(int, kind);
    QFETCH(bool, closes);
    m_command->setScanner(m_fake);
    m_fake->list = {{QStringLiteral("a:1"), QString()}};
    m_fake->picture = QImage(7, 5, QImage::Format_RGB32);
    m_fake->picture.fill(Qt::red);
    m_host->show(QStringLiteral("/media/current.file"), FileKind(kind));
    m_command->ScanImage1Click();
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_host->previewsClosed, closes ? 1 : 0);
    QCOMPARE(m_host->state.currentFile(), QStringLiteral("/media/current.file"));
    // Either picture kind is accepted for the scanned result.
    QVERIFY(m_host->state.currentKind() == FileKind::StillImage || m_host->state.currentKind() == FileKind::Bitmap);
    QVERIFY(!m_host->image->isHidden());
    QVERIFY(m_host->gif->isHidden());
    QCOMPARE(m_host->image->picture().size(), QSize(7, 5));
    // The image menu now offers the commands for a picture.
    m_command->ImagePopupPopup();
    QVERIFY(m_host->items.value(QStringLiteral("SaveAs1"))->isEnabled());
    QVERIFY(m_host->items.value(QStringLiteral("ZoomIn1"))->isEnabled());
}

// The device chosen in the dialog is kept and scanned; cancelling the
// dialog later keeps it too.
void TestScan::selectedScannerIsScanned()
{
    m_command->setScanner(m_fake);
    m_fake->list = {{QStringLiteral("a:1"), QStringLiteral("Alpha")}, {QStringLiteral("b:2"), QStringLiteral("Beta")}};
    m_fake->picture = QImage(30, 20, QImage::Format_RGB32);
    m_fake->picture.fill(Qt::red);

    // Nothing chosen yet: the first device.
    m_command->ScanImage1Click();
    QCOMPARE(m_fake->scanned, QStringList{QStringLiteral("a:1")});
    QCOMPARE(m_host->image->picture().size(), QSize(30, 20));

    QStringList shownRows;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("ScannerList"));
        for (int i = 0; i < list->count(); ++i)
            shownRows << list->item(i)->text();
        // Row 1 is Beta, so accepting must store b:2.
        list->setCurrentRow(1);
        return int(QDialog::Accepted);
    };
    m_command->SelectScanner1Click();
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("SelectScannerForm")});
    // Each row shows the label followed by the device name in brackets.
    QCOMPARE(shownRows, (QStringList{QStringLiteral("Alpha (a:1)"), QStringLiteral("Beta (b:2)")}));
    QCOMPARE(m_command->selectedScanner(), QStringLiteral("b:2"));

    // The row is moved and then the dialog is rejected, so the earlier choice must stay.
    m_dialogs->dialogHandler = [](QDialog *dialog) {
        dialog->findChild<QListWidget *>()->setCurrentRow(0);
        return int(QDialog::Rejected);
    };
    m_command->SelectScanner1Click();
    QCOMPARE(m_command->selectedScanner(), QStringLiteral("b:2"));

    m_command->ScanImage1Click();
    QCOMPARE(m_fake->scanned.last(), QStringLiteral("b:2"));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestScan::noScannerFound_data()
{
    QTest::addColumn<bool>("select");
    QTest::newRow("scan") << false;
    QTest::newRow("select") << true;
}

void TestScan::noScannerFound()
{
    QFETCH(bool, select);
    m_command->setScanner(m_fake);
    // The fake's list is empty, so both commands must stop at the information box without opening
    // a dialog or scanning.
    select ? m_command->SelectScanner1Click() : m_command->ScanImage1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Information);
    QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("No scanner was found."));
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
    QVERIFY(!m_host->image->hasPicture());
    QVERIFY(m_fake->scanned.isEmpty());
}

void TestScan::errorsEndInErrorBox_data()
{
    QTest::addColumn<QString>("listError");
    QTest::addColumn<QString>("scanError");
    QTest::addColumn<QString>("shown");
    // A non-empty device list with an error set still makes devices() fail, so the listing error
    // is the one shown.
    QTest::newRow("listing") << "Device busy"
                             << ""
                             << "Device busy";
    QTest::newRow("scanning") << ""
                              << "Document feeder jammed"
                              << "Document feeder jammed";
}

void TestScan::errorsEndInErrorBox()
{
    QFETCH(QString, listError);
    QFETCH(QString, scanError);
    QFETCH(QString, shown);
    m_command->setScanner(m_fake);
    m_fake->list = {{QStringLiteral("a:1"), QString()}};
    m_fake->listError = listError;
    m_fake->scanError = scanError;
    // A picture is set so that an empty view proves the error stopped it from being shown.
    m_fake->picture = QImage(5, 5, QImage::Format_RGB32);
    m_command->ScanImage1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages.first().text, shown);
    QVERIFY(!m_host->image->hasPicture());
}

int main(int argc, char **argv)
{
    // In child mode there is no GUI and no test run. The process scans once, writes its report and
    // exits.
    if (qEnvironmentVariableIsSet(kChildOut)) {
        QCoreApplication app(argc, argv);
        return scanChild(qEnvironmentVariable(kChildOut));
    }
    QApplication app(argc, argv);
    // Fixes the logical dpi at 96 so layout-dependent checks do not vary with the display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    TestScan test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scan.moc"
