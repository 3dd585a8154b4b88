// User journeys through the real main window, made as the program makes it,
// driven by real events: menus opened by Qt, key presses on the window,
// clicks on list items and drops. They catch wiring that per-handler tests
// cannot see: a rule nobody connected, a key that meets a stale item.

#include "../viewer/imaging/ImageCompare.h"
#include "../viewer/player/PlayerFakes.h"

#include "common/AppState.h"
#include "common/Associations.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/archive/MailForm.h"
#include "cvnview/archive/PswdForm.h"
#include "cvnview/archive/UnZIPForm.h"
#include "cvnview/archive/ZIPForm.h"
#include "cvnview/archive/ZipEngine.h"
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/batch/ListBoxView.h"
#include "cvnview/batch/TConvertForm.h"
#include "common/NativePath.h"
#include "cvnview/browser/BookmarkCommand.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/LaunchForms.h"
#include "cvnview/browser/NewFolderForm.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/browser/RegFileForm.h"
#include "cvnview/browser/RenameForm.h"
#include "cvnview/browser/TargetForm.h"
#include "cvnview/browser/ThumbnailCache.h"
#include "cvnview/shell/AboutForm.h"
#include "cvnview/shell/DefaultSettings.h"
#include "cvnview/shell/HelpWindow.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/Startup.h"
#include "cvnview/viewer/FullScreenForm.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/SlideForm.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/view/TEffectForm.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"
#include "cvnview/viewer/WallpaperForm.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QBuffer>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace corvina;

namespace {

// What the user has done before opening a menu.
enum class Before { Nothing, ClickFile, ClickFolder, ClickZip, ClickBitmap, ListBoxFull, ListBoxEntrySelected };

// "Item=on|off|shown|hidden" words, checked once the menu is on screen.
void checkItems(TMainForm *main, const QString &expectations)
{
    // Each space-separated word is "Name=state": section 0 is the action's object name and section
    // 1 is everything after the first '='. For "Copy1=on", the name is Copy1 and isEnabled() must
    // be true. "on" and "off" test the enabled flag. Any other state tests visibility against
    // "shown", so "hidden" expects an invisible item.
    for (const QString &word : expectations.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = word.section(QLatin1Char('='), 0, 0);
        const QString state = word.section(QLatin1Char('='), 1);
        // Actions are looked up on the main window by object name, not in the open menu, so an
        // item can be checked even if the menu does not hold it. A null result fails the check
        // with the name as its message. A failed QVERIFY2 returns only from this helper, but the
        // test is already marked failed.
        QAction *a = main->action(name);
        QVERIFY2(a, qPrintable(name));
        if (state == QLatin1String("on") || state == QLatin1String("off"))
            QVERIFY2(a->isEnabled() == (state == QLatin1String("on")), qPrintable(word));
        else
            QVERIFY2(a->isVisible() == (state == QLatin1String("shown")), qPrintable(word));
    }
}

} // namespace

// Registering the enum lets QTest::addColumn<Before> and QFETCH carry it through the data rows of
// fileMenu and listBoxMenu.
Q_DECLARE_METATYPE(Before)

class TestJourneys : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and before every data row of one, so each journey starts
    // with fresh settings, a new scripted dialog provider and its own folder of sample files.
    void init();
    // Runs after every test function or data row, even a failed one, and tears down in the reverse
    // order of init and start.
    void cleanup();
    void fileMenu_data();
    void fileMenu();
    void fileListMenu_data();
    void fileListMenu();
    void listBoxMenu_data();
    void listBoxMenu();
    void shortcutAfterMenuOpenedDisabled();
    void imageKeysFollowCurrentFile();
    void insertKeys_data();
    void insertKeys();
    void addFromMenuTakesFolders();
    void folderChangeClearsListBoxByOption_data();
    void folderChangeClearsListBoxByOption();
    void dropOnListBoxAddsPaths();
    void enterInSelectDialogDoesNotPreview();
    void applyingOptionsShowsPlayerAgain();
    void headerClickKeepsSortItems();
    void pathBoxKeepsTextKeys();
    void workingButtonsLookEnabled();
    void otherProgramFromTheFileListMenu();
    void bookmarkKeyAndMenu();
    void dropOnFileList_data();
    void dropOnFileList();
    void listBoxCommandsReachNameBytes();
    void previewOfNameBytesShowsThatFile();
    void dragFromFileListCarriesNameBytes();
    void dropOnFolderItemNamedInBytes();
    void copyAndMoveByKeys();
    void deleteAndRenameByKeys();
    void newFolderAndDeleteForGoodByKeys();
    void runExplorerThenCopy();
    void imageMenuFlipThenFullScreen();
    void wallpaperFromFileMenuThenCtrlW();
    void slideShowByKey();
    void taggedPhotoShowsUprightEverywhere();
    void flipThenSaveAsByKey();
    void extractZipFromFileListMenu();
    void extractPasswordZipFromFileMenu();
    void viewZipDeleteTwoRowsThenPreviewAgain();
    void compressSelectionFromFileMenu();
    void associateFromToolsMenu();
    void sendAsAttachmentsFromMenus();
    void aboutFromTheHelpMenu();
    void f1OpensTheFocusedControlsTopic_data();
    void f1OpensTheFocusedControlsTopic();
    void f1InAModalDialog();
    void helpMenuOpensItsPages();
    void modernFormatsPreviewAndPlay();
    void largeIconsShowThumbnails_data();
    void largeIconsShowThumbnails();

private:
    // Creates the program's own startup path for the temporary folder, shows the main window and
    // focuses its file list. Must be called once per test, after any files the test needs are on
    // disk.
    TMainForm *start();
    // Asked again on each call: the file list's current view changes with the view style, so a
    // pointer held across setViewStyle would be stale.
    QAbstractItemView *view() const;
    // Returns the rectangle of the first row whose displayed name matches exactly, or an empty
    // QRect when none does. Callers use isValid() both to find items and to prove that deleted or
    // moved files left the list.
    QRect itemRect(const QString &name) const;
    // The item named by these bytes (names that are not UTF-8 all show alike).
    QRect nativeItemRect(const QByteArray &name);
    // Fails the test, by name, when the item is not listed. Ctrl as a modifier adds the item to
    // the selection instead of replacing it.
    void clickItem(const QString &name, Qt::KeyboardModifiers modifiers = {});
    // Right-clicks the centre of a listed item, which makes it current and raises the file list's
    // context menu.
    void rightClickItem(const QString &name);
    // Sends a right press, a release and then a hand-built context-menu event at one point of the
    // widget.
    void contextClick(QWidget *target, const QPoint &pos);
    // Puts the window into the state a data row names before a menu is opened.
    void reach(Before before);
    // Pops a menu up so Qt runs its aboutToShow handlers, and returns it once visible.
    QMenu *show(QMenu *menu, QWidget *anchor);
    // Clicks a named item of an open menu where it is drawn, after checking it can be clicked.
    void clickMenuItem(QMenu *menu, const QString &name);

    ScriptedDialogProvider *m_dialogs = nullptr;
    // While it exists, dialogs go to m_dialogs. A test that needs real modal dialogs deletes it
    // and sets it to null, so the delete in cleanup does nothing.
    ScopedDialogProvider *m_scope = nullptr;
    // Holds a.bmp, b.jpg, c.wav, d.zip, e.txt and the sub folder. The last three files hold only
    // the four bytes "data", which is why list box sizes below come to 4.
    QTemporaryDir *m_dir = nullptr;
    // Owns the main window: cleanup deletes only this and then forgets m_main.
    Startup *m_startup = nullptr;
    // Set by start(); null until then, so helpers that use it may only run after start().
    TMainForm *m_main = nullptr;
};

void TestJourneys::init()
{
    // Each test reads settings as a first run would. largeIconsShowThumbnails depends on this for
    // its "on" row.
    test::clearSettings();
    // The help pages as the build ships them, beside cvnview.
    setHelpProgramFolder(QStringLiteral(CORVINA_PROGRAM_DIR));
    // The provider must exist before the scope that installs it, and cleanup deletes them in the
    // opposite order.
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    // A new temporary folder per test, so files a journey copies, moves or deletes never reach the
    // next one.
    m_dir = new QTemporaryDir;
    // One 32x24 dark cyan picture, saved both as a.bmp and as b.jpg, gives two image files of
    // different kinds.
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("a.bmp"))));
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("b.jpg"))));
    // Not a real sound, archive or text of note: each holds four bytes. Tests that need a real
    // archive build one, and the player test installs a fake backend.
    for (const char *name : {"c.wav", "d.zip", "e.txt"}) {
        QFile f(m_dir->filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    // The only folder in the list. Its size counts as 0 in the list box total, and Enter on it
    // changes the directory.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
}

void TestJourneys::cleanup()
{
    // A popup left open, for example when a check failed before the test hid it, is still a
    // top-level widget, so every visible QMenu is hidden before the window goes.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(w))
            menu->hide();
    // The window goes while the scripted provider still exists, and m_main is only cleared because
    // the Startup object owned it.
    delete m_startup;
    m_startup = nullptr;
    m_main = nullptr;
    delete m_scope;
    delete m_dialogs;
    // The folder's contents, including files named by raw bytes, are removed through the test
    // helper before the QTemporaryDir object is deleted.
    test::removeTree(m_dir->path());
    delete m_dir;
}

TMainForm *TestJourneys::start()
{
    // The arguments look like a command line of the program name plus the folder, so the window
    // opens listing the temporary folder.
    m_startup = new Startup({QStringLiteral("cvnview"), m_dir->path()});
    m_main = m_startup->mainForm();
    // An inactive window would not get shortcuts or focus. A timeout only warns, so the key checks
    // that follow report the real failure.
    m_main->show();
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main))
        qWarning("the main window did not become active");
    // Every file shows, not only the default filter's kinds.
    m_main->fileList()->setMask(QStringLiteral("*.*"));
    // Several tests send keys to QApplication::focusWidget(), so the file list must hold focus
    // from the start.
    m_main->fileList()->currentView()->setFocus();
    return m_main;
}

QAbstractItemView *TestJourneys::view() const
{
    return m_main->fileList()->currentView();
}

QRect TestJourneys::itemRect(const QString &name) const
{
    // A linear scan over the list's rows, comparing the displayed name. visualRect can lie outside
    // the viewport for a row that is scrolled away, so callers that may meet a long list scroll
    // first.
    TFileList *list = m_main->fileList();
    for (int row = 0; row < list->count(); ++row)
        if (list->name(row) == name)
            return view()->visualRect(view()->model()->index(row, 0));
    // An empty QRect is invalid, which is the "not listed" answer callers test for.
    return {};
}

QRect TestJourneys::nativeItemRect(const QByteArray &name)
{
    TFileList *list = m_main->fileList();
    // directory() ends in '/', so the folder's bytes plus the name's bytes form the full native
    // path. Comparing bytes tells apart two names that display alike.
    for (int row = 0; row < list->count(); ++row)
        if (list->nativePath(row) == QFile::encodeName(list->directory()) + name) {
            view()->scrollTo(view()->model()->index(row, 0)); // the list may be short
            // Read after scrollTo, so the rectangle is where the item is drawn now.
            return view()->visualRect(view()->model()->index(row, 0));
        }
    // No row carries those bytes: the invalid rectangle lets callers assert that a deleted file's
    // row is gone.
    return {};
}

void TestJourneys::clickItem(const QString &name, Qt::KeyboardModifiers modifiers)
{
    const QRect rect = itemRect(name);
    // A click at an invalid rectangle's centre would land on nothing, so the missing item is
    // reported by name first.
    QVERIFY2(rect.isValid(), qPrintable(name));
    // The click goes to the viewport, where item views take mouse events, at the centre of the
    // item's rectangle.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, rect.center());
}

void TestJourneys::rightClickItem(const QString &name)
{
    const QRect rect = itemRect(name);
    // The name is reported before any click, as in clickItem.
    QVERIFY2(rect.isValid(), qPrintable(name));
    contextClick(view()->viewport(), rect.center());
}

