/*
 * Tests the list box model, its view and the commands that fill it. Each test gets a fresh
 * AppState and view from init; the model is owned by the view and writes its running byte total
 * into the AppState, which tests read back through listBoxTotalSize. Entries are added by path or
 * as path-size pairs, removed by row, by selection, by path or by pruning, and every change runs
 * as one bulk change: the view puts up a wait cursor and stops repainting until the change ends.
 * The commands pull files from a fake host listing and report what they asked for.
 */
#include "common/AppState.h"
#include "common/NativePath.h"
#include "common/CommandHost.h"
#include "common/Dialogs.h"
#include "cvnview/batch/ListBoxCommands.h"
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/batch/ListBoxView.h"
#include "cvnview/batch/ListPopupRules.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;
using test::writeSizedFile;

namespace {

// Builds n entries named /d/f0 to /d/f(n-1), all of one size; numbered(3) gives /d/f0, /d/f1 and
// /d/f2 at 10 bytes each, and the tests rebuild the same names to predict results.
QList<ListBoxEntry> numbered(int n, qint64 size = 10)
{
    QList<ListBoxEntry> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("/d/f%1").arg(i), size});
    return out;
}

// The main window as the list box commands see it: a listing with a
// selection, and a record of what the commands asked.
class FakeHost : public test::BasicCommandHost {
public:
    explicit FakeHost(AppState &state)
        : m_state(state)
    {
    }
    AppState &appState() override { return m_state; }
    QString currentFolder() const override { return QStringLiteral("/d/"); }
    // Keeps listing order and, when selectedOnly is set, only indices present in selected: with a,
    // b, c listed and selected {1}, the result is just b.
    QList<ListedFile> listedFiles(bool selectedOnly) const override
    {
        QList<ListedFile> out;
        for (int i = 0; i < listed.size(); ++i)
            if (!selectedOnly || selected.contains(i))
                out.append(listed.at(i));
        return out;
    }
    // Records the operation source in force at each call, so a test can see which source a command
    // set while it asked for files. It returns listBoxPaths when that source is ListBoxEntries,
    // otherwise the paths of the selected listed files.
    QStringList operationFiles() const override
    {
        // sources is mutable because this override is const.
        sources.append(m_state.operationSource());
        QStringList out;
        for (const ListedFile &f : listedFiles(true))
            out << f.path;
        return m_state.operationSource() == OperationSource::ListBoxEntries ? listBoxPaths : out;
    }
    void reportUnavailable(const QString &handler) override { unavailable << handler; }
    // playerAside goes up on each step aside and down on each return, so zero means the calls were
    // balanced or never made.
    void playerNotOnTop() override { ++playerAside; }
    void playerOnTop() override { --playerAside; }

    QList<ListedFile> listed;
    QList<int> selected;
    QStringList listBoxPaths;
    mutable QList<OperationSource> sources;
    QStringList unavailable;
    int playerAside = 0;

private:
    AppState &m_state;
};

} // namespace

class TestListBox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addKeepsOrderSkipsExactDuplicates();
    void totalFollowsAddRemoveAndEndsAtZero();
    void unknownSizeDoesNotLowerTotal();
    void addPathsAsksFileSystem();
    void removeSelectedKeepsOthers_data();
    void removeSelectedKeepsOthers();
    void removePathsKeepsSurvivorSelection_data();
    void removePathsKeepsSurvivorSelection();
    void pruneRemovesVanished();
    void bulkRestoresCursorAndRepaint();
    void bareModelSignalsBulkOnceWithoutPointer();
    void statusHint_data();
    void statusHint();
    void viewDropAndDragData();
    void viewDeleteKeyAndScrollExtent();
    void popupRules();
    void commandsCollectFromTheListing();
    void conversionTakesItsSourceForOneCall_data();
    void conversionTakesItsSourceForOneCall();

private:
    AppState *m_state = nullptr;
    ListBoxView *m_view = nullptr;
    ListBoxModel *m_model = nullptr;
};

