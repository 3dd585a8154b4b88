// The file commands on real folders, driven without the main window: a real
// file list stands for the window's, the list box is a plain list of paths,
// and the dialogs and boxes answer through the scripted provider.

#include "common/AppState.h"
#include "common/CommandHost.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FileOperationsCommand.h"
#include "cvnview/browser/NewFolderForm.h"
#include "cvnview/browser/RemovableMedia.h"
#include "cvnview/browser/RenameForm.h"
#include "cvnview/browser/TargetForm.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvina;
using test::TempFolder;

namespace {

// Uses lstat, so an entry counts even when it is a link whose target is gone. It takes raw bytes,
// which lets the tests check names that do not decode.
bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Writes raw bytes to a path given as raw bytes, creating the file or truncating it, with mode
// 0644. A failed open or a short write is recorded as a test failure, and the macro returns from
// this helper only.
void put(const QByteArray &path, const QByteArray &data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    // The whole buffer must go out in one write; a partial count fails the comparison.
    QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
}

// Reads at most 4096 bytes, which is enough for the short contents these tests write. A file that
// cannot be opened gives the "<missing>" marker, which no expected content equals.
QByteArray get(const QByteArray &path)
{
    // Through a descriptor: the name may not decode.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    // The buffer is zero-filled to its full size first, then cut down to the count actually read.
    QByteArray out(4096, '\0');
    const ssize_t n = ::read(fd, out.data(), size_t(out.size()));
    ::close(fd);
    // A read error leaves an empty result rather than a negative size.
    out.resize(n < 0 ? 0 : n);
    return out;
}

// A medium present but not mounted comes first: it is passed over.
class FakeMedia : public RemovableMedia {
public:
    // With no mount point, only the unmounted entry is reported, so no medium counts as mounted.
    explicit FakeMedia(std::optional<QString> mount)
        : m_mount(std::move(mount))
    {
    }
    QList<Medium> media() const override
    {
        // The first entry always has an empty mount point.
        QList<Medium> out{{QStringLiteral("/dev/sdc"), QString()}};
        if (m_mount)
            out.append({QStringLiteral("/dev/sdb1"), *m_mount});
        return out;
    }

private:
    // Mount point of the second medium; empty means that medium is not reported at all.
    std::optional<QString> m_mount;
};

// The main window as the file commands see it, over a real file list.
class FakeHost : public test::BasicCommandHost {
public:
    // Holds references only. The state and the list must outlive the host: init creates them
    // first, and cleanup deletes the host before them.
    FakeHost(AppState &state, TFileList &list)
        : m_state(state)
        , m_list(list)
    {
    }
    AppState &appState() override { return m_state; }
    QString currentFolder() const override { return m_list.directory(); }
    // With selectedOnly false, every row is returned in list order.
    QList<ListedFile> listedFiles(bool selectedOnly) const override
    {
        QList<ListedFile> out;
        for (int row = 0; row < m_list.count(); ++row)
            if (!selectedOnly || m_list.isSelected(row))
                out.append(listed(row));
        return out;
    }
    // When the source is ListBoxEntries, the list box paths are returned exactly as set, folders
    // included. Otherwise the selected rows are returned with folders left out.
    QStringList operationFiles() const override
    {
        if (m_state.operationSource() == OperationSource::ListBoxEntries)
            return listBox;
        QStringList out;
        for (const ListedFile &f : listedFiles(true))
            if (!f.folder)
                out << f.path;
        return out;
    }
    // A negative focused index means no row has focus.
    std::optional<ListedFile> focusedFile() const override
    {
        if (m_list.focusedIndex() < 0)
            return std::nullopt;
        return listed(m_list.focusedIndex());
    }
    QStringList bookmarks() const override { return bookmarkList; }
    // Besides counting, this reloads the real list, so later steps see what the command changed on
    // disk.
    void refreshFileList() override
    {
        ++refreshes;
        m_list.refresh();
    }
    // These three only count or record calls, so the tests can check which after-steps a command
    // took.
    void pruneMissingFiles() override { ++prunes; }
    void closeSpecialView() override { ++specialViewCloses; }
    void reportUnavailable(const QString &handler) override { unavailable << handler; }
    // An option is on only when its name was added to options. The tests use "AutoUpdateList",
    // "AllowUndo" and "ConfirmDelete".
    bool option(const char *name) const override { return options.contains(QLatin1String(name)); }
    // playerAside tracks how deep the player is set aside, and maxAside keeps the highest depth
    // reached. A value of 1 means one stretch with no nesting.
    void playerNotOnTop() override
    {
        ++playerAside;
        maxAside = std::max(maxAside, playerAside);
    }
    void playerOnTop() override { --playerAside; }

