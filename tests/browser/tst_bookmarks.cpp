// The bookmark commands over the real dialog, path box and settings store,
// with a small stand-in for the main window.

#include "common/AppState.h"
#include "common/CommandHost.h"
#include "common/Dialogs.h"
#include "common/Settings.h"
#include "cvnview/browser/BookmarkCommand.h"
#include "cvnview/browser/BookmarkForm.h"
#include "cvnview/browser/PathComboBox.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvina;

namespace {

// The main window as the bookmark commands see it: the current folder is
// the path box's.
class FakeHost : public test::BasicCommandHost {
public:
    // Only references are kept, so the state and the path box must outlive the host; in Fixture
    // both are declared before the host and so are built before it.
    FakeHost(AppState &state, TPathComboBox &path)
        : m_state(state)
        , m_path(path)
    {
    }
    AppState &appState() override { return m_state; }
    // Read live from the path box on each call, so a test that calls setPath changes the folder
    // the commands take as current, with no other step.
    QString currentFolder() const override { return m_path.path(); }
    // Each handler name is appended in call order, repeats included.
    void reportUnavailable(const QString &handler) override { unavailable << handler; }
    QStringList unavailable;

private:
    AppState &m_state;
    TPathComboBox &m_path;
};

// The command with its dialog and a Bookmark menu of two fixed items,
// started from a stored list as at start-up.
struct Fixture {
    // The two fixed items go in first, because entries() skips exactly two actions. The bookmarks
    // are saved to the store before the command is given the menu and the dialog.
    explicit Fixture(const QStringList &stored)
    {
        menu.addAction(QStringLiteral("&Add Bookmark"));
        menu.addAction(QStringLiteral("&Go To Bookmark"));
        // An empty volume list keeps the path box from listing any drives.
        path.setVolumeSource([] { return QStringList(); });
        SaveBookmarks(stored);
        command.setMenu(&menu);
        command.FormCreate(&form);
    }
    // When any bookmark exists, the first action after the two fixed items is the separator, so
    // entry(n) for n of 1 or more is the nth newest bookmark; value() gives nullptr past the end.
    QList<QAction *> entries() const { return menu.actions().mid(2); }
    QAction *entry(int number) const { return entries().value(number); } // 0 is the separator

    // Members are built in declaration order: the host needs state and path, the command needs the
    // host and path, and the form needs the command.
    AppState state;
    TPathComboBox path;
    FakeHost host{state, path};
    BookmarkCommand command{host, path};
    TBookmarkForm form{command};
    QMenu menu;
};

// n real folders "f0/" .. "f<n-1>/" below root, as the main window adds them.
QStringList makeFolders(const test::TempFolder &root, int n)
{
    // Each folder ends in "/", the same form as the stored bookmarks; for n = 3 this gives root's
    // f0/, f1/ and f2/, oldest first.
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const QString folder = root.slashPath() + QStringLiteral("f%1/").arg(i);
        QDir().mkpath(folder);
        out << folder;
    }
    return out;
}

} // namespace

// QtTest calls init before each test function and each data row, and cleanup after, so every row
// starts with an empty settings store and a fresh scripted provider.
class TestBookmarks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dialogControls();
    void menuEntries_data();
    void menuEntries();
    void choosingAnEntryMovesItToTheTop();
    void addKeepsOneEntryPerExactPath_data();
    void addKeepsOneEntryPerExactPath();
    void unopenableBookmark_data();
    void unopenableBookmark();
    void clearAll_data();
    void clearAll();
    void goToBookmarkDialog();

