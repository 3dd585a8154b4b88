/*
 * Tests the file list widget against real temporary folders: reading a folder with folders listed
 * before files, filtering by hidden flag and mask, the sort orders, selection and focus across
 * re-reads, keyboard and mouse handling, drag data, view styles, header clicks and row pruning.
 * Each test starts from a fresh folder made by init, holding three files of different sizes, a
 * hidden file and two folders, and most tests read that folder. A few tests build their own
 * QTemporaryDir for special names. Tests that send mouse events first show the widget and wait
 * until it is exposed, so rows have real rectangles to click.
 */
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FolderModel.h"
#include "cvnview/browser/PathComboBox.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QListView>
#include <QProxyStyle>
#include <QTextLayout>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvina;
using test::writeSizedFile;

namespace {

// Lists the display names in row order, as the list currently holds them.
QStringList names(const TFileList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.name(i);
    return out;
}

// Returns -1 when the name is not listed, because that is what indexOf returns.
int rowOf(const TFileList &list, const QString &name)
{
    return int(names(list).indexOf(name));
}

// Keeps the options of the items the view paints.
class ItemRecorder : public QProxyStyle {
public:
    mutable QList<QStyleOptionViewItem> items;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem)
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
                items << *item;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

class TestFileList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readsFolderFoldersFirst();
    void displayDirsAndHidden();
    void maskFilters();
    void sortOrders_data();
    void sortOrders();
    void sortKeepsSelectionAndFocus();
    void selectAllAndInvert();
    void selectByMask_data();
    void selectByMask();
    void refreshKeepsFocusedPosition();
    void unreadableFolderLeavesListEmpty();
    void awkwardNames();
    void enterAndBackspaceNavigate();
    void enterOnFileSelectsAndSignals();
    void insertKeys();
    void rightClick();
    void doubleClickEntersFolder();
    void dragCarriesUriList();
    void viewStyleKeepsFocus();
    void iconViewsShowTypicalNamesWhole_data();
    void iconViewsShowTypicalNamesWhole();
    void headerClickSortsAndTellsTheOwner();
    void removeRowsKeepsOthers();

private:
    // Always ends in a slash, matching the form TFileList reports from directory().
    QString folder() const { return m_dir->path() + u'/'; }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileList::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString d = folder();
    // The second argument is the size, as the selected total of 2015 = 2000 + 10 + 5 shows later.
    // The date sort below expects b.txt, c.jpg, A.BMP, the order of falling third arguments.
    writeSizedFile(d + "b.txt", 10, 300);
    writeSizedFile(d + "A.BMP", 2000, 100);
    writeSizedFile(d + "c.jpg", 5, 200);
    writeSizedFile(d + ".hidden", 1);
    QVERIFY(QDir(d).mkdir("sub"));
    QVERIFY(QDir(d).mkdir("Zdir"));
}

void TestFileList::readsFolderFoldersFirst()
{
    TFileList list;
    QSignalSpy changed(&list, &TFileList::directoryChanged);
    // The path is given without a trailing slash, yet directory() reports it with one.
    list.setDirectory(m_dir->path()); // without the slash
    QCOMPARE(list.directory(), folder());
    QCOMPARE(changed.count(), 1);
    // Folders come first, then files, each group by name without regard to case, so A.BMP sorts
    // before b.txt. The hidden file is left out.
    QCOMPARE(names(list), (QStringList{"sub", "Zdir", "A.BMP", "b.txt", "c.jpg"}));
    // Reading a folder also makes it the process's current directory. Both sides are canonical
    // because the temporary path may pass through symlinks.
    QCOMPARE(QDir::currentPath() + u'/', QDir(folder()).canonicalPath() + u'/');
    QCOMPARE(list.path(2), folder() + "A.BMP");
    QVERIFY(list.isDir(0));
    // allFilePaths leaves out folders.
    QCOMPARE(list.allFilePaths(), (QStringList{folder() + "A.BMP", folder() + "b.txt", folder() + "c.jpg"}));
    QCOMPARE(list.focusedIndex(), -1);
}