    // Paths returned by operationFiles when the operation source is the list box.
    QStringList listBox;
    QStringList bookmarkList;
    QSet<QString> options;
    // Counters raised by the host calls above; each test starts them at zero, because init builds
    // a new host.
    int refreshes = 0;
    int prunes = 0;
    int specialViewCloses = 0;
    int playerAside = 0;
    int maxAside = 0;
    QStringList unavailable;

private:
    // A folder reports size 0. The native path keeps the raw bytes, while path holds the decoded
    // text.
    ListedFile listed(int row) const
    {
        const bool folder = m_list.isDir(row);
        return {m_list.path(row), folder ? 0 : m_list.size(row), folder, m_list.nativePath(row)};
    }
    AppState &m_state;
    TFileList &m_list;
};

} // namespace

// init and cleanup run around every test function and every data row, so each one gets a new temp
// folder, state, list, host, command and dialog provider.
class TestFileOpsCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nothingToDo_data();
    void nothingToDo();
    void copyToTypedTarget_data();
    void copyToTypedTarget();
    void moveIntoOwnFolderMovesNothing();
    void sameNameSourcesRefused_data();
    void sameNameSourcesRefused();
    void moveAfterSteps_data();
    void moveAfterSteps();
    void floppyTarget_data();
    void floppyTarget();
    void deleteFlags_data();
    void deleteFlags();
    void userCancelShowsNoFailureBox();
    void untrashableFileIsKept();
    void failedCopyReportsResult();
    void rename_data();
    void rename();
    void newFolder_data();
    void newFolder();
    void newFolderProposal();
    void nonUtf8NamesHitTheirOwnFile();

private:
    // Opens a folder in the real list and checks that the list kept the text exactly as given,
    // trailing slash included.
    void open(const QString &folder);
    // Selects exactly the named rows and deselects every other one. An empty list clears the
    // selection.
    void select(const QStringList &names);
    // The target dialog answers with this text and OK.
    void answerTarget(const QString &text);

    // All are created in init and deleted in cleanup.
    AppState *m_state = nullptr;
    TFileList *m_list = nullptr;
    FakeHost *m_host = nullptr;
    FileOperationsCommand *m_command = nullptr;
    ScriptedDialogProvider *m_dialogs = nullptr;
    // Wraps m_dialogs. It is deleted before m_dialogs in cleanup.
    ScopedDialogProvider *m_scope = nullptr;
    TempFolder *m_dir = nullptr;
};

// Settings are cleared first so no stored value leaks between tests. The host needs the state and
// the list, and the command needs the host, so the order of creation matters. The mask "*" lists
// every file.
void TestFileOpsCommands::init()
{
    test::clearSettings();
    m_dir = new TempFolder;
    m_state = new AppState;
    m_list = new TFileList;
    m_list->setMask(QStringLiteral("*"));
    m_host = new FakeHost(*m_state, *m_list);
    m_command = new FileOperationsCommand(*m_host);
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    open(m_dir->slashPath());
}

// The checks run before anything is torn down. The objects are then deleted in reverse order of
// creation, so no object outlives what it refers to.
void TestFileOpsCommands::cleanup()
{
    QCOMPARE(m_host->playerAside, 0); // every stretch put the player back
    QVERIFY(m_host->unavailable.isEmpty());
    delete TTargetForm::shared(nullptr); // the next test reads the history afresh
    delete m_scope;
    delete m_dialogs;
    delete m_command;
    delete m_host;
    delete m_list;
    delete m_state;
    delete m_dir;
}

// The comparison catches a folder that the list rewrote or refused.
void TestFileOpsCommands::open(const QString &folder)
{
    m_list->setDirectory(folder);
    QCOMPARE(m_list->directory(), folder);
}

// The count check catches a name that is not in the list, since that name selects nothing.
void TestFileOpsCommands::select(const QStringList &names)
{
    for (int row = 0; row < m_list->count(); ++row)
        m_list->setSelected(row, names.contains(m_list->name(row)));
    QCOMPARE(m_list->selectedCount(), names.size());
}

// Any dialog other than the target form is rejected. The form's own result is returned after the
// click, so the command sees what OK set.
void TestFileOpsCommands::answerTarget(const QString &text)
{
    m_dialogs->dialogHandler = [text](QDialog *dialog) {
        auto *form = qobject_cast<TTargetForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->TargetDir->setEditText(text);
        form->Button1->click();
        return form->result();
    };
}

