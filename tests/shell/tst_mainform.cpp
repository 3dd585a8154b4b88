// Start-up, shutdown, panels, menus and keys of the main window, driven
// through the real window offscreen with a real settings store.

#include "common/AppState.h"
#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/Startup.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/batch/ListBoxView.h"
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace corvina;

namespace {

// Absolute root key of the program's settings. deletedKeyWhileRunningSavesNothing deletes it, and
// guardedConnectionEndsInErrorBox opens a subkey below it.
const QString kRoot = QStringLiteral("\\Software\\Corvina");

using test::readValue;
using test::snapshot;
using test::writeValue;

} // namespace

// Every slot begins from a cleared settings store, a new scripted dialog provider and a fresh
// folder, so no test depends on another's leftovers. Slots with a _data partner run once per row.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstRunWritesDefaultsAndOpensDesignLayout();
    void exitStoresWindowSettingsAndCounter();
    void maximizedReopensMaximized();
    void saveSettingsOffLeavesRootKey();
    void deletedKeyWhileRunningSavesNothing();
    void missingValueStopsReadingSilently();
    void viewTogglesApplyAndStore_data();
    void viewTogglesApplyAndStore();
    void listBoxToolbarCycle();
    void imageToolbarKinds();
    void fileMenuFollowsSelection();
    void editMenuFollowsKind_data();
    void editMenuFollowsKind();
    void keysWithExactModifiers();
    void listBoxCollectsFromFileList();
    void hintReplacesPanes();
    void startsWithFileArgument();
    void escapedErrorShowsErrorBox();
    void guardedConnectionEndsInErrorBox();

private:
    // Records messages and shown dialogs instead of displaying them. Tests read
    // m_dialogs->messages to check that nothing, or exactly one box, was reported.
    ScriptedDialogProvider *m_dialogs = nullptr;
    // Built on m_dialogs in init and deleted before it in cleanup, so it never outlives the
    // provider it was given.
    ScopedDialogProvider *m_scope = nullptr;
    // Holds a.bmp, b.jpg and c.wav, each holding the four bytes "data".
    test::TempFolder *m_folder = nullptr;
};

// Clearing settings first makes the first Startup of each test take the first-run path.
void TestMainForm::init()
{
    test::clearSettings();
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    m_folder = new test::TempFolder;
    // Three files of four bytes each give the 3 × 4 = 12 bytes expected as the list box total in
    // listBoxCollectsFromFileList.
    m_folder->writeAll({QStringLiteral("a.bmp"), QStringLiteral("b.jpg"), QStringLiteral("c.wav")}, "data");
}

// The scope is deleted before the provider it was built on, so at no point does it refer to a
// deleted provider.
void TestMainForm::cleanup()
{
    delete m_scope;
    delete m_dialogs;
    delete m_folder;
}

