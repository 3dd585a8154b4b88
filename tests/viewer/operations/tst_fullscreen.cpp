// The full-screen window on a desktop of two screens: it covers the screen
// the main window is on, shows the preview's picture with its edits (not
// its zoom) or the animated GIF, stays black for other kinds, and closes by
// Escape or by the right button where that is allowed.

#include "ImageFakes.h"

#include "common/Dialogs.h"
#include "cvnview/viewer/FullScreenCommand.h"
#include "cvnview/viewer/FullScreenForm.h"
#include "cvnview/viewer/ImageOperationsCommand.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

using namespace corvina;

namespace {

bool onRealDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

const QString kGifSuite = QStringLiteral(CORVINA_SHARED_DIR "/corpora/gif/pygif-suite/");

// What the window looked like while it was open.
struct Seen {
    bool form = false;
    QRect geometry;
    QString screen;
    bool frameless = false;
    int heldWidth = 0;
    bool imageShown = false;
    bool gifShown = false;
    QImage picture;
    double zoom = 0;
    bool gifAnimates = false;
    int gifFrames = 0;
    QRgb corner = 0;
    bool openAfterRightClick = false;
    // On a real X server: what the screen itself shows.
    QImage onScreen;
    bool openAfterEscape = true;
};

} // namespace

class TestFullScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void coversMainWindowsScreen_data();
    void coversMainWindowsScreen();
    void showsByKind_data();
    void showsByKind();
    void bigPictureNotFromReducedCopy();

private:
    Seen run(bool rightClick);

    QTemporaryDir *m_dir = nullptr;
    test::FakeImageHost *m_host = nullptr;
    FullScreenCommand *m_fullScreen = nullptr;
    ImageOperationsCommand *m_command = nullptr;
    QWidget *m_main = nullptr;
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestFullScreen::init()
{
    QCOMPARE(QGuiApplication::screens().size(), onRealDisplay() ? 1 : 2);
    m_dir = new QTemporaryDir;
    m_host = new test::FakeImageHost;
    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("MainForm"));
    m_host->dialogParentWidget = m_main;
    m_fullScreen = new FullScreenCommand(*m_host, *m_host);
    m_command = new ImageOperationsCommand(*m_host, *m_host, *m_fullScreen);
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    m_host->area.show();
}

void TestFullScreen::cleanup()
{
    delete m_scope;
    delete m_dialogs;
    delete m_command;
    delete m_fullScreen;
    delete m_main;
    delete m_host;
    delete m_dir;
}

// Opens the view with F4's command; the dialog seam shows the window for
// real, looks at it, tries the right button, then Escape.
Seen TestFullScreen::run(bool rightClick)
{
    Seen seen;
    QPointer<QDialog> opened;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        opened = dialog;
        auto *form = qobject_cast<TFullScreenForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        seen.form = true;
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            return int(QDialog::Rejected);
        QCoreApplication::processEvents();
        seen.geometry = form->geometry();
        seen.screen = form->screen() ? form->screen()->name() : QString();
        seen.frameless = form->windowFlags().testFlag(Qt::FramelessWindowHint);
        seen.imageShown = form->Image1->isVisible();
        seen.gifShown = form->GIFImage1->isVisible();
        seen.heldWidth = form->Image1->displayedPicture().width();
        seen.picture = form->Image1->picture();
        seen.zoom = form->Image1->zoom();
        seen.gifAnimates = form->GIFImage1->animate();
        seen.gifFrames = form->GIFImage1->frameCount();
        seen.corner = form->grab(QRect(0, 0, 1, 1)).toImage().pixel(0, 0);
        if (onRealDisplay()) {
            QTest::qWait(200); // the server has drawn what it was sent
            seen.onScreen = form->screen()->grabWindow(0).toImage();
        }
        if (rightClick) {
            QWidget *target = seen.imageShown ? static_cast<QWidget *>(form->Image1)
                                              : (seen.gifShown ? static_cast<QWidget *>(form->GIFImage1) : form);
            QTest::mouseClick(target, Qt::RightButton, {}, QPoint(5, 5));
            seen.openAfterRightClick = form->isVisible();
        }
        if (form->isVisible())
            QTest::keyClick(form, Qt::Key_Escape);
        seen.openAfterEscape = form->isVisible();
        return form->result();
    };
    m_command->FullScreen1Click();
    // Made for one use and freed.
    if (opened)
        qWarning("the full-screen window outlived its use");
    return seen;
}

void TestFullScreen::coversMainWindowsScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("first screen") << 0;
    if (QGuiApplication::screens().size() > 1)
        QTest::newRow("second screen") << 1;
}