// One row per command; each one must stop at the empty selection.
void TestFileOpsCommands::nothingToDo_data()
{
    QTest::addColumn<QString>("command");
    for (const char *c : {"Copy1Click", "Move1Click", "Delete1Click", "LCopyClick", "LMoveClick", "LDeleteClick",
                          "DeleteForGood", "N3FloppyA1Click", "N3FloppyA6Click"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

// Nothing selected, or an empty list box: the one box, no dialog, no change.
void TestFileOpsCommands::nothingToDo()
{
    // The FakeMedia is mounted at the temp folder, so the floppy commands have a target and can
    // only stop because nothing is selected. The list box is left empty, so the L commands have no
    // entries either.
    QFETCH(QString, command);
    m_dir->write(QStringLiteral("a.txt"), "a");
    open(m_dir->slashPath());
    m_command->setRemovableMedia(std::make_unique<FakeMedia>(m_dir->path()));
    // Maps each row name to a member pointer, so one body can call any of the commands.
    const std::map<QString, void (FileOperationsCommand::*)()> commands{
        {"Copy1Click", &FileOperationsCommand::Copy1Click},
        {"Move1Click", &FileOperationsCommand::Move1Click},
        {"Delete1Click", &FileOperationsCommand::Delete1Click},
        {"LCopyClick", &FileOperationsCommand::LCopyClick},
        {"LMoveClick", &FileOperationsCommand::LMoveClick},
        {"LDeleteClick", &FileOperationsCommand::LDeleteClick},
        {"DeleteForGood", &FileOperationsCommand::DeleteForGood},
        {"N3FloppyA1Click", &FileOperationsCommand::N3FloppyA1Click},
        {"N3FloppyA6Click", &FileOperationsCommand::N3FloppyA6Click},
    };
    (m_command->*commands.at(command))();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Information);
    QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Please select file(s) first"));
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
    // Even with nothing to do, the player is set aside exactly once, for the box.
    QCOMPARE(m_host->maxAside, 1);
    QVERIFY(QFile::exists(m_dir->filePath("a.txt")));
    // The source is FileListSelection after every command, including the list box ones.
    QCOMPARE(m_state->operationSource(), OperationSource::FileListSelection);
}

void TestFileOpsCommands::copyToTypedTarget_data()
{
    // Each row gives the text typed into the target dialog; "@" is replaced with the temp folder,
    // and fromListBox picks the list box entries over the file list selection.
    QTest::addColumn<QString>("typed"); // "@" stands for the temp folder
    QTest::addColumn<bool>("fromListBox");
    QTest::newRow("absolute") << "@/t" << false;
    QTest::newRow("trailing slash") << "@/t/" << false;
    QTest::newRow("relative") << "t" << false;
    QTest::newRow("missing, created") << "@/new/deep" << false;
    QTest::newRow("list box entries") << "@/t" << true;
}

// Three files and a folder in one request: each lands under its own name.
void TestFileOpsCommands::copyToTypedTarget()
{
    QFETCH(QString, typed);
    QFETCH(bool, fromListBox);
    // For example, "@/t/" becomes the temp folder path followed by "/t/".
    typed.replace(QLatin1Char('@'), m_dir->path());
    // "t/keep" and "src/t/keep" make both the absolute and the relative targets exist beforehand,
    // so only "@/new/deep" triggers the create question.
    m_dir->writeAll({"src/x.txt", "src/y.txt", "src/z.txt", "src/d/inner.txt", "t/keep", "src/t/keep"}, "data");
    open(m_dir->slashPath() + "src/");
    if (fromListBox) {
        m_host->listBox = {m_dir->filePath("src/x.txt"), m_dir->filePath("src/y.txt"), m_dir->filePath("src/z.txt"),
                           m_dir->filePath("src/d")};
        // The selection is cleared, so only the list box can supply the files.
        select({});
    } else {
        select({"x.txt", "y.txt", "z.txt", "d"});
    }
    answerTarget(typed);
    // Yes answers the create question in the row that asks it; the other rows show no box at all.
    m_dialogs->defaultMessageAnswer = MbYes; // "Directory not found! Create ...?"
    if (fromListBox)
        m_command->LCopyClick();
    else
        m_command->Copy1Click();

    // An absolute text is cleaned, so "@/t/" loses its slash. A relative text resolves against the
    // current folder: "t" becomes the temp folder's src/t.
    const QString target = typed.startsWith('/') ? QDir::cleanPath(typed) : m_dir->filePath("src/" + typed);
    for (const char *name : {"x.txt", "y.txt", "z.txt", "d/inner.txt"}) {
        QCOMPARE(test::readFile(target + '/' + name), QByteArray("data"));
        // Copying leaves every source in place.
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("src/") + name)));
    }
    // Only the "@/new/deep" row needs a folder made. Its question quotes the text as typed, after
    // the "@" was replaced.
    const bool created = typed.endsWith("deep");
    QCOMPARE(m_dialogs->messages.size(), created ? 1 : 0);
    if (created)
        QCOMPARE(m_dialogs->messages.first().text, "Directory not found!\nCreate " + typed + "?");
    QCOMPARE(m_host->maxAside, 1);
    // The target form is the only dialog shown; the create question is a message box.
    QCOMPARE(m_dialogs->dialogsShown, QList<QString>{QStringLiteral("TargetForm")});
    // The form is shared between commands, and its title tells which command opened it last.
    QCOMPARE(TTargetForm::shared(nullptr)->windowTitle(), QStringLiteral("Copy Files"));
    // The copy went elsewhere: the list is left as it was.
    QCOMPARE(m_host->refreshes, 0);
    QCOMPARE(m_state->operationSource(), OperationSource::FileListSelection);
}