// A first run starts from an empty store. The defaults are written at start-up, but Counter is
// written only on exit, so the store has no Counter while the in-memory usage counter already
// reads 1.
void TestMainForm::firstRunWritesDefaultsAndOpensDesignLayout()
{
    QVERIFY(test::settingsBytes().isEmpty());
    Startup s({QStringLiteral("cvnview"), m_folder->path()});
    TMainForm *main = s.mainForm();
    QCOMPARE(Dialogs::applicationTitle(), QStringLiteral("Corvina"));
    QCOMPARE(main->windowTitle(), QStringLiteral("Corvina"));
    // The stored default Width of 550 is the same width the window opens with, 550 × 350.
    QCOMPARE(readValue(QString(), QStringLiteral("Width")).toInt(), 550);
    QCOMPARE(readValue(QStringLiteral("\\General"), QStringLiteral("AutoOpen")).toInt(), 1);
    QCOMPARE(readValue(QStringLiteral("\\ZIP"), QStringLiteral("UseFoldernames")).toInt(), 1);
    QVERIFY(!readValue(QString(), QStringLiteral("Counter")).isValid());
    QCOMPARE(main->size(), QSize(550, 350));
    QCOMPARE(main->fileList()->viewStyle(), ViewStyle::Details);
    QCOMPARE(main->fileList()->sortOrder(), SortOrder::Name);
    // State -1 goes with the caption "Show &Toolbar (Left)". listBoxToolbarCycle shows the caption
    // always names the next state.
    QCOMPARE(main->listBoxPanelState(), -1);
    QCOMPARE(main->action(QStringLiteral("ShowListboxPanel1"))->text(), QStringLiteral("Show &Toolbar (Left)"));
    QVERIFY(main->action(QStringLiteral("DetailList1"))->isChecked());
    QVERIFY(main->action(QStringLiteral("PDetailList"))->isChecked());
    QCOMPARE(main->state().usageCounter, 1);
    // The folder from the command line is open.
    QCOMPARE(main->pathComboBox()->path(), m_folder->path() + QLatin1Char('/'));
    QCOMPARE(main->fileList()->count(), 3);
    // The long-lived windows exist under their names.
    QVERIFY(main->player());
    QCOMPARE(main->optForm()->objectName(), QStringLiteral("OptForm"));
    // Glyph buttons are named for screen readers by their tooltips.
    for (QToolButton *b : main->findChildren<QToolButton *>()) {
        if (!b->toolTip().isEmpty())
            QCOMPARE(b->accessibleName(), b->toolTip());
    }
    // Counts every image-toolbar button whose object name ends in "Btn", hidden or not. The total
    // of 17 equals the visible count in the advanced toolbar kind.
    int imageButtons = 0;
    for (QToolButton *b : main->imageToolbar()->findChildren<QToolButton *>())
        imageButtons += b->objectName().endsWith(QLatin1String("Btn"));
    QCOMPARE(imageButtons, 17);
    QVERIFY(m_dialogs->messages.isEmpty());
}

// The inner block destroys the first Startup before the settings are read. This ensures the values
// come from the exit path and not from a window still running.
void TestMainForm::exitStoresWindowSettingsAndCounter()
{
    {
        Startup s({QStringLiteral("cvnview"), m_folder->path()});
        TMainForm *main = s.mainForm();
        main->resize(640, 420);
        main->action(QStringLiteral("LargeIcons1"))->trigger();
        main->action(QStringLiteral("SortSize1"))->trigger();
        main->eXit1Click();
        QVERIFY(main->closed());
    }
    // The stored Counter is the in-memory count plus one. The first run counted 1 and stores 2,
    // the next run reads 2, and its close stores 3.
    QCOMPARE(readValue(QString(), QStringLiteral("Counter")).toInt(), 2);
    QCOMPARE(readValue(QString(), QStringLiteral("Width")).toInt(), 640);
    QCOMPARE(readValue(QString(), QStringLiteral("Height")).toInt(), 420);
    // LargeIcons is stored as 1 and sort by size as 2. The second Startup maps these back to the
    // same view style, sort order and checked menu item.
    QCOMPARE(readValue(QString(), QStringLiteral("ViewStyle")).toInt(), 1);
    QCOMPARE(readValue(QString(), QStringLiteral("SortBy")).toInt(), 2);
    QCOMPARE(readValue(QString(), QStringLiteral("Version"), true).toString(), QStringLiteral("2.0b"));
    QCOMPARE(readValue(QStringLiteral("\\General"), QStringLiteral("LastDir"), true).toString(),
             m_folder->path() + QLatin1Char('/'));

    // The next run reads them back and counts on.
    Startup again({QStringLiteral("cvnview")});
    QCOMPARE(again.mainForm()->state().usageCounter, 2);
    QCOMPARE(again.mainForm()->fileList()->viewStyle(), ViewStyle::LargeIcons);
    QCOMPARE(again.mainForm()->fileList()->sortOrder(), SortOrder::Size);
    QVERIFY(again.mainForm()->action(QStringLiteral("SortSize1"))->isChecked());
    // Started without argument, the last folder opens.
    QCOMPARE(again.mainForm()->pathComboBox()->path(), m_folder->path() + QLatin1Char('/'));
    // A plain close() stores the counter just as eXit1Click did.
    again.mainForm()->close();
    QCOMPARE(readValue(QString(), QStringLiteral("Counter")).toInt(), 3);
}