// The right button, then the context menu request the platform makes of it.
void TestJourneys::contextClick(QWidget *target, const QPoint &pos)
{
    // The press reaches the view's own mouse handling, so the row under it becomes current as for
    // a user.
    QTest::mousePress(target, Qt::RightButton, {}, pos);
    QTest::mouseRelease(target, Qt::RightButton, {}, pos);
    // QTest's mouse functions raise no context-menu event, so the request is built here with both
    // the local point and its global position.
    QContextMenuEvent request(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    // Sent, not posted, so the view's context-menu handler has run when this returns. The menu
    // itself may still appear later, which is why callers wait with QTRY.
    QApplication::sendEvent(target, &request);
}

void TestJourneys::reach(Before before)
{
    const QString dir = m_dir->path() + QLatin1Char('/');
    switch (before) {
    case Before::Nothing: break;
    // A single click on a plain text file makes it the whole selection.
    case Before::ClickFile: clickItem(QStringLiteral("e.txt")); break;
    case Before::ClickFolder: clickItem(QStringLiteral("sub")); break;
    case Before::ClickZip: clickItem(QStringLiteral("d.zip")); break;
    case Before::ClickBitmap: clickItem(QStringLiteral("a.bmp")); break;
    // Both list box states start the same way: a.bmp and b.jpg selected and Insert adds them, so
    // the box holds exactly 2 entries.
    case Before::ListBoxFull:
    case Before::ListBoxEntrySelected: {
        clickItem(QStringLiteral("a.bmp"));
        clickItem(QStringLiteral("b.jpg"), Qt::ControlModifier);
        QTest::keyClick(view(), Qt::Key_Insert);
        QCOMPARE(m_main->listBoxModel()->count(), 2);
        // Clicking the first entry's centre selects that one entry in the list box, for the rows
        // that test Remove and Copy.
        if (before == Before::ListBoxEntrySelected) {
            QAbstractItemView *box = m_main->listBox();
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualRect(box->model()->index(0, 0)).center());
            QCOMPARE(m_main->listBoxModel()->selectedCount(), 1);
        }
        break;
    }
    }
}

// Shown by Qt, so its aboutToShow runs as for the user.
QMenu *TestJourneys::show(QMenu *menu, QWidget *anchor)
{
    // Opened 10 pixels into the anchor. qWaitFor gives up after its default timeout with only a
    // warning, and the menu is returned either way so the caller's checks report the failure.
    menu->popup(anchor->mapToGlobal(QPoint(10, 10)));
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        qWarning("menu did not show");
    return menu;
}

void TestJourneys::clickMenuItem(QMenu *menu, const QString &name)
{
    // The action must be visible and enabled: Qt ignores a click on a disabled item, and a hidden
    // item has no geometry in the menu.
    QAction *item = m_main->action(name);
    QVERIFY2(item && item->isVisible() && item->isEnabled(), qPrintable(name));
    // Clicked at the centre of the item's geometry, so QMenu triggers it as it does for a user.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void TestJourneys::fileMenu_data()
{
    // Each row pairs a starting state with a checkItems string. Items a row leaves out are not
    // checked for that row.
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("expected");
    // With nothing selected, the file commands are disabled and the ZIP items are hidden.
    QTest::newRow("nothing selected")
        << Before::Nothing
        << "Copy1=off Move1=off Delete1=off ConvertImage1=off CompressToZIP2=hidden ViewZIP2=hidden CloseFile1=off";
    // A text file selected: file commands are enabled, ZIP compression is offered, and extraction
    // is hidden because the file is no archive.
    QTest::newRow("a file")
        << Before::ClickFile
        << "Copy1=on Rename1=on ConvertImage1=on CompressToZIP2=shown ViewAsText1=shown ExtractZIP2=hidden";
    // A folder is copyable, but the two viewers for file contents are hidden.
    QTest::newRow("a folder") << Before::ClickFolder << "Copy1=on ViewAsText1=hidden ViewAsBinary1=hidden";
    // d.zip is picked by its extension here: its contents are just "data".
    QTest::newRow("a zip current") << Before::ClickZip << "ExtractZIP2=shown ViewZIP2=shown SendAsAttachments1=shown";
    // Clicking a bitmap shows it, which enables Close File.
    QTest::newRow("a bitmap shown") << Before::ClickBitmap << "CloseFile1=on ViewZIP2=hidden";
}

void TestJourneys::fileMenu()
{
    QFETCH(Before, before);
    QFETCH(QString, expected);
    start();
    // The state is reached before the menu opens, because its item states are set while it shows.
    reach(before);
    // Shown through Qt, anchored to the main window, so the menu's aboutToShow handler decides the
    // states checked next.
    QMenu *menu = show(m_main->popup(QStringLiteral("File1")), m_main);
    checkItems(m_main, expected);
    menu->hide();
}

void TestJourneys::fileListMenu_data()
{
    // The file list's context menu checked for each kind of row the folder holds.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bitmap")
        << "a.bmp"
        << "ExploreFolder=hidden ViewZIP1=hidden ExtractZIP=hidden SetAsDesktopWallpaper1=shown ViewAsText=shown "
           "CompressToZIP=shown Send1=shown";
    QTest::newRow("folder")
        << "sub"
        << "ExploreFolder=shown ViewAsText=hidden ViewAsBinary=hidden SetAsDesktopWallpaper1=hidden ViewZIP1=hidden";
    // The archive items show for d.zip by its name.
    QTest::newRow("zip") << "d.zip"
                         << "ViewZIP1=shown ExtractZIP=shown ExploreFolder=hidden SetAsDesktopWallpaper1=hidden";
    QTest::newRow("text") << "e.txt"
                          << "ViewAsBinary=shown SetAsDesktopWallpaper1=hidden ViewZIP1=hidden";
}

void TestJourneys::fileListMenu()
{
    QFETCH(QString, item);
    QFETCH(QString, expected);
    start();
    // The right click makes the row current, and the window then opens its own popup.
    rightClickItem(item);
    QMenu *menu = m_main->popup(QStringLiteral("FileListPopup1"));
    // The popup opens from the window's context-menu handling, so the test waits for it with QTRY
    // instead of assuming it is up.
    QTRY_VERIFY(menu->isVisible());
    // A right click must make the clicked file current, not just select it.
    QCOMPARE(m_main->state().currentFile(), m_dir->filePath(item));
    checkItems(m_main, expected);
    menu->hide();
}

void TestJourneys::listBoxMenu_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("expected");
    // With an empty list box, only the commands that fill the list or show the panel stay enabled.
    QTest::newRow("empty")
        << Before::Nothing
        << "LConvert=off SaveToFile2=off AppendFromFile1=off ClearList1=off LDelete=off CompressToZIP1=off "
           "Removefromlistbox1=off LoadFromFile1=on ShowListboxPanel1=on";
    // Entries present but none selected: list-wide commands are enabled, but removing an entry is
    // not.
    QTest::newRow("full")
        << Before::ListBoxFull
        << "LConvert=on SaveToFile2=on ClearList1=on SlideShow2=on Removefromlistbox1=off LoadFromFile1=on";
    // One entry selected enables the commands that work on selected entries.
    QTest::newRow("an entry selected") << Before::ListBoxEntrySelected << "Removefromlistbox1=on LCopy=on";
}

void TestJourneys::listBoxMenu()
{
    QFETCH(Before, before);
    QFETCH(QString, expected);
    start();
    reach(before);
    // The click point picks the row's case: on the selected entry's centre, or three pixels above
    // the viewport's bottom edge, below every entry.
    QWidget *viewport = m_main->listBox()->viewport();
    // On the selected entry, or on the empty part below the entries (which
    // clears the selection).
    QListView *box = m_main->listBox();
    // Only used in the entry-selected row. For the empty box it is the rectangle of an invalid
    // index and is never clicked.
    const QRect first = box->visualRect(box->model()->index(0, 0));
    // For the "full" row, the click below the entries clears the selection made nowhere else,
    // which is why Removefromlistbox1 is expected off.
    contextClick(viewport,
                 before == Before::ListBoxEntrySelected ? first.center()
                                                        : QPoint(viewport->width() / 2, viewport->height() - 3));
    QMenu *menu = m_main->popup(QStringLiteral("ListPopup"));
    QTRY_VERIFY(menu->isVisible());
    checkItems(m_main, expected);
    // Its groups are set apart: Compress To ZIP starts one.
    const QList<QAction *> items = menu->actions();
    // indexOf gives -1 when the item is not in this menu, which fails the first half of the check
    // before at() is reached.
    const qsizetype zip = items.indexOf(m_main->action(QStringLiteral("CompressToZIP1")));
    QVERIFY(zip > 0 && items.at(zip - 1)->isSeparator());
    menu->hide();
}

void TestJourneys::shortcutAfterMenuOpenedDisabled()
{
    start();
    // Opening the menu with nothing selected disables ConvertImage1. The rest of the test shows
    // that the key does not stay bound to that stale state.
    QMenu *menu = show(m_main->popup(QStringLiteral("File1")), m_main);
    QVERIFY(!m_main->action(QStringLiteral("ConvertImage1"))->isEnabled());
    menu->hide();
    clickItem(QStringLiteral("a.bmp"));
    // Two files selected after the menu closed: the F6 shortcut must look at the selection again.
    clickItem(QStringLiteral("b.jpg"), Qt::ControlModifier);
    QCOMPARE(m_main->fileList()->selectedCount(), 2);
    // Emptied before each press, so only dialogs opened by that key are counted.
    m_dialogs->dialogsShown.clear();
    QTest::keyClick(view(), Qt::Key_F6);
    // F6 reaching any dialog counts as opening the conversion.
    QVERIFY2(!m_dialogs->dialogsShown.isEmpty(), "F6 did not open the conversion");
    // And the other way: with nothing selected the key does nothing.
    m_main->fileList()->setSelected(0, false);
    m_main->fileList()->setSelected(1, false);
    // Every row is unselected, so F6 has nothing to convert.
    for (int row = 0; row < m_main->fileList()->count(); ++row)
        m_main->fileList()->setSelected(row, false);
    m_dialogs->dialogsShown.clear();
    QTest::keyClick(view(), Qt::Key_F6);
    // No dialog at all may appear: not even a message saying nothing is selected.
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
}