private:
    // The provider records message boxes, file requests and shown dialogs and gives back the
    // answers a test scripts; the scope routes the application's dialogs to it while it lives.
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestBookmarks::init()
{
    test::clearSettings();
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestBookmarks::cleanup()
{
    // The scope is deleted first, so no dialog can be routed to a provider that has already been
    // freed.
    delete m_scope;
    delete m_dialogs;
}

void TestBookmarks::dialogControls()
{
    Fixture f({});
    TBookmarkForm &form = f.form;
    QCOMPARE(form.objectName(), QStringLiteral("BookmarkForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Bookmarks"));
    QCOMPARE(form.size(), QSize(386, 278));
    QCOMPARE(form.property("helpContext").toInt(), 140);
    // At the designed size the list and the buttons share the dialog without
    // overlapping, the list near its designed 360 x 217.
    form.layout()->activate();
    const QRect list = form.Bookmark->geometry();
    QVERIFY(list.width() >= 360 && list.height() >= 190);
    // The casts give the initializer list a single element type, QWidget pointer.
    for (QWidget *w : {static_cast<QWidget *>(form.SpeedButton8), static_cast<QWidget *>(form.SpeedButton7),
                       static_cast<QWidget *>(form.Button1), static_cast<QWidget *>(form.BitBtn1)}) {
        QVERIFY2(!w->geometry().intersects(list), qPrintable(w->objectName()));
        QVERIFY2(form.rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
    QCOMPARE(form.Bookmark->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(form.SpeedButton8->toolTip(), QStringLiteral("Add bookmark"));
    QCOMPARE(form.SpeedButton7->toolTip(), QStringLiteral("Delete bookmark"));
    QCOMPARE(form.Button1->text(), QStringLiteral("C&lear All Bookmarks"));
    QCOMPARE(form.Button1->toolTip(), QStringLiteral("Clear all bookmarks"));
    // Clear All is reached by mouse or its accelerator, never by Tab.
    QVERIFY(!(form.Button1->focusPolicy() & Qt::TabFocus));
    QCOMPARE(form.BitBtn1->text(), QStringLiteral("&Close"));
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QListView *>(w))
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    // Close is the dialog's way out without a choice.
    form.BitBtn1->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(form.chosen().isEmpty());
}

// The stored list is oldest first and the menu newest first. With twelve bookmarks /b/0/ to /b/11/
// the menu shows &1 /b/11/ down to &9 /b/3/, because 12 - n runs from 11 to 3.
void TestBookmarks::menuEntries_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("captions"); // entries after the separator
    QStringList twelve;
    QStringList nine;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("/b/%1/").arg(i);
    for (int n = 1; n <= 9; ++n)
        nine << QStringLiteral("&%1 /b/%2/").arg(n).arg(12 - n);
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("one") << QStringList{"/a/"} << QStringList{"&1 /a/"};
    QTest::newRow("twelve show the newest nine") << twelve << nine;
    // A single "&" would be read as an accelerator mark, so the caption doubles it to show it
    // literally.
    QTest::newRow("ampersand escaped") << QStringList{"/x/", "/Tom & Jerry/"}
                                       << QStringList{"&1 /Tom && Jerry/", "&2 /x/"};
}

void TestBookmarks::menuEntries()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, captions);
    Fixture f(stored);
    const QList<QAction *> entries = f.entries();
    // With no bookmarks not even the separator is added.
    if (captions.isEmpty()) {
        QVERIFY(entries.isEmpty());
        return;
    }
    QVERIFY(entries.first()->isSeparator());
    QCOMPARE(entries.first()->statusTip(), QStringLiteral("  "));
    QCOMPARE(entries.size(), captions.size() + 1);
    for (int n = 1; n < entries.size(); ++n) {
        // Caption n belongs to stored[size - n]; with twelve rows, n = 1 gives /b/11/.
        const QString folder = stored.at(stored.size() - n);
        QCOMPARE(entries.at(n)->text(), captions.at(n - 1));
        QCOMPARE(entries.at(n)->data().toString(), folder);
        QCOMPARE(entries.at(n)->statusTip(), QStringLiteral("Go to ") + folder);
    }
}