// A new state, view and model for every test function, so no entries, selection or total carry
// over between tests.
void TestListBox::init()
{
    m_state = new AppState;
    m_view = new ListBoxView;
    // The view is the model's parent, so deleting the view in cleanup also deletes the model,
    // before the AppState it was given is deleted.
    m_model = new ListBoxModel(m_state, m_view);
    m_view->setListBoxModel(m_model);
    m_view->setAppState(m_state);
    // A fixed width keeps the viewport narrow; the scroll test relies on a 300-character path not
    // fitting in 200 pixels.
    m_view->resize(200, 120);
}

void TestListBox::cleanup()
{
    delete m_view;
    delete m_state;
}

void TestListBox::addKeepsOrderSkipsExactDuplicates()
{
    QSignalSpy changed(m_model, &ListBoxModel::entriesChanged);
    // The third entry repeats /a/x.jpg and is dropped with its size, so 2 are added and entry 0
    // keeps size 1.
    QCOMPARE(m_model->addEntries({{"/a/x.jpg", 1}, {"/a/y.jpg", 2}, {"/a/x.jpg", 3}}), 2);
    // Linux names are case-sensitive: another letter case is another file.
    QCOMPARE(m_model->addEntries({{"/a/X.JPG", 4}, {"/a/y.jpg", 5}}), 1);
    // Only the new /a/X.JPG is added, at the end, and the repeated /a/y.jpg with size 5 is
    // ignored.
    QCOMPARE(m_model->paths(), QStringList({"/a/x.jpg", "/a/y.jpg", "/a/X.JPG"}));
    QCOMPARE(m_model->entrySize(0), 1);
    // The total is 1 + 2 + 4 = 7, counting only the entries that were kept.
    QCOMPARE(m_model->totalSize(), 7);
    QCOMPARE(m_state->listBoxTotalSize(), 7);
    // One entriesChanged per addEntries call, not one per entry.
    QCOMPARE(changed.count(), 2);
    QVERIFY(m_model->contains("/a/X.JPG"));
    QVERIFY(!m_model->contains("/a/x.JPG"));
    // The view's model shows the same rows in the same order.
    QCOMPARE(m_view->model()->rowCount(), 3);
    QCOMPARE(m_view->model()->index(2, 0).data().toString(), QString("/a/X.JPG"));
}

void TestListBox::totalFollowsAddRemoveAndEndsAtZero()
{
    // Sizes past 32 bits must not wrap.
    const qint64 big = 5LL * 1024 * 1024 * 1024;
    // Two 5 GiB files plus 7 bytes would overflow a 32-bit total.
    m_model->addEntries({{"/a", big}, {"/b", big}, {"/c", 7}});
    QCOMPARE(m_state->listBoxTotalSize(), 2 * big + 7);
    m_model->RemoveListBoxEntry(1);
    QCOMPARE(m_state->listBoxTotalSize(), big + 7);
    m_model->RemoveListBoxEntry(5); // out of range: nothing
    // Empties the list one row at a time by selecting the head; each removeSelected reports
    // exactly one removal.
    while (!m_model->isEmpty()) {
        m_model->setSelected(0, true);
        QCOMPARE(m_model->removeSelected(), 1);
    }
    QCOMPARE(m_state->listBoxTotalSize(), 0);
    m_model->addEntries({{"/a", 3}}); // removed paths may come back
    QCOMPARE(m_model->count(), 1);
    // ClearListBox empties the list and brings the total back to 0 as well.
    m_model->ClearListBox();
    QCOMPARE(m_model->count(), 0);
    QCOMPARE(m_state->listBoxTotalSize(), 0);
}

void TestListBox::unknownSizeDoesNotLowerTotal()
{
    // Size -1 marks a size that could not be read: it stays on the entry but adds nothing to the
    // total, and removing it subtracts nothing, so the total stays 5.
    m_model->addEntries({{"/gone", -1}, {"/here", 5}});
    QCOMPARE(m_model->entrySize(0), -1);
    QCOMPARE(m_model->totalSize(), 5);
    m_model->RemoveListBoxEntry(0);
    QCOMPARE(m_model->totalSize(), 5);
}