void TestJourneys::imageKeysFollowCurrentFile()
{
    start();
    // The starting check state is read first, so the test holds whatever the defaults make it.
    QAction *center = m_main->action(QStringLiteral("CenterImage1"));
    const bool centred = center->isChecked();
    // A right click makes the picture current without showing it.
    rightClickItem(QStringLiteral("b.jpg"));
    QTRY_VERIFY(m_main->popup(QStringLiteral("FileListPopup1"))->isVisible());
    m_main->popup(QStringLiteral("FileListPopup1"))->hide();
    QCOMPARE(m_main->state().currentFile(), m_dir->filePath(QStringLiteral("b.jpg")));
    // Ctrl+R toggles centring for a picture that is current but not shown.
    QTest::keyClick(view(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(center->isChecked(), !centred);
    // The new state is stored at once under the Image key, not only on exit.
    QCOMPARE(test::readValue(QStringLiteral("\\Image"), QStringLiteral("CenterImage")).toBool(), !centred);
    // A text file current: the picture keys do nothing.
    rightClickItem(QStringLiteral("e.txt"));
    QTRY_VERIFY(m_main->popup(QStringLiteral("FileListPopup1"))->isVisible());
    m_main->popup(QStringLiteral("FileListPopup1"))->hide();
    // The text file is now current, so the same key leaves both the action and the setting as they
    // were.
    QTest::keyClick(view(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(center->isChecked(), !centred);
}

void TestJourneys::insertKeys_data()
{
    // Stored as int and turned back into Qt::KeyboardModifiers when the key is pressed.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("adds");
    QTest::newRow("Insert") << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+Insert") << int(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Shift+Insert") << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("Alt+Ctrl+Insert") << int(Qt::ControlModifier | Qt::AltModifier) << true;
    // Only Ctrl+Insert, alone, is listed as not adding.
    QTest::newRow("Ctrl+Insert") << int(Qt::ControlModifier) << false;
}

void TestJourneys::insertKeys()
{
    QFETCH(int, modifiers);
    QFETCH(bool, adds);
    start();
    const QString jpg = m_dir->filePath(QStringLiteral("b.jpg"));
    const QString bmp = m_dir->filePath(QStringLiteral("a.bmp"));
    // One entry already listed before the key is pressed.
    m_main->listBoxModel()->addPaths({bmp});
    clickItem(QStringLiteral("a.bmp"));
    clickItem(QStringLiteral("b.jpg"), Qt::ControlModifier);
    // Worked case: a.bmp is already listed and a.bmp and b.jpg are selected. An adding key leaves
    // {a.bmp, b.jpg}: a.bmp is not listed twice and b.jpg comes after it. For Ctrl+Insert the test
    // expects the box to end up empty, the pre-added entry included.
    QTest::keyClick(view(), Qt::Key_Insert, Qt::KeyboardModifiers(modifiers));
    if (adds)
        QCOMPARE(m_main->listBoxModel()->paths(), (QStringList{bmp, jpg}));
    else
        QVERIFY(m_main->listBoxModel()->paths().isEmpty());
}

void TestJourneys::addFromMenuTakesFolders()
{
    start();
    // The folder and the file are selected with the mouse, and then the file is right-clicked,
    // which keeps both selected.
    clickItem(QStringLiteral("sub"));
    clickItem(QStringLiteral("e.txt"), Qt::ControlModifier);
    rightClickItem(QStringLiteral("e.txt"));
    QMenu *menu = m_main->popup(QStringLiteral("FileListPopup1"));
    QTRY_VERIFY(menu->isVisible());
    QAction *add = m_main->action(QStringLiteral("Addtolistbox1"));
    // Clicked by its geometry in the real popup, not triggered, so the handler sees the selection
    // the menu was opened on.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(add).center());
    const QString sub = m_dir->filePath(QStringLiteral("sub"));
    const QString txt = m_dir->filePath(QStringLiteral("e.txt"));
    // Entries follow the selection's order: the folder, then the text file.
    QTRY_COMPARE(m_main->listBoxModel()->paths(), (QStringList{sub, txt}));
    QCOMPARE(m_main->state().listBoxTotalSize(), qint64(4)); // the folder counts 0
    // Adding every row after two are already listed must not duplicate them: the count ends equal
    // to the file list's row count.
    m_main->action(QStringLiteral("AddAllFilesToListBox1"))->trigger();
    QCOMPARE(m_main->listBoxModel()->count(), m_main->fileList()->count());
}

void TestJourneys::folderChangeClearsListBoxByOption_data()
{
    // The ClearListAlways option decides whether changing folder empties the list box.
    QTest::addColumn<bool>("clearAlways");
    QTest::newRow("checked") << true;
    QTest::newRow("unchecked") << false;
}

void TestJourneys::folderChangeClearsListBoxByOption()
{
    QFETCH(bool, clearAlways);
    start();
    // Set on the options form the window owns, so the rest of the journey reads it as a user's
    // choice.
    m_main->optForm()->setChecked("ClearListAlways", clearAlways);
    clickItem(QStringLiteral("a.bmp"));
    QTest::keyClick(view(), Qt::Key_Insert);
    QCOMPARE(m_main->listBoxModel()->count(), 1);
    // Into the subfolder with Enter, as the user does.
    clickItem(QStringLiteral("sub"));
    // Enter on a focused folder row opens it, as the user does.
    QTest::keyClick(view(), Qt::Key_Return);
    // The directory is reported with a trailing '/', so the expected path adds one.
    QTRY_COMPARE(m_main->fileList()->directory(), m_dir->filePath(QStringLiteral("sub")) + QLatin1Char('/'));
    QCOMPARE(m_main->listBoxModel()->count(), clearAlways ? 0 : 1);
    // The total size follows the entries: 0 once cleared, otherwise the size of a.bmp on disk.
    QCOMPARE(m_main->state().listBoxTotalSize(),
             clearAlways ? qint64(0) : QFileInfo(m_dir->filePath(QStringLiteral("a.bmp"))).size());
}

void TestJourneys::dropOnListBoxAddsPaths()
{
    start();
    const QString sub = m_dir->filePath(QStringLiteral("sub"));
    const QString txt = m_dir->filePath(QStringLiteral("e.txt"));
    QMimeData data;
    // Both URLs are local files: one folder and the four-byte text file.
    data.setUrls({QUrl::fromLocalFile(sub), QUrl::fromLocalFile(txt)});
    QWidget *target = m_main->listBox()->viewport();
    const QPoint at(10, 10);
    // The view accepts a drop only after an accepted enter event, so each step is sent in the
    // order a real drag makes them.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // A move event comes between enter and drop, as in a real drag. Its result is not checked.
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // Entries keep the URLs' order. The total is 0 for the folder plus 4 for e.txt, which makes 4.
    QCOMPARE(m_main->listBoxModel()->paths(), (QStringList{sub, txt}));
    QCOMPARE(m_main->state().listBoxTotalSize(), qint64(4));
    // The same files again add nothing.
    QDropEvent again(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &again);
    QCOMPARE(m_main->listBoxModel()->count(), 2);
}

void TestJourneys::enterInSelectDialogDoesNotPreview()
{
    // Real modal dialogs: Enter is pressed in the select dialog itself, and
    // its release then reaches the file list, as on a desktop.
    delete m_scope;
    // Without the scope, dialogs run as real modal ones, so this test itself must close whatever
    // opens.
    m_scope = nullptr;
    start();
    // The list's focus rests on a file that is not current, as after a
    // folder opens.
    TFileList *list = m_main->fileList();
    // The file list's focus is set by code, so b.jpg is focused but nothing is previewed or
    // current yet.
    for (int row = 0; row < list->count(); ++row)
        if (list->name(row) == QLatin1String("b.jpg"))
            list->setFocusedIndex(row);
    QCOMPARE(list->focusedPath(), m_dir->filePath(QStringLiteral("b.jpg")));
    const QString current = m_main->state().currentFile();
    QVERIFY(current.isEmpty());
    bool accepted = false;
    // A zero timer fires inside the dialog's modal loop that Ctrl+S starts, because exec keeps
    // processing events. If no modal dialog is up, accepted stays false and the check below fails.
    QTimer::singleShot(0, this, [&accepted] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // The mask edit is found by its object name. Typing "*.bmp" makes the selection in the
        // list a.bmp alone.
        auto *mask = dialog->findChild<QLineEdit *>(QStringLiteral("SelectMask"));
        if (mask)
            mask->setText(QStringLiteral("*.bmp"));
        // Only the press goes to the dialog. The matching release is sent to the file list later,
        // where a desktop would deliver it.
        QTest::keyPress(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
        accepted = !dialog->isVisible();
    });
    // keyClick returns only after the dialog's modal loop ends, so accepted is already set.
    QTest::keyClick(view(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(accepted);
    QCOMPARE(m_main->fileList()->selectedPaths(), QStringList{m_dir->filePath(QStringLiteral("a.bmp"))});
    // The stray release reaches the list with b.jpg focused. It must not preview that file, so the
    // current file stays empty.
    QTest::keyRelease(view(), Qt::Key_Return);
    QCOMPARE(m_main->state().currentFile(), current);
    // The list's own keys still preview on release.
    QTest::keyClick(view(), Qt::Key_Down);
    QVERIFY(m_main->state().currentFile() != current);
}

void TestJourneys::applyingOptionsShowsPlayerAgain()
{
    start();
    // The fake backend goes in before c.wav is clicked, so the four-byte "sound" plays through it
    // and not a real device.
    auto backend = std::make_unique<test::FakeMediaBackend>();
    m_main->player()->setBackend(std::move(backend));
    clickItem(QStringLiteral("c.wav"));
    // The player is marked in use as soon as the click returns. Its window may take longer to
    // show, hence QTRY.
    QVERIFY(m_main->state().playerInUse());
    QTRY_VERIFY(m_main->player()->isVisible());
    // Gone from the screen while the sound stays in use, as when a change of
    // its window flags takes it down.
    m_main->player()->hide();
    // Only a dialog with a Button1 child is accepted. Clicking it closes the dialog, and its
    // result becomes the return value. Any other dialog is rejected.
    m_dialogs->dialogHandler = [](QDialog *dialog) {
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("Button1"));
        if (!ok)
            return int(QDialog::Rejected);
        ok->click();
        return dialog->result();
    };
    // Ctrl+O opens the options. Accepting them must bring the hidden player window back while the
    // sound is still in use.
    QTest::keyClick(view(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(m_dialogs->dialogsShown.contains(QStringLiteral("OptForm")));
    QTRY_VERIFY(m_main->player()->isVisible());
}

void TestJourneys::headerClickKeepsSortItems()
{
    start();
    // A null cast means the list did not start in the details view, which the header click needs.
    auto *tree = qobject_cast<QTreeView *>(view());
    QVERIFY(tree); // details view by design default
    QHeaderView *header = tree->header();
    int sizeColumn = -1;
    // The Size column is found by its header text. It must be after column 0, the name column.
    for (int c = 0; c < header->count(); ++c)
        if (tree->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Size"))
            sizeColumn = c;
    QVERIFY(sizeColumn > 0);
    // Clicked five pixels into the section, so the click lands on the Size header and not on the
    // border before it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(sizeColumn) + 5, header->height() / 2));
    QCOMPARE(m_main->fileList()->sortOrder(), SortOrder::Size);
    // The main menu and the popup each have a Size item, and both must follow a header click.
    QVERIFY(m_main->action(QStringLiteral("SortSize1"))->isChecked());
    QVERIFY(m_main->action(QStringLiteral("PSortSize"))->isChecked());
    QVERIFY(!m_main->action(QStringLiteral("SortName1"))->isChecked());
    // The menu the other way round, and what is stored.
    m_main->action(QStringLiteral("SortType1"))->trigger();
    QCOMPARE(m_main->fileList()->sortOrder(), SortOrder::Type);
    QVERIFY(m_main->action(QStringLiteral("PSortType"))->isChecked());
    // Settings are written only when saved, so this call comes before reading the stored SortBy.
    m_main->SaveWindowSettings();
    TRegistry reg;
    QVERIFY(reg.OpenKey(settingsKey(), false));
    // SortBy holds the SortOrder value as an integer.
    QCOMPARE(reg.ReadInteger(QStringLiteral("SortBy")), int(SortOrder::Type));
}

void TestJourneys::pathBoxKeepsTextKeys()
{
    start();
    // Something for Ctrl+Z to clear if the window took it.
    m_main->listBoxModel()->addPaths({m_dir->filePath(QStringLiteral("a.bmp"))});
    TPathComboBox *box = m_main->pathComboBox();
    QLineEdit *edit = box->lineEdit();
    QVERIFY(edit);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // QLineEdit::setText clears the edit's undo history, so the Ctrl+Z below can only undo what
    // the key types after it.
    edit->setText(QStringLiteral("/tmp"));
    // The cursor goes to the end without selecting, so the typed character is appended and does
    // not replace the text.
    edit->end(false);
    // Keys go where the platform sends them: to the focused control.
    QWidget *focus = QApplication::focusWidget();
    // A keypad plus must type '+' into the focused edit: "/tmp" becomes "/tmp+".
    QTest::keyClick(focus, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(edit->text(), QStringLiteral("/tmp+"));
    // Ctrl+Z is the edit's undo, turning "/tmp+" back into "/tmp" and leaving the list box entry.
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("/tmp"));
    QCOMPARE(m_main->listBoxModel()->count(), 1);
    // Away from the text, Ctrl+Z clears the list box again.
    view()->setFocus();
    // With the file list focused, Ctrl+Z reaches the window's own command and empties the list
    // box.
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_main->listBoxModel()->count(), 0);
}

void TestJourneys::workingButtonsLookEnabled()
{
    // The theme's search paths are changed for this test, so the old ones are kept to put back at
    // the end.
    const QStringList oldPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(oldPaths + QStringList{QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Without the theme's symbolic icons the contrast numbers mean nothing, so the test is
    // skipped.
    if (QIcon::fromTheme(QStringLiteral("view-refresh-symbolic")).isNull())
        QSKIP("the Adwaita icon theme is not installed");
    start();
    for (const char *name : {"SpeedButton14", "SpeedButton6", "SpeedButton16"}) {
        auto *button = m_main->findChild<QToolButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        const QColor face = button->palette().color(QPalette::Button);
        // Contrast between the icon as drawn and the button face colour. An enabled icon must be
        // above 120, and a disabled one at least 40 below the enabled one.
        const double enabled = test::iconContrast(button->icon(), QIcon::Normal, face);
        const double disabled = test::iconContrast(button->icon(), QIcon::Disabled, face);
        QVERIFY2(enabled > 120, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(enabled)));
        QVERIFY2(disabled < enabled - 40,
                 qPrintable(QStringLiteral("%1: %2 vs %3").arg(QLatin1String(name)).arg(disabled).arg(enabled)));
    }
    QIcon::setThemeSearchPaths(oldPaths);
}

void TestJourneys::otherProgramFromTheFileListMenu()
{
    start();
    // Right-clicked, then Open With, Other Program clicked in the menus as
    // Qt shows them: the chooser asks about that file.
    rightClickItem(QStringLiteral("e.txt"));
    QMenu *menu = m_main->popup(QStringLiteral("FileListPopup1"));
    QTRY_VERIFY(menu->isVisible());
    QAction *openWith = m_main->action(QStringLiteral("OpenWith1"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(openWith).center());
    // Clicking Open With opens its submenu, which only exists once the item has one.
    QMenu *programs = openWith->menu();
    QTRY_VERIFY(programs && programs->isVisible());
    QString asked;
    // Records the chooser's label and rejects it, so no program is started.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        if (auto *form = qobject_cast<TOpenWithForm *>(dialog))
            asked = form->Label1->text();
        return int(QDialog::Rejected);
    };
    QAction *other = m_main->action(QStringLiteral("OtherProgram2"));
    QTest::mouseClick(programs, Qt::LeftButton, {}, programs->actionGeometry(other).center());
    // Exactly one dialog, the chooser, must have opened.
    QTRY_COMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("OpenWithForm")});
    // The label must name the right-clicked file in quotes.
    QVERIFY2(asked.contains(QStringLiteral("\"e.txt\"")), qPrintable(asked));
}

// Ctrl+D on the window, then an entry of the Bookmark menu shown by Qt.
void TestJourneys::bookmarkKeyAndMenu()
{
    start();
    const QString dir = m_dir->path() + QLatin1Char('/');
    const QString sub = m_dir->filePath(QStringLiteral("sub")) + QLatin1Char('/');
    // Bookmarks the starting folder, then enters sub and bookmarks it: the stored list is {dir,
    // sub}, in the order added.
    QTest::keyClick(view(), Qt::Key_D, Qt::ControlModifier);
    clickItem(QStringLiteral("sub"));
    QTest::keyClick(view(), Qt::Key_Return);
    QTRY_COMPARE(m_main->fileList()->directory(), sub);
    QTest::keyClick(view(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(m_main->bookmarkCommand().bookmarks(), (QStringList{dir, sub}));

    // Opened through Qt, so the bookmark entries are rebuilt as the menu shows.
    QMenu *menu = show(m_main->popup(QStringLiteral("Bookmark1")), m_main);
    const QList<QAction *> items = menu->actions();
    // Worked order: the list {dir, sub} shows the last one added first, so sub is "&1" at index 3
    // and dir is "&2" at index 4.
    QCOMPARE(items.size(), 5); // the two fixed items, the separator, two folders
    QCOMPARE(items.at(3)->text(), QStringLiteral("&1 ") + sub);
    QCOMPARE(items.at(4)->text(), QStringLiteral("&2 ") + dir);
    // Choosing dir opens it and moves it to the end of the list, which becomes {sub, dir}. This is
    // the list saved and the one read back.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items.at(4)).center());
    QTRY_COMPARE(m_main->fileList()->directory(), dir);
    QCOMPARE(m_main->pathComboBox()->path(), dir);
    QCOMPARE(m_main->bookmarkCommand().bookmarks(), (QStringList{sub, dir}));
    QCOMPARE(LoadBookmarks(), (QStringList{sub, dir}));
    // Rebuilt on the next showing, dir now heads the entries, and its data holds the path.
    QTRY_COMPARE(menu->actions().size(), 5);
    QCOMPARE(menu->actions().at(3)->data().toString(), dir);
}

void TestJourneys::dropOnFileList_data()
{
    // The drop point: empty space in the list, the sub folder's row, or empty space with the
    // dragged paths coming from the list box.
    QTest::addColumn<QString>("where");
    QTest::newRow("empty space") << "space";
    QTest::newRow("folder item") << "sub";
    QTest::newRow("list box entries") << "listbox";
}

// A real drop event on the list's viewport, Shift held as for a move: the
// source is told "copy" and keeps its file.
void TestJourneys::dropOnFileList()
{
    QFETCH(QString, where);
    start();
    // The dropped file lives outside the listed folder, so a copy into it is something new to
    // check for.
    QTemporaryDir outside;
    const QString file = outside.filePath(QStringLiteral("dropped.txt"));
    test::writeFile(file, "x");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QWidget *target = view()->viewport();
    // Three pixels inside the viewport's bottom-right corner, checked to be on no item, unless the
    // row drops onto sub.
    QPoint at(target->width() - 3, target->height() - 3);
    if (where == QLatin1String("sub"))
        at = itemRect(QStringLiteral("sub")).center();
    else
        QVERIFY(!view()->indexAt(at).isValid());
    if (where == QLatin1String("listbox")) {
        // For the list box row, the entry dragged is the outside file (row 1), selected by a
        // click.
        m_main->listBoxModel()->addPaths({m_dir->filePath(QStringLiteral("e.txt")), file});
        QAbstractItemView *box = m_main->listBox();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualRect(box->model()->index(1, 0)).center());
        // The list box's own drag would set this flag. It is set by hand because no real drag is
        // started here.
        m_main->state().setDragFromListBox(true); // as the list box's own drag sets it
    }
    // One scripted "Yes" for the drop question.
    m_dialogs->messageAnswers = {MbYes};

    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // Shift asks for a move, yet the enter event must report Copy, so the dragging source keeps
    // its file.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // The question and the copy come after the event has returned.
    QVERIFY(m_dialogs->messages.isEmpty());
    if (where != QLatin1String("listbox"))
        QTRY_COMPARE(m_dialogs->messages.size(), 1);
    // A copy, never a move: the source file is still there.
    QVERIFY(QFileInfo::exists(file));

    const QString inCurrent = m_dir->filePath(QStringLiteral("dropped.txt"));
    const QString inSub = m_dir->filePath(QStringLiteral("sub/dropped.txt"));
    if (where == QLatin1String("listbox")) {
        // Dropping list box entries back on the list only takes the dragged entry out of the box
        // and clears the flag. No file is copied and no question is asked.
        QCOMPARE(m_main->listBoxModel()->paths(), QStringList{m_dir->filePath(QStringLiteral("e.txt"))});
        QVERIFY(!m_main->state().dragFromListBox());
        QVERIFY(!QFileInfo::exists(inCurrent));
        QVERIFY(m_dialogs->messages.isEmpty());
        return;
    }
    QCOMPARE(m_dialogs->messages.size(), 1);
    // The question names the target folder with a trailing '/': sub for a drop on its row, or the
    // listed folder for empty space.
    const QString folder =
        where == QLatin1String("sub") ? m_dir->filePath(QStringLiteral("sub/")) : m_dir->path() + QLatin1Char('/');
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Are you sure you want to drop 1 item(s)\nto %1?").arg(folder));
    // The file lands only in the folder the drop named.
    QCOMPARE(QFileInfo::exists(inSub), where == QLatin1String("sub"));
    QCOMPARE(QFileInfo::exists(inCurrent), where == QLatin1String("space"));
    // Dropped into the current folder, the list shows the copy at once.
    QCOMPARE(itemRect(QStringLiteral("dropped.txt")).isValid(), where == QLatin1String("space"));
}

// A name that is not UTF-8 beside the file its lossy spelling names: the
// list box keeps the real bytes, so its copy, drag and delete reach only
// that file.
void TestJourneys::listBoxCommandsReachNameBytes()
{
    // Native bytes of the folder with a trailing '/', for paths that QString could not hold
    // exactly.
    const QByteArray dir = QFile::encodeName(m_dir->path()) + '/';
    const QByteArray odd = "\xff\xfe.txt";
    const QByteArray lookAlike = "\xef\xbf\xbd\xef\xbf\xbd.txt"; // what odd shows as
    // Two files whose names display alike. Their contents, "odd" and "look-alike", tell which one
    // a command touched.
    test::writeNativeFile(dir + odd, "odd");
    test::writeNativeFile(dir + lookAlike, "look-alike");
    start();
    const QRect item = nativeItemRect(odd);
    QVERIFY(item.isValid());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, item.center());
    // The odd file alone is clicked and added, so the total is 3, the length of "odd".
    QTest::keyClick(view(), Qt::Key_Insert);
    ListBoxModel *box = m_main->listBoxModel();
    QCOMPARE(box->count(), 1);
    QCOMPARE(m_main->state().listBoxTotalSize(), qint64(3));
    // Shown as the file list shows it; dragged out by its bytes.
    QCOMPARE(box->data(box->index(0)).toString(), QString::fromUtf8(dir + lookAlike));
    const std::unique_ptr<QMimeData> drag(box->mimeData({box->index(0)}));
    // The drag's URI list carries the folder percent-encoded with '/' kept, then the odd name's
    // own bytes as percent escapes. It ends with a CRLF as a uri-list line does.
    QCOMPARE(drag->data(QStringLiteral("text/uri-list")), "file://" + dir.toPercentEncoding("/") + "%FF%FE.txt\r\n");

    // Fills the target dialog with sub and accepts it. Any other dialog is rejected.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TTargetForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->TargetDir->setEditText(m_dir->filePath(QStringLiteral("sub")));
        form->Button1->click();
        return form->result();
    };
    // Ctrl+F8 copies the list box entries: only the odd file reaches sub, with its own contents,
    // and nothing is asked.
    QTest::keyClick(view(), Qt::Key_F8, Qt::ControlModifier);
    QCOMPARE(test::readNativeFile(dir + "sub/" + odd), QByteArray("odd"));
    QVERIFY(!test::existsNative(dir + "sub/" + lookAlike));
    QVERIFY(m_dialogs->messages.isEmpty());

    // Every question gets Yes, including the delete confirmation.
    m_dialogs->defaultMessageAnswer = MbYes;
    // Ctrl+Delete deletes the list box entries: the odd file goes, and both the look-alike and the
    // copy in sub stay.
    QTest::keyClick(view(), Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(!test::existsNative(dir + odd));
    QCOMPARE(test::readNativeFile(dir + lookAlike), QByteArray("look-alike"));
    QCOMPARE(test::readNativeFile(dir + "sub/" + odd), QByteArray("odd"));
    // The entry of the deleted file leaves the list box, and its item the list.
    QCOMPARE(box->count(), 0);
    // The odd file's row leaves the list while the look-alike's row stays, so rows are matched by
    // bytes here too.
    QVERIFY(!nativeItemRect(odd).isValid());
    QVERIFY(nativeItemRect(lookAlike).isValid());
}

// A picture whose name is not UTF-8, clicked beside the file its lossy
// spelling names: the preview shows that picture, not the look-alike.
void TestJourneys::previewOfNameBytesShowsThatFile()
{
    const QByteArray dir = QFile::encodeName(m_dir->path()) + '/';
    const QByteArray odd = "\xff\xfe.png";
    const QByteArray lookAlike = "\xef\xbf\xbd\xef\xbf\xbd.png";
    // Writes a 16x12 picture as PNG bytes to a native path, which QImage::save could not name.
    auto write = [](const QByteArray &path, QRgb colour) {
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        test::writeNativeFile(path, png);
    };
    // Red for the odd name and blue for the look-alike, so one pixel shows which file was
    // previewed.
    write(dir + odd, qRgb(255, 0, 0));
    write(dir + lookAlike, qRgb(0, 0, 255));
    start();
    const QRect item = nativeItemRect(odd);
    QVERIFY(item.isValid());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, item.center());
    TPMultiImage *image = m_main->imageView();
    QTRY_VERIFY(image->hasPicture() && image->isVisible());
    // The preview's first pixel is red, so the odd file was read, not the look-alike.
    QCOMPARE(image->picture().pixel(0, 0), qRgb(255, 0, 0));
    QVERIFY(m_dialogs->messages.isEmpty());

    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, nativeItemRect(lookAlike).center());
    // Clicking the look-alike switches the preview to blue. QTRY waits for the new picture.
    QTRY_COMPARE(image->picture().pixel(0, 0), qRgb(0, 0, 255));
}

// A drag of the file list's selection names each file by its bytes.
void TestJourneys::dragFromFileListCarriesNameBytes()
{
    const QByteArray dir = QFile::encodeName(m_dir->path()) + '/';
    // A name with a byte that is not UTF-8, a space and a '#', all of which need escaping in a
    // URI.
    test::writeNativeFile(dir + "caf\xe9 #1.txt", "odd");
    start();
    clickItem(QStringLiteral("e.txt"));
    // Ctrl-click adds the native-named row to the e.txt selection.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      nativeItemRect("caf\xe9 #1.txt").center());
    const std::unique_ptr<QMimeData> drag(m_main->fileList()->createDragData());
    const QByteArray folder = "file://" + dir.toPercentEncoding("/");
    const QByteArray list = drag->data(QStringLiteral("text/uri-list"));
    // The two lines may come in either order. Spaces become %20 and '#' becomes %23, and the odd
    // byte stays one escaped byte.
    QVERIFY2(list == folder + "caf%E9%20%231.txt\r\n" + folder + "e.txt\r\n"
                 || list == folder + "e.txt\r\n" + folder + "caf%E9%20%231.txt\r\n",
             list.constData());
    // What a drop elsewhere reads back from it.
    const DroppedFiles back = decodeUriList(drag.get());
    QVERIFY(back.paths.contains(dir + "caf\xe9 #1.txt"));
}

// A drop on a folder item whose name is not UTF-8 copies into that folder,
// not into the folder its lossy spelling names.
void TestJourneys::dropOnFolderItemNamedInBytes()
{
    const QByteArray dir = QFile::encodeName(m_dir->path()) + '/';
    const QByteArray odd = "\xff-in";
    const QByteArray lookAlike = "\xef\xbf\xbd-in";
    // Made with POSIX mkdir so the folder names are the exact bytes. 0755 gives the owner write
    // access for the copy.
    QVERIFY(::mkdir((dir + odd).constData(), 0755) == 0);
    QVERIFY(::mkdir((dir + lookAlike).constData(), 0755) == 0);
    QTemporaryDir outside;
    const QString file = outside.filePath(QStringLiteral("dropped.txt"));
    test::writeFile(file, "x");
    start();
    // Without the confirmation nothing is asked, so the empty message list below proves no error
    // box appeared.
    m_main->optForm()->setChecked("ConfirmFileDrop", false);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // The drop point is the odd folder's row, found by its bytes, not its display text.
    const QPoint at = nativeItemRect(odd).center();
    QWidget *target = view()->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // The copy happens after the event returns, so the test waits for the file.
    QTRY_VERIFY(test::existsNative(dir + odd + "/dropped.txt"));
    QCOMPARE(test::readNativeFile(dir + odd + "/dropped.txt"), QByteArray("x"));
    QVERIFY(!test::existsNative(dir + lookAlike + "/dropped.txt"));
    QVERIFY(m_dialogs->messages.isEmpty());
}

// F8 copies the selection to the folder typed in the target dialog; F7
// moves, and the moved file leaves the list.
void TestJourneys::copyAndMoveByKeys()
{
    start();
    const QString sub = m_dir->filePath(QStringLiteral("sub"));
    // The same handler serves F8 and F7: it types sub into the target dialog and accepts it.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TTargetForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->TargetDir->setEditText(sub);
        form->Button1->click();
        return form->result();
    };
    clickItem(QStringLiteral("a.bmp"));
    clickItem(QStringLiteral("e.txt"), Qt::ControlModifier);
    // F8 copies both selected files and opens only the target dialog, with no question.
    QTest::keyClick(view(), Qt::Key_F8);
    QCOMPARE(m_dialogs->dialogsShown, QList<QString>{QStringLiteral("TargetForm")});
    QVERIFY(QFile::exists(sub + QStringLiteral("/a.bmp")));
    QCOMPARE(test::readFile(sub + QStringLiteral("/e.txt")), QByteArray("data"));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("e.txt"))));

    // The earlier copy is removed first, so the move below meets no file already at its target.
    QFile::remove(sub + QStringLiteral("/e.txt"));
    clickItem(QStringLiteral("e.txt"));
    // F7 moves the single selected file: its contents arrive in sub, and the source and its row
    // are gone.
    QTest::keyClick(view(), Qt::Key_F7);
    QCOMPARE(test::readFile(sub + QStringLiteral("/e.txt")), QByteArray("data"));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("e.txt"))));
    QVERIFY(!itemRect(QStringLiteral("e.txt")).isValid());
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Delete asks the engine's question, then F2 renames the focused file.
void TestJourneys::deleteAndRenameByKeys()
{
    start();
    // Every question is answered Yes, so the delete goes ahead after its one confirmation.
    m_dialogs->defaultMessageAnswer = MbYes;
    clickItem(QStringLiteral("c.wav"));
    // Delete asks once, naming c.wav, and then removes the file and its row.
    QTest::keyClick(view(), Qt::Key_Delete);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages.first().text.contains(QStringLiteral("c.wav")));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("c.wav"))));
    QVERIFY(!itemRect(QStringLiteral("c.wav")).isValid());

    m_dialogs->dialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TRenameForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        // A new name that differs only in case from the old one.
        form->NewName->setText(QStringLiteral("E.TXT"));
        form->BitBtn1->click();
        return form->result();
    };
    clickItem(QStringLiteral("e.txt"));
    // F2 renames the clicked file. Only the new spelling exists afterwards, and the list shows it.
    QTest::keyClick(view(), Qt::Key_F2);
    QCOMPARE(test::readFile(m_dir->filePath(QStringLiteral("E.TXT"))), QByteArray("data"));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("e.txt"))));
    QVERIFY(itemRect(QStringLiteral("E.TXT")).isValid());
}

