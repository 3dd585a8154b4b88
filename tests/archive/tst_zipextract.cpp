// The extraction command and its dialogs: Start's checks and boxes, the
// masks, the modes, the replace and password questions, the stored values
// and extraction of rows chosen in a listing. Archives are real, made with
// libzip; the engine is the real one except where a run must be held open.

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/archive/PswdForm.h"
#include "cvnview/archive/UnZIPForm.h"
#include "cvnview/archive/ZipCommand.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include "ZipFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <zip.h>

using namespace corvina;
using test::readFile;

namespace {

// Lets entries be written as {name, data}, {name, data, time} or {name, data, time, password}. The
// constructor passes 0 for the third ZipItem field and an empty group for the sixth, and puts the
// time last. An empty password selects ZIP_EM_NONE.
struct Item : test::ZipItem {
    // A password makes the entry use traditional encryption.
    Item(QByteArray n, QByteArray d, time_t t = 0, QByteArray pw = {})
        : ZipItem{
            std::move(n), std::move(d), 0, pw.isEmpty() ? zip_uint16_t(ZIP_EM_NONE) : zip_uint16_t(ZIP_EM_TRAD_PKWARE),
            pw,           {},           t}
    {
    }
};

using test::headerOf;
// Takes a list of Item, so brace lists in the tests pick up Item's defaults before being handed to
// test::makeZip.
void makeZip(const QString &path, const QList<Item> &items)
{
    test::makeZip(path, items);
}

// Every file below dir, relative, sorted, hidden ones too.
QStringList tree(const QString &dir)
{
    QStringList out;
    // QDir::Files leaves directories out, so an empty folder adds nothing; Hidden and System make
    // dot-files and system files count as left behind.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // The iterator's order is not fixed, so the list is sorted to make comparisons with literal
    // lists stable.
    out.sort();
    return out;
}

// Gives a target file a chosen modification time, so that update and freshen modes have something
// to compare against the entry's own time.
void setMtime(const QString &path, time_t when)
{
    // QFileDevice::setFileTime needs an open file, hence the ReadWrite open.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(when), QFileDevice::FileModificationTime));
}

// The command host used by ZipCommand tests; currentFolder returns whatever the test puts in
// folder, which is empty unless set.
class Host : public test::BasicCommandHost {
public:
    QString folder;
    QString currentFolder() const override { return folder; }
};

// Holds a run open: reports progress in steps until Abort is asked for.
class SlowEngine : public ZipEngine {
public:
    // Left at the step where the abort was seen, or at 201 when the loop finishes, so the test can
    // tell how far the run got.
    int steps = 0;
    // The other operations return default results; only extract is driven by these tests.
    ZipListing list(const QString &) override { return {}; }
    ZipRunResult add(const ZipAddRequest &, ZipEvents &) override { return {}; }
    ZipRunResult remove(const ZipDeleteRequest &, ZipEvents &) override { return {}; }
    ZipRunResult extract(const ZipExtractRequest &, ZipEvents &events) override
    {
        // At most 200 steps of 40 ms, about 8 seconds, so a run that ignored Abort would reach 201
        // and fail the steps < 200 check.
        for (steps = 1; steps <= 200; ++steps) {
            QThread::msleep(40);
            // The first value rises from 0 to 100 over the run; step 37, for example, reports 18.
            events.globalStatus(steps / 2, 0);
            // Abort is checked after each step, so a Yes to the abort question ends the run within
            // one 40 ms step, with zero counts.
            if (events.abortRequested())
                return {ZipResult::Aborted, 0, 0, {}};
        }
        return {ZipResult::Ok, 0, 0, {}};
    }
};

// The order kOld < kZip < kNew is what matters: in modes() the target's a is older than the
// archive entries and its c is newer.
const time_t kOld = 1262304000; // 2010
const time_t kZip = 1577836800; // 2020
const time_t kNew = 1704067200; // 2024

} // namespace

// Each slot starts from cleared settings with the four \ZIP values written, a scripted dialog
// provider and a fresh temporary folder, all torn down in cleanup.
class TestZipExtract : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void selFilesMasks_data();
    void selFilesMasks();
    void masksChooseEntries();
    void startChecks_data();
    void startChecks();
    void modes_data();
    void modes();
    void replaceAnswers_data();
    void replaceAnswers();
    void replaceBoxEscapeAborts();
    void passwordDialogRules();
    void passwordAnswers_data();
    void passwordAnswers();
    void abortAsksAndEndsTheRun();
    void resultBoxListsDamagedNames();
    void storedValues();
    void pickers();
    void missingStoredValueStopsTheCommand();
    void commandsFillTheFileName();
    void selectedRowsExactly();

private:
    void writeZipSettings();
    // Builds a path inside the temporary folder of the current test.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Collects the messages, file requests and dialogs that the forms show, and answers them from
    // the lists a test fills.
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
    // Owned by the test object; created in init and deleted in cleanup.
    test::TempFolder *m_dir = nullptr;
};