// Only the third entry lies in the target: it is named and nothing moves.
void TestFileOpsCommands::moveIntoOwnFolderMovesNothing()
{
    // 3.txt already lies in t, the target. Because the check covers all entries before any move,
    // 1.txt and 2.txt must stay where they are too.
    m_dir->writeAll({"a/1.txt", "b/2.txt", "t/3.txt"}, "data");
    m_host->listBox = {m_dir->filePath("a/1.txt"), m_dir->filePath("b/2.txt"), m_dir->filePath("t/3.txt")};
    answerTarget(m_dir->filePath("t"));
    m_command->LMoveClick();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages.first().text,
             "Cannot move this file to same directory!\nFile name: " + m_dir->filePath("t/3.txt"));
    for (const char *name : {"a/1.txt", "b/2.txt", "t/3.txt"})
        QVERIFY(QFile::exists(m_dir->filePath(QLatin1String(name))));
    // Shows that the first entry was not moved either.
    QVERIFY(!QFile::exists(m_dir->filePath("t/1.txt")));
    QCOMPARE(TTargetForm::shared(nullptr)->windowTitle(), QStringLiteral("Move Files"));
}

// Each row runs the same refusal through one command: the copy row uses LCopyClick and the move
// row uses LMoveClick.
void TestFileOpsCommands::sameNameSourcesRefused_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

// Two entries named x.txt to one folder: refused up front, naming both.
void TestFileOpsCommands::sameNameSourcesRefused()
{
    // Both sources share the name x.txt, so the two would land on one target path.
    QFETCH(bool, move);
    m_dir->write("a/x.txt", "first");
    m_dir->write("b/x.txt", "second");
    QDir().mkpath(m_dir->filePath("t"));
    m_host->listBox = {m_dir->filePath("a/x.txt"), m_dir->filePath("b/x.txt")};
    answerTarget(m_dir->filePath("t"));
    // The operands differ only in the command called; the checks after it are the same for copy
    // and move.
    move ? m_command->LMoveClick() : m_command->LCopyClick();
    QCOMPARE(m_dialogs->messages.size(), 1);
    const QString text = m_dialogs->messages.first().text;
    // Checks that the one box names both sources by full path.
    QVERIFY2(text.contains(m_dir->filePath("a/x.txt")) && text.contains(m_dir->filePath("b/x.txt")), qPrintable(text));
    QCOMPARE(test::readFile(m_dir->filePath("a/x.txt")), QByteArray("first"));
    QCOMPARE(test::readFile(m_dir->filePath("b/x.txt")), QByteArray("second"));
    // Both files keep their contents, and nothing reached t, so the refusal came before any copy
    // or move.
    QVERIFY(!QFile::exists(m_dir->filePath("t/x.txt")));
}

// In the expected counts, a prune appears only with AutoUpdateList on. A refresh appears for each
// row without it, plus one more when the file moved into the current folder. So "into the current
// folder" with no auto update expects 0 prunes and 2 refreshes.
void TestFileOpsCommands::moveAfterSteps_data()
{
    QTest::addColumn<bool>("autoUpdate");
    QTest::addColumn<bool>("intoCurrent");
    QTest::addColumn<int>("prunes");
    QTest::addColumn<int>("refreshes");
    QTest::newRow("auto update") << true << false << 1 << 0;
    QTest::newRow("no auto update") << false << false << 0 << 1;
    QTest::newRow("auto update, into the current folder") << true << true << 1 << 1;
    QTest::newRow("into the current folder") << false << true << 0 << 2;
}

