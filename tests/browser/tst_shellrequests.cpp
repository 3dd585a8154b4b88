// The receiver of the shell's requests over the real file list and path
// box: what OPEN, FASTOPEN, EDIT and PRINT do, that names compare exactly,
// and that requests wait for start-up, for a modal dialog and for each other.

#include "common/AppState.h"
#include "common/Paths.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/browser/ShellRequestCommand.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

using namespace corvina;

namespace {

// Host for the command that owns the app state and reports whatever folder the file list shows as
// current.
class FakeHost : public test::BasicCommandHost {
public:
    explicit FakeHost(TFileList &list)
        : m_list(list)
    {
    }
    AppState &appState() override { return state; }
    QString currentFolder() const override { return m_list.directory(); }
    AppState state;

private:
    TFileList &m_list;
};

// The window's side: records what was asked and previews by extension.
class FakeTarget : public ShellRequestTarget {
public:
    FakeTarget(AppState &state, TFileList &list)
        : m_state(state)
        , m_list(list)
    {
    }
    // Records the request, then previews it as the window would.
    void openFile(const QString &path) override
    {
        calls << QStringLiteral("open ") + path;
        preview(path);
    }
    // Records the path the list has focused, so the entry shows which item the command focused
    // before clicking.
    void fileListClick() override
    {
        calls << QStringLiteral("click ") + m_list.focusedPath();
        preview(m_list.focusedPath());
    }
    void editImage() override
    {
        calls << QStringLiteral("edit");
        // Lets a test run its own event loop while the edit is under way.
        if (whileEditing)
            whileEditing();
    }
    void printImage() override { calls << QStringLiteral("print"); }
    void bringToFront() override { ++raised; }

    QStringList calls;
    int raised = 0;
    std::function<void()> whileEditing;

private:
    // Sets the current file and a kind from the upper-cased extension; for example ".wav" gives
    // Sound and anything unlisted gives Other. The test rows show that this kind decides whether
    // EDIT and PRINT follow the open.
    void preview(const QString &path)
    {
        m_state.setCurrentFile(path);
        const QString ext = upperExtension(path);
        m_state.setCurrentKind(ext == u".WAV"       ? FileKind::Sound
                                   : ext == u".GIF" ? FileKind::AnimatedGif
                                   : ext == u".BMP" ? FileKind::Bitmap
                                   : ext == u".PNG" ? FileKind::StillImage
                                                    : FileKind::Other);
    }
    AppState &m_state;
    TFileList &m_list;
};

// The main window's wiring: the path box drives the file list.
struct Fixture {
    // Mirrors the main window: each path change sets the list's folder, the list starts in here/,
    // and setReady ends start-up so requests run.
    Fixture()
    {
        path.setVolumeSource([] { return QStringList(); });
        list.setPathComboBox(&path);
        QObject::connect(&path, &TPathComboBox::pathChanged, [this](const QString &p) { list.setDirectory(p); });
        // there/ holds both Cat.png and cat.png, so a name compared without case would pick the
        // wrong one.
        files.writeAll({QStringLiteral("here/a.png"), QStringLiteral("here/Cat.png"), QStringLiteral("there/Cat.png"),
                        QStringLiteral("there/cat.png"), QStringLiteral("there/song.wav"),
                        QStringLiteral("there/anim.gif"), QStringLiteral("there/.hidden.png"),
                        QStringLiteral("there/pic.bmp")});
        path.setPath(here());
        command.setReady();
    }
    QString here() const { return files.slashPath() + QStringLiteral("here/"); }
    QString there() const { return files.slashPath() + QStringLiteral("there/"); }
    void send(const QByteArray &macro) { command.SystemExecuteMacro(macro); }
    static QByteArray macro(const char *command, const QString &path)
    {
        // For example, "open" and "/t/x.png" give open("/t/x.png"), with the path in the local
        // 8-bit file name encoding.
        return QByteArray(command) + "(\"" + QFile::encodeName(path) + "\")";
    }

    test::TempFolder files;
    TPathComboBox path;
    TFileList list;
    // Members are built in declaration order, so host and target see a constructed list and
    // command comes last because it refers to all of them.
    FakeHost host{list};
    FakeTarget target{host.state, list};
    ShellRequestCommand command{host, list, path, target};
};

// A receiver whose start-up is not over yet.
struct Bare {
    test::TempFolder files;
    TPathComboBox path;
    TFileList list;
    FakeHost host{list};
    FakeTarget target{host.state, list};
    ShellRequestCommand command{host, list, path, target};
};

} // namespace