// The form reads these values when it is created, and missingStoredValueStopsTheCommand shows that
// a missing one throws, so all four are written. Action 0 is extract all, Overwrite 0 lets the
// replace question appear, UseFoldernames 1 keeps stored folders such as sub/, and ExtractDir
// starts empty.
void TestZipExtract::writeZipSettings()
{
    const QString zip = QStringLiteral("\\ZIP");
    test::writeInt(zip, QStringLiteral("Action"), 0);
    test::writeInt(zip, QStringLiteral("Overwrite"), 0);
    test::writeInt(zip, QStringLiteral("UseFoldernames"), 1);
    test::writeValue(zip, QStringLiteral("ExtractDir"), QString());
}

void TestZipExtract::init()
{
    // Settings are cleared before the defaults are written, so nothing stored by an earlier test,
    // such as storedValues, leaks into the next.
    test::clearSettings();
    writeZipSettings();
    m_dialogs = new ScriptedDialogProvider;
    // From here on, forms show their boxes and dialogs through m_dialogs, so every message a test
    // checks is recorded rather than shown.
    m_scope = new ScopedDialogProvider(m_dialogs);
    m_dir = new test::TempFolder;
}

void TestZipExtract::cleanup()
{
    // The scope goes first because it refers to m_dialogs.
    delete m_scope;
    delete m_dialogs;
    delete m_dir;
}

// The rows show the rule: lower-cased, split on commas and semicolons, trimmed, empty pieces
// dropped. A piece with a dot stays as it is; one with a wildcard but no dot gets a trailing star
// unless it already ends in one; a plain word is wrapped in stars. Results are sorted and
// duplicates removed, and no piece at all gives "*". For example, "BMP" becomes "*bmp*" while
// "ReadMe.TXT" becomes "readme.txt".
void TestZipExtract::selFilesMasks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("masks");
    QTest::newRow("extension and file name") << "BMP, ReadMe.TXT" << QStringList{"*bmp*", "readme.txt"};
    QTest::newRow("question mark without dot") << "a?c" << QStringList{"a?c*"};
    QTest::newRow("star inside, no dot") << "x*y" << QStringList{"x*y*"};
    QTest::newRow("trailing star kept") << "doc*" << QStringList{"doc*"};
    QTest::newRow("empty") << "" << QStringList{"*"};
    QTest::newRow("sorted, duplicates dropped")
        << "zeta;*.TXT;Alpha,*.txt" << QStringList{"*.txt", "*alpha*", "*zeta*"};
    QTest::newRow("empty pieces ignored") << "a;; ;b;" << QStringList{"*a*", "*b*"};
}

void TestZipExtract::selFilesMasks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, masks);
    // The comparison is exact, so both order and letter case are checked.
    QCOMPARE(corvina::selFilesMasks(text), masks);
}

// The masks choose by bare name or whole stored name, in any letter case.
void TestZipExtract::masksChooseEntries()
{
    // pics/A.BMP matches "*bmp*" by its bare name, bmpdir/x.dat only by its whole stored name,
    // README.TXT matches "readme.txt" despite case, and notes.txt matches nothing.
    makeZip(path("a.zip"), {{"pics/A.BMP", "b"}, {"README.TXT", "r"}, {"notes.txt", "n"}, {"bmpdir/x.dat", "x"}});
    LibZipEngine engine;
    TUnZIPForm form(engine);
    form.Filename->setText(path("a.zip"));
    form.TargetDir->setText(path("out"));
    // The target is made beforehand so Start does not ask to create it; that question is covered
    // in startChecks.
    QDir().mkpath(path("out"));
    form.ExtractSelFiles->setChecked(true);
    form.SelFiles->setText(QStringLiteral("bmp, readme.txt"));
    // Start runs the whole extraction, result box included, before click returns, so the tree can
    // be checked right away.
    form.BitBtn1->click();
    QCOMPARE(tree(path("out")), (QStringList{"README.TXT", "bmpdir/x.dat", "pics/A.BMP"}));

    // Unchecked, the masks are not used.
    LibZipEngine engine2;
    TUnZIPForm all(engine2);
    all.Filename->setText(path("a.zip"));
    all.TargetDir->setText(path("all"));
    QDir().mkpath(path("all"));
    all.SelFiles->setText(QStringLiteral("nothing-matches"));
    all.BitBtn1->click();
    // All four entries, stored folders included, land in the target.
    QCOMPARE(tree(path("all")).size(), 4);
}