void TestFileOpsCommands::moveAfterSteps()
{
    QFETCH(bool, autoUpdate);
    QFETCH(bool, intoCurrent);
    QFETCH(int, prunes);
    QFETCH(int, refreshes);
    m_dir->writeAll({"cur/here.txt", "other/there.txt"}, "data");
    open(m_dir->slashPath() + "cur/");
    if (autoUpdate)
        m_host->options << "AutoUpdateList";
    // The file moves out of cur into other, or from other into cur, the folder the list shows.
    const QString from = intoCurrent ? "other/there.txt" : "cur/here.txt";
    m_host->listBox = {m_dir->filePath(from)};
    answerTarget(m_dir->filePath(intoCurrent ? "cur" : "other"));
    m_command->LMoveClick();
    // The source is gone in every row, so each move took place.
    QVERIFY(!QFile::exists(m_dir->filePath(from)));
    QCOMPARE(m_host->prunes, prunes);
    QCOMPARE(m_host->refreshes, refreshes);
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Rows for a copy and a move to a mounted medium, and a copy with no medium mounted.
void TestFileOpsCommands::floppyTarget_data()
{
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << true << false;
    QTest::newRow("move") << true << true;
    QTest::newRow("no medium") << false << false;
}

// The first removable medium is the target, with no dialog.
void TestFileOpsCommands::floppyTarget()
{
    QFETCH(bool, mounted);
    QFETCH(bool, move);
    m_dir->write("cur/f.txt", "data");
    QDir().mkpath(m_dir->filePath("medium"));
    open(m_dir->slashPath() + "cur/");
    select({"f.txt"});
    // With nullopt, only the unmounted /dev/sdc entry is reported, so the command finds no medium.
    m_command->setRemovableMedia(
        std::make_unique<FakeMedia>(mounted ? std::optional<QString>(m_dir->filePath("medium")) : std::nullopt));
    // N3FloppyA2Click moves and N3FloppyA1Click copies.
    move ? m_command->N3FloppyA2Click() : m_command->N3FloppyA1Click();
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
    QCOMPARE(QFile::exists(m_dir->filePath("medium/f.txt")), mounted);
    // The source leaves cur only in the row that moves to a mounted medium.
    QCOMPARE(QFile::exists(m_dir->filePath("cur/f.txt")), !(mounted && move));
    if (mounted) {
        QVERIFY(m_dialogs->messages.isEmpty());
        // The dialog shows the medium next time.
        QCOMPARE(TTargetForm::shared(nullptr)->TargetDir->currentText(), m_dir->filePath("medium") + '/');
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
        QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("No removable medium is mounted."));
    }
    // The marker lasts one call: the next copy asks for a folder.
    m_dialogs->dialogsShown.clear();
    // In the mounted move row, f.txt has left cur and no dialog is expected. Every other row
    // expects the target dialog once.
    m_command->Copy1Click();
    QCOMPARE(m_dialogs->dialogsShown.size(), mounted && move ? 0 : 1);
}

// The expected question is a tail of the box text; an empty one means no box may appear.
void TestFileOpsCommands::deleteFlags_data()
{
    QTest::addColumn<bool>("allowUndo");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("forGood");
    QTest::addColumn<bool>("trashed");
    QTest::addColumn<QString>("question"); // empty: none asked
    // AllowUndo and ConfirmDelete are on, so the file goes to the Trash after a question ending in
    // the given text. With DeleteForGood, the Trash is skipped and the question warns that the
    // file cannot be restored.
    QTest::newRow("to the Trash") << true << true << false << true << "x.txt\" to the Trash?";
    QTest::newRow("Shift+Delete ignores the Trash")
        << true << true << true << false << "x.txt\" for good?\nIt cannot be restored.";
    QTest::newRow("no undo") << false << false << false << false << QString();
    QTest::newRow("no confirmation") << true << false << false << true << QString();
}

// In every row the file must be gone from its folder; the rows differ only in whether it reached
// the Trash and whether a question was asked.
void TestFileOpsCommands::deleteFlags()
{
    QFETCH(bool, allowUndo);
    QFETCH(bool, confirm);
    QFETCH(bool, forGood);
    QFETCH(bool, trashed);
    QFETCH(QString, question);
    m_dir->write("x.txt", "data");
    open(m_dir->slashPath());
    select({"x.txt"});
    if (allowUndo)
        m_host->options << "AllowUndo";
    if (confirm)
        m_host->options << "ConfirmDelete";
    // AutoUpdateList is on in every row, which is why one prune is expected each time.
    m_host->options << "AutoUpdateList";
    m_dialogs->defaultMessageAnswer = MbYes;
    forGood ? m_command->DeleteForGood() : m_command->Delete1Click();
    QVERIFY(!QFile::exists(m_dir->filePath("x.txt")));
    // The Trash files folder under the generic data location. The "x.txt*" pattern also admits a
    // name the Trash stored with a suffix.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    QCOMPARE(QDir(trash).entryList({"x.txt*"}, QDir::Files).size(), trashed ? 1 : 0);
    // Removes the whole Trash folder, so one row's trashed file cannot count in the next row.
    QDir(trash + "..").removeRecursively();
    QCOMPARE(m_dialogs->messages.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty())
        QVERIFY2(m_dialogs->messages.first().text.contains(question), qPrintable(m_dialogs->messages.first().text));
    QCOMPARE(m_host->prunes, 1);
}