void TestListBox::addPathsAsksFileSystem()
{
    QTemporaryDir dir;
    writeSizedFile(dir.filePath("f.bin"), 1234);
    QDir(dir.path()).mkdir("sub");
    // Four paths: a file, a folder, a missing path and the file again. The repeat is skipped and
    // the missing path is still listed, so 3 are added.
    QCOMPARE(
        m_model->addPaths({dir.filePath("f.bin"), dir.filePath("sub"), dir.filePath("missing"), dir.filePath("f.bin")}),
        3);
    QCOMPARE(m_model->entrySize(0), 1234);
    QCOMPARE(m_model->entrySize(1), 0); // a folder
    // The missing path is stored with size -1 and adds nothing, leaving a total of 1234.
    QCOMPARE(m_model->entrySize(2), -1);
    QCOMPARE(m_model->totalSize(), 1234);
}

void TestListBox::removeSelectedKeepsOthers_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step"); // every step-th row selected
    QTest::newRow("one run") << 10 << 1;
    QTest::newRow("few runs") << 10 << 3;
    QTest::newRow("many runs") << 1000 << 2;
}

void TestListBox::removeSelectedKeepsOthers()
{
    QFETCH(int, count);
    QFETCH(int, step);
    // Every entry is 10 bytes, so the expected total is the number of survivors times 10.
    m_model->addEntries(numbered(count));
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        // Row i is selected when i % step == 0. With count 10 and step 3, rows 0, 3, 6 and 9 go
        // and six paths remain; with step 1 every row goes and the expected list is empty.
        if (i % step == 0)
            m_model->setSelected(i, true);
        else
            expected << QStringLiteral("/d/f%1").arg(i);
    }
    m_model->removeSelected();
    QCOMPARE(m_model->paths(), expected);
    QCOMPARE(m_model->totalSize(), qint64(expected.size()) * 10);
    QCOMPARE(m_model->selectedCount(), 0);
    for (const QString &p : expected)
        QVERIFY(m_model->contains(p));
    // /d/f0 always goes, since 0 % step is 0 for any step.
    QVERIFY(!m_model->contains("/d/f0"));
}

void TestListBox::removePathsKeepsSurvivorSelection_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("few removals") << 6;
    QTest::newRow("many removals") << 200;
}

void TestListBox::removePathsKeepsSurvivorSelection()
{
    QFETCH(int, count);
    m_model->addEntries(numbered(count));
    // Remove the even rows; the odd rows 1 and 3 were selected.
    QStringList gone;
    for (int i = 0; i < count; i += 2)
        gone << QStringLiteral("/d/f%1").arg(i);
    // A path that is not listed is ignored and not counted in the return value.
    gone << "/not/listed";
    m_model->setSelected(1, true);
    m_model->setSelected(3, true);
    // Row 2 is selected but is removed with the even rows, so its selection must not pass to
    // whatever row moves into its place.
    m_model->setSelected(2, true);
    // Even rows are half of the rows: 6 gives 3 removals and 200 gives 100.
    QCOMPARE(m_model->removePaths(gone), count / 2);
    QCOMPARE(m_model->count(), count / 2);
    QCOMPARE(m_model->selectedPaths(), QStringList({"/d/f1", "/d/f3"}));
}