void TestZipExtract::startChecks_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("target"); // %dir% is the test folder
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("boxes"); // %cur%: current folder, %target%: the target text
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("landedIn"); // relative to the test folder; empty: nothing extracted

    // The result box for a successful run over the archive's single entry.
    const QString done = QStringLiteral("Extraction completed.\nFiles processed: 1\nFiles skipped: 0");
    // Whitespace-only names count as empty. The check stops before any other box, so no answers
    // are needed.
    QTest::newRow("no file name") << "  "
                                  << "%dir%/out" << QList<int>{} << QStringList{"No ZIP file name specified!"} << false
                                  << "";
    // A blank target means the current folder, and the question shows it. Cancel stops before
    // anything is extracted.
    QTest::newRow("empty target, cancel")
        << "a.zip"
        << " " << QList<int>{MbCancel} << QStringList{"Files will be extracted to \r\n%cur%?"} << false << "";
    QTest::newRow("empty target, ok") << "a.zip"
                                      << "" << QList<int>{MbOk, MbOk}
                                      << QStringList{"Files will be extracted to \r\n%cur%?", done} << true << "cur";
    QTest::newRow("missing target, no") << "a.zip"
                                        << "%dir%/new/deep" << QList<int>{MbNo}
                                        << QStringList{"Directory not found!\r\nCreate %target%?"} << false << "";
    QTest::newRow("missing target, yes") << "a.zip"
                                         << "%dir%/new/deep" << QList<int>{MbYes, MbOk}
                                         << QStringList{"Directory not found!\r\nCreate %target%?", done} << true
                                         << "new/deep";
    // A relative target is resolved against the current folder, so the question shows "rel" as
    // typed, but the file lands in cur/rel.
    QTest::newRow("relative target lies in the current folder")
        << "a.zip"
        << "rel" << QList<int>{MbYes, MbOk} << QStringList{"Directory not found!\r\nCreate %target%?", done} << true
        << "cur/rel";
    // startChecks writes "file" as a regular file, so no folder can be made below it, and the
    // error ends Start with the form still open.
    QTest::newRow("target cannot be made")
        << "a.zip"
        << "%dir%/file/sub" << QList<int>{MbYes}
        << QStringList{"Directory not found!\r\nCreate %target%?", "Fail to create directory!"} << false << "";
    // The archive is missing, but the run still starts, reports through its result box, and the
    // form closes as accepted.
    QTest::newRow("no such archive") << "none.zip"
                                     << "%dir%/cur" << QList<int>{MbOk} << QStringList{"Error: no zip file!"} << true
                                     << "";
}

void TestZipExtract::startChecks()
{
    QFETCH(QString, filename);
    QFETCH(QString, target);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, closes);
    QFETCH(QString, landedIn);

    // The trailing slash is part of the expected question text and of the target field's value
    // after "empty target, ok".
    const QString current = path("cur") + QLatin1Char('/');
    QVERIFY(QDir().mkpath(current));
    makeZip(current + "a.zip", {{"one.txt", "1"}});
    // Needed only by "target cannot be made", but written for every row.
    test::writeFile(path("file"), "not a folder");
    target.replace(QStringLiteral("%dir%"), m_dir->path());

    LibZipEngine engine;
    TUnZIPForm form(engine);
    form.setCurrentFolder(current);
    form.Filename->setText(filename);
    form.TargetDir->setText(target);
    // Each box takes the next answer in order; extra boxes would make the shown list longer than
    // expected.
    m_dialogs->messageAnswers = answers;
    form.BitBtn1->click();

    QStringList shown;
    for (const auto &m : m_dialogs->messages)
        shown << m.text;
    // Substitution happens after %dir% was replaced in target, so %target% shows the full path.
    for (QString &box : boxes)
        box.replace(QStringLiteral("%cur%"), current).replace(QStringLiteral("%target%"), target);
    QCOMPARE(shown, boxes);
    QCOMPARE(form.result() == QDialog::Accepted, closes);
    // Whatever the outcome, Start and BitBtn2 are enabled again and Abort disabled once Start
    // returns.
    QVERIFY(form.BitBtn1->isEnabled() && form.BitBtn2->isEnabled() && !form.AbortBtn->isEnabled());
    if (landedIn.isEmpty()) {
        QVERIFY(!QFile::exists(path("new")));
        // filter matches substrings, so any path ending in one.txt below the current folder would
        // count.
        QVERIFY(tree(current).filter(QStringLiteral("one.txt")).isEmpty());
    } else {
        QCOMPARE(readFile(path(landedIn + "/one.txt")), QByteArray("1"));
    }
    // Only in this row does the chosen current folder get written back to the field and stored as
    // ExtractDir.
    if (QTest::currentDataTag() == QLatin1String("empty target, ok")) {
        QCOMPARE(form.TargetDir->text(), current);
        QCOMPARE(test::readValue(QStringLiteral("\\ZIP"), QStringLiteral("ExtractDir"), true).toString(), current);
    }
}

void TestZipExtract::modes_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("contents"); // a, b, c after the run; "-" for absent
    // The archive holds a, b and c from 2020; the target a from 2010 and c
    // from 2024.
    QTest::newRow("extract all") << 0 << QStringList{"zip", "zip", "zip"};
    // Update adds the missing b and replaces the older a, but keeps c, which is newer than the
    // entry.
    QTest::newRow("update") << 1 << QStringList{"zip", "zip", "new"};
    // Freshen only replaces files already there and older, so b is never created and c is kept.
    QTest::newRow("freshen") << 2 << QStringList{"zip", "-", "new"};
}

