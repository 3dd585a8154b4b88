// The "Compress To ZIP" dialog and command: Start's rules, the stored
// values, the run on its worker thread with Abort, and the result box.

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/archive/ZIPForm.h"
#include "cvnview/archive/ZipCompressCommand.h"
#include "cvnview/archive/ZipEngine.h"
#include "cvnview/archive/ZipResultBox.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <functional>

using namespace corvina;

namespace {

// Tests the Compress To ZIP dialog (TZIPForm), ZipCompressCommand and ShowZipResult, using either
// a recording FakeEngine or the real LibZipEngine; kZip is the settings subkey every stored dialog
// value lives under. Before each test, init writes the first-start values, installs a scripted
// dialog provider that records messages and gives canned answers, makes a temporary folder, and
// creates a Host that serves the selection, list-box entries and shown folder and counts refresh,
// prune and player calls. runCommand fills the form through the dialog handler and presses Start.
// Its engine factory returns a Forward to one FakeEngine kept by the test, so requests can still
// be read after the command and its engine are gone.
const QString kZip = QStringLiteral("\\ZIP");

// The values the first start writes.
void writeZipDefaults()
{
    // A failing QVERIFY here returns only from this helper, but QtTest still marks the current
    // test as failed.
    TRegistry reg;
    QVERIFY(reg.OpenKey(test::settingsKey(kZip), true));
    // Every value is written because the dialog needs each one: missingStoredValueEndsCommand
    // shows that one absent value makes the command throw before the dialog appears.
    reg.WriteString(QStringLiteral("Filename"), QString());
    // Zero selects the first entry of each combo box and clears each flag;
    // levelsAndOptionsReachTheEngine relies on Compression starting at index 0.
    for (const char *name : {"Action", "Compression", "SpanDisks", "ClearDisks", "MoveFiles", "IncludeDirEntries",
                             "IncludeVolume", "IncludeHidden"})
        test::writeInt(kZip, QLatin1String(name), 0);
    test::writeInt(kZip, QStringLiteral("RecurseFolders"), 1);
}

// Records the request; a script may drive the events on the worker thread.
class FakeEngine : public ZipEngine {
public:
    // When empty, add only records the request and returns a default ZipRunResult.
    std::function<ZipRunResult(const ZipAddRequest &, ZipEvents &)> script;
    // Appended in call order, and read by tests only after the command has returned.
    QList<ZipAddRequest> requests;

    ZipListing list(const QString &) override { return {}; }
    ZipRunResult add(const ZipAddRequest &request, ZipEvents &events) override
    {
        requests.push_back(request);
        if (script)
            return script(request, events);
        return {};
    }
    ZipRunResult extract(const ZipExtractRequest &, ZipEvents &) override { return {}; }
    ZipRunResult remove(const ZipDeleteRequest &, ZipEvents &) override { return {}; }
};

// Hands the command's calls to an engine the test keeps.
class Forward : public ZipEngine {
public:
    // The command owns its engine through a unique_ptr and destroys it when it finishes;
    // forwarding lets the FakeEngine outlive it, so its requests stay readable.
    explicit Forward(ZipEngine &to)
        : m_to(to)
    {
    }
    ZipListing list(const QString &a) override { return m_to.list(a); }
    ZipRunResult add(const ZipAddRequest &r, ZipEvents &e) override { return m_to.add(r, e); }
    ZipRunResult extract(const ZipExtractRequest &r, ZipEvents &e) override { return m_to.extract(r, e); }
    ZipRunResult remove(const ZipDeleteRequest &r, ZipEvents &e) override { return m_to.remove(r, e); }

private:
    // Not owned: the target engine must outlive this Forward.
    ZipEngine &m_to;
};

// Stands in for the main window; the counters let tests check which side effects a run triggered.
class Host : public test::BasicCommandHost {
public:
    QString folder;
    QList<ListedFile> selected;
    QStringList listBox;
    int refreshed = 0;
    int pruned = 0;
    int playerAside = 0;

