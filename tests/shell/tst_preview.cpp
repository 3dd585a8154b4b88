// What the preview area shows when files are clicked, stepped through or
// fail to load, through the real main window and imaging kit.

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/archive/ZipEngine.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/PreviewArea.h"
#include "cvnview/shell/Startup.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TFileViewer.h"
#include "cvnview/viewer/preview/TGIFImage.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using namespace corvina;

// Qt Test fixture that drives the real main form against a temporary folder. init() builds fresh
// settings, a scripted dialog provider and the folder before every slot, and cleanup() tears them
// down. The click helpers go through the file list the way a user would.
class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickOpensImageWithAutoOpen();
    void datWithoutItsOptionChangesNothing();
    void autoOpenOffOnlyMakesCurrent();
    void stepWrapsAndSkipsOtherKinds();
    void brokenImageBeepsOrReports_data();
    void brokenImageBeepsOrReports();
    void brokenBitmapClickedInListReports_data();
    void brokenBitmapClickedInListReports();
    void statusShowsImageInformation();
    void closeFileEmptiesPreview();
    void textAndBinaryViewSwitchInPlace();
    void textViewAndZipListingHandOver();
    void cursorBecomesPointerUntilClosed();
    void animatedGifGoesToGifView();
    void dropPreviewsFirstFile();
    void largeJpegShowsPreviewThenWholePicture();
    void folderClickClosesPreviewAndNamesFolder();
    void gifClosesTextView_data();
    void gifClosesTextView();
    void displayOptionsComeBackAfterOddFormats_data();
    void displayOptionsComeBackAfterOddFormats();
    void keysReachFileListAfterTextView_data();
    void keysReachFileListAfterTextView();
    void keysReachFileListAfterVideoClosed();

private:
    // Focuses the entry and calls the list's click handler directly, so no window needs to be
    // shown or exposed.
    void click(TMainForm *main, const QString &name);
    // A real mouse click on the named entry of the shown window's file list.
    void clickItem(TMainForm *main, const QString &name);
    // Sizes, shows and activates the form so that real mouse clicks and key events reach its
    // widgets.
    TMainForm *showWindow(Startup &s);
    // The corpus file appears in the test folder under the given name.
    bool linkCorpus(const QString &corpusPath, const QString &name);
    // Collects every message box the code under test asks for, so tests can count them and read
    // their kind and text instead of a dialog blocking the run.
    ScriptedDialogProvider *m_dialogs = nullptr;
    // Keeps m_dialogs installed as the dialog provider while it lives; it is created right after
    // the provider and deleted before it.
    ScopedDialogProvider *m_scope = nullptr;
    // Fresh temporary folder per test; its files are the whole content of the file list.
    test::TempFolder *m_dir = nullptr;
};

// Runs before each test slot, so option changes made by one test (AutoOpen, BeepOnError,
// LoadImageInfo) never reach the next.
void TestPreview::init()
{
    // Starting from empty settings gives every Startup the factory options, for example AutoOpen
    // on, which the click tests rely on.
    test::clearSettings();
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    m_dir = new test::TempFolder;
    // One 640x480 picture saved under three suffixes; QImage::save picks PNG, BMP and JPEG from
    // the suffix, so a.png, c.bmp and e.jpg are real, decodable files of the same size.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("a.png"))));
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("c.bmp"))));
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("e.jpg"))));
    // The same text goes into all three files: b.txt is genuine text, d.MPG carries a video suffix
    // without video data, and f_broken.jpg is an image by name that fails to decode.
    m_dir->writeAll({QStringLiteral("b.txt"), QStringLiteral("d.MPG"), QStringLiteral("f_broken.jpg")},
                    "not what the name says");
}

// The scope is deleted before the provider it holds, so the provider is still alive while the
// scope lets go of it.
void TestPreview::cleanup()
{
    delete m_scope;
    delete m_dialogs;
    delete m_dir;
}