void TestFileList::displayDirsAndHidden()
{
    TFileList list;
    list.setDisplayDirs(false);
    list.setDirectory(folder());
    QCOMPARE(names(list), (QStringList{"A.BMP", "b.txt", "c.jpg"}));
    // The change re-reads the folder, so the hidden file shows up at once.
    list.setShowHidden(true); // re-reads
    QCOMPARE(names(list), (QStringList{".hidden", "A.BMP", "b.txt", "c.jpg"}));
    list.setDisplayDirs(true);
    // Two folders plus four files, the hidden one included.
    QCOMPARE(list.count(), 6);
}

void TestFileList::maskFilters()
{
    TFileList list;
    list.setDirectory(folder());
    // Patterns are separated by semicolons and matched without regard to case: *.bmp matches
    // A.BMP, and *.JPG matches c.jpg.
    list.setMask("*.bmp; *.JPG");
    // Folders stay whatever the mask says.
    QCOMPARE(names(list), (QStringList{"sub", "Zdir", "A.BMP", "c.jpg"}));
    list.setMask("");
    QCOMPARE(list.count(), 5);
    // A mask with no patterns filters nothing, just like an empty mask.
    list.setMask(";");
    QCOMPARE(list.count(), 5);
}

void TestFileList::sortOrders_data()
{
    QTest::addColumn<SortOrder>("order");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name") << SortOrder::Name << QStringList{"sub", "Zdir", "A.BMP", "b.txt", "c.jpg"};
    // Sizes are 5, 10 and 2000 bytes, smallest first.
    QTest::newRow("size") << SortOrder::Size << QStringList{"sub", "Zdir", "c.jpg", "b.txt", "A.BMP"};
    QTest::newRow("date") << SortOrder::Date << QStringList{"sub", "Zdir", "b.txt", "c.jpg", "A.BMP"};
}

void TestFileList::sortOrders()
{
    QFETCH(SortOrder, order);
    QFETCH(QStringList, expected);
    TFileList list;
    list.setDirectory(folder());
    list.setSortOrder(order);
    QCOMPARE(list.sortOrder(), order);
    // The two folders have about the same date; compare the files only.
    QCOMPARE(names(list).mid(2), expected.mid(2));
    // A read after the change uses it too.
    list.refresh();
    QCOMPARE(names(list).mid(2), expected.mid(2));
}

void TestFileList::sortKeepsSelectionAndFocus()
{
    TFileList list;
    list.setDirectory(folder());
    list.setSelected(rowOf(list, "A.BMP"), true);
    list.setSelected(rowOf(list, "c.jpg"), true);
    list.setFocusedIndex(rowOf(list, "b.txt"));
    list.setSortOrder(SortOrder::Size);
    // Selection and focus follow the entries, not the rows. After sorting by size, c.jpg (5 bytes)
    // is listed before A.BMP (2000 bytes).
    QCOMPARE(list.selectedPaths(), (QStringList{folder() + "c.jpg", folder() + "A.BMP"}));
    QCOMPARE(list.focusedPath(), folder() + "b.txt");

    list.setSortOrder(SortOrder::Type);
    // Rows 0 and 1 are folders, so the check starts with the pair of rows 2 and 3. Type names must
    // never decrease, compared without regard to case.
    for (int i = 3; i < list.count(); ++i)
        QVERIFY(QString::compare(list.typeName(i - 1), list.typeName(i), Qt::CaseInsensitive) <= 0);
    QCOMPARE(list.selectedCount(), 2);
}

void TestFileList::selectAllAndInvert()
{
    TFileList list;
    list.setDirectory(folder());
    // Invert with nothing selected selects everything.
    list.invertSelection();
    QCOMPARE(list.selectedCount(), 5);
    // 2000 + 10 + 5. The selected folders add nothing to the total.
    QCOMPARE(list.selectedTotalSize(), 2015);

    list.setSelected(0, false);
    list.setSelected(3, false);
    list.invertSelection();
    // Rows 0 (sub) and 3 (b.txt) were the only ones unselected, so inverting selects exactly
    // those.
    QCOMPARE(list.selectedPaths(), (QStringList{folder() + "sub", folder() + "b.txt"}));
    // Only b.txt's 10 bytes count; the folder sub adds nothing.
    QCOMPARE(list.selectedTotalSize(), 10);

    list.selectAll();
    QCOMPARE(list.selectedCount(), 5);
    list.invertSelection();
    QCOMPARE(list.selectedCount(), 0);

    // An empty list must come through select-all and invert with nothing selected.
    TFileList empty;
    empty.selectAll();
    empty.invertSelection();
    QCOMPARE(empty.selectedCount(), 0);
}