    AppState &appState() override { return state; }
    QString currentFolder() const override { return folder; }
    // Ignores its argument and always returns the whole selection.
    QList<ListedFile> listedFiles(bool) const override { return selected; }
    // List-box entries are used only while AppState's operation source is ListBoxEntries;
    // otherwise the paths of the selected files are used, in order.
    QStringList operationFiles() const override
    {
        if (state.operationSource() == OperationSource::ListBoxEntries)
            return listBox;
        QStringList files;
        for (const ListedFile &f : selected)
            files << f.path;
        return files;
    }
    void refreshFileList() override { ++refreshed; }
    void pruneMissingFiles() override { ++pruned; }
    // Counted up and down so runCommand can check that each playerNotOnTop was matched by a
    // playerOnTop.
    void playerNotOnTop() override { ++playerAside; }
    void playerOnTop() override { --playerAside; }

    AppState state;
};

ListedFile listed(const QString &path, bool folder = false)
{
    ListedFile file;
    file.path = path;
    file.folder = folder;
    return file;
}

ZipRunResult ended(int code)
{
    ZipRunResult result;
    result.code = code;
    return result;
}

// Reads a finished archive with a fresh real engine and returns its entry names in archive order.
QStringList entryNames(const QString &archive)
{
    QStringList names;
    LibZipEngine engine;
    for (const ZipEntry &e : engine.list(archive).entries)
        names << e.name;
    return names;
}

} // namespace

// QtTest runs init before and cleanup after each slot, and each _data slot supplies the rows for
// the slot of the same name.
class TestZipForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void archiveNameRule_data();
    void archiveNameRule();
    void emptyNameKeepsDialogOpen();
    void spanDisksRefusedBeforeWriting();
    void sourcesAsHandedToTheEngine_data();
    void sourcesAsHandedToTheEngine();
    void noSourcesNoDialog();
    void levelsAndOptionsReachTheEngine();
    void updateAndFreshen_data();
    void updateAndFreshen();
    void storedValuesRoundTrip();
    void missingStoredValueEndsCommand();
    void abortAsksThenStops();
    void resultBoxes_data();
    void resultBoxes();
    void realRunRefreshesShownFolder();
    void selectedNameNotUtf8KeepsItsBytes();

private:
    // Runs the command with the dialog answered by `fill`, then Start.
    void runCommand(const std::function<void(TZIPForm &)> &fill, bool listBox = false);

    // Owned here and deleted after m_scope, which is given it in init.
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
    test::TempFolder *m_dir = nullptr;
    FakeEngine *m_fake = nullptr; // made on the command's first call
    // When false, the factory returns a real LibZipEngine and m_fake stays null.
    bool m_useFake = true;
    Host *m_host = nullptr;
};

void TestZipForm::init()
{
    // Clearing first means a value left by an earlier test cannot reach this one.
    test::clearSettings();
    writeZipDefaults();
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    m_dir = new test::TempFolder;
    m_host = new Host;
    m_host->folder = m_dir->slashPath();
    m_useFake = true;
    // cleanup deleted the previous fake; without this reset the factory would forward to freed
    // memory.
    m_fake = nullptr;
}

// m_fake is deleted here because Forward only holds a reference; if no command asked for an
// engine, it is null and the delete does nothing.
void TestZipForm::cleanup()
{
    delete m_host;
    delete m_fake;
    delete m_scope;
    delete m_dialogs;
    delete m_dir;
}

void TestZipForm::runCommand(const std::function<void(TZIPForm &)> &fill, bool listBox)
{
    // The lambda holds fill by reference, which is valid only because the command runs, and shows
    // its dialog, before runCommand returns. Dialogs other than the form are rejected.
    m_dialogs->dialogHandler = [&fill](QDialog *dialog) {
        auto *form = qobject_cast<TZIPForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        fill(*form);
        // BitBtn1 is Start: the click applies Start's rules and runs the compression, and result()
        // is read afterwards.
        form->BitBtn1->click();
        return form->result();
    };
    ZipCompressCommand command(*m_host, [this]() -> std::unique_ptr<ZipEngine> {
        if (!m_useFake)
            return std::make_unique<LibZipEngine>();
        // Created once and reused by later calls in the same test, so the requests of repeated
        // runs build up in one list.
        if (!m_fake)
            m_fake = new FakeEngine;
        return std::make_unique<Forward>(*m_fake);
    });
    // The list-box variant is chosen by the caller; the other variant compresses the file list
    // selection.
    if (listBox)
        command.CompressToZIP1Click();
    else
        command.CompressToZIPClick();
    // Checked after every run, including runs refused early, so an unmatched playerNotOnTop fails
    // the test.
    QCOMPARE(m_host->playerAside, 0);
}