void TestZipExtract::modes()
{
    QFETCH(int, action);
    QFETCH(QStringList, contents);
    makeZip(path("a.zip"), {{"a", "zip", kZip}, {"b", "zip", kZip}, {"c", "zip", kZip}});
    const QString out = path("out");
    // write returns the file's path, which setMtime then back-dates.
    setMtime(m_dir->write("out/a", "old"), kOld);
    setMtime(m_dir->write("out/c", "new"), kNew);

    LibZipEngine engine;
    TUnZIPForm form(engine);
    form.Filename->setText(path("a.zip"));
    form.TargetDir->setText(out);
    form.Action->setCurrentIndex(action);
    // Overwrite is checked, so no replace question is asked and the first message is the result
    // box.
    form.Overwrite->setChecked(true);
    form.BitBtn1->click();
    QStringList got;
    for (const char *name : {"a", "b", "c"})
        got << (QFile::exists(out + '/' + name) ? QString::fromUtf8(readFile(out + '/' + name)) : QStringLiteral("-"));
    QCOMPARE(got, contents);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Information);
}

void TestZipExtract::replaceAnswers_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("contents"); // a then b after the run
    QTest::addColumn<QString>("result");
    // "Ab": Yes replaced a with the archive's A, No kept b, so one file is processed and one
    // skipped.
    QTest::newRow("yes then no") << false << QList<int>{MbYes, MbNo} << 2 << QByteArray("Ab")
                                 << "Warning: some files have been skipped.\nFiles processed: 1\nFiles skipped: 1";
    // All answers the first question for every later file, so b is replaced without a second
    // question.
    QTest::newRow("all") << false << QList<int>{MbAll} << 1 << QByteArray("AB")
                         << "Extraction completed.\nFiles processed: 2\nFiles skipped: 0";
    QTest::newRow("abort") << false << QList<int>{MbAbort} << 1 << QByteArray("ab") << "Error: aborted by user!";
    // Cancel, the result of closing the box, is treated like Abort, not like No.
    QTest::newRow("box closed") << false << QList<int>{MbCancel} << 1 << QByteArray("ab") << "Error: aborted by user!";
    QTest::newRow("overwrite checked") << true << QList<int>{} << 0 << QByteArray("AB")
                                       << "Extraction completed.\nFiles processed: 2\nFiles skipped: 0";
}

void TestZipExtract::replaceAnswers()
{
    QFETCH(bool, overwrite);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(QByteArray, contents);
    QFETCH(QString, result);
    makeZip(path("a.zip"), {{"sub/a", "A"}, {"sub/b", "B"}});
    const QString out = path("out");
    m_dir->write("out/sub/a", "a");
    m_dir->write("out/sub/b", "b");

    LibZipEngine engine;
    TUnZIPForm form(engine);
    form.Filename->setText(path("a.zip"));
    form.TargetDir->setText(out);
    form.Overwrite->setChecked(overwrite);
    m_dialogs->messageAnswers = answers;
    // The extra OK answers the result box, which always follows, so messages hold the questions
    // plus one.
    m_dialogs->messageAnswers << MbOk;
    form.BitBtn1->click();

    QCOMPARE(m_dialogs->messages.size(), questions + 1);
    if (questions) {
        const auto &first = m_dialogs->messages.first();
        QCOMPARE(first.text, "The file \"" + out + "/sub/a\" already exists. Do you want to replace this file?");
        // Four buttons: Yes, No, Abort and All.
        QCOMPARE(first.buttons, MbYes | MbNo | MbAbort | MbAll);
        QCOMPARE(first.kind, MsgKind::Confirmation);
    }
    QCOMPARE(readFile(out + "/sub/a") + readFile(out + "/sub/b"), contents);
    QCOMPARE(m_dialogs->messages.last().text, result);
    // Nothing half-written is left behind.
    QCOMPARE(tree(out), (QStringList{"sub/a", "sub/b"}));
}

// With the real message box: Escape on the replace question aborts, it
// does not skip.
void TestZipExtract::replaceBoxEscapeAborts()
{
    makeZip(path("a.zip"), {{"a", "A"}, {"b", "B"}});
    m_dir->write("out/a", "a");
    // Real QMessageBox objects are shown here, so their modal loops and key handling are tested
    // rather than scripted answers.
    QtDialogProvider real;
    ScopedDialogProvider scope(&real);
    QStringList boxes;
    QTimer closer;
    // The box runs its own modal loop inside click, so a timer firing every 20 ms is the only way
    // to reach it; it records text and button count, then presses Escape.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text() + '|' + QString::number(box->buttons().size());
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    closer.start(20);
    LibZipEngine engine;
    TUnZIPForm form(engine);
    form.Filename->setText(path("a.zip"));
    form.TargetDir->setText(path("out"));
    form.BitBtn1->click();
    QCOMPARE(boxes,
             (QStringList{"The file \"" + path("out") + "/a\" already exists. Do you want to replace this file?|4",
                          "Error: aborted by user!|1"}));
    QCOMPARE(form.lastRun()->code, ZipResult::Aborted);
    // The existing a is not replaced, and b is never written, since the run ended at the first
    // question.
    QCOMPARE(tree(path("out")), QStringList{"a"});
}