// QVERIFY in a void helper only returns from the helper, so a missing entry is reported as a
// failure but the calling test keeps running.
void TestPreview::click(TMainForm *main, const QString &name)
{
    TFileList *list = main->fileList();
    QVERIFY(list->focusFile(name));
    main->FileList1Click();
}

// Unlike click(), this goes through a real mouse event on the viewport, so the list's own signal
// and focus handling run as in use.
void TestPreview::clickItem(TMainForm *main, const QString &name)
{
    TFileList *list = main->fileList();
    int row = -1;
    // The loop does not stop at the first hit, so with duplicate names the last matching row is
    // clicked.
    for (int i = 0; i < list->count(); ++i)
        if (list->name(i) == name)
            row = i;
    QVERIFY2(row >= 0, qPrintable(name));
    QAbstractItemView *view = list->currentView();
    const QModelIndex index = view->model()->index(row, 0);
    // Scrolling first keeps visualRect inside the viewport; a row below the visible area would
    // give a rectangle the click could not reach.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

TMainForm *TestPreview::showWindow(Startup &s)
{
    TMainForm *main = s.mainForm();
    main->resize(800, 600);
    main->show();
    main->activateWindow();
    // A failed activation only logs a warning, so the test still runs and relies on its own
    // checks.
    if (!QTest::qWaitForWindowActive(main))
        qWarning("main window not active");
    return main;
}

// Returns false when the shared corpus file is absent, which callers turn into a skip rather than
// a failure. A symbolic link avoids copying large corpus files into the folder.
bool TestPreview::linkCorpus(const QString &corpusPath, const QString &name)
{
    const QString source = QStringLiteral(CORVINA_SHARED_DIR "/corpora/") + corpusPath;
    return QFile::exists(source) && QFile::link(source, m_dir->filePath(name));
}

// With the default options a single click both makes the file current and shows it; PNG and BMP
// are told apart as StillImage and Bitmap, and neither raises a message.
void TestPreview::clickOpensImageWithAutoOpen()
{
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    click(main, QStringLiteral("a.png"));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("a.png")));
    QCOMPARE(main->state().currentKind(), FileKind::StillImage);
    QCOMPARE(main->state().displayedKind(), FileKind::StillImage);
    QCOMPARE(main->imageView()->pictureSize(), QSize(640, 480));
    click(main, QStringLiteral("c.bmp"));
    QCOMPARE(main->state().displayedKind(), FileKind::Bitmap);
    QVERIFY(main->imageView()->hasPicture());
    QVERIFY(m_dialogs->messages.isEmpty());
}

// d.MPG holds only text, and clicking it after a.png must leave both the current file and the
// shown picture on a.png.
void TestPreview::datWithoutItsOptionChangesNothing()
{
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    click(main, QStringLiteral("a.png"));
    click(main, QStringLiteral("d.MPG"));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("a.png")));
    QCOMPARE(main->state().displayedKind(), FileKind::StillImage);
}

// With AutoOpen off, a click only moves the current file and its kind; the view keeps the earlier
// picture until a double click opens the new one.
void TestPreview::autoOpenOffOnlyMakesCurrent()
{
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    click(main, QStringLiteral("a.png"));
    main->optForm()->setChecked("AutoOpen", false);
    click(main, QStringLiteral("e.jpg"));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("e.jpg")));
    QCOMPARE(main->state().currentKind(), FileKind::StillImage);
    // The picture already shown stays.
    QCOMPARE(main->imageView()->imageName(), m_dir->filePath(QStringLiteral("a.png")));
    // A double click still previews.
    main->FileList1DblClick();
    QCOMPARE(main->imageView()->imageName(), m_dir->filePath(QStringLiteral("e.jpg")));
}