void TestZipForm::archiveNameRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("archive");
    // The name gets ".zip" unless its extension already matches zip in any letter case; matching
    // names are kept as typed.
    QTest::newRow("no extension") << "pack"
                                  << "pack.zip";
    QTest::newRow("other extension") << "pack.tar"
                                     << "pack.zip";
    QTest::newRow("upper case kept") << "pack.ZIP"
                                     << "pack.ZIP";
    QTest::newRow("mixed case kept") << "pack.Zip"
                                     << "pack.Zip";
    // Only the last path component counts, so the dot in "dir.d" is not an extension.
    QTest::newRow("dot in folder only") << "dir.d/pack"
                                        << "dir.d/pack.zip";
    // A bare trailing dot is an empty extension: "pack." becomes "pack.zip", not "pack..zip".
    QTest::newRow("trailing dot") << "pack."
                                  << "pack.zip";
    // A leading dot does not start an extension, so ".pack" is treated as having none.
    QTest::newRow("hidden name") << ".pack"
                                 << ".pack.zip";
    // Blanks and the tab are trimmed before the rule applies.
    QTest::newRow("blanks around") << "  pack.zip \t"
                                   << "pack.zip";
}

// Typed into the dialog, Start hands the engine the rule's name, relative
// names taken in the shown folder; the box keeps what was typed.
void TestZipForm::archiveNameRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, archive);
    m_host->selected = {listed(m_dir->write(QStringLiteral("a.txt"), "a"))};
    runCommand([&](TZIPForm &form) { form.Filename->setText(typed); });
    QVERIFY(m_fake);
    QCOMPARE(m_fake->requests.size(), 1);
    // A relative name is resolved in the shown folder: "pack" becomes <shown folder>/pack.zip.
    QCOMPARE(m_fake->requests[0].archive, m_dir->filePath(archive));
    // The stored Filename is the raw text, blanks included, not the resolved archive path.
    QCOMPARE(test::readValue(kZip, QStringLiteral("Filename"), true).toString(), typed);
}

void TestZipForm::emptyNameKeepsDialogOpen()
{
    FakeEngine engine;
    // Built directly around the engine, with no command; setSources takes names as encoded bytes.
    TZIPForm form(engine);
    form.setSources({QFile::encodeName(m_dir->write(QStringLiteral("a.txt")))});
    form.show();
    // Whitespace together with a control character still counts as no name.
    form.Filename->setText(QStringLiteral(" \t\x01"));
    form.BitBtn1->click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("No ZIP file name specified!"));
    QVERIFY(form.isVisible());
    QVERIFY(engine.requests.isEmpty());
    // After the refusal Start is enabled again and Abort is off, so the user can correct the name.
    QVERIFY(form.BitBtn1->isEnabled() && !form.AbortBtn->isEnabled());
}

// Multi-disk sets are not written: the run adds, reports 410 and leaves no
// archive; the stored action becomes "Add".
void TestZipForm::spanDisksRefusedBeforeWriting()
{
    m_useFake = false;
    m_host->selected = {listed(m_dir->write(QStringLiteral("a.txt"), "a"))};
    runCommand([](TZIPForm &form) {
        form.Filename->setText(QStringLiteral("span"));
        // Index 2 is Freshen, as the updateAndFreshen rows show.
        form.Action->setCurrentIndex(2);
        form.SpanDisks->setChecked(true);
    });
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Error: can't span multiple disks!"));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("span.zip"))));
    // The Freshen choice is stored as Add (0), while SpanDisks keeps the 1 the user chose.
    QCOMPARE(test::readInt(kZip, QStringLiteral("Action")), 0);
    QCOMPARE(test::readInt(kZip, QStringLiteral("SpanDisks")), 1);
    // A failed run does not refresh the file list.
    QCOMPARE(m_host->refreshed, 0);
}