// The first run stores normal bounds of 600 × 400. The second run maximizes before closing, so
// WindowState becomes 1 while Width keeps the last normal 600, and the third run opens maximized.
void TestMainForm::maximizedReopensMaximized()
{
    {
        Startup s({QStringLiteral("cvnview")});
        s.mainForm()->resize(600, 400);
        s.mainForm()->close();
    }
    {
        Startup s({QStringLiteral("cvnview")});
        s.mainForm()->setWindowState(Qt::WindowMaximized);
        s.mainForm()->close();
    }
    QCOMPARE(readValue(QString(), QStringLiteral("WindowState")).toInt(), 1);
    // The last normal bounds are kept.
    QCOMPARE(readValue(QString(), QStringLiteral("Width")).toInt(), 600);
    Startup s({QStringLiteral("cvnview")});
    QVERIFY(s.mainForm()->windowState() & Qt::WindowMaximized);
}

// The first Startup writes the defaults, so there is a SaveSettings value to overwrite.
void TestMainForm::saveSettingsOffLeavesRootKey()
{
    {
        Startup first({QStringLiteral("cvnview")}); // writes the defaults
    }
    writeValue(QStringLiteral("\\General"), QStringLiteral("SaveSettings"), 0);
    // The snapshot is still equal after the run even though \General\ShowToolbar changes, so it
    // covers only the root key's own values, such as Counter and Width.
    const QStringList before = snapshot(QString());
    {
        Startup s({QStringLiteral("cvnview"), m_folder->path()});
        QVERIFY(!s.mainForm()->optForm()->checked("SaveSettings"));
        s.mainForm()->resize(700, 500);
        s.mainForm()->action(QStringLiteral("ShowToolbar1"))->trigger();
        s.mainForm()->close();
    }
    // With SaveSettings at 0, neither the resize to 700 × 500 nor the exit counter reaches the
    // root key.
    QCOMPARE(snapshot(QString()), before);
    QVERIFY(!readValue(QString(), QStringLiteral("Counter")).isValid());
    // The View toggle was stored when it was made.
    QCOMPARE(readValue(QStringLiteral("\\General"), QStringLiteral("ShowToolbar")).toInt(), 0);
}

// The root key is removed while the window runs. Closing must neither recreate it nor report an
// error.
void TestMainForm::deletedKeyWhileRunningSavesNothing()
{
    Startup s({QStringLiteral("cvnview")});
    TRegistry reg;
    QVERIFY(reg.DeleteKey(kRoot));
    s.mainForm()->close();
    QVERIFY(!reg.KeyExists(kRoot));
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Only this second run sees the hand-written values. The mistyped SplitLeft is read before
// ViewStyle and Width, so both keep their defaults: Details, and a width other than 640. No
// message is shown.
void TestMainForm::missingValueStopsReadingSilently()
{
    {
        Startup first({QStringLiteral("cvnview")});
    }
    writeValue(QString(), QStringLiteral("ViewStyle"), 1);
    writeValue(QString(), QStringLiteral("Width"), 640);
    // A mistyped value early in the order ends the reading there.
    writeValue(QString(), QStringLiteral("SplitLeft"), QStringLiteral("wide"));
    Startup s({QStringLiteral("cvnview")});
    QCOMPARE(s.mainForm()->fileList()->viewStyle(), ViewStyle::Details);
    QVERIFY(s.mainForm()->width() != 640);
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Each row names a View menu action, the value it writes under \General, and the component it
// shows or hides.
void TestMainForm::viewTogglesApplyAndStore_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("panel");
    QTest::newRow("toolbar") << "ShowToolbar1"
                             << "ShowToolbar"
                             << "ToolbarPanel";
    QTest::newRow("list box") << "ShowListBox1"
                              << "ShowListBox"
                              << "ListPanel";
    QTest::newRow("status bar") << "ShowStatusBar1"
                                << "ShowStatusbar"
                                << "StatusBar";
}

void TestMainForm::viewTogglesApplyAndStore()
{
    QFETCH(QString, item);
    QFETCH(QString, value);
    QFETCH(QString, panel);
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    // A child reports isVisible() only while its window is shown, so the window is shown before
    // the panel checks.
    main->show();
    QAction *a = main->action(item);
    QVERIFY(a->isChecked());
    QVERIFY(main->component(panel)->isVisible());
    // Each trigger flips the check, applies it to the panel and writes it at once: 0 when hidden,
    // 1 when shown.
    a->trigger();
    QVERIFY(!a->isChecked());
    QVERIFY(!main->component(panel)->isVisible());
    QCOMPARE(readValue(QStringLiteral("\\General"), value).toInt(), 0);
    a->trigger();
    QVERIFY(main->component(panel)->isVisible());
    QCOMPARE(readValue(QStringLiteral("\\General"), value).toInt(), 1);
    // The options dialog keeps its own check until it reloads.
    main->close();
}

// Each trigger moves the list box panel state from 1 to 0 to -1 and then back to 1. The caption
// always offers the following state.
void TestMainForm::listBoxToolbarCycle()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    QAction *item = main->action(QStringLiteral("ShowListboxPanel1"));
    const QStringList captions{QStringLiteral("Show &Toolbar (Right)"), QStringLiteral("Hide &Toolbar"),
                               QStringLiteral("Show &Toolbar (Left)")};
    const QList<int> states{1, 0, -1};
    // Three triggers go round the full cycle and return to -1.
    for (int i = 0; i < 3; ++i) {
        item->trigger();
        QCOMPARE(item->text(), captions.at(i));
        QCOMPARE(main->listBoxPanelState(), states.at(i));
    }
    // A fourth trigger leaves state 1, which close() stores as ListboxPanel.
    main->action(QStringLiteral("ShowListboxPanel1"))->trigger();
    main->close();
    QCOMPARE(readValue(QString(), QStringLiteral("ListboxPanel")).toInt(), 1);
}