// No to the delete question: the engine's 125 brings no error box of ours.
void TestFileOpsCommands::userCancelShowsNoFailureBox()
{
    // ConfirmDelete is on, and the answer is No.
    m_dir->write("x.txt", "data");
    open(m_dir->slashPath());
    select({"x.txt"});
    m_host->options << "ConfirmDelete";
    m_dialogs->defaultMessageAnswer = MbNo;
    m_command->Delete1Click();
    QCOMPARE(m_dialogs->messages.size(), 1); // the question only
    QVERIFY(QFile::exists(m_dir->filePath("x.txt")));
    // AutoUpdateList is off, so the after-step is a refresh.
    QCOMPARE(m_host->refreshes, 1); // the after-step still runs
}

// The Trash cannot be made: with confirmations off the file is still kept,
// never deleted for good instead.
void TestFileOpsCommands::untrashableFileIsKept()
{
    // A plain file named Trash sits where the Trash folder must go, so nothing can be moved to the
    // Trash.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir(data + "/Trash").removeRecursively();
    QDir().mkpath(data);
    test::writeFile(data + "/Trash", "not a folder");
    m_dir->write("x.txt", "data");
    open(m_dir->slashPath());
    select({"x.txt"});
    m_host->options << "AllowUndo";
    // Cancel answers every box, including the engine's error box.
    m_dialogs->defaultMessageAnswer = MbCancel; // the engine's error box
    m_command->Delete1Click();
    // Removes the blocking file, so later tests can use the Trash again.
    QFile::remove(data + "/Trash");
    QCOMPARE(test::readFile(m_dir->filePath("x.txt")), QByteArray("data"));
    QVERIFY(!m_dialogs->messages.isEmpty());
    // The last box is the command's own failure box, while the first box is the engine's and names
    // the file.
    QVERIFY(m_dialogs->messages.last().text.startsWith("Delete operation failed! Error code: "));
    QVERIFY(m_dialogs->messages.first().text.contains("x.txt"));
    QVERIFY(!QFile::exists(m_dir->filePath("files"))); // nothing strays into the working folder
}

// A source that vanished after it was listed: the engine names it, and our
// box gives the result in decimal.
void TestFileOpsCommands::failedCopyReportsResult()
{
    // The file exists while the list is loaded, and is removed after it is selected, so the list
    // still shows it.
    m_dir->write("gone.txt");
    QDir().mkpath(m_dir->filePath("t"));
    open(m_dir->slashPath());
    select({"gone.txt"});
    QFile::remove(m_dir->filePath("gone.txt"));
    answerTarget(m_dir->filePath("t"));
    // Skip answers the engine's box about the missing source.
    m_dialogs->defaultMessageAnswer = MbSkip;
    m_command->Copy1Click();
    QVERIFY(!m_dialogs->messages.isEmpty());
    QCOMPARE(m_dialogs->messages.last().kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("Copy operation failed! Error code: 2"));
}

void TestFileOpsCommands::rename_data()
{
    // The columns set the old name text, the new name text and the button to press, then give the
    // expected name of readme.txt and the prefix of the failure box.
    QTest::addColumn<QString>("oldText"); // empty: as the dialog fills it
    QTest::addColumn<QString>("newText");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("expectName"); // the name readme.txt has afterwards
    QTest::addColumn<QString>("message"); // prefix of the one box, empty: none
    QTest::newRow("case only") << ""
                               << "README.TXT" << true << "README.TXT"
                               << "";
    QTest::newRow("new name") << ""
                              << "notes.txt" << true << "notes.txt"
                              << "";
    QTest::newRow("same name") << ""
                               << "readme.txt" << true << "readme.txt"
                               << "";
    QTest::newRow("blank") << ""
                           << "  " << true << "readme.txt"
                           << "";
    QTest::newRow("cancelled") << ""
                               << "notes.txt" << false << "readme.txt"
                               << "";
    QTest::newRow("onto an existing file") << ""
                                           << "other.txt" << true << "readme.txt"
                                           << "Rename operation failed! Error code: 17";
    // A name with a folder in it, or "..", is refused with a box that quotes the typed text.
    QTest::newRow("into a folder") << ""
                                   << "sub/readme.txt" << true << "readme.txt"
                                   << "\"sub/readme.txt\" is not";
    QTest::newRow("dot dot") << ""
                             << ".." << true << "readme.txt"
                             << "\"..\" is not";
    // Only this row edits the old name field. Then other.txt is renamed to third.txt, and
    // readme.txt keeps its name.
    QTest::newRow("old name edited") << "other.txt"
                                     << "third.txt" << true << "readme.txt"
                                     << "";
}