void TestZipExtract::passwordDialogRules()
{
    TPswdForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Enter Password"));
    QCOMPARE(form.PasswordLabel->text(), QStringLiteral("&Password "));
    QCOMPARE(QStringList({form.BitBtn1->text(), form.BitBtn3->text(), form.BitBtn4->text(), form.BitBtn2->text()}),
             (QStringList{"&OK", "&Skip", "Skip &All", "&Cancel"}));
    QCOMPARE(form.Password->echoMode(), QLineEdit::Password);
    QVERIFY(form.Password->font().bold());

    // OK works, and looks as if it works, only with a password that is not blank.
    QVERIFY(!form.BitBtn1->isEnabled());
    form.Password->setText(QStringLiteral("   "));
    QVERIFY(!form.BitBtn1->isEnabled());
    // Calling the slot directly gets past the disabled button; a blank password still leaves the
    // tag at Closed.
    form.BitBtn1Click();
    QCOMPARE(form.tag(), int(TPswdForm::Closed));
    form.Password->setText(QStringLiteral(" pw "));
    QVERIFY(form.BitBtn1->isEnabled());
    form.BitBtn1->click();
    QCOMPARE(form.tag(), int(TPswdForm::Ok));
    // The password is returned as typed, spaces included.
    QCOMPARE(form.password(), QStringLiteral(" pw "));

    // Each button closes with its tag; any other way of closing leaves 0.
    const QList<QPair<QPushButton *, int>> buttons{
        {form.BitBtn3, TPswdForm::Skip}, {form.BitBtn4, TPswdForm::SkipAll}, {form.BitBtn2, TPswdForm::Cancel}};
    for (const auto &[button, tag] : buttons) {
        // The tag is reset before each button, so a value left by the previous click cannot pass
        // the check.
        form.setTag(TPswdForm::Closed);
        form.show();
        button->click();
        QCOMPARE(form.tag(), tag);
        QVERIFY(!form.isVisible());
    }
    form.setTag(TPswdForm::Closed);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.tag(), int(TPswdForm::Closed));

    // A long entry name is shortened in the middle and kept whole as the tip.
    const QString longName = QStringLiteral("first/") + QString(200, QLatin1Char('x')) + QStringLiteral("/last.txt");
    form.setEntryName(longName);
    QVERIFY(form.Filename->text().startsWith(QLatin1String("first/")));
    QVERIFY(form.Filename->text().endsWith(QLatin1String("last.txt")));
    QVERIFY(form.Filename->text().size() < longName.size());
    QCOMPARE(form.Filename->toolTip(), longName);
}

void TestZipExtract::passwordAnswers_data()
{
    QTest::addColumn<QStringList>("answers"); // "ok:<pw>", "skip", "skipall", "cancel", "close"
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("extracted");
    QTest::addColumn<QString>("result");
    const QStringList all{"p/1.txt", "p/2.txt", "p/3.txt"};
    // The wrong password brings the same entry back; once the right one works, it is reused, so
    // p/2.txt and p/3.txt are not asked about.
    QTest::newRow("wrong, then right, then kept for the rest")
        << QStringList{"ok:wrong", "ok:secret"} << QStringList{"p/1.txt", "p/1.txt"} << all
        << "Extraction completed.\nFiles processed: 3\nFiles skipped: 0";
    // A skip applies to one entry only: p/2.txt is asked next, and its password then carries over
    // to p/3.txt.
    QTest::newRow("skip one") << QStringList{"skip", "ok:secret"} << QStringList{"p/1.txt", "p/2.txt"}
                              << QStringList{"p/2.txt", "p/3.txt"}
                              << "Warning: some files have been skipped.\nFiles processed: 2\nFiles skipped: 1";
    // One answer skips every entry, and the result box gives no counts.
    QTest::newRow("skip all") << QStringList{"skipall"} << QStringList{"p/1.txt"} << QStringList{}
                              << "Warning: some files have been skipped.";
    // Closing the dialog by other means counts as skip, per entry, so each of the first two is
    // asked about and skipped.
    QTest::newRow("closing counts as skip")
        << QStringList{"close", "close", "ok:secret"} << QStringList{"p/1.txt", "p/2.txt", "p/3.txt"}
        << QStringList{"p/3.txt"} << "Warning: some files have been skipped.\nFiles processed: 1\nFiles skipped: 2";
    QTest::newRow("cancel aborts") << QStringList{"cancel"} << QStringList{"p/1.txt"} << QStringList{}
                                   << "Error: aborted by user!";
}