void TestZipForm::sourcesAsHandedToTheEngine_data()
{
    QTest::addColumn<bool>("listBox");
    // The empty string keeps the BaseDir text the dialog starts with.
    QTest::addColumn<QString>("baseDir"); // relative to the test folder; "-" for empty
    QTest::addColumn<QStringList>("expected"); // "@" stands for the test folder
    QTest::newRow("list box, base is the shown folder")
        << true << "" << QStringList{"a.txt", "@/other/b.txt", "@/sub/c.txt", "d e.txt"};
    QTest::newRow("list box, base elsewhere")
        << true << "other" << QStringList{"@/a.txt", "b.txt", "@/sub/c.txt", "@/d e.txt"};
    QTest::newRow("list box, empty base means the shown folder")
        << true << "-" << QStringList{"a.txt", "@/other/b.txt", "@/sub/c.txt", "d e.txt"};
    // The folder sub lies directly in the base, so it too goes by bare name; only the two selected
    // entries are sent.
    QTest::newRow("selection with a folder") << false << "" << QStringList{"a.txt", "sub"};
    // Nothing selected lies directly in "other", so every entry is sent by full path.
    QTest::newRow("selection, base elsewhere") << false << "other" << QStringList{"@/a.txt", "@/sub"};
}

// Entries directly in the base directory by bare name, all others (also
// those of its subfolders) by full path; every entry, selected or not.
void TestZipForm::sourcesAsHandedToTheEngine()
{
    QFETCH(bool, listBox);
    QFETCH(QString, baseDir);
    QFETCH(QStringList, expected);
    const QString root = m_dir->path();
    m_host->listBox = {m_dir->write(QStringLiteral("a.txt")), m_dir->write(QStringLiteral("other/b.txt")),
                       m_dir->write(QStringLiteral("sub/c.txt")), m_dir->write(QStringLiteral("d e.txt"))};
    // The selection differs from the list-box entries, so the expected list shows which source the
    // command used.
    m_host->selected = {listed(root + QStringLiteral("/a.txt")), listed(root + QStringLiteral("/sub"), true)};
    runCommand(
        [&](TZIPForm &form) {
            // BaseDir starts at the shown folder in its slash form.
            QCOMPARE(form.BaseDir->text(), m_dir->slashPath());
            if (baseDir == QLatin1String("-"))
                form.BaseDir->clear();
            else if (!baseDir.isEmpty())
                form.BaseDir->setText(m_dir->filePath(baseDir));
            form.Filename->setText(QStringLiteral("x"));
        },
        listBox);
    QVERIFY(m_fake);
    QCOMPARE(m_fake->requests.size(), 1);
    QStringList files = m_fake->requests[0].files;
    // Turns full paths back into the "@" form used by the data rows.
    files.replaceInStrings(root, QStringLiteral("@"));
    QCOMPARE(files, expected);
    // Even after the list-box command, the operation source ends as the file list selection.
    QCOMPARE(m_host->state.operationSource(), OperationSource::FileListSelection);
}

void TestZipForm::noSourcesNoDialog()
{
    // The list box is empty and the list-box command is used, so the form must never be shown.
    runCommand([](TZIPForm &) { QFAIL("no dialog expected"); }, true);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Please select file(s) first"));
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
}