void TestFileList::selectByMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QStringList>("expected");
    // A mask with no wildcard matches anywhere in the name, without regard to case. b.txt stays
    // selected from before, because selecting only adds.
    QTest::newRow("word is contained") << "cat" << true << QStringList{"BIGCAT.BMP", "CATALOG.TXT", "b.txt"};
    QTest::newRow("extension any case") << "*.bmp" << true << QStringList{"a.bmp", "BIGCAT.BMP", "DOG.BMP", "b.txt"};
    QTest::newRow("prefix") << "a*" << true << QStringList{"a.bmp", "apple", "b.txt"};
    // Deselecting *.txt drops b.txt. CATALOG.TXT was never selected, so nothing is left.
    QTest::newRow("deselect keeps others") << "*.txt" << false << QStringList{};
    QTest::newRow("nothing matches") << "zzz" << true << QStringList{"b.txt"};
}

void TestFileList::selectByMask()
{
    QFETCH(QString, mask);
    QFETCH(bool, select);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const char *n : {"BIGCAT.BMP", "CATALOG.TXT", "DOG.BMP", "a.bmp", "apple", "b.txt"})
        writeSizedFile(dir.path() + "/" + n, 1);
    TFileList list;
    list.setDirectory(dir.path());
    list.setSelected(rowOf(list, "b.txt"), true);
    list.selectByMask(mask, select);
    QStringList selected;
    for (const QString &p : list.selectedPaths())
        selected << QFileInfo(p).fileName();
    // selectedPaths follows row order, which is a case-insensitive name sort, so the expectation
    // is sorted the same way.
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(selected, expected);
}

void TestFileList::refreshKeepsFocusedPosition()
{
    TFileList list;
    list.setDirectory(folder());
    const int row = rowOf(list, "b.txt");
    list.setFocusedIndex(row);
    list.setSelected(row, true);
    QVERIFY(QFile::remove(folder() + "b.txt"));
    writeSizedFile(folder() + "new.txt", 3); // shows up after the refresh
    list.refresh();
    QCOMPARE(names(list), (QStringList{"sub", "Zdir", "A.BMP", "c.jpg", "new.txt"}));
    // Focus keeps its row number, not its entry: once b.txt is gone, row 2 holds c.jpg.
    QCOMPARE(list.focusedIndex(), row);
    QCOMPARE(list.focusedPath(), folder() + "c.jpg");
    // The only selected entry no longer exists, so nothing stays selected.
    QCOMPARE(list.selectedCount(), 0);

    // The focused last entry vanishes: no focus afterwards.
    list.setFocusedIndex(4);
    QVERIFY(QFile::remove(folder() + "new.txt"));
    list.refresh();
    QCOMPARE(list.focusedIndex(), -1);
}

void TestFileList::unreadableFolderLeavesListEmpty()
{
    TFileList list;
    list.setDirectory(folder());
    QVERIFY(list.count() > 0);
    list.setDirectory(folder() + "missing");
    QCOMPARE(list.count(), 0);
    // A folder that cannot be read clears both the list and the reported directory.
    QCOMPARE(list.directory(), QString());
    QCOMPARE(list.selectedCount(), 0);

    // A regular file is no folder either.
    list.setDirectory(folder() + "b.txt");
    QCOMPARE(list.count(), 0);

    // Removed while shown: the refresh empties the list.
    QTemporaryDir gone;
    writeSizedFile(gone.path() + "/x", 1);
    list.setDirectory(gone.path());
    QCOMPARE(list.count(), 1);
    QVERIFY(gone.remove());
    list.refresh();
    QCOMPARE(list.count(), 0);

    // Root can read a folder with mode 0, so this case only runs for other users.
    if (geteuid() != 0) {
        QVERIFY(QDir(folder()).mkdir("locked"));
        QVERIFY(::chmod(QFile::encodeName(folder() + "locked").constData(), 0) == 0);
        list.setDirectory(folder() + "locked");
        QCOMPARE(list.count(), 0);
        ::chmod(QFile::encodeName(folder() + "locked").constData(), 0700);
    }
}