// Sorted listing is a.png, b.txt, c.bmp, d.MPG, e.jpg, f_broken.jpg; stepping skips b.txt and
// d.MPG and wraps at both ends.
void TestPreview::stepWrapsAndSkipsOtherKinds()
{
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    // StepToFile takes the kinds to stop at; any entry of another kind is passed over.
    const QList<FileKind> images{FileKind::StillImage, FileKind::Bitmap, FileKind::AnimatedGif};
    click(main, QStringLiteral("e.jpg"));
    // e.jpg -> f_broken.jpg is an image by name; a.png is next after wrapping.
    QVERIFY(main->StepToFile(1, images));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("f_broken.jpg")));
    QVERIFY(main->StepToFile(1, images));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("a.png")));
    // Stepping back from a.png wraps to the last image-named entry, f_broken.jpg.
    QVERIFY(main->StepToFile(-1, images));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("f_broken.jpg")));
    // Stepping replaces the selection rather than adding to it.
    QCOMPARE(main->fileList()->selectedCount(), 1);
    // No sound in the folder: nothing changes.
    QVERIFY(!main->StepToFile(1, {FileKind::Sound}));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("f_broken.jpg")));
}

void TestPreview::brokenImageBeepsOrReports_data()
{
    QTest::addColumn<bool>("beep");
    QTest::newRow("beep only") << true;
    QTest::newRow("error box") << false;
}

// Both rows open the same broken JPEG; only the BeepOnError option decides between a silent beep
// and one error box with non-empty text.
void TestPreview::brokenImageBeepsOrReports()
{
    QFETCH(bool, beep);
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    main->optForm()->setChecked("BeepOnError", beep);
    click(main, QStringLiteral("f_broken.jpg"));
    if (beep) {
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
        QVERIFY(!m_dialogs->messages.first().text.isEmpty());
    }
    QVERIFY(!main->imageView()->hasPicture());
    // The kind is still stored at the end of the open.
    QCOMPARE(main->state().displayedKind(), FileKind::StillImage);
}

void TestPreview::brokenBitmapClickedInListReports_data()
{
    QTest::addColumn<bool>("beep");
    QTest::newRow("beep only") << true;
    QTest::newRow("error box") << false;
}

// A real mouse click on the list: the failure of both bitmap readers comes
// back as a value, so nothing escapes the click's signal, the box (or the
// beep) follows the option and the busy pointer is gone.
void TestPreview::brokenBitmapClickedInListReports()
{
    QFETCH(bool, beep);
    {
        // The file starts with the two bitmap signature bytes and then garbage, so it is taken for
        // a bitmap but no reader can decode it. The inner block closes the file before the folder
        // is read.
        QFile f(m_dir->filePath(QStringLiteral("h_broken.bmp")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BM this is no bitmap");
    }
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    main->resize(800, 600);
    main->show();
    // Waiting for exposure gives the list real geometry, so visualRect below points at the drawn
    // row.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    main->optForm()->setChecked("BeepOnError", beep);
    TFileList *list = main->fileList();
    int row = -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->name(i) == QLatin1String("h_broken.bmp"))
            row = i;
    QVERIFY(row >= 0);
    QAbstractItemView *view = list->currentView();
    const QRect item = view->visualRect(view->model()->index(row, 0));
    // The click goes through the view's viewport, so the open runs from inside the list's click
    // signal, where an escaping failure would surface.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());

    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("h_broken.bmp")));
    if (beep) {
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
        // The box text is checked exactly, not just for being non-empty as in the JPEG case.
        QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Cannot open this file!"));
    }
    // No override cursor may be left behind by the failed open.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!main->imageView()->hasPicture());

    // Later opens, good or broken again, leave no busy pointer behind.
    for (const char *name : {"a.png", "h_broken.bmp", "c.bmp", "e.jpg"}) {
        clickItem(main, QLatin1String(name));
        QCOMPARE(main->state().currentFile(), m_dir->filePath(QLatin1String(name)));
        QVERIFY2(!QGuiApplication::overrideCursor(), name);
    }
    // The loop ends on e.jpg, a good picture, so the view must hold one again after the broken
    // opens.
    QVERIFY(main->imageView()->hasPicture());
}