// Every setting of the dialog reaches the request: the level table, the
// options passed on, comment and password.
void TestZipForm::levelsAndOptionsReachTheEngine()
{
    m_host->selected = {listed(m_dir->write(QStringLiteral("a.txt")))};
    // Compression index i gives level levels[i]: index 0 gives 6, index 1 gives 9, and index 4
    // ("None") gives 0.
    const int levels[] = {6, 9, 3, 1, 0};
    for (int i = 0; i < 5; ++i) {
        runCommand([&](TZIPForm &form) {
            // Comment and Password start empty on every run even though the last run set them, so
            // neither is stored.
            QVERIFY(form.Comment->text().isEmpty() && form.Password->text().isEmpty());
            // Each run reads the index the previous run stored; the first run reads the default 0.
            QCOMPARE(form.Compression->currentIndex(), i == 0 ? 0 : i - 1); // stored by the last run
            form.Filename->setText(QStringLiteral("x"));
            form.Compression->setCurrentIndex(i);
            form.Comment->setText(QStringLiteral("note %1").arg(i));
            form.Password->setText(QStringLiteral("p\u00e4ss"));
            // Recursion alternates with i, so both states are checked.
            form.RecurseFolders->setChecked(i % 2);
            form.IncludeHidden->setChecked(i == 1);
            form.IncludeDirEntries->setChecked(i == 2);
            form.MoveFiles->setChecked(i == 3);
        });
        QVERIFY(m_fake);
        QCOMPARE(m_fake->requests.size(), i + 1);
        const ZipAddRequest &r = m_fake->requests.last();
        QCOMPARE(r.level, levels[i]);
        QCOMPARE(r.comment, QStringLiteral("note %1").arg(i));
        QCOMPARE(r.password, QStringLiteral("p\u00e4ss"));
        QCOMPARE(r.recurse, bool(i % 2));
        QCOMPARE(r.includeHidden, i == 1);
        QCOMPARE(r.includeDirEntries, i == 2);
        QCOMPARE(r.moveFiles, i == 3);
        QVERIFY(!r.spanDisks);
        QCOMPARE(r.mode, ZipAddMode::Add);
        // The list of extensions passed to the engine does not change with the dialog.
        QCOMPARE(r.storedExtensions.join(QLatin1Char(';')), QStringLiteral(".ZIP;.LZH;.ARC;.ARJ;.ZOO"));
    }
    // A moving run has the lists pruned; each run put the archive in the shown folder.
    QCOMPARE(m_host->pruned, 1);
    QCOMPARE(m_host->refreshed, 5);
}

void TestZipForm::updateAndFreshen_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("expected"); // name=size, in archive order
    QTest::newRow("add") << 0 << "a.txt=5 b.txt=3 c.txt=1";
    QTest::newRow("update") << 1 << "a.txt=5 b.txt=3 c.txt=1";
    QTest::newRow("freshen") << 2 << "a.txt=5 b.txt=3";
}