// Ctrl+N makes the folder named in the real dialog; Delete puts a file in
// the Trash, Shift+Delete removes one for good.
void TestJourneys::newFolderAndDeleteForGoodByKeys()
{
    start();
    // Types a folder name containing a space and accepts the dialog. Other dialogs are rejected.
    m_dialogs->dialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TNewFolderForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->NewFolder->setText(QStringLiteral("made here"));
        form->BitBtn1->click();
        return form->result();
    };
    m_dialogs->defaultMessageAnswer = MbYes;
    // Ctrl+N asks one question, "Create <full path>?", answered Yes, and then makes the folder.
    QTest::keyClick(view(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().text, "Create " + m_dir->filePath(QStringLiteral("made here")) + "?");
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("made here"))).isDir());
    // The new row may appear after the key returns, hence QTRY.
    QTRY_VERIFY(itemRect(QStringLiteral("made here")).isValid());

    // The user's Trash files folder under the generic data location.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    clickItem(QStringLiteral("d.zip"));
    // Plain Delete asks once and moves d.zip to the Trash. Shift+Delete asks once and removes
    // e.txt for good. Counting the earlier question, that is 3 messages.
    QTest::keyClick(view(), Qt::Key_Delete);
    clickItem(QStringLiteral("e.txt"));
    QTest::keyClick(view(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(m_dialogs->messages.size(), 3);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("d.zip"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("e.txt"))));
    // d.zip is found in the Trash with its four bytes, while e.txt never went there.
    QCOMPARE(test::readFile(trash + QStringLiteral("d.zip")), QByteArray("data"));
    QVERIFY(!QFile::exists(trash + QStringLiteral("e.txt")));
    QVERIFY(!itemRect(QStringLiteral("d.zip")).isValid() && !itemRect(QStringLiteral("e.txt")).isValid());
}

