// The slide show on a desktop of two screens: it covers the screen the main
// window is on, whichever that is.

#include "common/AppState.h"
#include "cvnview/viewer/SlideForm.h"
#include "cvnview/viewer/SlideShowCommand.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryFile>
#include <QtTest>

using namespace corvina;

namespace {

// Answers every host question with a fixed value, except that dialogParent returns whatever window
// the test stores in mainWindow; the slide form is expected to take its screen from that window.
class FakeHost : public test::BasicCommandHost, public SlideShowHost {
public:
    AppState state;
    QList<ListedFile> files;
    QWidget *mainWindow = nullptr;

    AppState &appState() override { return state; }
    QWidget *dialogParent() override { return mainWindow; }
    QList<ListedFile> listedFiles(bool) const override { return files; }
    int delayTime() const override { return 5; }
    void setOptionBox(const char *, bool) override { }
    QStringList listBoxEntries() const override { return {}; }
    bool listBoxContains(const QString &) const override { return false; }
    void addListBoxEntry(const QString &, qint64) override { }
};

} // namespace

class TestSlideScreens : public QObject {
    Q_OBJECT
private slots:
    void coversMainWindowsScreen_data();
    void coversMainWindowsScreen();
};

void TestSlideScreens::coversMainWindowsScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("first screen") << 0;
    QTest::newRow("second screen") << 1;
}

void TestSlideScreens::coversMainWindowsScreen()
{
    QFETCH(int, screen);
    // Two screens exist only when main has set up the offscreen platform from its JSON file; run
    // any other way, the test stops at this count.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QScreen *target = QGuiApplication::screens().at(screen);
    QWidget main;
    main.setScreen(target);
    // The window is put 40 pixels in from the target screen's top-left corner; a 300x200 window
    // then lies wholly inside either screen, so Qt places it on the target.
    main.setGeometry(QRect(target->geometry().topLeft() + QPoint(40, 40), QSize(300, 200)));
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.screen(), target);

    test::TempFolder dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("a.png"));
    QVERIFY(image.save(path));
    FakeHost host;
    host.mainWindow = &main;
    host.files.append({path, 0, false});
    SlideShowCommand command(host, host);
    QString seenScreen;
    QRect seenGeometry;
    // The hook runs once the form is on screen. Escape ends the show, so SlideShow1Click returns
    // and the values it recorded can be compared.
    command.setShownHook([&](TSlideForm &form) {
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        seenScreen = form.screen() ? form.screen()->name() : QString();
        seenGeometry = form.geometry();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    command.SlideShow1Click();
    QCOMPARE(seenScreen, target->name());
    // The form must fill the whole screen. On the right screen that is the rectangle at (800, 0)
    // of size 1024x768.
    QCOMPARE(seenGeometry, target->geometry());
}

int main(int argc, char **argv)
{
    // Two screens side by side, the second larger.
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/screens-XXXXXX.json"));
    if (!config.open())
        return 1;
    // The second screen starts at x 800, exactly where the 800-pixel-wide first screen ends, so
    // the two screens touch without overlapping.
    config.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
        {"name": "right", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96}]})");
    config.flush();
    // The platform plugin is chosen when QApplication is built, so the variable must be set first.
    // The temporary file has to outlive app, which it does because both live until main returns.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    TestSlideScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slidescreens.moc"