// Status panes are found by object name; StatPanel3 begins with format, size and colour depth of
// the current image, and StatPanel1 counts the selection.
void TestPreview::statusShowsImageInformation()
{
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    click(main, QStringLiteral("c.bmp"));
    auto *pane = main->findChild<QLabel *>(QStringLiteral("StatPanel3"));
    QVERIFY2(pane->text().startsWith(QStringLiteral("BMP  640x480  True color")), qPrintable(pane->text()));
    auto *selection = main->findChild<QLabel *>(QStringLiteral("StatPanel1"));
    QCOMPARE(selection->text(), QStringLiteral("1 file(s) selected"));
    // Turning LoadImageInfo off takes effect only on the next UpdateStatusBar call, which must
    // then blank the image pane.
    main->optForm()->setChecked("LoadImageInfo", false);
    main->UpdateStatusBar();
    QVERIFY(pane->text().isEmpty());
}

// Closing through the CloseFile1 action empties the view and hides the image toolbar. The current
// kind falls back to Other and the displayed kind to NothingShown.
void TestPreview::closeFileEmptiesPreview()
{
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    click(main, QStringLiteral("a.png"));
    main->action(QStringLiteral("CloseFile1"))->trigger();
    QCOMPARE(main->state().displayedKind(), FileKind::NothingShown);
    QCOMPARE(main->state().currentKind(), FileKind::Other);
    QVERIFY(!main->imageView()->hasPicture());
    QVERIFY(!main->imageToolbar()->isVisible());
}

// Text and hex are two modes of one TFileViewer child named FileViewer, which shows the current
// file rather than the picture.
void TestPreview::textAndBinaryViewSwitchInPlace()
{
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    click(main, QStringLiteral("c.bmp"));
    main->ViewAsTextClick();
    auto *viewer = main->findChild<TFileViewer *>(QStringLiteral("FileViewer"));
    QVERIFY(viewer);
    QCOMPARE(main->state().specialView(), SpecialView::FileViewer);
    QVERIFY(!viewer->inHexMode());
    QCOMPARE(viewer->fileName(), m_dir->filePath(QStringLiteral("c.bmp")));
    main->ViewAsBinaryClick();
    // The same pointer proves the hex switch reuses the viewer instead of building a new one.
    QCOMPARE(main->findChild<TFileViewer *>(QStringLiteral("FileViewer")), viewer);
    QVERIFY(viewer->inHexMode());
    // Opening any file leaves the special view.
    click(main, QStringLiteral("a.png"));
    QCOMPARE(main->state().specialView(), SpecialView::None);
    // After a normal open no child named FileViewer is left under the form.
    QVERIFY(!main->findChild<TFileViewer *>(QStringLiteral("FileViewer")));
}