void TestListBox::pruneRemovesVanished()
{
    QTemporaryDir dir;
    writeSizedFile(dir.filePath("a"), 5);
    writeSizedFile(dir.filePath("b"), 6);
    QDir(dir.path()).mkdir("sub");
    // Three entries of 5, 6 and 0 bytes; the folder counts 0.
    m_model->addPaths({dir.filePath("a"), dir.filePath("b"), dir.filePath("sub")});
    QFile::remove(dir.filePath("a"));
    // Returns the paths it removed; only the deleted file goes, and the total drops to 6 plus the
    // folder's 0.
    QCOMPARE(m_model->pruneMissingFiles(), QStringList({dir.filePath("a")}));
    QCOMPARE(m_model->paths(), QStringList({dir.filePath("b"), dir.filePath("sub")}));
    QCOMPARE(m_model->totalSize(), 6);
    // A second prune finds nothing more to remove.
    QVERIFY(m_model->pruneMissingFiles().isEmpty());
}

void TestListBox::bulkRestoresCursorAndRepaint()
{
    // Watch the state during a change through the model's own signal.
    bool busyDuring = false, paintingDuring = true;
    // The slot runs inside the model's rowsInserted, that is in the middle of the bulk change, and
    // notes the cursor and repaint state at that moment.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [&] {
        busyDuring = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        paintingDuring = m_view->viewport()->updatesEnabled();
    });
    m_model->addEntries(numbered(50));
    QVERIFY(busyDuring);
    QVERIFY(!paintingDuring);
    // Once addEntries returns, the wait cursor is gone and the viewport paints again.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(m_view->viewport()->updatesEnabled());
    // The same cursor and repaint state must come back after a removal as well.
    m_view->selectAll();
    m_model->removeSelected();
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(m_view->viewport()->updatesEnabled());
}

void TestListBox::bareModelSignalsBulkOnceWithoutPointer()
{
    // The pointer and the repainting are the view's business.
    ListBoxModel bare;
    QSignalSpy starting(&bare, &ListBoxModel::bulkChangeStarting);
    QSignalSpy finished(&bare, &ListBoxModel::bulkChangeFinished);
    bool busy = true;
    // busy starts true, so the check passes only if the slot ran and found no override cursor.
    connect(&bare, &QAbstractItemModel::rowsInserted, this, [&] { busy = QGuiApplication::overrideCursor(); });
    QCOMPARE(bare.addEntries(numbered(5)), 5);
    QVERIFY(!busy);
    // One starting and one finished signal for the whole five-entry add, not one per entry.
    QCOMPARE(starting.count(), 1);
    QCOMPARE(finished.count(), 1);
}

void TestListBox::statusHint_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QString>("hint");
    // With show off, the hint is empty whatever is listed.
    QTest::newRow("off") << false << QList<qint64>{5} << QString();
    QTest::newRow("empty") << true << QList<qint64>{} << QString("List box is empty|");
    // A total of 0 bytes gives no byte line, only the file count.
    QTest::newRow("one, size 0") << true << QList<qint64>{0} << QString("1 files in list box|");
    // 1000000 + 234567 = 1234567, shown with grouping as 1,234,567.
    QTest::newRow("grouped total") << true << QList<qint64>{1000000, 234567}
                                   << QString("2 files in list box\r\n1,234,567 bytes|");
    QTest::newRow("beyond 32 bits") << true << QList<qint64>{5000000000LL}
                                    << QString("1 files in list box\r\n5,000,000,000 bytes|");
}

void TestListBox::statusHint()
{
    QFETCH(bool, show);
    QFETCH(QList<qint64>, sizes);
    QFETCH(QString, hint);
    // The C locale makes the group separator a comma, as the expected hints assume.
    QLocale::setDefault(QLocale::c());
    QList<ListBoxEntry> entries;
    for (int i = 0; i < sizes.size(); ++i)
        entries.append({QStringLiteral("/p%1").arg(i), sizes[i]});
    m_model->addEntries(entries);
    QCOMPARE(m_model->statusHint(show), hint);
    m_view->setShowStatusProvider([show] { return show; });
    // The view asks the provider whether to show, and its tooltip is the hint up to the first '|'.
    QCOMPARE(m_view->statusToolTip(), hint.section('|', 0, 0));
}