void TestMainForm::imageToolbarKinds()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    QToolBar *bar = main->imageToolbar();
    // Counts only visible actions that are backed by a QToolButton, which leaves out separators
    // and any other toolbar widgets.
    auto visibleButtons = [bar] {
        int n = 0;
        for (QAction *a : bar->actions())
            if (a->isVisible() && qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                ++n;
        return n;
    };
    // The standard kind, stored as ToolbarKind 1, shows 10 buttons. The advanced kind, stored as
    // 2, shows all 17.
    QCOMPARE(visibleButtons(), 10);
    main->action(QStringLiteral("AdvancedToolbar"))->trigger();
    QCOMPARE(visibleButtons(), 17);
    QCOMPARE(readValue(QStringLiteral("\\Image"), QStringLiteral("ToolbarKind")).toInt(), 2);
    main->action(QStringLiteral("Standardtoolbar"))->trigger();
    QCOMPARE(visibleButtons(), 10);
    QCOMPARE(readValue(QStringLiteral("\\Image"), QStringLiteral("ToolbarKind")).toInt(), 1);
    // Hide1 unchecks ShowImageToolbar and stores 0. Triggering ShowImageToolbar checks it again
    // and stores 1.
    main->action(QStringLiteral("Hide1"))->trigger();
    QVERIFY(!main->action(QStringLiteral("ShowImageToolbar"))->isChecked());
    QCOMPARE(readValue(QStringLiteral("\\Image"), QStringLiteral("ShowImageToolbar")).toInt(), 0);
    main->action(QStringLiteral("ShowImageToolbar"))->trigger();
    QVERIFY(main->action(QStringLiteral("ShowImageToolbar"))->isChecked());
    QCOMPARE(readValue(QStringLiteral("\\Image"), QStringLiteral("ShowImageToolbar")).toInt(), 1);
}