void TestFullScreen::coversMainWindowsScreen()
{
    QFETCH(int, screen);
    QScreen *target = QGuiApplication::screens().at(screen);
    m_main->setScreen(target);
    m_main->setGeometry(QRect(target->geometry().topLeft() + QPoint(50, 50), QSize(300, 200)));
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    QCOMPARE(m_main->screen(), target);
    m_host->state.setCurrentKind(FileKind::Sound);
    const Seen seen = run(false);
    QVERIFY(seen.form);
    QCOMPARE(seen.screen, target->name());
    QCOMPARE(seen.geometry, target->geometry());
    QVERIFY(seen.frameless);
    QVERIFY(!seen.openAfterEscape);
    QCOMPARE(m_host->playerLog, (QStringList{"off", "on"}));
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("FullScreenForm")});
    if (onRealDisplay()) {
        // Nothing of the desktop or the main window shows: black edge to edge.
        QCOMPARE(seen.onScreen.size(), target->geometry().size() * target->devicePixelRatio());
        for (const QPoint p : {QPoint(0, 0), QPoint(seen.onScreen.width() - 1, seen.onScreen.height() - 1),
                               QPoint(60, 60), seen.onScreen.rect().center()})
            QCOMPARE(seen.onScreen.pixel(p), qRgb(0, 0, 0));
    }
}

void TestFullScreen::showsByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("rightClickCloses");
    QTest::newRow("still picture: only Escape closes") << int(FileKind::StillImage) << false;
    QTest::newRow("animated GIF: right button closes") << int(FileKind::AnimatedGif) << true;
    QTest::newRow("sound: black, right button closes") << int(FileKind::Sound) << true;
}

void TestFullScreen::showsByKind()
{
    QFETCH(int, kind);
    QFETCH(bool, rightClickCloses);
    m_main->show();
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    const QString png = m_dir->filePath(QStringLiteral("a.png"));
    QVERIFY(picture.save(png));
    const FileKind k = FileKind(kind);
    if (k == FileKind::AnimatedGif) {
        m_host->gif->setAnimate(true);
        m_host->show(kGifSuite + QStringLiteral("animation.gif"), k);
    } else if (k == FileKind::StillImage) {
        m_host->applyDisplayOptions(); // centred, as the menu's marks say
        m_host->show(png, k);
        // An edit is kept, the zoom is not.
        m_command->FlipImage1Click();
        m_host->image->zoomBy(1.1);
    } else {
        m_host->state.setCurrentKind(k);
    }
    const Seen seen = run(true);
    QVERIFY(seen.form);
    QCOMPARE(seen.imageShown, k == FileKind::StillImage);
    QCOMPARE(seen.gifShown, k == FileKind::AnimatedGif);
    QCOMPARE(seen.openAfterRightClick, !rightClickCloses);
    QVERIFY(!seen.openAfterEscape);
    if (k == FileKind::StillImage) {
        QCOMPARE(seen.picture.pixel(39, 0), qRgb(255, 0, 0));
        QCOMPARE(seen.picture.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(seen.zoom, 1.0);
    } else if (k == FileKind::AnimatedGif) {
        QVERIFY(seen.gifAnimates);
        QVERIFY(seen.gifFrames > 1);
    } else {
        QCOMPARE(seen.corner, qRgb(0, 0, 0));
    }
    if (onRealDisplay()) {
        QCOMPARE(seen.onScreen.pixel(0, 0), qRgb(0, 0, 0));
        // The picture, centred on black: white with its red corner mirrored.
        if (k == FileKind::StillImage)
            QCOMPARE(seen.onScreen.pixel(seen.onScreen.rect().center()), qRgb(255, 255, 255));
        else if (k == FileKind::Sound)
            QCOMPARE(seen.onScreen.pixel(seen.onScreen.rect().center()), qRgb(0, 0, 0));
    }
    // The preview is as it was.
    if (k == FileKind::StillImage)
        QCOMPARE(m_host->image->picture().pixel(39, 0), qRgb(255, 0, 0));
}

// A big file shown reduced in a small stretched preview is decoded again
// for the screen rather than blown up from the preview's copy.
void TestFullScreen::bigPictureNotFromReducedCopy()
{
    m_main->show();
    QImage big(4000, 2000, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    const QString path = m_dir->filePath(QStringLiteral("big.jpg"));
    QVERIFY(big.save(path));
    m_host->items.value(QStringLiteral("StretchImage1"))->setChecked(true);
    m_host->applyDisplayOptions();
    m_host->show(path, FileKind::StillImage);
    QVERIFY(m_host->image->isReduced());
    const int previewWidth = m_host->image->displayedPicture().width();
    const Seen seen = run(false);
    QVERIFY(seen.form);
    QVERIFY2(previewWidth < 800, qPrintable(QString::number(previewWidth)));
    // Held at least at the screen's width, and whole once asked for.
    QVERIFY2(seen.heldWidth >= 800, qPrintable(QString::number(seen.heldWidth)));
    QCOMPARE(seen.picture.size(), QSize(4000, 2000));
}

int main(int argc, char **argv)
{
    // Two screens side by side, the second larger.
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/screens-XXXXXX.json"));
    if (!config.open())
        return 1;
    config.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
        {"name": "right", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96}]})");
    config.flush();
    if (qgetenv("CORVINA_TEST_PLATFORM") == "xcb" && qEnvironmentVariableIsSet("CORVINA_TEST_DISPLAY")) {
        // The same cases on a real X server (xvfb-run), one screen.
        qputenv("DISPLAY", qgetenv("CORVINA_TEST_DISPLAY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    TestFullScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fullscreen.moc"