void TestBookmarks::choosingAnEntryMovesItToTheTop()
{
    test::TempFolder root;
    const QStringList folders = makeFolders(root, 12);
    Fixture f(folders);
    // Item 5 is the fifth newest: f7.
    QAction *fifth = f.entry(5);
    QCOMPARE(fifth->data().toString(), folders.at(7));
    // Triggering the entry changes the path box's folder and moves the bookmark to the newest end
    // of the list.
    fifth->trigger();
    QCOMPARE(f.path.path(), folders.at(7));
    QStringList expected = folders;
    // The newest bookmark is last, so f7 moves from index 7 to index 11.
    expected.move(7, 11);
    QCOMPARE(f.command.bookmarks(), expected);
    QCOMPARE(LoadBookmarks(), expected);
    // The menu may be rebuilt after the trigger returns, hence QTRY; 10 is the separator plus the
    // nine newest.
    QTRY_COMPARE(f.entries().size(), 10);
    QCOMPARE(f.entry(1)->data().toString(), folders.at(7));
    QCOMPARE(f.entry(2)->data().toString(), folders.at(11));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestBookmarks::addKeepsOneEntryPerExactPath_data()
{
    QTest::addColumn<QStringList>("visits"); // folders made current and added, in order
    QTest::addColumn<QStringList>("expected");
    // Adding a folder that is already present moves it to the newest end instead of adding a
    // second entry.
    QTest::newRow("same folder twice") << QStringList{"Photos", "music", "Photos"} << QStringList{"music/", "Photos/"};
    QTest::newRow("letter case differs") << QStringList{"Photos", "photos"} << QStringList{"Photos/", "photos/"};
}

void TestBookmarks::addKeepsOneEntryPerExactPath()
{
    QFETCH(QStringList, visits);
    QFETCH(QStringList, expected);
    test::TempFolder root;
    Fixture f({});
    for (const QString &name : visits) {
        QVERIFY(QDir().mkpath(root.slashPath() + name));
        // The command adds the host's current folder, which is the path box's path, so setting the
        // path before each click picks what is added.
        f.path.setPath(root.slashPath() + name);
        f.command.AddBookmark1Click();
    }
    for (QString &e : expected)
        e.prepend(root.slashPath());
    QCOMPARE(f.command.bookmarks(), expected);
    QCOMPARE(LoadBookmarks(), expected);
    // The newest bookmark, last in the list, is the first menu entry after the separator.
    QCOMPARE(f.entry(1)->data().toString(), expected.last());
}

void TestBookmarks::unopenableBookmark_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    // MbNo keeps the bookmark and MbYes removes it.
    QTest::newRow("missing, kept") << "missing" << int(MbNo);
    QTest::newRow("missing, removed") << "missing" << int(MbYes);
    QTest::newRow("a file, kept") << "file" << int(MbNo);
    QTest::newRow("symbolic link loop, kept") << "loop" << int(MbNo);
    QTest::newRow("unreadable, removed") << "unreadable" << int(MbYes);
}

// The box names the folder and offers to remove it; the current folder
// and the order stay.
void TestBookmarks::unopenableBookmark()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    test::TempFolder root;
    const QStringList good = makeFolders(root, 2);
    // Without any of the branches below, bad names a folder that is never created, which is the
    // "missing" case.
    QString bad = root.slashPath() + QStringLiteral("gone/");
    if (kind == QLatin1String("file")) {
        bad = root.write(QStringLiteral("plain"));
    } else if (kind == QLatin1String("loop")) {
        bad = root.slashPath() + QStringLiteral("loop/");
        // The link's relative target is its own name, so resolving "loop/" goes in a circle.
        QVERIFY(::symlink("loop", QFile::encodeName(root.slashPath() + QStringLiteral("loop")).constData()) == 0);
    } else if (kind == QLatin1String("unreadable")) {
        // Root ignores folder permissions, so the row is run again in a child process under user
        // and group 65534 with its groups dropped. The "function:tag" argument runs only this row,
        // and the child's output must report it as passed.
        if (::geteuid() == 0) {
            // Root reads every folder: this row runs again as an ordinary user.
            QProcess child;
            child.setWorkingDirectory(QDir::tempPath());
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                         QStringLiteral("unopenableBookmark:") + QLatin1String(QTest::currentDataTag())});
            QVERIFY2(child.waitForFinished(60000), "setpriv did not run");
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TestBookmarks::unopenableBookmark(unreadable"), output.constData());
            return;
        }
        QVERIFY(QDir().mkpath(bad));
        QVERIFY(::chmod(QFile::encodeName(bad).constData(), 0) == 0);
    }
    // The bad bookmark sits between two good ones, so a removal also shows the others keep their
    // order.
    const QStringList stored{good.at(0), bad, good.at(1)};
    Fixture f(stored);
    f.path.setPath(good.at(1));
    m_dialogs->messageAnswers = {answer};

    f.command.BookmarkClick(bad);
    // The read permission is given back so the temporary folder can be deleted afterwards.
    if (kind == QLatin1String("unreadable"))
        ::chmod(QFile::encodeName(bad).constData(), 0755);

    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages.first().text.contains(bad));
    QCOMPARE(m_dialogs->messages.first().buttons, int(MbYes | MbNo));
    QCOMPARE(f.path.path(), good.at(1));
    // On Yes only the bad entry goes, leaving good0 then good1; on No the stored list is
    // unchanged.
    const QStringList expected = answer == MbYes ? QStringList{good.at(0), good.at(1)} : stored;
    QCOMPARE(f.command.bookmarks(), expected);
    QCOMPARE(LoadBookmarks(), expected);
}