class TestShellRequests : public QObject {
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void ignoredMacros();
    void waitsForStartup();
    void startupEditRunsFirst();
    void waitsForModalDialog();
    void oneAtATime();
};

void TestShellRequests::requests_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("file"); // below the fixture's folder
    QTest::addColumn<QString>("folderAfter"); // below the fixture's folder
    QTest::addColumn<QStringList>("calls"); // paths below the fixture's folder

    // The list switches to there/ and the file is clicked there.
    QTest::newRow("OPEN in another folder switches and clicks") << QByteArray("open") << "there/Cat.png"
                                                                << "there/" << QStringList{"click there/Cat.png"};
    // The name is not upper-cased: cat.png is another file than Cat.png.
    QTest::newRow("OPEN compares names exactly") << QByteArray("OPEN") << "there/cat.png"
                                                 << "there/" << QStringList{"click there/cat.png"};
    QTest::newRow("OPEN in the shown folder") << QByteArray("open") << "here/Cat.png"
                                              << "here/" << QStringList{"click here/Cat.png"};
    // A file not shown in the list is opened directly instead of clicked.
    QTest::newRow("OPEN of an unlisted file previews it") << QByteArray("open") << "there/.hidden.png"
                                                          << "there/" << QStringList{"open there/.hidden.png"};
    QTest::newRow("OPEN of a vanished file") << QByteArray("open") << "there/gone.png"
                                             << "there/" << QStringList{"open there/gone.png"};
    // The folder does not exist, so the list stays in here/ and the open still happens.
    QTest::newRow("OPEN in a missing folder leaves the folder") << QByteArray("open") << "nowhere/x.png"
                                                                << "here/" << QStringList{"open nowhere/x.png"};
    // A folder argument only switches the list; nothing is opened.
    QTest::newRow("OPEN of a folder switches to it") << QByteArray("open") << "there"
                                                     << "there/" << QStringList();
    QTest::newRow("FASTOPEN keeps the folder") << QByteArray("FastOpen") << "there/Cat.png"
                                               << "here/" << QStringList{"open there/Cat.png"};
    QTest::newRow("EDIT a still image") << QByteArray("edit") << "there/Cat.png"
                                        << "here/" << QStringList{"open there/Cat.png", "edit"};
    QTest::newRow("EDIT a bitmap") << QByteArray("Edit") << "there/pic.bmp"
                                   << "here/" << QStringList{"open there/pic.bmp", "edit"};
    // An animated GIF is opened but not edited.
    QTest::newRow("EDIT an animated GIF opens only") << QByteArray("edit") << "there/anim.gif"
                                                     << "here/" << QStringList{"open there/anim.gif"};
    QTest::newRow("PRINT a still image") << QByteArray("PRINT") << "there/Cat.png"
                                         << "here/" << QStringList{"open there/Cat.png", "print"};
    QTest::newRow("PRINT a sound opens only") << QByteArray("print") << "there/song.wav"
                                              << "here/" << QStringList{"open there/song.wav"};
    QTest::newRow("PRINT of a folder does nothing") << QByteArray("print") << "there"
                                                    << "here/" << QStringList();
}

void TestShellRequests::requests()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, file);
    QFETCH(QString, folderAfter);
    QFETCH(QStringList, calls);
    Fixture f;
    // Focuses a.png so there is a selection for OPEN to clear.
    f.list.focusFile(QStringLiteral("a.png")); // a selection that OPEN must clear
    // The rows spell the command names in mixed case: "open", "OPEN", "FastOpen", "Edit".
    f.send(command + "(\"" + QFile::encodeName(f.files.slashPath() + file) + "\")");
    // Requests are processed from the event loop, so both the queue and the calls are polled.
    QTRY_COMPARE(f.command.pending(), 0);
    QTRY_COMPARE(f.target.calls.size(), calls.size());
    QStringList expected;
    for (const QString &c : calls)
        expected << QString(c).replace(QStringLiteral(" "), QStringLiteral(" ") + f.files.slashPath());
    QCOMPARE(f.target.calls, expected);
    QCOMPARE(f.list.directory(), f.files.slashPath() + folderAfter);
    // One item at most is selected, and only the one asked for.
    const QStringList selected = f.list.selectedPaths();
    if (!calls.isEmpty() && calls.first().startsWith(QLatin1String("click")))
        QCOMPARE(selected, QStringList{f.files.slashPath() + file});
    else if (command.toLower() == "open")
        QVERIFY(selected.isEmpty());
}