// File1Click recomputes enablement and visibility from the current selection and file. It is
// called again after each change, because the actions are not updated by the change alone.
void TestMainForm::fileMenuFollowsSelection()
{
    Startup s({QStringLiteral("cvnview"), m_folder->path()});
    TMainForm *main = s.mainForm();
    TFileList *list = main->fileList();
    for (int i = 0; i < list->count(); ++i)
        list->setSelected(i, false);
    main->File1Click();
    QVERIFY(!main->action(QStringLiteral("Copy1"))->isEnabled());
    QVERIFY(!main->action(QStringLiteral("Delete1"))->isEnabled());
    QVERIFY(!main->action(QStringLiteral("CompressToZIP2"))->isVisible());
    QVERIFY(!main->action(QStringLiteral("CloseFile1"))->isEnabled());
    QVERIFY(!main->action(QStringLiteral("ViewZIP2"))->isVisible());

    list->selectAll();
    list->setFocusedIndex(0);
    // x.Zip is not one of the written files. The ZIP items below follow this current file name,
    // together with the displayed kind set next.
    main->state().setCurrentFile(m_folder->filePath(QStringLiteral("x.Zip")));
    main->state().setDisplayedKind(FileKind::StillImage);
    main->File1Click();
    QVERIFY(main->action(QStringLiteral("Copy1"))->isEnabled());
    QVERIFY(main->action(QStringLiteral("ConvertImage1"))->isEnabled());
    QVERIFY(main->action(QStringLiteral("CompressToZIP2"))->isVisible());
    QVERIFY(main->action(QStringLiteral("SendAsAttachments1"))->isVisible());
    QVERIFY(main->action(QStringLiteral("ViewAsText1"))->isVisible());
    QVERIFY(main->action(QStringLiteral("CloseFile1"))->isEnabled());
    QVERIFY(main->action(QStringLiteral("ExtractZIP2"))->isVisible());

    // The file context menu follows the focused item.
    QVERIFY(list->focusFile(QStringLiteral("a.bmp")));
    main->FileListPopup1Popup();
    QVERIFY(main->action(QStringLiteral("ViewAsText"))->isVisible());
    QVERIFY(!main->action(QStringLiteral("ExploreFolder"))->isVisible());
    QVERIFY(main->action(QStringLiteral("SetAsDesktopWallpaper1"))->isVisible());
    QVERIFY(main->action(QStringLiteral("CompressToZIP"))->isVisible());

    main->Tools1Click();
    QVERIFY(main->action(QStringLiteral("SlideShow1"))->isEnabled());
    // No folder named "empty" is created, so after this path change the Tools menu finds nothing
    // to show and disables SlideShow1.
    main->pathComboBox()->setPath(m_folder->filePath(QStringLiteral("empty")) + QLatin1Char('/'));
    main->Tools1Click();
    QVERIFY(!main->action(QStringLiteral("SlideShow1"))->isEnabled());
}

// Each row gives a file kind with the expected enablement of Copy and Paste. Still images and
// bitmaps allow both, an animated GIF allows copy only, and sound and other kinds allow neither.
// SelectAll2 is enabled in every row.
void TestMainForm::editMenuFollowsKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("paste");
    QTest::newRow("still image") << int(FileKind::StillImage) << true << true;
    QTest::newRow("bitmap") << int(FileKind::Bitmap) << true << true;
    QTest::newRow("animated gif") << int(FileKind::AnimatedGif) << true << false;
    QTest::newRow("sound") << int(FileKind::Sound) << false << false;
    QTest::newRow("other") << int(FileKind::Other) << false << false;
}

void TestMainForm::editMenuFollowsKind()
{
    QFETCH(int, kind);
    QFETCH(bool, copy);
    QFETCH(bool, paste);
    Startup s({QStringLiteral("cvnview"), m_folder->path()});
    s.mainForm()->state().setCurrentKind(FileKind(kind));
    s.mainForm()->Edit1Click();
    QCOMPARE(s.mainForm()->action(QStringLiteral("CopytoClipboard1"))->isEnabled(), copy);
    QCOMPARE(s.mainForm()->action(QStringLiteral("PasteFromClipboard1"))->isEnabled(), paste);
    QVERIFY(s.mainForm()->action(QStringLiteral("SelectAll2"))->isEnabled());
}