// Ctrl+E borrows the target dialog; the next F8 finds it as Copy left it.
void TestJourneys::runExplorerThenCopy()
{
    start();
    QStringList seen;
    // Records each target dialog as "title|label|target text" and cancels it with Button2, so
    // neither command runs.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TTargetForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        seen << form->windowTitle() + '|' + form->Label1->text() + '|' + form->TargetDir->currentText();
        form->Button2->click();
        return form->result();
    };
    clickItem(QStringLiteral("e.txt"));
    // Ctrl+E and then F8 open the same dialog one after the other.
    QTest::keyClick(view(), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_F8);
    const QString current = m_main->fileList()->directory();
    // Run Explorer fills in the current folder, but the next Copy shows an empty target, so the
    // explorer's text is not left behind.
    QCOMPARE(seen, (QStringList{"Run Explorer|Explore directory|" + current, "Copy Files|Enter target &directory|"}));
}

// A picture clicked in the list, flipped from the image menu opened by a
// right click on it, then F4: the full-screen window shows the flipped
// picture over the main window's screen until Escape.
void TestJourneys::imageMenuFlipThenFullScreen()
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The left 8 columns are red and the rest white: after a horizontal flip, pixel (31,0) is red
    // and pixel (0,0) is white.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("f.png"))));
    start();
    clickItem(QStringLiteral("f.png"));
    TPMultiImage *image = m_main->imageView();
    QTRY_VERIFY(image->hasPicture() && image->isVisible());

    QMenu *menu = m_main->popup(QStringLiteral("ImagePopup"));
    // A right press on the image opens its popup.
    QTest::mousePress(image, Qt::RightButton, {}, image->rect().center());
    QTRY_VERIFY(menu->isVisible());
    // The image popup for an unedited picture: Advanced shown, Save Changes hidden.
    QVERIFY(m_main->action(QStringLiteral("Advanced1"))->isVisible());
    QVERIFY(!m_main->action(QStringLiteral("SaveChanges1"))->isVisible());
    m_main->action(QStringLiteral("FlipImage1"))->trigger();
    menu->hide();
    // The flip changes the previewed picture itself.
    QCOMPARE(image->picture().pixel(31, 0), qRgb(255, 0, 0));
    QCOMPARE(image->picture().pixel(0, 0), qRgb(255, 255, 255));

    bool shown = false, closed = false;
    QRect geometry;
    QRgb flippedCorner = 0;
    // Shows the full-screen dialog itself, records what it shows, and closes it with Escape. Other
    // dialogs are rejected.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TFullScreenForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->show();
        shown = QTest::qWaitForWindowExposed(form);
        geometry = form->geometry();
        flippedCorner = form->Image1->picture().pixel(31, 0);
        QTest::keyClick(form, Qt::Key_Escape);
        closed = !form->isVisible();
        return form->result();
    };
    QWidget *focus = QApplication::focusWidget();
    // F4 goes to whichever widget holds focus after the menu, as a user's key would.
    QTest::keyClick(focus ? focus : view(), Qt::Key_F4);
    QVERIFY(shown);
    // The full-screen window covers the screen the main window is on.
    QCOMPARE(geometry, m_main->screen()->geometry());
    QCOMPARE(flippedCorner, qRgb(255, 0, 0));
    QVERIFY(closed);
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("FullScreenForm")});
    // The preview keeps its edit.
    QCOMPARE(image->picture().pixel(31, 0), qRgb(255, 0, 0));
}

// The file menu's "Set As Desktop Wallpaper" on a JPEG reaches a GNOME
// desktop (GSettings held in memory); Ctrl+W then opens the dialog as set.
void TestJourneys::wallpaperFromFileMenuThenCtrlW()
{
    // Both variables are set before the window starts, so the wallpaper command takes the desktop
    // path and its settings stay in memory.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qputenv("GSETTINGS_BACKEND", "memory");
    start();
    rightClickItem(QStringLiteral("b.jpg"));
    QMenu *menu = m_main->popup(QStringLiteral("FileListPopup1"));
    QTRY_VERIFY(menu->isVisible());
    QAction *item = m_main->action(QStringLiteral("SetAsDesktopWallpaper1"));
    QVERIFY(item->isVisible());
    QString named;
    // Reads the file the dialog names, picks the first display choice (tile), and reports
    // acceptance without pressing the dialog's own button.
    m_dialogs->dialogHandler = [&named](QDialog *d) {
        auto *form = qobject_cast<TWallpaperForm *>(d);
        named = form->Wallpaper->text();
        form->DisplayItems[0]->click(); // "&Tile"
        return int(QDialog::Accepted);
    };
    // Clicked as drawn in the context menu of the right-clicked b.jpg.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_COMPARE(named, m_dir->filePath(QStringLiteral("b.jpg")));
    QVERIFY2(m_dialogs->messages.isEmpty(), qPrintable(m_dialogs->messages.value(0).text));
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Control Panel\\Desktop"), false));
    // The chosen style and the shown file are recorded in the registry-like settings under the
    // desktop key.
    QCOMPARE(reg.ReadString(QStringLiteral("TileWallpaper")), QStringLiteral("1"));
    const QString shown = reg.ReadString(QStringLiteral("Wallpaper"));
    // The desktop shows a file in the data folder whose name starts with the program's prefix, not
    // b.jpg itself.
    QVERIFY2(shown.startsWith(dataFolder() + QStringLiteral("cvnview-")), qPrintable(shown));
    QVERIFY(QFileInfo::exists(dataFolder() + QStringLiteral("cvnview.bmp")));

    bool tiled = false;
    // Reads what the dialog offers when opened later and cancels it.
    m_dialogs->dialogHandler = [&](QDialog *d) {
        auto *form = qobject_cast<TWallpaperForm *>(d);
        named = form->Wallpaper->text();
        tiled = form->DisplayItems[0]->isChecked();
        return int(QDialog::Rejected);
    };
    QTest::keyClick(view(), Qt::Key_W, Qt::ControlModifier);
    // Ctrl+W opens the dialog as last set: the stored wallpaper file, with tiling checked.
    QCOMPARE(named, shown);
    QVERIFY(tiled);
}