// Each special view takes the preview from the other; Close File leaves
// neither behind.
void TestPreview::textViewAndZipListingHandOver()
{
    // Builds z.zip with two members, b.txt and a.png, stored relative to the test folder; the
    // quiet event sink takes the engine's progress reports.
    ZipAddRequest add;
    add.archive = m_dir->filePath(QStringLiteral("z.zip"));
    add.baseDir = m_dir->path();
    add.files = {QStringLiteral("b.txt"), QStringLiteral("a.png")};
    ZipEvents quiet;
    QCOMPARE(LibZipEngine().add(add, quiet).code, ZipResult::Ok);
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = showWindow(s);
    // The mask is widened to every file so z.zip appears in the list and can be clicked.
    main->fileList()->setMask(QStringLiteral("*.*"));
    // The archive listing is a tree view reached through the form's component lookup by name.
    auto *listing = qobject_cast<QTreeView *>(main->component(QStringLiteral("TempList")));
    QVERIFY(listing);
    clickItem(main, QStringLiteral("z.zip"));
    main->action(QStringLiteral("ViewAsText1"))->trigger();
    QVERIFY(main->findChild<TFileViewer *>(QStringLiteral("FileViewer")));

    main->action(QStringLiteral("ViewZIP2"))->trigger();
    QCOMPARE(main->state().specialView(), SpecialView::ZipListing);
    QVERIFY(!main->findChild<TFileViewer *>(QStringLiteral("FileViewer")));
    QVERIFY(listing->isVisible());
    // One row per archive member.
    QCOMPARE(listing->model()->rowCount(), 2);
    QCOMPARE(main->state().currentFile(), add.archive);
    // Running the File menu's click handler must leave CloseFile1 enabled while only the listing
    // is shown.
    main->File1Click();
    QVERIFY(main->action(QStringLiteral("CloseFile1"))->isEnabled());

    main->action(QStringLiteral("ViewAsText1"))->trigger();
    QCOMPARE(main->state().specialView(), SpecialView::FileViewer);
    QVERIFY(!listing->isVisible());
    // Hiding the listing also empties its model, so no stale rows stay behind the text view.
    QCOMPARE(listing->model()->rowCount(), 0);

    main->action(QStringLiteral("ViewZIP2"))->trigger();
    QVERIFY(listing->isVisible());
    main->action(QStringLiteral("CloseFile1"))->trigger();
    QCOMPARE(main->state().specialView(), SpecialView::None);
    QVERIFY(!listing->isVisible());
    QCOMPARE(listing->model()->rowCount(), 0);
}

// Uses the first .cur file of the shared corpus, copied under a fixed name, and skips when none is
// found.
void TestPreview::cursorBecomesPointerUntilClosed()
{
    const QString corpus = QStringLiteral(CORVINA_SHARED_DIR "/corpora/cursors/cur");
    const QStringList curs = QDir(corpus).entryList({QStringLiteral("*.cur")});
    if (curs.isEmpty())
        QSKIP("cursor corpus not present");
    QVERIFY(QFile::copy(corpus + QLatin1Char('/') + curs.first(), m_dir->filePath(QStringLiteral("z.cur"))));
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    click(main, QStringLiteral("z.cur"));
    QCOMPARE(main->state().displayedKind(), FileKind::Cursor);
    // Showing a cursor file installs it as the application's override cursor with a bitmap shape;
    // opening an ordinary picture removes it.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    click(main, QStringLiteral("a.png"));
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestPreview::animatedGifGoesToGifView()
{
    const QString gif = QStringLiteral(CORVINA_SHARED_DIR "/corpora/gif/pygif-suite/animation.gif");
    if (!QFile::exists(gif))
        QSKIP("GIF corpus not present");
    QVERIFY(QFile::copy(gif, m_dir->filePath(QStringLiteral("anim.gif"))));
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    // The form is shown first so isVisible on the GIF view can become true.
    main->show();
    click(main, QStringLiteral("anim.gif"));
    QCOMPARE(main->state().displayedKind(), FileKind::AnimatedGif);
    auto *view = main->findChild<TGIFImage *>(QStringLiteral("GIFImage1"));
    QVERIFY(view->isVisible());
    // More than one frame confirms the animation was loaded, not just its first image.
    QVERIFY(view->frameCount() > 1);
    main->ClosePreview();
    QVERIFY(!view->isVisible());
}

// Startup gets no folder, so only the drop decides what is shown; of the two dropped URLs only the
// first, e.jpg, becomes current and displayed.
void TestPreview::dropPreviewsFirstFile()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    auto *area = main->findChild<PreviewArea *>(QStringLiteral("PreviewClient"));
    QVERIFY(area && area->acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("e.jpg"))),
                  QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("a.png")))});
    QVERIFY(area->takeDrop(&data));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("e.jpg")));
    QCOMPARE(main->imageView()->imageName(), m_dir->filePath(QStringLiteral("e.jpg")));
    QCOMPARE(main->state().displayedKind(), FileKind::StillImage);
}