void TestFileList::awkwardNames()
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    // Names with a space, quotes, a newline, a leading dash, accented letters, and a long name of
    // 204 characters.
    const QStringList plain = {
        "with space.txt",           "quote\"s'.txt", "line\nbreak.txt", "-leading.txt", QString::fromUtf8("été.jpg"),
        QString(200, u'L') + ".txt"};
    for (const QString &n : plain)
        writeSizedFile(d + n, 4);
    // A name that is not valid UTF-8.
    const QByteArray rawName = QFile::encodeName(d) + QByteArray("bad\xff\xfe.txt");
    const int fd = ::open(rawName.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    QVERIFY(QFile::link(d + "nowhere", d + "broken"));
    QVERIFY(QFile::link(d + "loop", d + "loop"));
    QVERIFY(QDir(d).mkdir("realdir"));
    QVERIFY(QFile::link(d + "realdir", d + "dirlink"));
    QVERIFY(::mkfifo(QFile::encodeName(d + "fifo").constData(), 0644) == 0);
    // A socket too; never opened by the list.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(d + "sock");
    // sun_path has a fixed size. The socket is bound only when its path fits, and the count below
    // adds it only in that case.
    if (size_t(sockPath.size()) < sizeof(addr.sun_path)) {
        qstrncpy(addr.sun_path, sockPath.constData(), sizeof(addr.sun_path));
        QVERIFY(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0);
    }

    TFileList list;
    list.setDirectory(d);
    const QStringList listed = names(list);
    for (const QString &n : plain)
        QVERIFY2(listed.contains(n), qPrintable(n));
    for (const char *n : {"broken", "loop", "fifo"})
        QVERIFY2(listed.contains(n), n);
    // A symlink to a folder counts as a folder. A broken link does not.
    QVERIFY(list.isDir(rowOf(list, "dirlink")));
    QVERIFY(!list.isDir(rowOf(list, "broken")));
    // Six plain names, plus six more entries (the raw-named file, broken, loop, realdir, dirlink
    // and fifo), plus the socket when it was bound.
    QCOMPARE(list.count(), plain.size() + 6 + (size_t(sockPath.size()) < sizeof(addr.sun_path) ? 1 : 0));
    // Types of every entry, FIFO included, come from names alone: opening
    // the FIFO would block here.
    list.setSortOrder(SortOrder::Type);
    for (int i = 0; i < list.count(); ++i)
        QVERIFY(!list.typeName(i).isEmpty());
    // The newline is kept in the path as it is, not escaped or cut.
    QVERIFY(list.path(rowOf(list, "line\nbreak.txt")).endsWith("line\nbreak.txt"));
    ::close(sock);
    // QDir cannot name the invalid one to remove it.
    ::unlink(rawName.constData());
}

void TestFileList::enterAndBackspaceNavigate()
{
    TPathComboBox combo;
    TFileList list;
    list.setPathComboBox(&combo);
    // The guard stops a loop: the list itself moves the combo box when a folder is entered, and
    // the combo's signal comes back here.
    connect(&combo, &TPathComboBox::pathChanged, &list, [&](const QString &p) {
        if (list.directory() != p)
            list.setDirectory(p);
    });
    combo.setPath(folder());
    QCOMPARE(list.directory(), folder());

    list.setFocusedIndex(rowOf(list, "sub"));
    QTest::keyClick(list.currentView(), Qt::Key_Return);
    // Return on a focused folder goes through the combo box, and the list follows through the
    // connection above.
    QCOMPARE(combo.path(), folder() + "sub/");
    QCOMPARE(list.directory(), folder() + "sub/");

    QTest::keyClick(list.currentView(), Qt::Key_Backspace);
    QCOMPARE(list.directory(), folder());

    combo.setPath("/");
    QSignalSpy spy(&combo, &TPathComboBox::pathChanged);
    // At the root Backspace does nothing: no path change is signalled and the list stays on "/".
    QTest::keyClick(list.currentView(), Qt::Key_Backspace);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(list.directory(), QStringLiteral("/"));

    // Without a combo box the list moves itself.
    TFileList alone;
    alone.setDirectory(folder() + "sub");
    QTest::keyClick(alone.currentView(), Qt::Key_Backspace);
    QCOMPARE(alone.directory(), folder());
}