// readme.txt has focus, so it is the file to rename. The file viewer is set as the special view,
// so the test can see whether the command closes it.
void TestFileOpsCommands::rename()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(bool, accept);
    QFETCH(QString, expectName);
    QFETCH(QString, message);
    m_dir->write("readme.txt", "readme");
    m_dir->write("other.txt", "other");
    QDir().mkpath(m_dir->filePath("sub"));
    open(m_dir->slashPath());
    m_list->focusFile("readme.txt");
    m_state->setSpecialView(SpecialView::FileViewer);
    QString shownOld, shownNew, selected;
    // The handler captures by reference and records the fields before changing them, so the checks
    // see what the dialog showed.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TRenameForm *>(dialog);
        shownOld = form->OldName->text();
        shownNew = form->NewName->text();
        selected = form->NewName->selectedText();
        if (!oldText.isEmpty())
            form->OldName->setText(oldText);
        form->NewName->setText(newText);
        (accept ? form->BitBtn1 : form->BitBtn2)->click();
        return form->result();
    };
    // Cancel answers the engine's Retry/Cancel box, which the "onto an existing file" row brings
    // up.
    m_dialogs->defaultMessageAnswer = MbCancel; // the engine's Retry/Cancel
    m_command->Rename1Click();
    QCOMPARE(shownOld, QStringLiteral("readme.txt"));
    QCOMPARE(shownNew, QStringLiteral("readme.txt"));
    // The whole new name is shown selected.
    QCOMPARE(selected, QStringLiteral("readme.txt"));
    QCOMPARE(test::readFile(m_dir->filePath(expectName)), QByteArray("readme"));
    // An edited old name renames that file instead.
    QCOMPARE(QFile::exists(m_dir->filePath("other.txt")), oldText.isEmpty());
    QCOMPARE(test::readFile(m_dir->filePath(oldText.isEmpty() ? "other.txt" : "third.txt")), QByteArray("other"));
    // No row may move the file into sub, including the "sub/readme.txt" row.
    QVERIFY(!QFile::exists(m_dir->filePath("sub/readme.txt")));
    if (message.isEmpty()) {
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QVERIFY(!m_dialogs->messages.isEmpty());
        QVERIFY2(m_dialogs->messages.last().text.startsWith(message), qPrintable(m_dialogs->messages.last().text));
    }
    // A rename took place when OK was pressed with a new, non-blank name and no box followed. For
    // example, "case only" gives true, so one refresh and one close are expected. "onto an
    // existing file" gives no refresh, yet its "Rename" box still expects one close.
    const bool renamed =
        accept && newText != QLatin1String("readme.txt") && !newText.trimmed().isEmpty() && message.isEmpty();
    QCOMPARE(m_host->refreshes, renamed ? 1 : 0);
    QCOMPARE(m_host->specialViewCloses, renamed || message.startsWith("Rename") ? 1 : 0);
}

void TestFileOpsCommands::newFolder_data()
{
    // Each row gives the text typed, the answer to the create question, the folder expected
    // afterwards and the refreshes expected.
    QTest::addColumn<QString>("typed"); // "@" stands for the current folder
    QTest::addColumn<int>("answer"); // to "Create ...?"
    QTest::addColumn<QString>("created"); // relative to the current folder; empty: nothing
    QTest::addColumn<int>("refreshes");
    QTest::newRow("plain name") << "Photos" << int(MbYes) << "Photos" << 1;
    QTest::newRow("proposal as is") << "@New Folder" << int(MbYes) << "New Folder" << 1;
    QTest::newRow("three levels") << "@a/b/c" << int(MbYes) << "a/b/c" << 0;
    QTest::newRow("relative levels") << "x/y" << int(MbYes) << "x/y" << 0;
    QTest::newRow("No") << "Photos" << int(MbNo) << "" << 0;
    QTest::newRow("below a file") << "afile/x" << int(MbYes) << "" << 0;
}