// An archive holding a and b (old); a is rewritten and c is new. Add and
// Update bring a up to date and add c, Freshen only renews a; b, unchanged,
// is left as it was.
void TestZipForm::updateAndFreshen()
{
    QFETCH(int, action);
    QFETCH(QString, expected);
    m_useFake = false;
    const QString archive = m_dir->filePath(QStringLiteral("keep.zip"));
    test::writeSizedFile(m_dir->filePath(QStringLiteral("a.txt")), 3, 600);
    test::writeSizedFile(m_dir->filePath(QStringLiteral("b.txt")), 3, 600);
    LibZipEngine engine;
    ZipEvents quiet;
    ZipAddRequest first;
    first.archive = archive;
    first.baseDir = m_dir->path();
    first.files = {QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    // The first archive is built directly with the engine, using names relative to baseDir.
    QCOMPARE(engine.add(first, quiet).code, ZipResult::Ok);
    // a.txt becomes 5 bytes, so a size of 5 shows it was renewed; b.txt keeps 3 and the new c.txt
    // has 1.
    test::writeFile(m_dir->filePath(QStringLiteral("a.txt")), "newer");
    test::writeFile(m_dir->filePath(QStringLiteral("c.txt")), "c");

    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        m_host->selected.push_back(listed(m_dir->filePath(QLatin1String(name))));
    runCommand([&](TZIPForm &form) {
        form.Filename->setText(QStringLiteral("keep"));
        // Worked result: Add and Update give a=5, b=3, c=1, with c appended last; Freshen gives
        // a=5, b=3 because it never adds a new file.
        form.Action->setCurrentIndex(action);
    });
    QCOMPARE(m_dialogs->messages.size(), 1);
    // A completed run gives one Information box whose text starts with the operation's success
    // line.
    QCOMPARE(m_dialogs->messages[0].kind, MsgKind::Information);
    QVERIFY2(m_dialogs->messages[0].text.startsWith(QStringLiteral("Compression completed.")),
             qPrintable(m_dialogs->messages[0].text));
    QStringList shown;
    for (const ZipEntry &e : engine.list(archive).entries)
        shown << QStringLiteral("%1=%2").arg(e.name).arg(e.size);
    QCOMPARE(shown.join(QLatin1Char(' ')), expected);
}

void TestZipForm::storedValuesRoundTrip()
{
    test::writeValue(kZip, QStringLiteral("Filename"), QStringLiteral("/data/last.zip"));
    test::writeInt(kZip, QStringLiteral("Action"), 1);
    // Index 4 is shown as "None".
    test::writeInt(kZip, QStringLiteral("Compression"), 4);
    test::writeInt(kZip, QStringLiteral("RecurseFolders"), 0);
    test::writeInt(kZip, QStringLiteral("IncludeVolume"), 1);
    test::writeInt(kZip, QStringLiteral("ClearDisks"), 1);
    FakeEngine engine;
    {
        TZIPForm form(engine);
        QCOMPARE(form.windowTitle(), QStringLiteral("Compress To ZIP"));
        QCOMPARE(form.Filename->text(), QStringLiteral("/data/last.zip"));
        QCOMPARE(form.Action->currentText(), QStringLiteral("Update (and add) files"));
        QCOMPARE(form.Compression->currentText(), QStringLiteral("None"));
        QVERIFY(!form.RecurseFolders->isChecked());
        QVERIFY(form.IncludeVolume->isChecked() && form.ClearDisks->isChecked());
        QVERIFY(!form.SpanDisks->isChecked() && !form.MoveFiles->isChecked());
        QVERIFY(form.BitBtn1->isEnabled() && form.BitBtn2->isEnabled() && !form.AbortBtn->isEnabled());
        QCOMPARE(form.ProgressBar1->value(), 0);
        QVERIFY(form.StatPane1->text().isEmpty());

        // Cancel stores the options as they stand.
        form.Filename->setText(QStringLiteral("other"));
        form.Compression->setCurrentIndex(1);
        form.IncludeHidden->setChecked(true);
        form.IncludeVolume->setChecked(false);
        form.show();
        // BitBtn2 is Cancel: it hides the form and sends no request.
        form.BitBtn2->click();
        QVERIFY(!form.isVisible());
    }
    QCOMPARE(test::readValue(kZip, QStringLiteral("Filename"), true).toString(), QStringLiteral("other"));
    // Values the user did not touch are stored again unchanged.
    QCOMPARE(test::readInt(kZip, QStringLiteral("Action")), 1);
    QCOMPARE(test::readInt(kZip, QStringLiteral("Compression")), 1);
    QCOMPARE(test::readInt(kZip, QStringLiteral("IncludeHidden")), 1);
    QCOMPARE(test::readInt(kZip, QStringLiteral("IncludeVolume")), 0);
    QCOMPARE(test::readInt(kZip, QStringLiteral("RecurseFolders")), 0);
    QVERIFY(engine.requests.isEmpty());
}

// The dialog expects its values: one missing stops the command before it
// shows, with the store's own message.
void TestZipForm::missingStoredValueEndsCommand()
{
    TRegistry reg;
    // The defaults written in init created the key, so it is opened without asking for creation.
    QVERIFY(reg.OpenKey(test::settingsKey(kZip), false));
    QVERIFY(reg.DeleteValue(QStringLiteral("MoveFiles")));
    m_host->selected = {listed(m_dir->write(QStringLiteral("a.txt")))};
    // The engine is owned by the command, because this test checks no request.
    ZipCompressCommand command(*m_host, [] { return std::make_unique<FakeEngine>(); });
    try {
        command.CompressToZIPClick();
        QFAIL("expected a registry error");
    } catch (const RegistryError &e) {
        // The RegistryError passes out of the command uncaught, with the store's own text.
        QCOMPARE(e.message(), QStringLiteral("Failed to get data for 'MoveFiles'"));
    }
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
    // Player calls stay balanced even when the command ends with an exception.
    QCOMPARE(m_host->playerAside, 0);
}

// Abort asks first; No lets the run go on, Yes stops it and the engine's
// own code is reported. While it runs, Start, Cancel and closing are off,
// and the dialog shows the file at work and the progress.
void TestZipForm::abortAsksThenStops()
{
    std::atomic<int> polls{0};
    FakeEngine engine;
    // Runs on the worker thread: one status with a full path, progress 40 with 3 files processed,
    // and one skipped file, then it polls for abort.
    engine.script = [&](const ZipAddRequest &, ZipEvents &events) {
        events.status(QStringLiteral("/some/folder/now.txt"));
        events.globalStatus(40, 3);
        events.skipping(QStringLiteral("/some/fifo"), ZipSkipReason::NotRegular);
        // The ten-second limit keeps a broken Abort from hanging the test; that path returns Ok,
        // so the check of the Aborted code fails.
        QDeadlineTimer deadline(10000);
        while (!events.abortRequested()) {
            ++polls;
            if (deadline.hasExpired())
                return ended(ZipResult::Ok);
            QThread::msleep(2);
        }
        return ended(ZipResult::Aborted);
    };
    TZIPForm form(engine);
    form.setSources({QFile::encodeName(m_dir->write(QStringLiteral("a.txt")))});
    form.setCurrentFolder(m_dir->slashPath());
    form.Filename->setText(QStringLiteral("x"));
    form.show();

    // Answers are used in order: the first Abort click gets No, the second gets Yes.
    m_dialogs->messageAnswers = {MbNo, MbYes};
    bool sawRunning = false;
    int pollsAfterNo = 0;
    // This fires only because Start keeps processing events until the worker ends; otherwise the
    // click below would return first.
    QTimer::singleShot(50, &form, [&] {
        // Only the file name of the reported path is shown, and it arrives through the event loop,
        // so QTRY waits for it.
        QTRY_COMPARE(form.StatPane1->text(), QStringLiteral("now.txt"));
        QCOMPARE(form.ProgressBar1->value(), 40);
        sawRunning = !form.BitBtn1->isEnabled() && !form.BitBtn2->isEnabled() && form.AbortBtn->isEnabled();
        // While a run is going on, close and reject both leave the form open.
        form.close();
        form.reject();
        QVERIFY(form.isVisible());
        form.AbortBtn->click(); // No
        const int before = polls;
        // More than five new polls after No show that the run went on.
        QTRY_VERIFY(polls > before + 5);
        pollsAfterNo = polls;
        form.AbortBtn->click(); // Yes
    });
    form.BitBtn1->click();

    QVERIFY(sawRunning);
    QVERIFY(pollsAfterNo > 0);
    // Two abort questions, then the result box.
    QCOMPARE(m_dialogs->messages.size(), 3);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Abort compressing?"));
    QCOMPARE(m_dialogs->messages[0].buttons, MbYes | MbNo);
    QCOMPARE(m_dialogs->messages[2].kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages[2].text, QStringLiteral("Error: aborted by user!"));
    QCOMPARE(form.lastRun()->code, ZipResult::Aborted);
    QCOMPARE(form.filesProcessed(), 3);
    QCOMPARE(form.filesSkipped(), 1);
    QVERIFY(!form.isVisible());
    // The form is accepted and hidden even when the run was aborted.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // Once the run ends, Start is enabled again and Abort is off.
    QVERIFY(form.BitBtn1->isEnabled() && !form.AbortBtn->isEnabled());
}

void TestZipForm::resultBoxes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("processed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int info = int(MsgKind::Information), warn = int(MsgKind::Warning), err = int(MsgKind::Error);
    // With none processed, the counts are left out of the text.
    QTest::newRow("done, nothing processed") << 0 << 0 << info << "Compression completed.";
    // The skipped count is the 2 that resultBoxes passes in every row.
    QTest::newRow("done") << 0 << 4 << info << "Compression completed.\nFiles processed: 4\nFiles skipped: 2";
    QTest::newRow("10")
        << 10 << 1 << warn
        << "Warning: Operation may not be completed successfully.\nFiles processed: 1\nFiles skipped: 2";
    QTest::newRow("30") << 30 << 0 << warn << "Warning: No zip file to be updated";
    QTest::newRow("40") << 40 << 3 << warn
                        << "Warning: some files have been skipped.\nFiles processed: 3\nFiles skipped: 2";
    QTest::newRow("50") << 50 << 0 << warn << "Warning: empty zip file.";
    // This error text carries no counts even though 5 files were processed.
    QTest::newRow("100") << 100 << 5 << err << "Error: no zip file!";
    QTest::newRow("150") << 150 << 0 << err << "Error: disk full!";
    QTest::newRow("280") << 280 << 0 << err << "Error: error creating temp file!";
    QTest::newRow("350") << 350 << 0 << err << "Error in parent directory!";
    QTest::newRow("400") << 400 << 0 << err << "DOS error!";
    QTest::newRow("430") << 430 << 0 << err << "Error: bad call in multi disks mode!";
    QTest::newRow("510") << 510 << 0 << err << "Error: can't create directory!";
    // A code with no text of its own falls back to "Error code: N".
    QTest::newRow("999") << 999 << 0 << err << "Error code: 999";
}

void TestZipForm::resultBoxes()
{
    QFETCH(int, code);
    QFETCH(int, processed);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The first argument is the word that opens the success line.
    ShowZipResult(QStringLiteral("Compression"), code, processed, 2);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(int(m_dialogs->messages[0].kind), kind);
    QCOMPARE(m_dialogs->messages[0].text, text);
    // Each kind of box has only an OK button.
    QCOMPARE(m_dialogs->messages[0].buttons, int(MbOk));
}

// The real engine: the archive holds the selection and a folder's files
// by their names below the base directory, never itself; the counts are
// the engine's; the shown folder is read again.
void TestZipForm::realRunRefreshesShownFolder()
{
    m_useFake = false;
    m_dir->write(QStringLiteral("a.txt"), "aaaa");
    m_dir->write(QStringLiteral("sub/b.txt"), "bb");
    // The hidden file is left out of this run because IncludeHidden starts off.
    m_dir->write(QStringLiteral("sub/.hidden"), "h");
    m_host->selected = {listed(m_dir->filePath(QStringLiteral("a.txt"))),
                        listed(m_dir->filePath(QStringLiteral("sub")), true)};
    runCommand([](TZIPForm &form) { form.Filename->setText(QStringLiteral("pack")); });
    QCOMPARE(m_dialogs->messages.size(), 1);
    // Processed 2 is a.txt and sub/b.txt, as counted by the engine.
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("Compression completed.\nFiles processed: 2\nFiles skipped: 0"));
    QCOMPARE(entryNames(m_dir->filePath(QStringLiteral("pack.zip"))),
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}));
    QCOMPARE(m_host->refreshed, 1);

    // Again with everything in the folder selected, the archive too: it
    // does not go into itself.
    m_dialogs->messages.clear();
    // The archive itself is now selected as well.
    m_host->selected.push_back(listed(m_dir->filePath(QStringLiteral("pack.zip"))));
    runCommand([](TZIPForm &form) {
        // The stored name "pack" comes back from the first run.
        QCOMPARE(form.Filename->text(), QStringLiteral("pack"));
        form.IncludeHidden->setChecked(true);
    });
    // The hidden file is now included, and pack.zip is not added to itself.
    QCOMPARE(entryNames(m_dir->filePath(QStringLiteral("pack.zip"))),
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt"), QStringLiteral("sub/.hidden")}));
}