void TestJourneys::slideShowByKey()
{
    start();
    // Manual mode moves slides only by key, so no timer can change the slide between the two reads
    // below.
    m_main->optForm()->setChecked("ManualSlideShow", true);
    QStringList shown;
    bool ended = false;
    // The show runs its own modal loop: drive it from inside.
    QTimer::singleShot(0, m_main, [&] {
        TSlideForm *form = nullptr;
        QTest::qWaitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<TSlideForm *>(w); f && f->running())
                    form = f;
            return form != nullptr;
        });
        if (!form)
            return;
        shown << form->sequence().current();
        // Right goes to the focused widget when there is one, otherwise to the form, and it moves
        // to the next slide.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Right);
        shown << form->sequence().current();
        // Escape ends the show, which stops running at once.
        QTest::keyClick(form, Qt::Key_Escape);
        ended = !form->running();
    });
    // Returns only after the show's loop ends, so shown and ended are set.
    QTest::keyClick(view(), Qt::Key_L, Qt::ControlModifier);
    // Folders and other files are no slides; the order is the list's.
    QCOMPARE(shown, QStringList({m_dir->filePath(QStringLiteral("a.bmp")), m_dir->filePath(QStringLiteral("b.jpg"))}));
    QVERIFY(ended);
    QVERIFY(m_dialogs->messages.isEmpty());
    // No slide form is left among the top-level widgets, and the main window is back.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TSlideForm *>(w));
    QVERIFY(m_main->isVisible());
}

// A phone photo stored on its side (EXIF orientation 6) looks like the
// upright sample in the preview, full screen and the effects dialog, and
// the status bar gives its upright size.
void TestJourneys::taggedPhotoShowsUprightEverywhere()
{
    // The sample photos come from the shared folder set at build time. Without them the test is
    // skipped.
    const QString corpus = QStringLiteral(CORVINA_SHARED_DIR "/corpora/exif-orientation/");
    if (!QFileInfo::exists(corpus + QStringLiteral("Landscape_6.jpg")))
        QSKIP("the exif-orientation corpus is not there");
    const QImage upright = loadImage(corpus + QStringLiteral("Landscape_0.jpg")).image;
    QVERIFY(!upright.isNull());
    // Read in place: a link in the test folder.
    QVERIFY(QFile::link(corpus + QStringLiteral("Landscape_6.jpg"), m_dir->filePath(QStringLiteral("p6.jpg"))));
    // A shown picture counts as upright when it is wider than tall and its difference from the
    // upright sample is under 8.
    auto looksUpright = [&upright](const QImage &shown) {
        return !shown.isNull() && shown.width() > shown.height() && photoDifference(shown, upright) < 8;
    };
    start();
    clickItem(QStringLiteral("p6.jpg"));
    TPMultiImage *image = m_main->imageView();
    QTRY_VERIFY(image->hasPicture() && image->isVisible());
    QVERIFY(looksUpright(image->picture()));
    // Searches every label of the status bar, since the test does not rely on which panel holds
    // the format and size.
    auto statusSays = [this](const QString &text) {
        for (const QLabel *label : m_main->statusBarWidget()->findChildren<QLabel *>())
            if (label->text().contains(text))
                return true;
        return false;
    };
    // The upright size: 1800 wide and 1200 high.
    QTRY_VERIFY(statusSays(QStringLiteral("JPEG  1800x1200")));

    bool fullScreenUpright = false;
    // Checks the full-screen copy and closes it with Escape. Every dialog ends rejected.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        if (auto *form = qobject_cast<TFullScreenForm *>(dialog)) {
            form->show();
            fullScreenUpright = QTest::qWaitForWindowExposed(form) && looksUpright(form->Image1->picture());
            QTest::keyClick(form, Qt::Key_Escape);
        }
        return int(QDialog::Rejected);
    };
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view(), Qt::Key_F4);
    QVERIFY(fullScreenUpright);

    bool effectsUpright = false;
    // Checks the picture the effects dialog starts from and rejects the dialog.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        if (auto *form = qobject_cast<TEffectForm *>(dialog))
            effectsUpright = looksUpright(form->previewer().source());
        return int(QDialog::Rejected);
    };
    QMenu *menu = m_main->popup(QStringLiteral("ImagePopup"));
    QTest::mousePress(image, Qt::RightButton, {}, image->rect().center());
    QTRY_VERIFY(menu->isVisible());
    // The Advanced submenu, then More Effects in it, each clicked where Qt draws it.
    clickMenuItem(menu, QStringLiteral("Advanced1"));
    QMenu *advanced = m_main->action(QStringLiteral("Advanced1"))->menu();
    QTRY_VERIFY(advanced && advanced->isVisible());
    clickMenuItem(advanced, QStringLiteral("MoreEffects1"));
    QTRY_VERIFY(effectsUpright);
    // Opening the dialogs leaves the preview upright.
    QVERIFY(looksUpright(image->picture()));

    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestJourneys::flipThenSaveAsByKey()
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("f.png"))));
    start();
    clickItem(QStringLiteral("f.png"));
    TPMultiImage *image = m_main->imageView();
    QTRY_VERIFY(image->hasPicture() && image->isVisible());
    // Flipped through the action, so the preview holds an edit that the save must include.
    m_main->action(QStringLiteral("FlipImage1"))->trigger();

    QString proposed;
    // Records the target the dialog proposes, then asks for "g" as PNG (radio index 3) and starts
    // it.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TConvertForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        proposed = form->TargetDir->text();
        form->TargetDir->setText(QStringLiteral("g"));
        form->RadioGroup1->setCurrentIndex(3); // PNG
        form->BitBtn1Click();
        return form->result();
    };
    QWidget *focus = QApplication::focusWidget();
    // Ctrl+V opens the conversion dialog for the shown picture.
    QTest::keyClick(focus ? focus : view(), Qt::Key_V, Qt::ControlModifier);

    // The dialog proposes the current file's full path.
    QCOMPARE(proposed, m_dir->filePath(QStringLiteral("f.png")));
    QCOMPARE(m_dialogs->messages.size(), 0);
    // The bare name "g" is saved in the current folder with the PNG extension.
    const QImage saved(m_dir->filePath(QStringLiteral("g.png")));
    // Converted to RGB32 first, so a difference in stored pixel format cannot fail a match of the
    // horizontally mirrored picture.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), picture.mirrored(true, false));
    // The list was read again and shows the new file.
    QVERIFY(itemRect(QStringLiteral("g.png")).isValid());
}

namespace {

// An archive of the given name -> content pairs, made by the program's own
// engine (traditional encryption when a password is given).
void makeArchive(const QString &archive, const QList<QPair<QString, QByteArray>> &entries,
                 const QString &password = QString())
{
    // A temporary source folder, gone once the archive is made.
    QTemporaryDir source;
    ZipAddRequest request;
    request.archive = archive;
    request.baseDir = source.path();
    request.password = password;
    for (const auto &[name, data] : entries) {
        const QString file = source.filePath(name);
        // Names like "in/one.txt" need their folder made before the file is written.
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        // Absolute paths under baseDir, so entry names keep their path relative to the source
        // folder, such as "in/one.txt".
        request.files << file;
    }
    ZipEvents quiet;
    // Made with no event handling. A failure fails the calling test, but QCOMPARE returns only
    // from this helper.
    QCOMPARE(LibZipEngine().add(request, quiet).code, ZipResult::Ok);
}

} // namespace

// Extract ZIP from the context menu of a listed archive: the dialog names
// it, Start makes the missing target folder and the files land there.
void TestJourneys::extractZipFromFileListMenu()
{
    // One entry in a subfolder and one at the top, so extraction must make folders.
    makeArchive(m_dir->filePath(QStringLiteral("f.zip")), {{"in/one.txt", "one"}, {"two.txt", "two"}});
    start();
    rightClickItem(QStringLiteral("f.zip"));
    QMenu *menu = m_main->popup(QStringLiteral("FileListPopup1"));
    QTRY_VERIFY(menu->isVisible());
    QAction *item = m_main->action(QStringLiteral("ExtractZIP"));
    QVERIFY(item->isVisible());
    // A folder that does not exist yet, so extraction asks to create it.
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QString named;
    // Shows the extract dialog, records the archive it names, replaces the target by typing, and
    // presses Start.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TUnZIPForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            return int(QDialog::Rejected);
        named = form->Filename->text();
        form->TargetDir->clear();
        QTest::keyClicks(form->TargetDir, out);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        return form->result();
    };
    // Yes to creating the folder, then OK to the summary.
    m_dialogs->messageAnswers = {MbYes, MbOk};
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QCOMPARE(named, m_dir->filePath(QStringLiteral("f.zip")));
    QStringList texts;
    for (const auto &m : m_dialogs->messages)
        texts << m.text;
    // The folder question uses CRLF and the summary plain newlines. Both files count as processed.
    QCOMPARE(texts,
             (QStringList{"Directory not found!\r\nCreate " + out + "?",
                          "Extraction completed.\nFiles processed: 2\nFiles skipped: 0"}));
    QCOMPARE(test::readFile(out + QStringLiteral("/in/one.txt")), QByteArray("one"));
    QCOMPARE(test::readFile(out + QStringLiteral("/two.txt")), QByteArray("two"));
    // The target used is kept as the next default.
    QCOMPARE(test::readValue(QStringLiteral("\\ZIP"), QStringLiteral("ExtractDir"), true).toString(), out);
}

// Extract ZIP from the File menu on an encrypted archive: the password
// asked once opens every entry.
void TestJourneys::extractPasswordZipFromFileMenu()
{
    // Encrypted with a password, so extraction has to ask for one.
    makeArchive(m_dir->filePath(QStringLiteral("p.zip")), {{"a.txt", "alpha"}, {"b.txt", "beta"}},
                QStringLiteral("secret"));
    start();
    clickItem(QStringLiteral("p.zip"));
    QMenu *menu = show(m_main->popup(QStringLiteral("File1")), m_main);
    QAction *item = m_main->action(QStringLiteral("ExtractZIP2"));
    QVERIFY(item->isVisible());
    const QString target = m_dir->filePath(QStringLiteral("sub"));
    QStringList asked;
    bool okOffWhileBlank = false;
    // One handler for both dialogs, each shown for real.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return int(QDialog::Rejected);
        if (auto *password = qobject_cast<TPswdForm *>(dialog)) {
            asked << password->Filename->text();
            // OK must be disabled while the password field is still empty.
            okOffWhileBlank = !password->BitBtn1->isEnabled();
            QTest::keyClicks(password->Password, QStringLiteral("secret"));
            QTest::mouseClick(password->BitBtn1, Qt::LeftButton);
            return password->result();
        }
        // The extract dialog gets sub as its target and is started.
        auto *form = qobject_cast<TUnZIPForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->TargetDir->setText(target);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        return form->result();
    };
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    // Asked once, naming the first entry. The same password then opens b.txt.
    QCOMPARE(asked, QStringList{QStringLiteral("a.txt")});
    QVERIFY(okOffWhileBlank);
    QCOMPARE(test::readFile(target + QStringLiteral("/a.txt")), QByteArray("alpha"));
    QCOMPARE(test::readFile(target + QStringLiteral("/b.txt")), QByteArray("beta"));
    QCOMPARE(m_dialogs->messages.last().text,
             QStringLiteral("Extraction completed.\nFiles processed: 2\nFiles skipped: 0"));
}