void TestMainForm::keysWithExactModifiers()
{
    Startup s({QStringLiteral("cvnview"), m_folder->path()});
    TMainForm *main = s.mainForm();
    main->show();
    // Key clicks need an exposed window to reach the focused widget, so the test waits for
    // exposure first.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    main->listBoxModel()->AddListBoxEntry(QStringLiteral("/x"), 1);
    main->listBox()->setFocus();
    // Ctrl+Shift+Z is not Ctrl+Z.
    QTest::keyClick(main->listBox(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(main->listBoxModel()->count(), 1);
    QTest::keyClick(main->listBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(main->listBoxModel()->count(), 0);

    // Delete reaches the delete command only from the file list: with
    // nothing selected it says so.
    for (int row = 0; row < main->fileList()->count(); ++row)
        main->fileList()->setSelected(row, false);
    // Delete pressed in the list box produces no message, even though no file is selected.
    QTest::keyClick(main->listBox(), Qt::Key_Delete);
    QVERIFY(m_dialogs->messages.isEmpty());
    main->fileList()->setFocus();
    // The key goes to whichever widget holds focus after setFocus, so it reaches the file list's
    // delete handling. With nothing selected, that handling reports exactly one message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Please select file(s) first"));
}

void TestMainForm::listBoxCollectsFromFileList()
{
    Startup s({QStringLiteral("cvnview"), m_folder->path()});
    TMainForm *main = s.mainForm();
    QVERIFY(main->fileList()->focusFile(QStringLiteral("b.jpg")));
    // SpeedButton7 adds only the focused file, b.jpg. SpeedButton11 then brings the list to all
    // three files, 12 bytes in total.
    main->SpeedButton7Click();
    QCOMPARE(main->listBoxModel()->paths(), QStringList{m_folder->filePath(QStringLiteral("b.jpg"))});
    main->SpeedButton11Click();
    QCOMPARE(main->listBoxModel()->count(), 3);
    QCOMPARE(main->state().listBoxTotalSize(), qint64(12));
    // The popup recomputes LConvert from the list contents. It is enabled with entries and
    // disabled once ClearList1 has emptied the list and reset the total to 0.
    main->ListPopupPopup();
    QVERIFY(main->action(QStringLiteral("LConvert"))->isEnabled());
    main->action(QStringLiteral("ClearList1"))->trigger();
    main->ListPopupPopup();
    QVERIFY(!main->action(QStringLiteral("LConvert"))->isEnabled());
    QCOMPARE(main->listBoxModel()->count(), 0);
    QCOMPARE(main->state().listBoxTotalSize(), qint64(0));
}

void TestMainForm::hintReplacesPanes()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    main->show();
    auto *progress = main->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    // A non-empty hint takes over the status bar and hides the progress pane.
    main->ShowHintInStatusBar(QStringLiteral("Create new folder"));
    QCOMPARE(main->statusBarWidget()->currentMessage(), QStringLiteral("Create new folder"));
    QVERIFY(!progress->isVisible());
    // An empty hint clears the message and shows the progress pane again.
    main->ShowHintInStatusBar(QString());
    QVERIFY(main->statusBarWidget()->currentMessage().isEmpty());
    QVERIFY(progress->isVisible());
}

// Given a file instead of a folder, start-up opens the file's folder and focuses and selects only
// that file. It also makes the file current.
void TestMainForm::startsWithFileArgument()
{
    Startup s({QStringLiteral("cvnview"), m_folder->filePath(QStringLiteral("b.jpg"))});
    TMainForm *main = s.mainForm();
    QCOMPARE(main->pathComboBox()->path(), m_folder->path() + QLatin1Char('/'));
    QCOMPARE(main->fileList()->focusedPath(), m_folder->filePath(QStringLiteral("b.jpg")));
    QCOMPARE(main->fileList()->selectedCount(), 1);
    QCOMPARE(main->state().currentFile(), m_folder->filePath(QStringLiteral("b.jpg")));
}

void TestMainForm::escapedErrorShowsErrorBox()
{
    Startup s({QStringLiteral("cvnview")});
    // A mistyped option makes the options dialog's load fail with the
    // fixed text, shown in the error box; the program goes on.
    writeValue(QStringLiteral("\\General"), QStringLiteral("AutoOpen"), QStringLiteral("yes"));
    s.mainForm()->Generaloptions1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Invalid data type for 'AutoOpen'"));
    // The options dialog is never shown, because the failed load ends in the error box and the
    // program goes on.
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
}

void TestMainForm::guardedConnectionEndsInErrorBox()
{
    QAction action;
    QObject context;
    int ran = 0;
    // The slot opens a subkey under the root and reads a value named Missing that the subkey does
    // not hold. The failure leaves the lambda and is turned by connectGuarded into one error box.
    connectGuarded(&action, &QAction::triggered, &context, [&](bool) {
        ++ran;
        TRegistry reg;
        reg.OpenKey(kRoot + QStringLiteral("\\Nowhere"), true);
        reg.ReadBool(QStringLiteral("Missing"));
    });
    action.trigger();
    // ran equal to 1 shows the slot ran exactly once before the failure was reported.
    QCOMPARE(ran, 1);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QVERIFY(m_dialogs->messages.first().text.contains(QLatin1String("Missing")));
}

// QTEST_MAIN creates the application and runs every private slot in turn. The moc include that
// follows is needed because TestMainForm, a Q_OBJECT class, is defined in this .cpp.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