// A selected file whose name is not valid UTF-8 is read by its own bytes
// and stored under them, not under a lossy decoding that names no file.
void TestZipForm::selectedNameNotUtf8KeepsItsBytes()
{
    m_useFake = false;
    // Built as bytes: 0xff is not valid UTF-8, so no QString can name the file exactly.
    const QByteArray raw = QFile::encodeName(m_dir->path()) + "/bad\xff.txt";
    // Created with POSIX calls so the raw bytes are used as the name, with no decoding step.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    // The temporary folder cannot remove a name Qt cannot decode.
    const auto removeRaw = qScopeGuard([&raw] { ::unlink(raw.constData()); });
    QCOMPARE(::write(fd, "abc", 3), ssize_t(3));
    ::close(fd);
    // decodeName gives a lossy display path; nativePath carries the exact bytes the engine must
    // open.
    ListedFile file = listed(QFile::decodeName(raw));
    file.nativePath = raw;
    m_host->selected = {file};
    runCommand([](TZIPForm &form) { form.Filename->setText(QStringLiteral("raw")); });
    QCOMPARE(m_dialogs->messages.value(0).text,
             QStringLiteral("Compression completed.\nFiles processed: 1\nFiles skipped: 0"));
    LibZipEngine engine;
    const ZipListing listing = engine.list(m_dir->filePath(QStringLiteral("raw.zip")));
    QCOMPARE(listing.entries.size(), 1);
    // The entry is stored under the original bytes, and its size shows the contents were read.
    QCOMPARE(listing.entries[0].rawName, QByteArray("bad\xff.txt"));
    QCOMPARE(listing.entries[0].size, quint64(3));
}

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestZipForm)
#include "tst_zipform.moc"