void TestListBox::viewDropAndDragData()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    writeSizedFile(dir.filePath("one"), 3);
    // The view must be shown and exposed for drag events sent to its viewport to be handled.
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QSignalSpy byUser(m_view, &ListBoxView::entriesChangedByUser);
    QMimeData mime;
    // Two local files and one non-local URL; only the local ones become entries.
    mime.setUrls({QUrl::fromLocalFile(dir.filePath("folder")), QUrl::fromLocalFile(dir.filePath("one")),
                  QUrl("https://example.org/x")});
    const QPoint at = m_view->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->viewport(), &enter);
    // The enter event has to be accepted, or a real drag would never deliver the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->viewport(), &drop);
    QCOMPARE(m_model->paths(), QStringList({dir.filePath("folder"), dir.filePath("one")}));
    QCOMPARE(m_model->entrySize(0), 0); // a dropped folder counts 0 bytes
    // One drop emits entriesChangedByUser once, not once per path.
    QCOMPARE(byUser.count(), 1);

    // Dragging out carries the selected entries in list order.
    m_model->setSelected(1, true);
    m_model->setSelected(0, true);
    // The indices are passed in reverse, yet the URLs come out in list order.
    std::unique_ptr<QMimeData> out(m_model->mimeData({m_model->index(1), m_model->index(0)}));
    QCOMPARE(out->urls(),
             QList<QUrl>({QUrl::fromLocalFile(dir.filePath("folder")), QUrl::fromLocalFile(dir.filePath("one"))}));

    // A name that is not UTF-8 arrives by its bytes and leaves by them.
    const auto removeOdd = qScopeGuard([&] { test::removeTree(dir.path()); });
    // The name is built from raw bytes, so it reaches the file system without going through a text
    // codec.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/\xe9t\xe9";
    test::writeNativeFile(odd, "12");
    QMimeData bytes;
    // A URI list written by hand from the bytes, ending in CRLF.
    bytes.setData(QStringLiteral("text/uri-list"), fileUriOf(odd) + "\r\n");
    QDragEnterEvent oddEnter(at, Qt::CopyAction, &bytes, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->viewport(), &oddEnter);
    QVERIFY(oddEnter.isAccepted());
    QDropEvent oddDrop(at, Qt::CopyAction, &bytes, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->viewport(), &oddDrop);
    QCOMPARE(m_model->count(), 3);
    // Converting the stored path back to native form gives the very bytes the file was created
    // with.
    QCOMPARE(nativeFromPath(m_model->paths().last()), odd);
    // The written content "12" is 2 bytes.
    QCOMPARE(m_model->entrySize(2), 2);
    out.reset(m_model->mimeData({m_model->index(2)}));
    // Dragging the entry out gives back the same URI list, bytes unchanged.
    QCOMPARE(out->data(QStringLiteral("text/uri-list")), fileUriOf(odd) + "\r\n");
}

void TestListBox::viewDeleteKeyAndScrollExtent()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // The 300-character path is wider than the view, so a horizontal scroll range must appear.
    m_model->addEntries({{"/short", 1}, {"/a/" + QString(300, 'x'), 2}, {"/c", 3}});
    // Processing events lets the view relayout and update its scroll range.
    QCoreApplication::processEvents();
    QVERIFY(m_view->horizontalScrollBar()->maximum() > 0);
    m_model->setSelected(1, true);
    QTest::keyClick(m_view, Qt::Key_Delete, Qt::ControlModifier); // not ours
    QCOMPARE(m_model->count(), 3);
    // A plain Delete removes the selected row 1.
    QTest::keyClick(m_view, Qt::Key_Delete);
    QCOMPARE(m_model->paths(), QStringList({"/short", "/c"}));
    QCoreApplication::processEvents();
    // With the long path gone, everything fits and the horizontal range drops back to 0.
    QCOMPARE(m_view->horizontalScrollBar()->maximum(), 0);
}