void TestZipExtract::passwordAnswers()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, extracted);
    QFETCH(QString, result);
    makeZip(path("p.zip"),
            {{"p/1.txt", "one", 0, "secret"}, {"p/2.txt", "two", 0, "secret"}, {"p/3.txt", "three", 0, "secret"}});
    QStringList seen;
    // Takes the place of showing each dialog; the value returned stands for the dialog's result.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TPswdForm *>(dialog);
        // Any other dialog, or a question after the scripted answers run out, is rejected, and the
        // checks below then fail on the seen list or on the result.
        if (!form || answers.isEmpty())
            return int(QDialog::Rejected);
        // Records the entry name the dialog shows, in order, to compare with asked.
        seen << form->Filename->text();
        const QString answer = answers.takeFirst();
        if (answer.startsWith(QLatin1String("ok:"))) {
            form->Password->setText(answer.mid(3));
            form->BitBtn1->click();
        } else if (answer == QLatin1String("skip")) {
            form->BitBtn3->click();
        } else if (answer == QLatin1String("skipall")) {
            form->BitBtn4->click();
        } else if (answer == QLatin1String("cancel")) {
            form->BitBtn2->click();
        } else {
            form->reject();
        }
        return form->result();
    };
    LibZipEngine engine;
    TUnZIPForm form(engine);
    form.Filename->setText(path("p.zip"));
    form.TargetDir->setText(path("out"));
    QDir().mkpath(path("out"));
    form.BitBtn1->click();
    QCOMPARE(seen, asked);
    // Every scripted answer was used, so no expected question was left out.
    QVERIFY(answers.isEmpty());
    QCOMPARE(tree(path("out")), extracted);
    for (const QString &name : extracted)
        QVERIFY(!readFile(path("out/" + name)).isEmpty());
    QCOMPARE(m_dialogs->messages.last().text, result);
}