void TestBookmarks::clearAll_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("yes") << QStringList{"/a/", "/b/"} << int(MbYes) << true << true;
    QTest::newRow("no") << QStringList{"/a/", "/b/"} << int(MbNo) << true << false;
    // An empty list has nothing to clear, so no box is shown and the scripted answer is never
    // used.
    QTest::newRow("empty list asks nothing") << QStringList() << int(MbYes) << false << false;
}

// A confirmed clear is in the store at once, not first at close.
void TestBookmarks::clearAll()
{
    QFETCH(QStringList, stored);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, cleared);
    Fixture f(stored);
    m_dialogs->messageAnswers = {answer};
    f.form.Button1->click();
    QCOMPARE(m_dialogs->messages.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Are you sure to clear all bookmarks?"));
        QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Confirmation);
    }
    const QStringList expected = cleared ? QStringList() : stored;
    QCOMPARE(f.command.bookmarks(), expected);
    QCOMPARE(LoadBookmarks(), expected);
    // The section holds one key per bookmark, so its size matches the list.
    QCOMPARE(test::snapshot(QStringLiteral("\\Bookmark")).size(), expected.size());
    // Menu entries may be rebuilt later, hence QTRY; the menu is empty exactly when no bookmark is
    // left.
    QTRY_COMPARE(f.entries().isEmpty(), expected.isEmpty());
}

// The dialog run by Go To Bookmark, driven by its keys: Insert adds from
// the folder picker, Delete removes the selection, Enter chooses.
void TestBookmarks::goToBookmarkDialog()
{
    test::TempFolder root;
    const QStringList folders = makeFolders(root, 4);
    // f3 is made on disk but not stored, so the picker can add it.
    Fixture f({folders.at(0), folders.at(1), folders.at(2)});
    f.path.setPath(folders.at(0));
    const QString picked = root.path() + QStringLiteral("/f3"); // the picker gives no trailing slash
    m_dialogs->fileAnswers = {{picked}};
    // The dialog lists bookmarks oldest first. Insert adds the picked f3 at the end (f0 f1 f2 f3),
    // Delete removes the selected f0 (f1 f2 f3), and Enter on index 1 chooses f2, which then moves
    // to the newest end: f1, f3, f2.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TBookmarkForm *>(dialog);
        // Any other dialog is closed unchosen.
        if (!form)
            return int(QDialog::Rejected);
        // QCOMPARE returns from its enclosing function on failure, so it runs in a void lambda
        // instead of this handler, which must return an int.
        [&] { QCOMPARE(form->windowTitle(), QStringLiteral("Go To Bookmark")); }();
        QTest::keyClick(form->Bookmark, Qt::Key_Insert);
        form->Bookmark->selectionModel()->select(form->list()->index(0), QItemSelectionModel::Select);
        QTest::keyClick(form->Bookmark, Qt::Key_Delete);
        form->Bookmark->setCurrentIndex(form->list()->index(1)); // f2
        QTest::keyClick(form->Bookmark, Qt::Key_Return);
        // The command reads this result to tell a choice from a cancel.
        return form->result();
    };
    f.command.GotoBookmark1Click();
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("BookmarkForm")});
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    QCOMPARE(m_dialogs->fileRequests.first().title, QStringLiteral("Select directory"));
    QCOMPARE(f.path.path(), folders.at(2));
    const QStringList expected{folders.at(1), picked, folders.at(2)};
    QCOMPARE(f.command.bookmarks(), expected);
    QCOMPARE(LoadBookmarks(), expected);

    // Closed with Escape: no choice, the folder stays.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        // Only the bookmark dialog is shown on this run, so the cast is not checked.
        auto *form = static_cast<TBookmarkForm *>(dialog);
        QTest::keyClick(form->Bookmark, Qt::Key_Escape);
        return form->result();
    };
    f.command.GotoBookmark1Click();
    QCOMPARE(f.path.path(), folders.at(2));
    QCOMPARE(f.command.bookmarks(), expected);
}

QTEST_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