// A 3200x2400 JPEG at quality 80 is large enough for the view to show a reduced decode first and
// the full one later.
void TestPreview::largeJpegShowsPreviewThenWholePicture()
{
    QImage big(3200, 2400, QImage::Format_RGB32);
    big.fill(Qt::darkYellow);
    QVERIFY(big.save(m_dir->filePath(QStringLiteral("g_big.jpg")), "JPEG", 80));
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = s.mainForm();
    main->resize(800, 600);
    main->show();
    // The view needs its on-screen size, since the first decode is made at that size.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    click(main, QStringLiteral("g_big.jpg"));
    TPMultiImage *view = main->imageView();
    // At once: the picture's geometry, decoded at the view's size.
    QCOMPARE(view->pictureSize(), QSize(3200, 2400));
    QVERIFY(view->isReduced());
    // Then the whole picture replaces it.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isReduced(), 10000);
    QCOMPARE(view->displayedPicture().size(), QSize(3200, 2400));
    // Stepping on before the worker ends never shows the old picture late.
    click(main, QStringLiteral("e.jpg"));
    click(main, QStringLiteral("g_big.jpg"));
    click(main, QStringLiteral("e.jpg"));
    // The pause gives any decode still running for g_big.jpg time to finish; its result must not
    // replace e.jpg, which still has to show at 640x480.
    QTest::qWait(1500);
    QCOMPARE(view->imageName(), m_dir->filePath(QStringLiteral("e.jpg")));
    QCOMPARE(view->pictureSize(), QSize(640, 480));
}

// Clicking a folder makes it the current entry: the preview empties and the
// header names the folder, not the file shown before.
void TestPreview::folderClickClosesPreviewAndNamesFolder()
{
    // A folder with an image-like suffix; the test expects it classified as Other, not by its
    // name.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub.jpg")));
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = showWindow(s);
    clickItem(main, QStringLiteral("a.png"));
    QCOMPARE(main->state().displayedKind(), FileKind::StillImage);
    clickItem(main, QStringLiteral("sub.jpg"));
    const QString folder = m_dir->filePath(QStringLiteral("sub.jpg"));
    QCOMPARE(main->state().currentFile(), folder);
    QCOMPARE(main->state().currentKind(), FileKind::Other);
    QCOMPARE(main->state().displayedKind(), FileKind::NothingShown);
    QVERIFY(!main->imageView()->isVisible());
    QVERIFY(!main->imageView()->hasPicture());
    auto *label = main->findChild<QLabel *>(QStringLiteral("LabelFilename"));
    // The filename label's tooltip carries the full folder path.
    QCOMPARE(label->toolTip(), folder);
    QVERIFY(!label->text().contains(QStringLiteral("a.png")));
}

void TestPreview::gifClosesTextView_data()
{
    QTest::addColumn<bool>("autoOpen");
    QTest::newRow("opened") << true;
    QTest::newRow("only made current") << false;
}

// Classifying a GIF (it may be animated) closes the text view, whether the
// click opens it or only makes it current.
void TestPreview::gifClosesTextView()
{
    QFETCH(bool, autoOpen);
    // Links the animated GIF into the folder or skips the row.
    if (!linkCorpus(QStringLiteral("gif/pygif-suite/animation.gif"), QStringLiteral("anim.gif")))
        QSKIP("GIF corpus not present");
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = showWindow(s);
    clickItem(main, QStringLiteral("c.bmp"));
    main->action(QStringLiteral("ViewAsText1"))->trigger();
    QCOMPARE(main->state().specialView(), SpecialView::FileViewer);
    // The option is changed after the text view is open, so only the GIF click is affected by it.
    main->optForm()->setChecked("AutoOpen", autoOpen);
    clickItem(main, QStringLiteral("anim.gif"));
    QCOMPARE(main->state().currentFile(), m_dir->filePath(QStringLiteral("anim.gif")));
    QCOMPARE(main->state().specialView(), SpecialView::None);
    QVERIFY(!main->findChild<TFileViewer *>(QStringLiteral("FileViewer")));
    // With AutoOpen the GIF view takes over; without it the text view still closes and nothing is
    // shown.
    QCOMPARE(main->state().displayedKind(), autoOpen ? FileKind::AnimatedGif : FileKind::NothingShown);
}