void TestListBox::popupRules()
{
    // Items that need at least one entry in the list box.
    const QStringList needEntries = {"LCopy",       "LMove",          "LDelete",        "LConvert",
                                     "SlideShow2",  "ClearList1",     "CompressToZIP1", "SendAsAttachments2",
                                     "SaveToFile2", "AppendFromFile1"};
    // The first argument is the entry count and the second the selected count.
    const auto empty = ListPopupRules::enabledItems(0, 0);
    const auto some = ListPopupRules::enabledItems(3, 0);
    const auto selected = ListPopupRules::enabledItems(3, 1);
    for (const QString &name : needEntries) {
        // Each lookup defaults to the opposite of the expected value, so a missing name fails as
        // well.
        QCOMPARE(empty.value(name, true), false);
        QCOMPARE(some.value(name, false), true);
    }
    // Removing needs a selection; entries alone leave it disabled.
    QCOMPARE(some.value("Removefromlistbox1", true), false);
    QCOMPARE(selected.value("Removefromlistbox1", false), true);
    // These stay enabled even with an empty list box.
    for (const char *always : {"LoadFromFile1", "ShowListboxPanel1"})
        QCOMPARE(empty.value(always, false), true);
}

void TestListBox::commandsCollectFromTheListing()
{
    FakeHost host(*m_state);
    // Listed a, b and c at 3, 4 and 5 bytes, with only b selected.
    host.listed = {{QStringLiteral("/d/a"), 3}, {QStringLiteral("/d/b"), 4}, {QStringLiteral("/d/c"), 5}};
    host.selected = {1};
    ListBoxCommands commands(host, *m_model);
    // Adds only the selected listed file.
    commands.SpeedButton7Click();
    QCOMPARE(m_model->paths(), QStringList{QStringLiteral("/d/b")});
    // Adds every listed file; b is already present and skipped, so the order is b, a, c and the
    // total is 3 + 4 + 5 = 12.
    commands.SpeedButton11Click();
    QCOMPARE(m_model->paths(), (QStringList{QStringLiteral("/d/b"), QStringLiteral("/d/a"), QStringLiteral("/d/c")}));
    QCOMPARE(m_state->listBoxTotalSize(), qint64(12));
    commands.removePaths({QStringLiteral("/d/a")});
    QCOMPARE(m_model->count(), 2);
    // Empties the list box and brings the total back to 0.
    commands.SpeedButton12Click();
    QCOMPARE(m_model->count(), 0);
    QCOMPARE(m_state->listBoxTotalSize(), qint64(0));
    // No command reported its handler as unavailable.
    QVERIFY(host.unavailable.isEmpty());
}

void TestListBox::conversionTakesItsSourceForOneCall_data()
{
    QTest::addColumn<bool>("fromListBox");
    QTest::newRow("selection") << false;
    QTest::newRow("list box") << true;
}

// With no files the command stops with the information box; either way the
// source it asked for holds only during the call.
void TestListBox::conversionTakesItsSourceForOneCall()
{
    // The host lists no files and has no list box paths, so operationFiles is empty for either
    // source.
    QFETCH(bool, fromListBox);
    ScriptedDialogProvider dialogs;
    // The scripted provider records message boxes instead of showing them, while the scope is
    // alive.
    ScopedDialogProvider scope(&dialogs);
    FakeHost host(*m_state);
    ListBoxCommands commands(host, *m_model);
    if (fromListBox)
        commands.LConvertClick();
    else
        commands.ConvertImage1Click();
    const OperationSource expected = fromListBox ? OperationSource::ListBoxEntries : OperationSource::FileListSelection;
    // Exactly one request for files, made while the asked-for source was in force.
    QCOMPARE(host.sources.size(), 1);
    QVERIFY(host.sources.first() == expected);
    // After the command returns, the source is back to the file list selection.
    QVERIFY(m_state->operationSource() == OperationSource::FileListSelection);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().kind, MsgKind::Information);
    QCOMPARE(dialogs.messages.first().text, QStringLiteral("Please select file(s) first"));
    // Any step aside of the player was undone before the command returned.
    QCOMPARE(host.playerAside, 0);
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
