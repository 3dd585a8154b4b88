// The preview dispatch without the main window: a fake host stands in for
// the window's check marks, options and file list.

#include "common/AppState.h"
#include "common/CommandHost.h"
#include "cvnview/viewer/PreviewDispatch.h"
#include "cvnview/viewer/TextViewCommand.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"
#include "tests/support/BasicCommandHost.h"

#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

// Plays both the command host and the preview host, keeping the list, check marks and options as
// plain public fields that tests set directly.
class FakeHost : public test::BasicCommandHost, public PreviewHost {
public:
    AppState state;
    QSet<DisplayMode> checked;
    // AutoOpen is on from the start; an option is on exactly when its name is in this set.
    QSet<QByteArray> options{"AutoOpen"};
    QStringList paths; // the file list
    // Row numbers in paths to be reported as folders, whatever their names.
    QSet<int> folders;
    // -1 means no row has focus, which also makes selectedCount 0.
    int focused = -1;

    // Both interfaces ask for it.
    void focusFileList() override { }
    QWidget *area = nullptr;
    int statusUpdates = 0;

    AppState &appState() override { return state; }
    bool option(const char *name) const override { return options.contains(name); }
    bool displayMode(DisplayMode mode) const override { return checked.contains(mode); }
    void updateStatus() override { ++statusUpdates; }
    void updateFileLabels() override { }
    void setFileLabels(const QString &, const QString &) override { }
    // The preview area also serves as the dialog parent.
    QWidget *dialogParent() override { return area; }
    int listCount() const override { return int(paths.size()); }
    int focusedRow() const override { return focused; }
    // value() gives an empty path for a row outside the list.
    QString listPath(int row) const override { return paths.value(row); }
    bool listIsFolder(int row) const override { return folders.contains(row); }
    int selectedCount() const override { return focused >= 0 ? 1 : 0; }
    // Selecting a row only moves the focus; the second argument is ignored.
    void selectOnly(int row, bool) override { focused = row; }
    void enterFolder(const QString &) override { }
    QWidget *previewArea() override { return area; }
};

} // namespace

class TestPreviewDispatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void displayFollowsCheckMarks_data();
    void displayFollowsCheckMarks();
    void folderClickEmptiesPreview();

private:
    QTemporaryDir *m_dir = nullptr;
    QWidget *m_area = nullptr;
    TPMultiImage *m_image = nullptr;
    FakeHost *m_host = nullptr;
    TextViewCommand *m_text = nullptr;
    PreviewDispatch *m_dispatch = nullptr;
};

// Runs before each test function and each data row, so every run starts from a fresh folder,
// widget tree and host.
void TestPreviewDispatch::init()
{
    m_dir = new QTemporaryDir;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("a.png"))));
    // A folder named like a picture, so only the folders set can tell it apart from an image.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.png")));
    m_area = new QWidget;
    auto *grid = new QGridLayout(m_area);
    m_image = new TPMultiImage(m_area);
    auto *gif = new TGIFImage(m_area);
    // The still image view and the GIF view share one grid cell.
    grid->addWidget(m_image, 0, 0);
    grid->addWidget(gif, 0, 0);
    m_host = new FakeHost;
    m_host->area = m_area;
    m_host->paths = {m_dir->filePath(QStringLiteral("a.png")), m_dir->filePath(QStringLiteral("folder.png"))};
    m_host->folders = {1};
    m_text = new TextViewCommand(*m_host);
    // The extra widget and progress bar are children of m_area, so deleting m_area frees them
    // along with the views.
    m_dispatch = new PreviewDispatch(
        *m_host, PreviewWidgets{m_area, m_image, gif, new QWidget(m_area), new QProgressBar(m_area)}, *m_text);
}

void TestPreviewDispatch::cleanup()
{
    // The dispatch and the text command were given the host and widgets, and are deleted before
    // them.
    delete m_dispatch;
    delete m_text;
    delete m_area;
    delete m_host;
    delete m_dir;
}

void TestPreviewDispatch::displayFollowsCheckMarks_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<bool>("tile");
    QTest::addColumn<bool>("center");
    // Each row sets the check marks before opening; the stretch row also keeps centre checked.
    QTest::newRow("none: scrolls") << false << false << false;
    QTest::newRow("centre: scrolls") << false << false << true;
    QTest::newRow("stretch") << true << false << true;
    QTest::newRow("tile") << false << true << false;
}

// Whatever a metafile left in the view, a still image shows by the check
// marks alone: scroll bars only when neither stretched nor tiled.
void TestPreviewDispatch::displayFollowsCheckMarks()
{
    QFETCH(bool, stretch);
    QFETCH(bool, tile);
    QFETCH(bool, center);
    if (stretch)
        m_host->checked << DisplayMode::Stretch;
    if (tile)
        m_host->checked << DisplayMode::Tile;
    if (center)
        m_host->checked << DisplayMode::Center;
    ImageDisplayFlags leftover;
    // These flags are left on as if by an earlier picture; opening a still image must override
    // each of them from the check marks.
    leftover.autoSize = leftover.stretch = leftover.stretchRatio = leftover.tileWindow = true;
    m_image->setDisplayFlags(leftover);
    m_dispatch->OpenFile(m_dir->filePath(QStringLiteral("a.png")));
    QCOMPARE(m_host->state.displayedKind(), FileKind::StillImage);
    QVERIFY(!m_image->autoSize());
    QCOMPARE(m_image->stretch(), stretch);
    QCOMPARE(m_image->stretchRatio(), stretch);
    QCOMPARE(m_image->tileWindow(), tile);
    QCOMPARE(m_image->center(), center);
    QCOMPARE(m_image->scrolling(), !stretch && !tile);
    // Any busy cursor set while opening must be restored by the time OpenFile returns.
    QVERIFY(!QGuiApplication::overrideCursor());
}

// A folder (even one named like a picture) becomes the current entry of no
// kind, and what was shown goes.
void TestPreviewDispatch::folderClickEmptiesPreview()
{
    m_host->focused = 0;
    // The first click on row 0 shows a.png, so the later checks prove that the folder click
    // removed a picture.
    m_dispatch->FileListClick();
    QCOMPARE(m_host->state.displayedKind(), FileKind::StillImage);
    QVERIFY(m_image->hasPicture());
    m_host->focused = 1;
    m_dispatch->FileListClick();
    QCOMPARE(m_host->state.currentFile(), m_dir->filePath(QStringLiteral("folder.png")));
    QCOMPARE(m_host->state.currentKind(), FileKind::Other);
    QCOMPARE(m_host->state.displayedKind(), FileKind::NothingShown);
    QVERIFY(!m_image->hasPicture());
}

// A full application object is built because this suite creates widgets.
QTEST_MAIN(TestPreviewDispatch)
#include "tst_previewdispatch.moc"