void TestFileList::enterOnFileSelectsAndSignals()
{
    TFileList list;
    list.setDirectory(folder());
    QSignalSpy ret(&list, &TFileList::returnPressed);
    QSignalSpy released(&list, &TFileList::keyReleased);
    // Return with no focused item emits nothing.
    QTest::keyClick(list.currentView(), Qt::Key_Return); // no focused item
    QCOMPARE(ret.count(), 0);

    list.setFocusedIndex(rowOf(list, "c.jpg"));
    QTest::keyClick(list.currentView(), Qt::Key_Return);
    QCOMPARE(ret.count(), 1);
    QVERIFY(list.isSelected(rowOf(list, "c.jpg")));
    QCOMPARE(list.directory(), folder());
    // Both key releases are reported, including the one sent while nothing had focus.
    QCOMPARE(released.count(), 2);
    QCOMPARE(released.last().at(0).toInt(), int(Qt::Key_Return));
}

void TestFileList::insertKeys()
{
    TFileList list;
    list.setDirectory(folder());
    QSignalSpy insert(&list, &TFileList::insertPressed);
    QTest::keyClick(list.currentView(), Qt::Key_Insert);
    // Insert with nothing selected emits nothing.
    QCOMPARE(insert.count(), 0); // nothing selected

    list.setSelected(rowOf(list, "A.BMP"), true);
    QTest::keyClick(list.currentView(), Qt::Key_Insert);
    QCOMPARE(insert.count(), 1);
    // A plain Insert emits false. Ctrl+Insert emits true and also adds the focused entry to the
    // selection.
    QCOMPARE(insert.last().at(0).toBool(), false);

    list.setFocusedIndex(rowOf(list, "b.txt"));
    QTest::keyClick(list.currentView(), Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(insert.count(), 2);
    QCOMPARE(insert.last().at(0).toBool(), true);
    QCOMPARE(list.selectedPaths(), (QStringList{folder() + "A.BMP", folder() + "b.txt"}));
}

void TestFileList::rightClick()
{
    TFileList list;
    list.resize(600, 400);
    list.setDirectory(folder());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy menu(&list, &TFileList::contextMenuRequested);
    QWidget *viewport = list.currentView()->viewport();

    // Focus rectangle but no selection: the folder menu.
    list.setFocusedIndex(rowOf(list, "A.BMP"));
    // A point near the bottom of the viewport, below the seven rows, so it falls on empty space.
    const QPoint below(5, viewport->height() - 5);
    QContextMenuEvent empty(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
    QApplication::sendEvent(viewport, &empty);
    QCOMPARE(menu.count(), 1);
    // The second argument says whether anything is selected. A focused but unselected item still
    // gets the folder menu. The first argument is the global position.
    QCOMPARE(menu.last().at(1).toBool(), false);
    QCOMPARE(menu.last().at(0).toPoint(), viewport->mapToGlobal(below));

    // A right press on an item selects it first: the file menu.
    const QRect rect = list.currentView()->visualRect(list.currentView()->model()->index(rowOf(list, "b.txt"), 0));
    // A real right click presses before the context menu event, and the press selects b.txt. So
    // the second menu is the file menu, and b.txt is the only entry selected.
    QTest::mousePress(viewport, Qt::RightButton, {}, rect.center());
    QContextMenuEvent onItem(QContextMenuEvent::Mouse, rect.center(), viewport->mapToGlobal(rect.center()));
    QApplication::sendEvent(viewport, &onItem);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, rect.center());
    QCOMPARE(menu.count(), 2);
    QCOMPARE(menu.last().at(1).toBool(), true);
    QCOMPARE(list.selectedPaths(), QStringList{folder() + "b.txt"});
}

void TestFileList::doubleClickEntersFolder()
{
    TFileList list;
    list.resize(600, 400);
    list.setDirectory(folder());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy dbl(&list, &TFileList::doubleClicked);
    QSignalSpy clicked(&list, &TFileList::clicked);
    QAbstractItemView *view = list.currentView();

    const QRect file = view->visualRect(view->model()->index(rowOf(list, "c.jpg"), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, file.center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(list.focusedPath(), folder() + "c.jpg");
    // Double-clicking a file emits doubleClicked. Double-clicking a folder enters it instead.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, file.center());
    QCOMPARE(dbl.count(), 1);

    const QRect dir = view->visualRect(view->model()->index(rowOf(list, "sub"), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, dir.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, dir.center());
    QCOMPARE(list.directory(), folder() + "sub/");
    QCOMPARE(dbl.count(), 1); // folders are entered, not signalled
}

void TestFileList::dragCarriesUriList()
{
    TFileList list;
    list.setDirectory(folder());
    list.setSelected(rowOf(list, "c.jpg"), true);
    list.setSelected(rowOf(list, "A.BMP"), true);
    // The caller owns the result. The URLs come in row order, A.BMP before c.jpg, whatever order
    // they were selected in.
    std::unique_ptr<QMimeData> data(list.createDragData());
    QVERIFY(data->hasFormat("text/uri-list"));
    QCOMPARE(data->urls(),
             (QList<QUrl>{QUrl::fromLocalFile(folder() + "A.BMP"), QUrl::fromLocalFile(folder() + "c.jpg")}));
}

void TestFileList::viewStyleKeepsFocus()
{
    TFileList list;
    list.setDirectory(folder());
    list.setFocusedIndex(2);
    list.setSelected(3, true);
    QSignalSpy dirs(&list, &TFileList::directoryChanged);
    for (ViewStyle style : {ViewStyle::LargeIcons, ViewStyle::SmallIcons, ViewStyle::List, ViewStyle::Details}) {
        list.setViewStyle(style);
        QCOMPARE(list.viewStyle(), style);
        QCOMPARE(list.focusedIndex(), 2);
        QCOMPARE(list.selectedCount(), 1);
        // The new view is synced with the list's focus, so its current index is row 2 too.
        QCOMPARE(list.currentView()->currentIndex().row(), 2);
    }
    // Switching views never re-reads the folder.
    QCOMPARE(dirs.count(), 0); // no re-read
}

void TestFileList::iconViewsShowTypicalNamesWhole_data()
{
    QTest::addColumn<ViewStyle>("style");
    QTest::addColumn<QStringList>("typical");
    const QStringList common{"birthday-party.png", "holiday photos 2019.jpg", "IMG_20190704_183012.jpg"};
    // Two lines of a large icon's cell hold names of about 30 characters;
    // a single-line cell holds the folder's longest name.
    const QStringList longer = common + QStringList{"Screenshot from 2023-04-01 12-30-45.png"};
    QTest::newRow("large icons") << ViewStyle::LargeIcons << common;
    QTest::newRow("small icons") << ViewStyle::SmallIcons << longer;
    // The small icon and list views must also show the longest name on one line.
    QTest::newRow("list") << ViewStyle::List << longer;
}

void TestFileList::iconViewsShowTypicalNamesWhole()
{
    // Short names come first, so the first item is no guide to the others.
    QFETCH(ViewStyle, style);
    QFETCH(QStringList, typical);
    for (const QString &name : typical)
        writeSizedFile(folder() + name, 1);
    TFileList list;
    list.resize(700, 400);
    list.setDirectory(folder());
    list.setViewStyle(style);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *view = qobject_cast<QListView *>(list.currentView());
    QVERIFY(view);
    // What the view hands the style when it paints its items.
    auto *recorder = new ItemRecorder;
    // The view takes the recorder, and grab forces a paint, so items receives every painted
    // option.
    view->setStyle(recorder);
    view->viewport()->grab();
    // Width the test allows for text: the item's text rect less PM_FocusFrameHMargin + 1 on each
    // side.
    const int margin = recorder->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const bool wrap = style == ViewStyle::LargeIcons;
    QStringList seen;
    for (const QStyleOptionViewItem &opt : recorder->items) {
        // opt.text may carry U+200B marks. They are stripped only to match the name; the layout
        // uses the text as painted.
        const QString name = QString(opt.text).remove(QChar(0x200B));
        if (!typical.contains(name))
            continue;
        seen << name;
        const QRect text = recorder->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
        QVERIFY2(opt.rect.contains(text), qPrintable(name));
        // Lay the text out as the style draws it, in the room it gets.
        QTextLayout layout(opt.text, opt.font);
        QTextOption option;
        option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0, widest = 0;
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line gets the full width allowed. Summing heights and keeping the widest line
            // shows whether the name fits without being cut.
            line.setLineWidth(text.width() - 2 * margin);
            height += line.height();
            widest = std::max(widest, line.naturalTextWidth());
            ++lines;
        }
        layout.endLayout();
        const QString why = QString("%1: %2 lines, %3 x %4 in %5 x %6")
                                .arg(name)
                                .arg(lines)
                                .arg(widest)
                                .arg(height)
                                .arg(text.width() - 2 * margin)
                                .arg(text.height());
        // Whole: two lines at most in the large icon view, one elsewhere.
        QVERIFY2(lines <= (wrap ? 2 : 1), qPrintable(why));
        QVERIFY2(widest <= text.width() - 2 * margin, qPrintable(why));
        // One pixel of slack allows for rounding of line heights.
        QVERIFY2(height <= text.height() + 1, qPrintable(why));
    }
    seen.removeDuplicates();
    // Each typical name must have been painted at least once. Duplicates from repaints are dropped
    // first.
    QCOMPARE(seen.size(), typical.size());
    // The style is reset before the recorder is deleted, so the view never holds a deleted style.
    view->setStyle(nullptr);
    delete recorder;
}

void TestFileList::headerClickSortsAndTellsTheOwner()
{
    TFileList list;
    list.resize(700, 300);
    list.setDirectory(folder());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *tree = qobject_cast<QTreeView *>(list.currentView());
    QVERIFY(tree);
    QHeaderView *header = tree->header();
    QSignalSpy changed(&list, &TFileList::sortOrderChanged);
    auto clickColumn = [&](int column) {
        // Clicks 10 pixels into the section, halfway down the header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };

    clickColumn(FolderModel::SizeColumn);
    QCOMPARE(list.sortOrder(), SortOrder::Size);
    // Files by size: c.jpg (5), b.txt (10), A.BMP (2000). The two folders are skipped.
    QCOMPARE(names(list).mid(2), (QStringList{"c.jpg", "b.txt", "A.BMP"}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).value<SortOrder>(), SortOrder::Size);
    QCOMPARE(header->sortIndicatorSection(), int(FolderModel::SizeColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Again: one direction only, nothing new to tell.
    clickColumn(FolderModel::SizeColumn);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // No order sorts by the permissions; the mark stays where the order is.
    clickColumn(FolderModel::AttributesColumn);
    QCOMPARE(list.sortOrder(), SortOrder::Size);
    QCOMPARE(header->sortIndicatorSection(), int(FolderModel::SizeColumn));
    QCOMPARE(changed.count(), 1);

    clickColumn(FolderModel::ModifiedColumn);
    QCOMPARE(list.sortOrder(), SortOrder::Date);
    QCOMPARE(names(list).mid(2), (QStringList{"b.txt", "c.jpg", "A.BMP"}));
    // The sort menu's change shows in the header too.
    list.setSortOrder(SortOrder::Name);
    QCOMPARE(header->sortIndicatorSection(), int(FolderModel::NameColumn));
    // A sort order set in code is signalled too: Size, Date and Name make three.
    QCOMPARE(changed.count(), 3);
}

// Pruning takes rows out without a re-read: the rest keep their selection
// and order, the focus stays on its entry or moves to the next one.
void TestFileList::removeRowsKeepsOthers()
{
    TFileList list;
    list.setDirectory(folder()); // sub, Zdir, A.BMP, b.txt, c.jpg
    for (int row : {1, 2, 3})
        list.setSelected(row, true);
    list.setFocusedIndex(3);
    QSignalSpy selection(&list, &TFileList::selectionChanged);
    // Each row gets one flag, and the non-zero flags mark the rows to remove. Only A.BMP in row 2
    // goes. Zdir and b.txt stay selected, and focus follows b.txt from row 3 to row 2.
    list.removeRows({0, 0, 1, 0, 0});
    QCOMPARE(names(list), (QStringList{"sub", "Zdir", "b.txt", "c.jpg"}));
    QCOMPARE(list.selectedPaths(), (QStringList{folder() + "Zdir", folder() + "b.txt"}));
    QCOMPARE(list.focusedIndex(), 2);
    QVERIFY(!selection.isEmpty()); // the status bar hears of it
    // The focused entry itself goes: the next one takes the focus.
    list.removeRows({0, 0, 1, 0});
    QCOMPARE(names(list), (QStringList{"sub", "Zdir", "c.jpg"}));
    QCOMPARE(list.focusedIndex(), 2);
    QCOMPARE(list.selectedCount(), 1);
    // Nothing flagged: nothing happens.
    list.removeRows({0, 0, 0});
    QCOMPARE(list.count(), 3);
}

QTEST_MAIN(TestFileList)
#include "tst_filelist.moc"