void TestFileOpsCommands::newFolder()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, created);
    QFETCH(int, refreshes);
    // afile is a plain file, so "afile/x" cannot be created below it.
    m_dir->write("afile");
    open(m_dir->slashPath());
    // "@New Folder" becomes an absolute path inside the current folder.
    typed.replace(QLatin1Char('@'), m_dir->slashPath());
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TNewFolderForm *>(dialog);
        form->NewFolder->setText(typed);
        form->BitBtn1->click();
        return form->result();
    };
    // The first box gets this answer; the failure box in the "below a file" row is the second box.
    m_dialogs->messageAnswers = {answer};
    m_command->NewFolder1Click();
    // An absolute text is quoted as is; a relative one is quoted after the current folder.
    const QString full = typed.startsWith('/') ? typed : m_dir->slashPath() + typed;
    // The first box is always the create question, with the full path.
    QCOMPARE(m_dialogs->messages.first().text, "Create " + full + "?");
    if (created.isEmpty())
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    else
        QVERIFY(QFileInfo(m_dir->filePath(created)).isDir());
    QCOMPARE(m_host->refreshes, refreshes);
    const bool fails = typed.startsWith("afile");
    // Only the row below a file shows a second box, the failure box.
    QCOMPARE(m_dialogs->messages.size(), fails ? 2 : 1);
    if (fails)
        QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("Fail to create directory!"));
}

// "New Folder" and "New Folder 2" exist: "New Folder 3" is proposed, whole
// and selected; Cancel ends the command with nothing created.
void TestFileOpsCommands::newFolderProposal()
{
    // With "New Folder" and "New Folder 2" taken, the command proposes the next free number.
    QDir().mkpath(m_dir->filePath("New Folder"));
    QDir().mkpath(m_dir->filePath("New Folder 2"));
    open(m_dir->slashPath());
    QString shown, selected;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TNewFolderForm *>(dialog);
        shown = form->NewFolder->text();
        selected = form->NewFolder->selectedText();
        form->BitBtn2->click();
        return form->result();
    };
    m_command->NewFolder1Click();
    // The proposal is a full path in the current folder, not a bare name.
    QCOMPARE(shown, m_dir->slashPath() + "New Folder 3");
    QCOMPARE(selected, shown);
    QVERIFY(m_dialogs->messages.isEmpty());
    // The shown path must not have been created after Cancel.
    QVERIFY(!QFile::exists(shown));
}

// "\xff\xfe.txt" decodes to the same text as the file whose name is two
// U+FFFD characters: each command must reach the listed file and no other.
void TestFileOpsCommands::nonUtf8NamesHitTheirOwnFile()
{
    // Paths are built as raw bytes, so both names reach the disk exactly as written.
    const QByteArray dir = QFile::encodeName(m_dir->slashPath());
    const QByteArray bad = dir + "\xff\xfe.txt";
    const QByteArray twin = dir + "\xef\xbf\xbd\xef\xbf\xbd.txt";
    put(bad, "bad");
    put(twin, "twin");
    QDir().mkpath(m_dir->filePath("t"));
    open(m_dir->slashPath());
    // The row is found by its native bytes, since its decoded path cannot tell it from the twin.
    int badRow = -1;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->nativePath(row) == bad)
            badRow = row;
    QVERIFY(badRow >= 0);
    QCOMPARE(QFile::encodeName(m_list->path(badRow)), twin); // the lossy text names the twin

    // Copy.
    for (int row = 0; row < m_list->count(); ++row)
        m_list->setSelected(row, row == badRow);
    answerTarget(m_dir->filePath("t"));
    m_command->Copy1Click();
    // The copy in t keeps the raw name and the raw file's contents, and no file under the twin's
    // name appears there.
    QCOMPARE(get(QFile::encodeName(m_dir->filePath("t/")) + "\xff\xfe.txt"), QByteArray("bad"));
    QVERIFY(!exists(QFile::encodeName(m_dir->filePath("t/")) + "\xef\xbf\xbd\xef\xbf\xbd.txt"));

    // Rename, with the old name left as shown.
    m_list->setFocusedIndex(badRow);
    m_dialogs->dialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TRenameForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->NewName->setText("fixed.txt");
        form->BitBtn1->click();
        return form->result();
    };
    m_command->Rename1Click();
    QCOMPARE(get(dir + "fixed.txt"), QByteArray("bad"));
    // The twin keeps its contents, so the rename did not touch it.
    QCOMPARE(get(twin), QByteArray("twin"));

    // Delete the copy in t/ for good.
    open(m_dir->slashPath() + "t/");
    QCOMPARE(m_list->count(), 1);
    m_list->setSelected(0, true);
    m_command->DeleteForGood();
    QVERIFY(!exists(QFile::encodeName(m_dir->filePath("t/")) + "\xff\xfe.txt"));
    QCOMPARE(get(twin), QByteArray("twin"));
    // No option is set, so DeleteForGood asks no question and shows no box.
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Generates main(), which creates the application object and runs every test slot.
QTEST_MAIN(TestFileOpsCommands)
#include "tst_fileops_commands.moc"