void TestPreview::displayOptionsComeBackAfterOddFormats_data()
{
    QTest::addColumn<QString>("corpus");
    QTest::addColumn<QString>("name");
    QTest::newRow("metafile") << QStringLiteral("wmf/libwmf-examples/sample.wmf") << QStringLiteral("m.wmf");
    QTest::newRow("icon") << QStringLiteral("ico/pillow/pillow.ico") << QStringLiteral("m.ico");
    QTest::newRow("animated GIF") << QStringLiteral("gif/pygif-suite/animation.gif") << QStringLiteral("m.gif");
}

// A metafile or icon sets the view's own stretch, size and scrolling; the
// next picture gets the display options back in full: a small one sits in
// the middle, a large one has scroll bars and pans.
void TestPreview::displayOptionsComeBackAfterOddFormats()
{
    QFETCH(QString, corpus);
    QFETCH(QString, name);
    if (!linkCorpus(corpus, name))
        QSKIP("corpus file not present");
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkRed);
    QVERIFY(small.save(m_dir->filePath(QStringLiteral("s_small.jpg"))));
    QImage big(2400, 1800, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    QVERIFY(big.save(m_dir->filePath(QStringLiteral("g_big.png"))));
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = showWindow(s);
    // The action toggles, so it is triggered only when unchecked, leaving centring on and stretch
    // and tile off before the odd format is shown.
    QAction *center = main->action(QStringLiteral("CenterImage1"));
    if (!center->isChecked())
        center->trigger();
    QVERIFY(center->isChecked());
    QVERIFY(!main->action(QStringLiteral("StretchImage1"))->isChecked());
    QVERIFY(!main->action(QStringLiteral("TileImage1"))->isChecked());
    TPMultiImage *view = main->imageView();

    // Each odd format is shown before the picture under test, so any size, stretch or scroll
    // settings it changed must be undone.
    clickItem(main, name);
    clickItem(main, QStringLiteral("s_small.jpg"));
    QCOMPARE(view->imageName(), m_dir->filePath(QStringLiteral("s_small.jpg")));
    QVERIFY(!view->autoSize());
    QVERIFY(!view->stretch());
    QVERIFY(view->center());
    // Layout may settle after the open, so the view is given time to fill its parent.
    QTRY_COMPARE(view->size(), view->parentWidget()->size());
    // With centring, the middle of the view maps to the middle of the 64x48 picture, which is (32,
    // 24); up to two pixels off is allowed for rounding.
    const QPointF middle = view->mapToPicture(QPointF(view->rect().center()));
    QVERIFY2(qAbs(middle.x() - 32) <= 2 && qAbs(middle.y() - 24) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(middle.x()).arg(middle.y())));

    clickItem(main, name);
    clickItem(main, QStringLiteral("g_big.png"));
    QCOMPARE(view->imageName(), m_dir->filePath(QStringLiteral("g_big.png")));
    QVERIFY(view->scrolling());
    QTRY_COMPARE(view->size(), view->parentWidget()->size());
    int bars = 0;
    for (QScrollBar *bar : view->findChildren<QScrollBar *>())
        bars += bar->isVisible() ? 1 : 0;
    // A 2400x1800 picture in an 800x600 window needs both scroll bars, so exactly two must be
    // visible.
    QCOMPARE(bars, 2);
    view->setScrollOffset(QPointF(500, 400));
    // Both offsets above zero show the view really pans in both directions.
    QVERIFY(view->scrollOffset().x() > 0 && view->scrollOffset().y() > 0);
}