// Abort asks first; No lets the run go on, Yes ends it. While it runs the
// dialog cannot be closed and only Abort is enabled.
void TestZipExtract::abortAsksAndEndsTheRun()
{
    SlowEngine engine;
    TUnZIPForm form(engine);
    // SlowEngine ignores the archive name, so no real file is needed.
    form.Filename->setText(QStringLiteral("x.zip"));
    // An existing target, so Start asks no create question before the run.
    form.TargetDir->setText(m_dir->path());
    form.show();
    bool statesWhileRunning = false;
    bool stillOpen = false;
    int progress = -1;
    int stepsAtNo = 0;
    // The singleShot fires from the event loop that keeps running while click is inside the run,
    // so these checks happen mid-run.
    QTimer::singleShot(0, &form, [&] {
        statesWhileRunning = !form.BitBtn1->isEnabled() && !form.BitBtn2->isEnabled() && form.AbortBtn->isEnabled();
        // Both reject and Escape are tried; the form must stay open while the run goes on.
        form.reject();
        QTest::keyClick(&form, Qt::Key_Escape);
        stillOpen = form.isVisible();
        progress = form.ProgressBar1->value();
        // No to the first abort question, so the run continues.
        m_dialogs->messageAnswers = {MbNo};
        form.AbortBtn->click();
        stepsAtNo = engine.steps;
        // About 100 ms, or two or three 40 ms steps, later; Yes ends the run and OK answers the
        // result box.
        QTimer::singleShot(100, &form, [&] {
            m_dialogs->messageAnswers = {MbYes, MbOk};
            form.AbortBtn->click();
        });
    });
    form.BitBtn1->click();
    QVERIFY(statesWhileRunning);
    QVERIFY(stillOpen);
    QVERIFY(progress >= 0);
    // More steps after the No show that the run really went on.
    QVERIFY(engine.steps > stepsAtNo);
    QVERIFY(engine.steps < 200);
    QStringList texts;
    for (const auto &m : m_dialogs->messages)
        texts << m.text;
    QCOMPARE(texts, (QStringList{"Abort extracting?", "Abort extracting?", "Error: aborted by user!"}));
    QCOMPARE(m_dialogs->messages.first().buttons, MbYes | MbNo);
    // An aborted run still closes the form as accepted.
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestZipExtract::resultBoxListsDamagedNames()
{
    // Two of three files skipped, with both damaged names listed after the counts.
    ZipRunResult run{ZipResult::FilesSkipped, 3, 2, {"bad/one.txt", "two.bin"}};
    ZipResultMessage m = extractionResultMessage(run);
    QCOMPARE(m.kind, ZipResultMessage::Warning);
    QCOMPARE(m.text,
             QStringLiteral("Warning: some files have been skipped.\nFiles processed: 3\nFiles skipped: 2"
                            "\nDamaged files (not extracted):\nbad/one.txt\ntwo.bin"));
    // 2 + 12 = 14 names; the box lists ten (bad/one.txt, two.bin, more0 to more7) and sums up the
    // other four, more8 to more11.
    for (int i = 0; i < 12; ++i)
        run.damaged << QStringLiteral("more%1").arg(i);
    m = extractionResultMessage(run);
    QVERIFY(m.text.endsWith(QLatin1String("\nmore7\n... and 4 more")));
    // A code with no message of its own is shown as its number.
    QCOMPARE(extractionResultMessage({999, 0, 0, {}}).text, QStringLiteral("Error code: 999"));

    // A damaged entry of a real archive reaches the box.
    makeZip(path("d.zip"), {{"good.txt", "good"}, {"bad.txt", QByteArray(5000, 'z')}});
    QByteArray bytes = readFile(path("d.zip"));
    // headerOf gives the offset of the entry's header: false for the local header, true for the
    // central directory copy.
    const qsizetype local = headerOf(bytes, "bad.txt", false);
    const qsizetype central = headerOf(bytes, "bad.txt", true);
    QVERIFY(central > 0 && local >= 0);
    // In the ZIP format the CRC-32 sits 14 bytes into a local header and 16 into a central one;
    // both are flipped the same way, so the two copies still equal each other.
    for (qsizetype at : {local + 14, central + 16})
        bytes[at] = char(bytes[at] ^ 0x55); // the CRC, in both headers
    test::writeFile(path("d.zip"), bytes);
    LibZipEngine engine;
    TUnZIPForm form(engine);
    form.Filename->setText(path("d.zip"));
    form.TargetDir->setText(path("out"));
    QDir().mkpath(path("out"));
    form.BitBtn1->click();
    QCOMPARE(m_dialogs->messages.last().text,
             QStringLiteral("Warning: some files have been skipped.\nFiles processed: 1\nFiles skipped: 1"
                            "\nDamaged files (not extracted):\nbad.txt"));
    // The damaged entry leaves no file behind, not even a partial one.
    QCOMPARE(tree(path("out")), QStringList{"good.txt"});
}

// Read at creation, written at every close (Cancel too); Action is the
// one value the compression dialog shares.
void TestZipExtract::storedValues()
{
    const QString zip = QStringLiteral("\\ZIP");
    test::writeInt(zip, QStringLiteral("Action"), 2);
    test::writeInt(zip, QStringLiteral("Overwrite"), 1);
    test::writeInt(zip, QStringLiteral("UseFoldernames"), 0);
    test::writeValue(zip, QStringLiteral("ExtractDir"), QStringLiteral("/some/where"));
    LibZipEngine engine;
    {
        TUnZIPForm form(engine);
        QCOMPARE(form.windowTitle(), QStringLiteral("Extract ZIP"));
        QCOMPARE(form.Action->currentIndex(), 2);
        QVERIFY(form.Overwrite->isChecked());
        QVERIFY(!form.UseFoldernames->isChecked());
        QCOMPARE(form.TargetDir->text(), QStringLiteral("/some/where"));
        QVERIFY(form.Password->text().isEmpty());
        QVERIFY(!form.ExtractSelFiles->isChecked());
        QCOMPARE(form.property("helpContext").toInt(), 390);

        form.Action->setCurrentIndex(1);
        form.Overwrite->setChecked(false);
        form.UseFoldernames->setChecked(true);
        form.TargetDir->setText(QStringLiteral("/else"));
        // ExtractSelFiles is changed but not stored: the snapshot holds only four values.
        form.ExtractSelFiles->setChecked(true);
        form.show();
        // BitBtn2 is Cancel; the values above are written anyway.
        form.BitBtn2->click();
        QVERIFY(!form.isVisible());
    }
    QCOMPARE(test::snapshot(zip), (QStringList{"Action=1", "Overwrite=0", "UseFoldernames=1", "ExtractDir=/else"}));
    // Cancel closes without any box.
    QVERIFY(m_dialogs->messages.isEmpty());
}

// F3 in either field opens its picker, as its button does; the answer
// replaces the text, a cancelled picker keeps it.
void TestZipExtract::pickers()
{
    QDir().mkpath(path("there"));
    QDir().mkpath(path("picked"));
    LibZipEngine engine;
    TUnZIPForm form(engine);
    form.setCurrentFolder(m_dir->slashPath());
    form.TargetDir->setText(QStringLiteral("there"));
    // Three answers in order: a file, a folder, then an empty answer standing for a cancelled
    // picker.
    m_dialogs->fileAnswers = {{path("x.zip")}, {path("picked")}, {}};
    QTest::keyClick(form.Filename, Qt::Key_F3);
    QTest::keyClick(form.TargetDir, Qt::Key_F3);
    // Opens the folder picker a second time; the empty answer leaves the picked folder in place.
    form.SpeedButton1->click();
    QCOMPARE(form.Filename->text(), path("x.zip"));
    QCOMPARE(form.TargetDir->text(), path("picked"));
    QCOMPARE(m_dialogs->fileRequests.size(), 3);
    const FileRequest &open = m_dialogs->fileRequests[0];
    QCOMPARE(open.mode, FileRequest::OpenFile);
    QCOMPARE(open.filter, QStringLiteral("ZIP files (*.zip *.ZIP);;All files (*)"));
    // The open-file picker starts in the current folder.
    QCOMPARE(open.directory, m_dir->slashPath());
    const FileRequest &browse = m_dialogs->fileRequests[1];
    QCOMPARE(browse.mode, FileRequest::Folder);
    QCOMPARE(browse.title, QStringLiteral("Please select extract directory"));
    QCOMPARE(browse.caption, QStringLiteral("Browse For Folder"));
    // The relative "there" is resolved against the current folder; comparing QDir objects ignores
    // trailing-slash differences.
    QCOMPARE(QDir(browse.directory), QDir(path("there")));
    // The cancelled picker started from the folder chosen before.
    QCOMPARE(QDir(m_dialogs->fileRequests[2].directory), QDir(path("picked")));
}

void TestZipExtract::missingStoredValueStopsTheCommand()
{
    TRegistry reg;
    // The key is opened without creating it; it exists because init wrote it.
    QVERIFY(reg.OpenKey(test::settingsKey(QStringLiteral("\\ZIP")), false));
    QVERIFY(reg.DeleteValue(QStringLiteral("UseFoldernames")));
    Host host;
    ZipCommand command(host);
    // The missing value throws before any dialog is shown.
    QVERIFY_THROWS_EXCEPTION(RegistryError, command.ExtractZIP1Click());
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
}

void TestZipExtract::commandsFillTheFileName()
{
    Host host;
    host.folder = m_dir->slashPath();
    host.appState().setCurrentFile(path("cur.zip"));
    ZipCommand command(host);
    QStringList names;
    bool targetFocused = false;
    // Each dialog is rejected at once; only the file name and focus are recorded.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TUnZIPForm *>(dialog);
        names << form->Filename->text();
        // Overwritten by each dialog, so the final value reflects the last one shown.
        targetFocused = form->focusWidget() == form->TargetDir;
        return int(QDialog::Rejected);
    };
    // This command fills the file name with the host's current file; the other leaves it empty.
    command.ExtractZIPClick();
    command.ExtractZIP1Click();
    QCOMPARE(names, (QStringList{path("cur.zip"), QString()}));
    QVERIFY(targetFocused);
    QCOMPARE(m_dialogs->dialogsShown, (QStringList{"UnZIPForm", "UnZIPForm"}));
}