// A real archive in place of the placeholder d.zip: listed from the File
// menu, two rows picked with the mouse, deleted from the listing's own menu
// with the box answered, and the listing read again; a click on a picture
// then previews it as usual.
void TestJourneys::viewZipDeleteTwoRowsThenPreviewAgain()
{
    QTemporaryDir sources;
    // Each file holds "<name> of three": 16 bytes for one.txt and for two.txt, and 18 for
    // three.txt.
    for (const char *name : {"one.txt", "two.txt", "three.txt"})
        test::writeFile(sources.filePath(QLatin1String(name)), QByteArray(name) + " of three");
    // The four-byte placeholder is removed, so the engine makes a new archive and does not try to
    // open the old file.
    QFile::remove(m_dir->filePath(QStringLiteral("d.zip")));
    ZipAddRequest add;
    add.archive = m_dir->filePath(QStringLiteral("d.zip"));
    add.baseDir = sources.path();
    // Relative to baseDir, so the entries are named one.txt, two.txt and three.txt, in that order.
    add.files = {QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("three.txt")};
    ZipEvents quiet;
    QCOMPARE(LibZipEngine().add(add, quiet).code, ZipResult::Ok);

    start();
    // With confirmation on, deleting from the archive must ask first.
    m_main->optForm()->setChecked("ConfirmDelete", true);
    clickItem(QStringLiteral("d.zip"));
    QMenu *file = show(m_main->popup(QStringLiteral("File1")), m_main);
    QAction *viewZip = m_main->action(QStringLiteral("ViewZIP2"));
    QVERIFY(viewZip->isVisible());
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(viewZip).center());

    auto *list = qobject_cast<QTreeView *>(m_main->component(QStringLiteral("TempList")));
    auto *summary = m_main->findChild<QLabel *>(QStringLiteral("TempStatText"));
    QVERIFY(list && summary);
    QTRY_VERIFY(list->isVisible());
    // The listing replaces the image view in the main window.
    QVERIFY(!m_main->imageView()->isVisible());
    QCOMPARE(m_main->state().specialView(), SpecialView::ZipListing);
    // Both the listing and its summary need accessible names.
    QVERIFY(!list->accessibleName().isEmpty() && !summary->accessibleName().isEmpty());
    QAbstractItemModel *rows = list->model();
    QCOMPARE(rows->rowCount(), 3);
    // 16 + 16 + 18 = 50 bytes. Only the first 29 characters are compared, because the packed size
    // that follows depends on compression.
    QCOMPARE(summary->text().left(29), QStringLiteral("3 files  Size: 50 bytes   Pac"));

    auto rowCenter = [&](int row) { return list->visualRect(rows->index(row, 0)).center(); };
    // Rows 0 and 2, one.txt and three.txt, are selected with a click and a Ctrl-click. The right
    // click on row 2 keeps the selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCenter(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(2));
    contextClick(list->viewport(), rowCenter(2));
    QMenu *menu = m_main->popup(QStringLiteral("ZIPPopup"));
    QTRY_VERIFY(menu->isVisible());
    checkItems(m_main,
               QStringLiteral("DeleteSelectedFiles1=on ExtractSelectedFiles1=on SelectAll3=on SelectFiles3=on"));
    // One Yes for the deletion question. The completion message needs no answer.
    m_dialogs->messageAnswers = {MbYes};
    QAction *remove = m_main->action(QStringLiteral("DeleteSelectedFiles1"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());

    QStringList shown;
    for (const auto &m : m_dialogs->messages)
        shown << m.text;
    // The question comes first, then the report.
    QCOMPARE(shown,
             (QStringList{"Are you sure to delete all selected items from this archive?", "Deletion completed."}));
    QTRY_VERIFY(list->isVisible());
    // The listing is read again: only two.txt is left, with its 16 bytes.
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->index(0, 0).data().toString(), QStringLiteral("two.txt"));
    QVERIFY2(summary->text().startsWith(QStringLiteral("1 files  Size: 16 bytes")), qPrintable(summary->text()));
    QCOMPARE(m_main->state().currentFile(), m_dir->filePath(QStringLiteral("d.zip")));

    // Clicking a picture ends the listing. Its model and summary are emptied and the view shows a
    // bitmap.
    clickItem(QStringLiteral("a.bmp"));
    QTRY_VERIFY(m_main->imageView()->isVisible());
    QVERIFY(!list->isVisible());
    QCOMPARE(rows->rowCount(), 0);
    QVERIFY(summary->text().isEmpty());
    QCOMPARE(m_main->state().specialView(), SpecialView::None);
    QCOMPARE(m_main->state().displayedKind(), FileKind::Bitmap);
}

// Two files selected with the mouse, the File menu's item, the dialog filled
// and Start clicked: the archive holds both files and joins the list.
void TestJourneys::compressSelectionFromFileMenu()
{
    start();
    clickItem(QStringLiteral("a.bmp"));
    clickItem(QStringLiteral("e.txt"), Qt::ControlModifier);
    QMenu *menu = show(m_main->popup(QStringLiteral("File1")), m_main);
    QAction *item = m_main->action(QStringLiteral("CompressToZIP2"));
    QVERIFY(item->isVisible());
    QString base;
    // Records the folder the dialog proposes before showing it, then types the archive name and
    // presses Start.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TZIPForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        base = form->BaseDir->text();
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            return int(QDialog::Rejected);
        QTest::keyClicks(form->Filename, QStringLiteral("packed"));
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        return form->result();
    };
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    // The proposed base is the listed folder, with a trailing '/'.
    QTRY_COMPARE(base, m_dir->path() + QLatin1Char('/'));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("Compression completed.\nFiles processed: 2\nFiles skipped: 0"));
    LibZipEngine engine;
    // The archive is read back with the engine. The ".zip" extension was added to the typed name.
    const ZipListing listing = engine.list(m_dir->filePath(QStringLiteral("packed.zip")));
    QCOMPARE(listing.code, ZipResult::Ok);
    QStringList names;
    for (const ZipEntry &entry : listing.entries)
        names << entry.name;
    // The entries keep the selection's order. The second entry, e.txt, is 4 bytes.
    QCOMPARE(names, (QStringList{QStringLiteral("a.bmp"), QStringLiteral("e.txt")}));
    QCOMPARE(listing.entries[1].size, quint64(4));
    QVERIFY(itemRect(QStringLiteral("packed.zip")).isValid());
}

// Tools, Associate File Types, as Qt shows the menu: WAV checked and OK
// makes Corvina its program; the next opening shows it checked, and
// unchecking lets it go again.
void TestJourneys::associateFromToolsMenu()
{
    start();
    // Opens Tools through Qt, sets WAV in the association dialog, and returns the check state the
    // dialog showed before the change.
    auto viaMenu = [&](Qt::CheckState wav) -> Qt::CheckState {
        QMenu *menu = show(m_main->popup(QStringLiteral("Tools1")), m_main);
        QAction *item = m_main->action(QStringLiteral("AssociateFileTypes1"));
        // Starts as neither checked nor unchecked, so a dialog that never appeared fails both
        // comparisons below.
        Qt::CheckState shown = Qt::PartiallyChecked;
        m_dialogs->dialogHandler = [&](QDialog *dialog) {
            auto *form = qobject_cast<TRegFileForm *>(dialog);
            if (!form)
                return int(QDialog::Rejected);
            form->show();
            if (!QTest::qWaitForWindowExposed(form))
                return int(QDialog::Rejected);
            QListWidgetItem *row = form->RegList->findItems(QStringLiteral("WAV"), Qt::MatchExactly).value(0);
            shown = row->checkState();
            row->setCheckState(wav);
            // Return in the list accepts the dialog through its default button.
            QTest::keyClick(form->RegList, Qt::Key_Return); // OK is the default button
            return form->result();
        };
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // Waits for the menu to close, so the next call opens it afresh.
        QTest::qWaitFor([menu] { return !menu->isVisible(); });
        return shown;
    };
    // The user's MIME defaults file under the configured config folder.
    const QString list = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list");
    // WAV starts unchecked. Checking it writes the WAV type's line to the defaults file and makes
    // WAV the one associated type.
    QCOMPARE(viaMenu(Qt::Checked), Qt::Unchecked);
    QVERIFY2(m_dialogs->messages.isEmpty(), qPrintable(m_dialogs->messages.value(0).text));
    QVERIFY(test::readFile(list).contains("audio/x-wav=CVN_Audio_File.desktop;"));
    QCOMPARE(FileAssociations().associated(), QSet<QString>{QStringLiteral("WAV")});
    // The second opening shows it checked. Unchecking removes the file, since nothing else was in
    // it.
    QCOMPARE(viaMenu(Qt::Unchecked), Qt::Checked);
    QVERIFY(!QFile::exists(list));
    QVERIFY(FileAssociations().associated().isEmpty());
}

// The file menu's Send As Attachments takes the selected files, the list
// box menu's every entry; each opens the mail dialog, which Cancel closes.
void TestJourneys::sendAsAttachmentsFromMenus()
{
    start();
    // The list box gets a.bmp and b.jpg, and then the file list's selection changes to e.txt and
    // c.wav.
    reach(Before::ListBoxFull);
    clickItem(QStringLiteral("e.txt"));
    clickItem(QStringLiteral("c.wav"), Qt::ControlModifier);
    QList<QStringList> listed;
    // Collects the files the mail dialog lists, then closes it with its button.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TMailForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        QStringList paths;
        for (int row = 0; row < form->LstFiles->count(); ++row)
            paths << form->LstFiles->item(row)->text();
        listed << paths;
        form->BtnDone->click();
        return form->result();
    };
    // The File menu's item sends the selected files.
    clickMenuItem(show(m_main->popup(QStringLiteral("File1")), m_main), QStringLiteral("SendAsAttachments1"));
    QTRY_COMPARE(listed.size(), 1);

    QListView *box = m_main->listBox();
    // Clicked below the entries, where the list box menu still offers sending all of them.
    contextClick(box->viewport(), QPoint(box->viewport()->width() / 2, box->viewport()->height() - 3));
    QMenu *menu = m_main->popup(QStringLiteral("ListPopup"));
    QTRY_VERIFY(menu->isVisible());
    clickMenuItem(menu, QStringLiteral("SendAsAttachments2"));
    QTRY_COMPARE(listed.size(), 2);
    // The selection comes out in list order, c.wav before e.txt, although e.txt was clicked first.
    // The list box gives its two entries.
    QCOMPARE(listed,
             (QList<QStringList>{{m_dir->filePath("c.wav"), m_dir->filePath("e.txt")},
                                 {m_dir->filePath("a.bmp"), m_dir->filePath("b.jpg")}}));
    QCOMPARE(m_dialogs->dialogsShown, (QStringList{"MailForm", "MailForm"}));
}

// Help, About: the box shows the version and this run's count; Enter
// presses its OK.
void TestJourneys::aboutFromTheHelpMenu()
{
    start();
    // A known count to find in the box.
    m_main->state().usageCounter = 1234;
    QString seen;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *about = qobject_cast<TAbout *>(dialog);
        if (!about)
            return int(QDialog::Rejected);
        about->show();
        // The version label and the counter label joined for one comparison.
        seen = about->Label2->text() + '|' + about->CounterLabel->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // If the box is still up after Return, -1 is returned and the comparison below shows the
        // failure.
        return about->isVisible() ? -1 : about->result();
    };
    clickMenuItem(show(m_main->popup(QStringLiteral("Help1")), m_main), QStringLiteral("About1"));
    QTRY_VERIFY(!seen.isEmpty());
    QLocale locale;
    // The count is formatted for the current locale, so the expected text uses the same
    // formatting.
    QCOMPARE(seen, "Version 2.0b|You have been using this software " + locale.toString(1234) + " times");
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("About")});
}

namespace {

// "page.html#section" of the page the help window shows.
QString helpShown()
{
    // A readable placeholder when no help is shown, so a failed comparison prints something
    // useful.
    THelpWindow *help = helpWindow();
    if (!help || !help->isVisible())
        return QStringLiteral("(no help shown)");
    // Only the file name and any fragment are kept: a source ending in folders.html#filelist
    // becomes "folders.html#filelist".
    const QUrl source = help->browser()->source();
    const QString page = QFileInfo(source.toLocalFile()).fileName();
    return source.fragment().isEmpty() ? page : page + QLatin1Char('#') + source.fragment();
}

// Clicks a contents entry of the help window as the user would.
bool clickHelpContents(const QString &title)
{
    THelpWindow *help = helpWindow();
    QTreeWidget *tree = help->contentsTree();
    // An exact title match anywhere in the tree. The first match is clicked.
    const QList<QTreeWidgetItem *> found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    // Returns false when no contents entry has that title.
    if (found.isEmpty())
        return false;
    tree->scrollToItem(found.first());
    // Through the window system, as a real click comes: a window that a
    // modal dialog blocks never gets it.
    const QPoint pos = tree->viewport()->mapTo(help, tree->visualItemRect(found.first()).center());
    // Sent to the QWindow, so it goes through Qt's window-system path, where modal blocking
    // applies.
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, pos);
    return true;
}

} // namespace

void TestJourneys::f1OpensTheFocusedControlsTopic_data()
{
    // The widget to focus before F1, and the topic that must open.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("topic");
    QTest::newRow("file list") << "file list"
                               << "folders.html#filelist";
    QTest::newRow("path box") << "path box"
                              << "folders.html#pathbox";
    QTest::newRow("list box") << "list box"
                              << "listbox.html#listbox";
    QTest::newRow("list box menu") << "list box menu"
                                   << "listbox.html#menu";
    // A toolbar button has no topic of its own, so F1 reaches the main window's page, which has no
    // fragment.
    QTest::newRow("toolbar button") << "toolbar"
                                    << "mainwindow.html";
}