void TestPreview::keysReachFileListAfterTextView_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("text") << QStringLiteral("ViewAsText1");
    QTest::newRow("hex") << QStringLiteral("ViewAsBinary1");
}

// After the text or hex view had the focus, a click on another file gives
// the keys back to the file list: arrows move, Backspace goes up.
void TestPreview::keysReachFileListAfterTextView()
{
    QFETCH(QString, command);
    // Three 32x32 pictures in a subfolder, and Startup opens that subfolder, so Backspace has a
    // parent (the test folder) to go up to.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("inner")));
    const QString inner = m_dir->filePath(QStringLiteral("inner"));
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    for (const char *name : {"1.png", "2.png", "3.png"})
        QVERIFY(picture.save(inner + QLatin1Char('/') + QLatin1String(name)));
    Startup s({QStringLiteral("cvnview"), inner});
    TMainForm *main = showWindow(s);
    clickItem(main, QStringLiteral("1.png"));
    main->action(command)->trigger();
    auto *viewer = main->findChild<TFileViewer *>(QStringLiteral("FileViewer"));
    QVERIFY(viewer);
    // The mouse click gives the text or hex viewer the keyboard focus, which the next file click
    // must take back.
    QTest::mouseClick(viewer, Qt::LeftButton, {}, viewer->rect().center());
    QCOMPARE(QApplication::focusWidget(), viewer);

    clickItem(main, QStringLiteral("2.png"));
    TFileList *list = main->fileList();
    QVERIFY(QApplication::focusWidget());
    QVERIFY(list->isAncestorOf(QApplication::focusWidget()) || list == QApplication::focusWidget());
    // Keys go to the window handle so they reach whichever widget holds the focus, as real key
    // presses would.
    QTest::keyClick(main->windowHandle(), Qt::Key_Down);
    QCOMPARE(list->name(list->focusedIndex()), QStringLiteral("3.png"));
    QTest::keyClick(main->windowHandle(), Qt::Key_Backspace);
    // QTRY allows for the folder change to complete after the key event has returned.
    QTRY_COMPARE(QDir(list->directory()).absolutePath(), QDir(m_dir->path()).absolutePath());
}

// The video's surface had the focus (a click on the picture); closing it
// from the player's menu hides it, and the keys go back to the file list.
void TestPreview::keysReachFileListAfterVideoClosed()
{
    if (!linkCorpus(QStringLiteral("media/samples/fixture.avi"), QStringLiteral("v.avi")))
        QSKIP("media corpus not present");
    Startup s({QStringLiteral("cvnview"), m_dir->path()});
    TMainForm *main = showWindow(s);
    clickItem(main, QStringLiteral("v.avi"));
    QCOMPARE(main->state().displayedKind(), FileKind::Video);
    TPMultiImage *surface = main->imageView();
    QVERIFY(surface->isVisible());
    // The click moves focus to the video surface; closing the video must not leave the keys stuck
    // there.
    QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
    QCOMPARE(QApplication::focusWidget(), surface);
    // The player carries its own close action, named Closefile1, separate from the main form's
    // CloseFile1.
    auto *close = main->player()->findChild<QAction *>(QStringLiteral("Closefile1"));
    QVERIFY(close);
    close->trigger();
    QCOMPARE(main->state().displayedKind(), FileKind::NothingShown);

    TFileList *list = main->fileList();
    const int before = list->focusedIndex();
    // The focused row must not be the first, or Up would have nowhere to move.
    QVERIFY(before > 0);
    QTest::keyClick(main->windowHandle(), Qt::Key_Up);
    QCOMPARE(list->focusedIndex(), before - 1);
}

// QTEST_MAIN creates a full widget application, which the windows and mouse events here need.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