// Rows from a listing act on exactly those entries, whatever the masks say
// and whatever their names hold; a changed archive is refused untouched.
void TestZipExtract::selectedRowsExactly()
{
    // "a*.txt" holds a star in its name, so it would act as a wildcard if treated as a mask, and
    // the mask "ab" below would pick only ab.txt.
    makeZip(path("s.zip"), {{"a*.txt", "star"}, {"ab.txt", "ab"}, {"c.txt", "c"}});
    const ZipListing listing = LibZipEngine().list(path("s.zip"));
    QCOMPARE(listing.entries.size(), 3);
    // The stamp ties the selection to the listed state of the archive; rows start empty and get
    // every entry but ab.txt.
    ZipExtractSelection selection{path("s.zip"), listing.stamp, {}};
    for (const ZipEntry &e : listing.entries)
        if (e.name != QLatin1String("ab.txt"))
            selection.rows.append({e.index, e.rawName});

    Host host;
    host.folder = m_dir->slashPath();
    ZipCommand command(host);
    bool fixedName = false;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TUnZIPForm *>(dialog);
        // A selection fixes the archive: the name is read-only and its picker button disabled.
        fixedName =
            form->Filename->isReadOnly() && !form->SpeedButton2->isEnabled() && form->Filename->text() == path("s.zip");
        form->TargetDir->setText(path("out"));
        form->ExtractSelFiles->setChecked(true);
        form->SelFiles->setText(QStringLiteral("ab"));
        form->BitBtn1->click();
        return form->result();
    };
    // Yes to creating the missing out folder, then OK for the result box.
    m_dialogs->messageAnswers = {MbYes, MbOk};
    // The run's result code is returned to the caller.
    QCOMPARE(command.extractSelected(selection), std::optional<int>(ZipResult::Ok));
    QVERIFY(fixedName);
    QCOMPARE(tree(path("out")), (QStringList{"a*.txt", "c.txt"}));

    // Changed since listing: nothing written, the caller hears it.
    makeZip(path("s.zip"), {{"a*.txt", "star"}, {"c.txt", "c"}});
    QVERIFY(QDir(path("out")).removeRecursively());
    m_dialogs->messages.clear();
    m_dialogs->messageAnswers = {MbYes, MbOk};
    QCOMPARE(command.extractSelected(selection), std::optional<int>(ZipResult::ArchiveChanged));
    QVERIFY(tree(path("out")).isEmpty());
    QCOMPARE(m_dialogs->messages.last().kind, MsgKind::Warning);

    // Closed without Start: no run to report.
    m_dialogs->dialogHandler = {};
    QCOMPARE(command.extractSelected(selection), std::nullopt);
}

QTEST_MAIN(TestZipExtract)
#include "tst_zipextract.moc"