// F1 opens the topic of the focused control, found through its parents.
void TestJourneys::f1OpensTheFocusedControlsTopic()
{
    QFETCH(QString, where);
    QFETCH(QString, topic);
    start();
    QWidget *target = view();
    if (where == QLatin1String("path box")) {
        target = m_main->pathComboBox();
    } else if (where == QLatin1String("list box")) {
        target = m_main->listBox();
    } else if (where == QLatin1String("toolbar")) {
        // The button is made focusable with a strong focus policy, so it can be the focused
        // control that receives F1.
        target = m_main->component(QStringLiteral("SpeedButton3"));
        target->setFocusPolicy(Qt::StrongFocus);
    } else if (where == QLatin1String("list box menu")) {
        // The list box menu is opened over empty space. F1 then goes to the open menu itself.
        QWidget *viewport = m_main->listBox()->viewport();
        contextClick(viewport, QPoint(viewport->width() / 2, viewport->height() - 3));
        QTRY_VERIFY(m_main->popup(QStringLiteral("ListPopup"))->isVisible());
        target = m_main->popup(QStringLiteral("ListPopup"));
    }
    if (!qobject_cast<QMenu *>(target)) {
        target->setFocus();
        // A combo box passes focus to its line edit, so focus inside the target also counts. F1 is
        // then sent to the widget that really holds focus.
        QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
        target = QApplication::focusWidget();
    }
    QTest::keyClick(target, Qt::Key_F1);
    QCOMPARE(helpShown(), topic);
    QVERIFY(m_dialogs->messages.isEmpty());
    // F1 in the menu closes it.
    QVERIFY(!m_main->popup(QStringLiteral("ListPopup"))->isVisible());
    // F1 back in the main window, the help still open, moves the help.
    m_main->activateWindow();
    QTRY_VERIFY(m_main->isActiveWindow());
    // With the help still open, F1 in the file list moves it to that topic.
    view()->setFocus();
    QTRY_VERIFY(view()->hasFocus());
    QTest::keyClick(view(), Qt::Key_F1);
    QCOMPARE(helpShown(), QStringLiteral("folders.html#filelist"));
}

// F1 in a modal dialog opens help the user can use while the dialog waits
// (a click in its contents works), and the help survives the dialog.
void TestJourneys::f1InAModalDialog()
{
    start();
    QString afterF1;
    QString afterClick;
    bool dialogStillOpen = false;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        // Made application-modal and shown here, so the test runs while the dialog is blocking the
        // main window.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return int(QDialog::Rejected);
        dialog->activateWindow();
        QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_F1);
        afterF1 = helpShown();
        // The contents click goes through the window system and must still work while the dialog
        // is modal.
        if (helpWindow() && QTest::qWaitForWindowExposed(helpWindow()) && clickHelpContents(QStringLiteral("Overview")))
            afterClick = helpShown();
        // The dialog must still be open and still the active modal widget after the help was used.
        dialogStillOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        dialog->hide();
        return int(QDialog::Rejected);
    };
    // Ctrl+F opens the filter dialog.
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(m_dialogs->dialogsShown.contains(QStringLiteral("FilterForm")));
    QCOMPARE(afterF1, QStringLiteral("folders.html#filter"));
    QCOMPARE(afterClick, QStringLiteral("overview.html"));
    QVERIFY(dialogStillOpen);
    QVERIFY(m_dialogs->messages.isEmpty());

    // The dialog is gone; the help window stays, usable, with the main one.
    QVERIFY(helpWindow());
    QTRY_VERIFY(helpWindow()->isVisible());
    QVERIFY(clickHelpContents(QStringLiteral("Getting started")));
    QCOMPARE(helpShown(), QStringLiteral("gettingstarted.html"));
    // F1 in the help window tells how to use it.
    QTest::keyClick(helpWindow()->contentsTree(), Qt::Key_F1);
    QCOMPARE(helpShown(), QStringLiteral("home.html#usinghelp"));
    QTest::keyClick(helpWindow()->contentsTree(), Qt::Key_Escape);
    QVERIFY(!helpWindow()->isVisible());
}

// The Help menu, opened and clicked as the user does.
void TestJourneys::helpMenuOpensItsPages()
{
    start();
    // Each item paired with the page it must open.
    const std::pair<const char *, const char *> items[] = {
        {"KeyboardShortcuts1", "shortcut.html"},
        {"HelpTopics1", "home.html"},
        {"Overview1", "overview.html"},
    };
    for (const auto &[item, page] : items) {
        // A click closes the menu, so it is shown again for each item.
        QMenu *menu = show(m_main->popup(QStringLiteral("Help1")), m_main);
        QAction *action = m_main->action(QLatin1String(item));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCOMPARE(helpShown(), QLatin1String(page));
    }
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestJourneys::modernFormatsPreviewAndPlay()
{
    // An AVIF photo and a two-frame WebP animation made by Debian's encoders.
    if (QStandardPaths::findExecutable(QStringLiteral("avifenc")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("img2webp")).isEmpty())
        QSKIP("avifenc or img2webp is not installed (apt-get install libavif-bin webp)");
    QTemporaryDir sources;
    // A 48x32 still picture to encode as AVIF.
    QImage photo(48, 32, QImage::Format_RGB32);
    photo.fill(Qt::darkMagenta);
    QVERIFY(photo.save(sources.filePath(QStringLiteral("p.png"))));
    // Shared options for the animation, followed for each frame by a delay of 60 and the frame's
    // file.
    QStringList frames{QStringLiteral("-loop"), QStringLiteral("0"), QStringLiteral("-lossless")};
    for (const QColor &c : {QColor(Qt::red), QColor(Qt::blue)}) {
        // Frame files are named by their colour's hex name without the '#'.
        const QString name = sources.filePath(c.name().mid(1) + QStringLiteral(".png"));
        QImage frame(20, 10, QImage::Format_RGB32);
        frame.fill(c);
        QVERIFY(frame.save(name));
        frames << QStringLiteral("-d") << QStringLiteral("60") << name;
    }
    // QProcess::execute returns the exit code. Anything but 0 means an encoder failed.
    QCOMPARE(QProcess::execute(QStringLiteral("avifenc"),
                               {QStringLiteral("-s"), QStringLiteral("10"), sources.filePath(QStringLiteral("p.png")),
                                m_dir->filePath(QStringLiteral("photo.avif"))}),
             0);
    QCOMPARE(QProcess::execute(QStringLiteral("img2webp"),
                               frames << QStringLiteral("-o") << m_dir->filePath(QStringLiteral("anim.webp"))),
             0);
    start();
    auto *facts = m_main->findChild<QLabel *>(QStringLiteral("StatPanel3"));
    // Scrolls the row into view before clicking, because the list now has more rows than its pane
    // may show.
    auto clickFile = [this](const QString &name) {
        TFileList *list = m_main->fileList();
        for (int row = 0; row < list->count(); ++row)
            if (list->name(row) == name)
                view()->scrollTo(view()->model()->index(row, 0));
        clickItem(name);
    };
    clickFile(QStringLiteral("photo.avif"));
    QCOMPARE(m_main->state().currentFile(), m_dir->filePath(QStringLiteral("photo.avif")));
    // The AVIF is shown as a still picture of 48x32.
    QCOMPARE(m_main->state().displayedKind(), FileKind::StillImage);
    QVERIFY(m_main->imageView()->hasPicture());
    QCOMPARE(m_main->imageView()->pictureSize(), QSize(48, 32));
    QCOMPARE(facts->text(), QStringLiteral("AVIF  48x32  True color  AV1"));

    clickFile(QStringLiteral("anim.webp"));
    // The animated WebP is handled as the animated-GIF kind and shown by the GIF control, with 2
    // frames.
    QCOMPARE(m_main->state().displayedKind(), FileKind::AnimatedGif);
    auto *gif = m_main->findChild<TGIFImage *>(QStringLiteral("GIFImage1"));
    QVERIFY(gif->isVisible());
    QCOMPARE(gif->frameCount(), 2);
    QCOMPARE(facts->text(), QStringLiteral("Animated WebP  20x10  True color  "));
    // It plays: the blue frame follows the red one.
    QCOMPARE(gif->currentFrame().pixelColor(0, 0), QColor(Qt::red));
    // The first frame is red, and the blue frame must follow within three seconds.
    QTRY_COMPARE_WITH_TIMEOUT(gif->currentFrame().pixelColor(0, 0), QColor(Qt::blue), 3000);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestJourneys::largeIconsShowThumbnails_data()
{
    // Whether thumbnails are expected, which depends on the ShowThumbnails setting.
    QTest::addColumn<bool>("shown");
    QTest::newRow("on, as first run leaves it") << true;
    QTest::newRow("off by its option") << false;
}

void TestJourneys::largeIconsShowThumbnails()
{
    QFETCH(bool, shown);
    const ThumbnailCache cache;
    // The cache is emptied so every thumbnail must be made during this run, and the "off" row can
    // prove none was made.
    QDir(cache.root()).removeRecursively();
    const QList<QColor> colors{Qt::red, Qt::blue, Qt::green};
    for (int i = 0; i < colors.size(); ++i) {
        // 400x300 is a 4:3 picture, as isPicture expects it drawn.
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(colors[i]);
        QVERIFY(photo.save(m_dir->filePath(QStringLiteral("photo%1.jpg").arg(i)), "JPEG"));
    }
    // A name that is not UTF-8 beside the file its lossy spelling names.
    const QByteArray dir = QFile::encodeName(m_dir->path()) + '/';
    // Two names that display alike, filled red and blue, so each must get its own thumbnail.
    const QList<QByteArray> lookAlikes{"\xff\xfe.jpg", "\xef\xbf\xbd\xef\xbf\xbd.jpg"};
    for (int i = 0; i < lookAlikes.size(); ++i) {
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(colors[i]);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG");
        test::writeNativeFile(dir + lookAlikes[i], jpeg);
    }
    if (!shown) {
        // Defaults are written and then thumbnails are turned off. The "on" row keeps the cleared
        // settings of a first run.
        WriteDefaultSettings();
        WriteIntegerSetting(QStringLiteral("\\General"), QStringLiteral("ShowThumbnails"), 0);
    }
    start();
    // View > View Style > Large Icons, through the real popups.
    QMenu *viewMenu = show(m_main->action(QStringLiteral("View1"))->menu(), m_main);
    clickMenuItem(viewMenu, QStringLiteral("ViewStyle1"));
    QMenu *styles = m_main->action(QStringLiteral("ViewStyle1"))->menu();
    QTRY_VERIFY(styles->isVisible());
    clickMenuItem(styles, QStringLiteral("LargeIcons1"));
    QTRY_COMPARE(m_main->fileList()->viewStyle(), ViewStyle::LargeIcons);

    // A 4:3 picture drawn 96 wide is 72 high at the foot of its 96-pixel square, filling rows 24
    // to 95. So row 10 must be transparent, and row 60 must match the colour within 40 per
    // channel, which allows for JPEG loss.
    const auto isPicture = [](const QModelIndex &index, const QColor &color) {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // Exactly one size, 96x96. A type icon offering other sizes does not count.
        if (icon.availableSizes() != QList<QSize>{QSize(96, 96)})
            return false;
        const QImage drawn = icon.pixmap(QSize(96, 96)).toImage();
        const QColor top = drawn.pixelColor(48, 10);
        const QColor c = drawn.pixelColor(48, 96 - 36);
        return top.alpha() == 0 && std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40
            && std::abs(c.blue() - color.blue()) < 40;
    };
    TFileList *list = m_main->fileList();
    // Returns count() when the name is not found, which makes the index invalid and fails the
    // check.
    const auto rowOf = [list](const QString &name) {
        int row = 0;
        while (row < list->count() && list->name(row) != name)
            ++row;
        return row;
    };
    for (int i = 0; i < colors.size(); ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i);
        // The cache entry for the file's URI at the normal thumbnail size.
        const QString entry =
            cache.entryPath(ThumbnailCache::fileUri(QFile::encodeName(m_dir->filePath(name))), ThumbnailSize::Normal);
        const QModelIndex index = view()->model()->index(rowOf(name), 0);
        QVERIFY(index.isValid());
        // The pane shows a few items; the others get theirs when scrolled to.
        view()->scrollTo(index);
        if (shown) {
            // The picture itself (4:3, at the foot of its square), not the type icon.
            QTRY_VERIFY(isPicture(index, colors[i]));
            QVERIFY2(QFileInfo::exists(entry), qPrintable(entry));
        } else {
            QVERIFY(!isPicture(index, colors[i]));
        }
    }
    // Each of the look-alikes gets its own picture.
    for (int i = 0; shown && i < lookAlikes.size(); ++i) {
        // Each look-alike is found by its bytes and must show its own colour.
        const QModelIndex index = view()->indexAt(nativeItemRect(lookAlikes[i]).center());
        QVERIFY(index.isValid());
        QTRY_VERIFY(isPicture(index, colors[i]));
    }
    if (!shown) {
        // Gives background work time to run. With thumbnails off, not even the cache folder may be
        // made.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(cache.root()));
    }
    // Other views keep their type icons.
    list->setViewStyle(ViewStyle::Details);
    const QModelIndex first = view()->model()->index(rowOf(QStringLiteral("photo0.jpg")), 0);
    QVERIFY(first.isValid());
    QVERIFY(!isPicture(first, colors[0]));
}

// Creates the QApplication the widget tests need and runs every test slot in the order declared.
QTEST_MAIN(TestJourneys)
#include "tst_journeys.moc"