void TestShellRequests::ignoredMacros()
{
    Fixture f;
    const QString cat = f.there() + QStringLiteral("Cat.png");
    // An unknown name, an unsupported command, an unquoted argument, non-text bytes with a NUL
    // kept by the explicit length, and a relative path.
    for (const QByteArray &m : {QByteArray("skip"), QByteArray("delete(\"") + QFile::encodeName(cat) + "\")",
                                QByteArray("open(") + QFile::encodeName(cat) + ")", QByteArray("\xff\x00garbage", 9),
                                QByteArray("open(\"relative/Cat.png\")")})
        f.send(m);
    // A pending count of zero right away means none of these was queued.
    QCOMPARE(f.command.pending(), 0);
    // Gives any late processing time to run before checking that nothing happened.
    QTest::qWait(50);
    QVERIFY(f.target.calls.isEmpty());
    QCOMPARE(f.list.directory(), f.here());
}

void TestShellRequests::waitsForStartup()
{
    Bare b;
    const QString file = b.files.write(QStringLiteral("x.png"));
    // Before setReady the request is held: after 100 ms it has made no call and is still pending.
    b.command.SystemExecuteMacro(Fixture::macro("fastopen", file));
    QTest::qWait(100);
    QVERIFY(b.target.calls.isEmpty());
    QCOMPARE(b.command.pending(), 1);
    b.command.setReady();
    QTRY_COMPARE(b.target.calls, QStringList{QStringLiteral("open ") + file});
}

void TestShellRequests::startupEditRunsFirst()
{
    // Started as `cvnview --edit FILE`: the start-up pass opened FILE, and
    // the edit comes before requests that arrived meanwhile.
    Bare b;
    const QString started = b.files.write(QStringLiteral("started.png"));
    const QString other = b.files.write(QStringLiteral("song.wav"));
    b.command.SystemExecuteMacro(Fixture::macro("fastopen", other));
    // Queued after the fastopen arrived, yet the expected calls run the edit first.
    b.command.queueStartupCommand(ShellCommand::Edit);
    // Leaves the state as the start-up pass would: the current file is a still image, so the edit
    // goes ahead with no open of its own.
    b.host.state.setCurrentFile(started);
    b.host.state.setCurrentKind(FileKind::StillImage);
    b.command.setReady();
    QTRY_COMPARE(b.target.calls, (QStringList{QStringLiteral("edit"), QStringLiteral("open ") + other}));
}

void TestShellRequests::waitsForModalDialog()
{
    Fixture f;
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    // Waits until the dialog really is the active modal widget before sending.
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
    f.send(Fixture::macro("fastopen", f.there() + QStringLiteral("Cat.png")));
    // Three retry intervals with the dialog open produce no call.
    QTest::qWait(3 * ShellRequestCommand::RetryMs);
    QVERIFY(f.target.calls.isEmpty());
    dialog.close();
    // Once the dialog closes, the held request runs.
    QTRY_COMPARE(f.target.calls.size(), 1);
}

void TestShellRequests::oneAtATime()
{
    // An EDIT whose dialog runs its own loop: a request arriving meanwhile
    // waits until the dialog is closed.
    Fixture f;
    const QString later = f.there() + QStringLiteral("song.wav");
    QStringList duringEdit;
    f.target.whileEditing = [&] {
        QDialog dialog;
        // Fires inside the dialog's own loop, so the second request arrives while the edit is
        // still running.
        QTimer::singleShot(0, &dialog, [&] { f.send(Fixture::macro("fastopen", later)); });
        // After three retry intervals, takes a snapshot of the calls and closes the dialog, which
        // ends the edit.
        QTimer::singleShot(3 * ShellRequestCommand::RetryMs, &dialog, [&] {
            duringEdit = f.target.calls;
            dialog.reject();
        });
        dialog.exec();
    };
    f.send(Fixture::macro("edit", f.there() + QStringLiteral("Cat.png")));
    // Three calls: the open and edit from EDIT, then the open that waited.
    QTRY_COMPARE(f.target.calls.size(), 3);
    QCOMPARE(duringEdit.size(), 2); // open and edit; the second waited
    QCOMPARE(f.target.calls.last(), QStringLiteral("open ") + later);
}

QTEST_MAIN(TestShellRequests)
#include "tst_shellrequests.moc"
