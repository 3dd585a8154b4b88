// Launching other programs. The commands run against a private desktop: a
// session bus of the test's own with a file manager service recording what
// it was asked, desktop entries and association lists in private XDG
// folders, and fake programs on a private PATH that record their arguments
// and working folder. Most tests check what would be started; some start
// the fake programs for real, through the real xdg-open and the real gio.

#include "common/AppState.h"
#include "common/CommandHost.h"
#include "common/Dialogs.h"
#include "cvnview/browser/DesktopEntries.h"
#include "cvnview/browser/FileManagerBus.h"
#include "cvnview/browser/LaunchCommand.h"
#include "cvnview/browser/LaunchForms.h"
#include "cvnview/browser/Launcher.h"
#include "cvnview/browser/NetworkDrives.h"
#include "cvnview/browser/RemovableMedia.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QtTest>

using namespace corvina;

namespace {

// The name that must reach a program as one argument, whatever it holds.
const QString kTrickyName = QStringLiteral("a b;$(touch x)'q'.txt");

// The main window as the launching commands see it.
class FakeHost : public test::BasicCommandHost {
public:
    // Each override hands back the public field below, so a test steers the commands by assigning
    // folder, focused or the state's current file before it calls a handler.
    AppState &appState() override { return state; }
    QString currentFolder() const override { return folder; }
    std::optional<ListedFile> focusedFile() const override { return focused; }
    // Collects the handler names the commands report as unavailable, in call order.
    void reportUnavailable(const QString &handler) override { unavailable << handler; }
    AppState state;
    // The file list's folder. Tests set it from the temporary folder's slash path, so it ends with
    // a separator; expectations pass it through QDir::cleanPath wherever a program reports its
    // working folder.
    QString folder;
    // Empty means nothing is focused. Open With then shows "Please select file(s) first" instead
    // of its dialog, as otherProgramFailures expects.
    std::optional<ListedFile> focused;
    QStringList unavailable;
};

// Finds programs as the real launcher does, records what it is asked to
// start instead of starting it.
class RecordingLauncher : public Launcher {
public:
    // Records every request and returns failure. An empty optional reads as started; a string is
    // the error the command must show, which otherProgramFailures uses to check that "Permission
    // denied" reaches the message.
    std::optional<QString> start(const LaunchRequest &request) override
    {
        started << request;
        return failure;
    }
    // Stands in for handing a file to the desktop: records the URL and the folder, and always
    // reports success.
    bool openUrl(const QUrl &url, const QString &folder) override
    {
        opened << url;
        openedIn << folder;
        return true;
    }
    // Delegates to the system launcher, so the PATH set in init() decides where programs are
    // found; expected requests therefore name programs by their path in the private bin folder,
    // through bin().
    QString findProgram(const QString &name) const override { return SystemLauncher().findProgram(name); }

    QList<LaunchRequest> started;
    QList<QUrl> opened;
    QStringList openedIn;
    // Unset by default, so start succeeds until a test sets a message.
    std::optional<QString> failure;
};

class FakeMedia : public RemovableMedia {
public:
    // The removable media the disk commands see; empty unless a test fills list.
    QList<Medium> media() const override { return list; }
    QList<Medium> list;
};

// org.freedesktop.FileManager1 on the private bus, on a connection of its
// own as another program would be. Silent, it never answers.
class FileManagerService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // URIs received by ShowFolders, appended in call order; tests poll it with QTRY_COMPARE
    // because the call arrives over the bus while the event loop runs.
    QStringList shown;
    // When set, ShowFolders takes a delayed reply and never sends it, so the caller gets no answer
    // from the service.
    bool silent = false;

public slots:
    // Exported as a bus method through ExportAllSlots; its name and argument types must match the
    // FileManager1 call for the message to reach it.
    void ShowFolders(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        // setDelayedReply comes from QDBusContext and holds the reply back; no reply is sent
        // later, so the caller is left waiting.
        if (silent)
            setDelayedReply(true);
        else
            shown += uris;
    }
};

// A program that writes its working folder and arguments, NUL-separated,
// to $LAUNCH_LOG/<its name> and exits.
const char *kRecorder = "out=\"$LAUNCH_LOG/${0##*/}\"\n"
                        "printf '%s\\0' \"$PWD\" \"$@\" > \"$out.part\" && /bin/mv \"$out.part\" \"$out\"\n";

// gio as far as the commands use it: lists one network and one local
// mount, unmounts, and mounts after asking for the user and password,
// accepting only the password "right".
const char *kFakeGio = "out=\"$LAUNCH_LOG/gio\"\n"
                       "printf '%s\\0' \"$PWD\" \"$@\" > \"$out.args\"\n"
                       "case \"$2\" in\n"
                       "-l) printf 'Drive(0): Stick\\n  Type: GProxyDrive\\n"
                       "Mount(0): share on srv -> smb://srv/share/\\n  Type: GDaemonMount\\n"
                       "  Mount(1): STICK -> file:///media/u/STICK\\n'; exit 0 ;;\n"
                       "-u) exit 0 ;;\n"
                       "esac\n"
                       "printf 'Authentication required\\nUser [guest]: '; read -r user\n"
                       "printf 'Password: '; read -r pass\n"
                       "printf '%s\\n%s\\n' \"$user\" \"$pass\" > \"$out.stdin\"\n"
                       "[ \"$pass\" = right ] && exit 0\n"
                       "echo \"gio: $2: Permission denied\" >&2; exit 2\n";

// Writes path, making its folders first.
void put(const QString &path, const QByteArray &data)
{
    // Creates the parent folders first; a QVERIFY failure inside this helper returns only from the
    // helper, so the calling test keeps running.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    test::writeFile(path, data);
}

} // namespace

// Each test gets fresh fakes from init() and loses them in cleanup(); the private XDG, bin and log
// folders are made once in initTestCase and shared by all tests.
class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void execLineExpands_data();
    void execLineExpands();
    void associationsInPrecedence_data();
    void associationsInPrecedence();

    void otherProgramStartsTheChoice_data();
    void otherProgramStartsTheChoice();
    void otherProgramFailures();
    void oddNameArrivesAsOneArgument_data();
    void oddNameArrivesAsOneArgument();
    void associatedProgramThroughTheDesktop();
    void associatedProgramRefusals();

    void exploreAsksTheFileManager_data();
    void exploreAsksTheFileManager();
    void exploreFallsBackToTheFolderApplication_data();
    void exploreFallsBackToTheFolderApplication();
    void exploreWithNothingToShowIt();

    void terminalChoice_data();
    void terminalChoice();
    void terminalStartsInTheCurrentFolder();

    void removableMediaFromTheKernel();
    void formatDisk();

    void connectNetworkLocation();
    void connectWithTheRealGio();
    void disconnectNetworkLocation();

    void everyControlIsNamed();

private:
    // Absolute path of a program in the private bin folder, the form findProgram returns and the
    // LaunchRequest expectations use.
    QString bin(const QString &name) const { return m_bin + QLatin1Char('/') + name; }
    void writeProgram(const QString &folder, const QString &name, const char *body = kRecorder) const;
    void writeEntry(const QString &applications, const QString &file, const QString &keys) const;
    // What a recording program wrote: its working folder, then its arguments.
    QStringList recorded(const QString &name) const;
    // Builds desktop folders from the private root: a home data folder, the private share as the
    // only system data folder and the private config folder, plus an empty fourth member and the
    // given desktop names.
    XdgDirs dirs(const QStringList &desktops = {}) const;

    QTemporaryDir m_root;
    QString m_share, m_bin, m_log, m_config;
    // Heap objects created for each test in init() and deleted in cleanup().
    test::TempFolder *m_folder = nullptr;
    // The private bin comes first, then the system folders, so /bin/sh and /bin/mv still resolve;
    // init() puts it back because some tests replace PATH.
    QByteArray m_path;
    FakeHost *m_host = nullptr;
    RecordingLauncher *m_launcher = nullptr;
    FakeMedia *m_media = nullptr;
    ScriptedDialogProvider *m_dialogs = nullptr;
    // cleanup() deletes it before the provider it was given.
    ScopedDialogProvider *m_scope = nullptr;
};

void TestLaunch::writeProgram(const QString &folder, const QString &name, const char *body) const
{
    const QString path = folder + QLatin1Char('/') + name;
    // The shebang makes the body run under /bin/sh; kRecorder then uses $0 to name its log file
    // after the program.
    test::writeFile(path, QByteArray("#!/bin/sh\n") + body);
    // Without the execute bit the file cannot be run and a PATH search passes over it.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser));
}

void TestLaunch::writeEntry(const QString &applications, const QString &file, const QString &keys) const
{
    // Name comes from the file's base name, so "vendor/pad.desktop" is named "pad"; the keys are
    // appended as given, one per line.
    put(applications + QLatin1Char('/') + file,
        ("[Desktop Entry]\nType=Application\nName=" + QFileInfo(file).baseName() + "\n" + keys + "\n").toUtf8());
}

QStringList TestLaunch::recorded(const QString &name) const
{
    const QString path = m_log + QLatin1Char('/') + name;
    // Programs run detached, so the log may appear later. The recorder writes a .part file and
    // then renames it, so once the name exists its content is whole. After five seconds a marker
    // word is returned, and the comparison then prints which program never ran.
    if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 5000))
        return {QStringLiteral("<%1 did not run>").arg(name)};
    // kRecorder ends each word with a NUL, so the split leaves one empty string at the end; for
    // example "/w\0a\0" splits into "/w", "a" and "".
    QStringList words = QString::fromUtf8(test::readFile(path)).split(QChar(0));
    words.removeLast(); // after the last NUL
    return words;
}

XdgDirs TestLaunch::dirs(const QStringList &desktops) const
{
    // Aggregate order: home data, system data folders, config home, an empty member, then the
    // desktop names.
    return {m_root.filePath(QStringLiteral("home-data")), {m_share}, m_config, {}, desktops};
}

void TestLaunch::initTestCase()
{
    // Every private folder lives under this temporary root and goes away with it.
    QVERIFY(m_root.isValid());
    // A desktop of the test's own: entries only from here, the machine's
    // MIME database through a link.
    m_share = m_root.filePath(QStringLiteral("share"));
    m_bin = m_root.filePath(QStringLiteral("bin"));
    m_log = m_root.filePath(QStringLiteral("log"));
    m_config = m_root.filePath(QStringLiteral("config"));
    for (const QString &folder : {m_share + QStringLiteral("/applications"), m_bin, m_log, m_config})
        QVERIFY(QDir().mkpath(folder));
    // XDG_DATA_DIRS will hold only the private share, so this link keeps the machine's MIME
    // database reachable; the check at the end of this function depends on it.
    QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), m_share + QStringLiteral("/mime")));
    // Set before any MIME or desktop lookup runs, so the lookups read only the private folders.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_share));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    // Points at a folder that is never created, so no system-wide mimeapps.list joins the private
    // one.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_root.filePath(QStringLiteral("no-config"))));
    // Read by kRecorder and kFakeGio to know where to write.
    qputenv("LAUNCH_LOG", QFile::encodeName(m_log));
    // Stored, not set: init() puts it into PATH before each test.
    m_path = QFile::encodeName(m_bin) + ":/usr/bin:/bin";

    // Every program is the recorder; x-terminal-emulator and gnome-disks are the names the
    // terminal and disk commands look for.
    for (const char *name : {"viewer", "editor", "fake-files", "x-terminal-emulator", "gnome-disks"})
        writeProgram(m_bin, QLatin1String(name));
    const QString apps = m_share + QStringLiteral("/applications");
    // viewer takes one file through %f and is the text/plain default through the mimeapps.list
    // below. editor takes URLs and, through Path, runs in /tmp, which otherProgramStartsTheChoice
    // expects as its working folder.
    writeEntry(apps, QStringLiteral("viewer.desktop"), QStringLiteral("Exec=viewer %f\nMimeType=text/plain;"));
    writeEntry(apps, QStringLiteral("editor.desktop"),
               QStringLiteral("Exec=editor --new %U\nMimeType=text/plain;image/png;\nPath=/tmp"));
    // The only inode/directory handler, used when Explore falls back; exploreWithNothingToShowIt
    // removes it and then writes it back.
    writeEntry(apps, QStringLiteral("files.desktop"), QStringLiteral("Exec=fake-files %U\nMimeType=inode/directory;"));
    test::writeFile(m_config + QStringLiteral("/mimeapps.list"), "[Default Applications]\ntext/plain=viewer.desktop\n");
    // Fails early if the linked database lacks text/plain, since the association tests depend on
    // it.
    QVERIFY(QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).isValid());
}

void TestLaunch::init()
{
    // PATH and TERMINAL changes made by a test are undone here, before the next test, rather than
    // in cleanup.
    qputenv("PATH", m_path);
    qunsetenv("TERMINAL");
    // Empties the log so recorded() cannot see a previous test's output.
    for (const QString &name : QDir(m_log).entryList(QDir::Files))
        QFile::remove(m_log + QLatin1Char('/') + name);
    m_folder = new test::TempFolder;
    m_host = new FakeHost;
    m_host->folder = m_folder->slashPath();
    m_launcher = new RecordingLauncher;
    m_media = new FakeMedia;
    m_dialogs = new ScriptedDialogProvider;
    // From here on the tests read the dialogs and messages through m_dialogs.
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestLaunch::cleanup()
{
    // Deleted in reverse order of creation.
    delete m_scope;
    delete m_dialogs;
    delete m_media;
    delete m_launcher;
    delete m_host;
    delete m_folder;
}

void TestLaunch::execLineExpands_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QStringList>("expected"); // "FILE", "URL" and "ENTRY" stand for themselves
    QTest::newRow("file") << "viewer %f"
                          << "" << QStringList{"viewer", "FILE"};
    QTest::newRow("file list") << "viewer -a %F"
                               << "" << QStringList{"viewer", "-a", "FILE"};
    QTest::newRow("url") << "viewer %U"
                         << "" << QStringList{"viewer", "URL"};
    QTest::newRow("inside an argument") << "viewer --open=%f"
                                        << "" << QStringList{"viewer", "--open=FILE"};
    // With no file field code, the file is appended as the last word.
    QTest::newRow("no file code: the file comes last") << "viewer --new"
                                                       << "" << QStringList{"viewer", "--new", "FILE"};
    // %i becomes two words, --icon and the icon; %c becomes the entry's name, %k the entry file's
    // path, and %% one percent sign.
    QTest::newRow("icon, name, entry, percent")
        << "viewer %i %c %k 100%% %f"
        << "pic" << QStringList{"viewer", "--icon", "pic", "viewer", "ENTRY", "100%", "FILE"};
    // An empty icon makes %i vanish rather than leave an empty argument.
    QTest::newRow("no icon: no words") << "viewer %i %f"
                                       << "" << QStringList{"viewer", "FILE"};
    QTest::newRow("deprecated codes go") << "viewer %d %D %n %N %v %m %f"
                                         << "" << QStringList{"viewer", "FILE"};
    // Quotes around the program keep the blank in its path inside one word.
    QTest::newRow("quoted program") << "\"/opt/my app/viewer\" %f"
                                    << "" << QStringList{"/opt/my app/viewer", "FILE"};
    // The raw string doubles each backslash as a desktop file value does. After that level, a
    // backslash inside quotes escapes a quote, $, backtick or backslash, so the four backslashes
    // end as one.
    QTest::newRow("escapes inside quotes") << R"(viewer "say \\"hi\\" \\$HOME \\\\ \\`x\\`" %f)"
                                           << "" << QStringList{"viewer", R"(say "hi" $HOME \ `x`)", "FILE"};
    // A quoted argument is usually a shell's command: the name goes in
    // quoted for that shell, so nothing in it runs.
    QTest::newRow("file inside a shell command")
        << R"(sh -c "viewer %f")"
        << "" << QStringList{"sh", "-c", "viewer '/my files/a b;$(touch x)'\\''q'\\''.txt'"};
    // A quote that never closes makes expansion fail; an empty expected list marks the rows where
    // the error must name the Exec line.
    QTest::newRow("unterminated quote") << "viewer \"%f"
                                        << "" << QStringList{};
}

void TestLaunch::execLineExpands()
{
    QFETCH(QString, exec);
    QFETCH(QString, icon);
    QFETCH(QStringList, expected);
    DesktopEntry entry;
    entry.name = QStringLiteral("viewer");
    entry.file = QStringLiteral("/apps/viewer.desktop");
    entry.exec = exec;
    entry.icon = icon;
    // Puts the tricky name under a folder with a blank, so both the splitting and the quoting are
    // tested.
    const QString file = QStringLiteral("/my files/") + kTrickyName;
    const ExecWords words = expandExec(entry, file);
    if (expected.isEmpty()) {
        // For error rows only the message is checked: it must quote the Exec line.
        QVERIFY(words.error.contains(exec));
        return;
    }
    QVERIFY(words.error.isEmpty());
    // Placeholders are swapped in after the fetch. URL is the file URI with blanks as %20, while
    // ';', '$', parentheses and quotes stay literal.
    expected.replaceInStrings(QStringLiteral("FILE"), file);
    expected.replaceInStrings(QStringLiteral("URL"), QStringLiteral("file:///my%20files/a%20b;$(touch%20x)'q'.txt"));
    expected.replaceInStrings(QStringLiteral("ENTRY"), entry.file);
    QCOMPARE(words.words, expected);
}

void TestLaunch::associationsInPrecedence_data()
{
    QTest::addColumn<QString>("userList"); // $XDG_CONFIG_HOME/mimeapps.list
    QTest::addColumn<QString>("desktopList"); // $XDG_CONFIG_HOME/test-mimeapps.list
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");
    // With no lists: the user's entries, then mimeinfo.cache entries, then system entries that
    // claim the type, each id once; hidden.desktop and gone.desktop never appear.
    QTest::newRow("the user's folder, then the system's cache and entries")
        << ""
        << ""
        << "text/plain" << QStringList{"a-note.desktop", "cached.desktop", "vendor-pad.desktop"};
    QTest::newRow("explicit default first")
        << "[Default Applications]\ntext/plain=vendor-pad.desktop"
        << ""
        << "text/plain" << QStringList{"vendor-pad.desktop", "a-note.desktop", "cached.desktop"};
    // gone.desktop has a TryExec program that is not on PATH, so it is passed over and the next
    // default is taken.
    QTest::newRow("a default not installed is passed over")
        << "[Default Applications]\ntext/plain=gone.desktop;cached.desktop"
        << ""
        << "text/plain" << QStringList{"cached.desktop", "a-note.desktop", "vendor-pad.desktop"};
    // Removed drops cached.desktop; Added puts shell.desktop ahead of the entries that claim the
    // type.
    QTest::newRow("removed and added")
        << "[Removed Associations]\ntext/plain=cached.desktop\n[Added Associations]\ntext/plain=shell.desktop"
        << ""
        << "text/plain" << QStringList{"shell.desktop", "a-note.desktop", "vendor-pad.desktop"};
    // The desktop list is chosen by the "test" desktop name given to the database. Its default
    // leads, and the user list's default follows.
    QTest::newRow("the desktop's own list wins")
        << "[Default Applications]\ntext/plain=a-note.desktop"
        << "[Default Applications]\ntext/plain=shell.desktop"
        << "text/plain" << QStringList{"shell.desktop", "a-note.desktop", "cached.desktop", "vendor-pad.desktop"};
    // text/x-csrc is a subclass of text/plain in the MIME database, so pad, which names the
    // subtype, leads and the text/plain handlers follow.
    QTest::newRow("a subtype lists its own, then its parent's")
        << ""
        << ""
        << "text/x-csrc" << QStringList{"vendor-pad.desktop", "a-note.desktop", "cached.desktop"};
    // The user's copy hides png.desktop, and the user's a-note.desktop adds image/png, so a-note
    // is the only one.
    QTest::newRow("the user's entry replaces the system's") << ""
                                                            << ""
                                                            << "image/png" << QStringList{"a-note.desktop"};
    // No entry claims this type, so the list is empty and defaultFor gives nothing.
    QTest::newRow("nothing for the type") << ""
                                          << ""
                                          << "application/x-zerosize" << QStringList{};
}

void TestLaunch::associationsInPrecedence()
{
    QFETCH(QString, userList);
    QFETCH(QString, desktopList);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    // System: a note editor, a pad in a vendor folder, a cached entry, one
    // hidden and one whose program is missing. The user overrides the note
    // editor with one for PNG pictures and hides another.
    QTemporaryDir root;
    const QString system = root.filePath(QStringLiteral("share/applications"));
    const QString user = root.filePath(QStringLiteral("home/applications"));
    writeEntry(system, QStringLiteral("a-note.desktop"), QStringLiteral("Exec=viewer\nMimeType=text/plain;"));
    // Placed in a subfolder, so its id becomes vendor-pad.desktop.
    writeEntry(system, QStringLiteral("vendor/pad.desktop"),
               QStringLiteral("Exec=viewer\nMimeType=text/x-csrc;text/plain;"));
    // Has no MimeType key, so it is tied to text/plain only through mimeinfo.cache.
    writeEntry(system, QStringLiteral("cached.desktop"), QStringLiteral("Exec=viewer"));
    // Claims no type either; it appears only where a list names it.
    writeEntry(system, QStringLiteral("shell.desktop"), QStringLiteral("Exec=viewer"));
    writeEntry(system, QStringLiteral("hidden.desktop"), QStringLiteral("Exec=viewer\nMimeType=text/plain;"));
    writeEntry(system, QStringLiteral("gone.desktop"),
               QStringLiteral("Exec=viewer\nTryExec=no-such-program\nMimeType=text/plain;"));
    writeEntry(system, QStringLiteral("png.desktop"), QStringLiteral("Exec=viewer\nMimeType=image/png;"));
    put(system + QStringLiteral("/mimeinfo.cache"), "[MIME Cache]\ntext/plain=cached.desktop;\n");
    writeEntry(user, QStringLiteral("a-note.desktop"), QStringLiteral("Exec=viewer\nMimeType=image/png;text/plain;"));
    // Hidden=true in the user folder hides the system entry with the same id.
    writeEntry(user, QStringLiteral("png.desktop"), QStringLiteral("Exec=viewer\nHidden=true"));
    writeEntry(user, QStringLiteral("hidden.desktop"), QStringLiteral("Exec=viewer\nHidden=true"));
    const QString config = root.filePath(QStringLiteral("config"));
    // Both lists are written in every row, empty in most; an empty file must read as no list.
    put(config + QStringLiteral("/mimeapps.list"), userList.toUtf8());
    put(config + QStringLiteral("/test-mimeapps.list"), desktopList.toUtf8());

    // Home data, system data, config, an empty member, and "test" as the desktop name that selects
    // test-mimeapps.list.
    const ApplicationDatabase database({root.filePath(QStringLiteral("home")),
                                        {root.filePath(QStringLiteral("share"))},
                                        config,
                                        {},
                                        {QStringLiteral("test")}});
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    QVERIFY(mime.isValid());
    QStringList ids;
    for (const DesktopEntry &entry : database.applicationsFor(mime))
        ids << entry.id;
    QCOMPARE(ids, expected);
    const std::optional<DesktopEntry> first = database.defaultFor(mime);
    // defaultFor must agree with the head of the list; value(0) gives an empty string for an empty
    // list, which matches no default.
    QCOMPARE(first ? first->id : QString(), expected.value(0));
}

void TestLaunch::otherProgramStartsTheChoice_data()
{
    // row picks an entry in the dialog's list; -1 means the command is typed instead.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments"); // FILE stands for the file
    QTest::addColumn<QString>("folder"); // empty: the current folder
    QTest::newRow("the default") << 0 << ""
                                 << "viewer" << QStringList{"FILE"} << "";
    // editor's Exec has %U, so the file arrives as a URI, and Path=/tmp sets its folder.
    QTest::newRow("another, in its own folder") << 1 << ""
                                                << "editor" << QStringList{"--new", "URL"} << "/tmp";
    // A typed command with no file code gets the file as its last argument; the quoted words stay
    // one.
    QTest::newRow("a command line") << -1 << "fake-files --tab \"two words\""
                                    << "fake-files" << QStringList{"--tab", "two words", "FILE"} << "";
}

void TestLaunch::otherProgramStartsTheChoice()
{
    QFETCH(int, row);
    QFETCH(QString, command);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    const QString file = m_folder->write(QStringLiteral("my notes.txt"), "text");
    m_host->focused = ListedFile{file, 4, false};
    QStringList offered;
    // Stands in for the user: records the offered names, makes the choice, clicks BitBtn1 and
    // returns the dialog's result as exec() would.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TOpenWithForm *>(dialog);
        // form is tested in the loop condition, so a dialog of another type adds nothing and is
        // rejected below.
        for (int i = 0; form && i < form->Programs->count(); ++i)
            offered << form->Programs->item(i)->text();
        if (!form)
            return int(QDialog::Rejected);
        if (row >= 0)
            form->Programs->setCurrentRow(row);
        else
            QTest::keyClicks(form->CommandLine, command);
        form->BitBtn1->click();
        return form->result();
    };
    // No file manager is given; only the launcher and the media are set.
    LaunchCommand launch(*m_host, {m_launcher, nullptr, m_media});
    launch.Otherprogram1Click();
    // The text file's programs, the default first and marked.
    QCOMPARE(offered, (QStringList{"viewer (default)", "editor"}));
    QCOMPARE(m_dialogs->messages.size(), 0);
    // Exactly one request: the choice starts one program and nothing more.
    QCOMPARE(m_launcher->started.size(), 1);
    arguments.replaceInStrings(QStringLiteral("FILE"), file);
    // URL is the fully encoded file URI; for example "my notes.txt" becomes ".../my%20notes.txt".
    arguments.replaceInStrings(QStringLiteral("URL"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    QCOMPARE(m_launcher->started.first(),
             (LaunchRequest{bin(program), arguments, folder.isEmpty() ? m_host->folder : folder}));
}

void TestLaunch::otherProgramFailures()
{
    LaunchCommand launch(*m_host, {m_launcher, nullptr, m_media});
    // Nothing focused: no dialog.
    launch.Otherprogram1Click();
    QCOMPARE(m_dialogs->dialogsShown.size(), 0);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Please select file(s) first"));

    // Cancelled, a program that is not there, one that fails to start.
    m_host->focused = ListedFile{m_folder->write(QStringLiteral("a.txt"), "x"), 1, false};
    // One entry per call, in order: cancel, a program that is missing, then a program the launcher
    // refuses; takeFirst consumes them.
    QStringList commands{QString(), QStringLiteral("no-such-viewer --x"), QStringLiteral("viewer")};
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TOpenWithForm *>(dialog);
        const QString command = commands.takeFirst();
        if (command.isEmpty()) {
            // BitBtn2 cancels, and no message follows.
            form->BitBtn2->click();
        } else {
            form->CommandLine->setText(command);
            form->BitBtn1->click();
        }
        return form->result();
    };
    // Drops the first message, so the counts below cover only these three calls.
    m_dialogs->messages.clear();
    launch.Otherprogram1Click();
    QVERIFY(m_dialogs->messages.isEmpty());
    launch.Otherprogram1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.last().kind, MsgKind::Error);
    // A missing program is caught before the launcher is asked, so started stays empty.
    QVERIFY2(m_dialogs->messages.last().text.contains(QStringLiteral("\"no-such-viewer\" was not found")),
             qPrintable(m_dialogs->messages.last().text));
    QVERIFY(m_launcher->started.isEmpty());
    // From now on the recording launcher refuses every start with this text, and the command must
    // show it.
    m_launcher->failure = QStringLiteral("Permission denied");
    launch.Otherprogram1Click();
    QCOMPARE(m_dialogs->messages.size(), 2);
    QVERIFY2(m_dialogs->messages.last().text.contains(QStringLiteral("Permission denied")),
             qPrintable(m_dialogs->messages.last().text));
}

void TestLaunch::oddNameArrivesAsOneArgument_data()
{
    QTest::addColumn<QString>("command"); // empty: the default program's entry
    QTest::newRow("typed command line") << "viewer --flag";
    QTest::newRow("desktop entry") << "";
}

void TestLaunch::oddNameArrivesAsOneArgument()
{
    QFETCH(QString, command);
    // Started for real: the name with blanks, ';', '$(...)' and quotes
    // reaches the program whole and runs nothing.
    QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("my files"))));
    const QString file = m_folder->write(QStringLiteral("my files/") + kTrickyName, "text");
    m_host->focused = ListedFile{file, 4, false};
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TOpenWithForm *>(dialog);
        if (!command.isEmpty())
            form->CommandLine->setText(command);
        form->BitBtn1->click();
        return form->result();
    };
    // The real launcher starts the recorder in bin, which writes down what it received.
    SystemLauncher system;
    LaunchCommand launch(*m_host, {&system, nullptr, m_media});
    launch.Otherprogram1Click();
    QCOMPARE(m_dialogs->messages.size(), 0);
    // The recorder's first word is its working folder; cleanPath removes the host folder's
    // trailing slash, since $PWD has none.
    const QStringList expected = command.isEmpty() ? QStringList{QDir::cleanPath(m_host->folder), file}
                                                   : QStringList{QDir::cleanPath(m_host->folder), "--flag", file};
    QCOMPARE(recorded(QStringLiteral("viewer")), expected);
    // A shell reading the name would have run "touch x" in its working folder; neither candidate
    // folder may hold x.
    QVERIFY(!QFile::exists(m_host->folder + QStringLiteral("x")));
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("my files/x"))));
}

void TestLaunch::associatedProgramThroughTheDesktop()
{
    // The real QDesktopServices and xdg-open, on a display of no desktop,
    // find the default program in the private lists and start it, the odd
    // name whole. (Qt's offscreen platform opens nothing itself, so here
    // the command starts xdg-open as the desktop platforms do.)
    qputenv("DISPLAY", ":79");
    // Unset on every way out of the test, so later tests do not see the display.
    auto restore = qScopeGuard([] { qunsetenv("DISPLAY"); });
    // With no desktop named, xdg-open takes its generic path, which follows the private
    // association lists.
    QVERIFY(qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP"));
    const QString file = m_folder->write(kTrickyName, "plain text\n");
    QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("elsewhere"))));
    // The default program acts on the state's current file, not on the focused one.
    m_host->state.setCurrentFile(file);
    // A folder other than the file's, so the test can tell which one the program runs in.
    m_host->folder = m_folder->filePath(QStringLiteral("elsewhere/"));
    SystemLauncher system;
    LaunchCommand launch(*m_host, {&system, nullptr, m_media});
    launch.Defaultprogram1Click();
    QCOMPARE(m_dialogs->messages.size(), 0);
    // Run in the file list's folder, not the file's.
    QCOMPARE(recorded(QStringLiteral("viewer")), (QStringList{m_folder->filePath(QStringLiteral("elsewhere")), file}));
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("elsewhere/x"))));
}

void TestLaunch::associatedProgramRefusals()
{
    LaunchCommand launch(*m_host, {m_launcher, nullptr, m_media});
    // No current file yet: this gives the first message.
    launch.Defaultprogram1Click();
    // An unknown suffix and non-text content leave no program for the file's type.
    m_host->state.setCurrentFile(m_folder->write(QStringLiteral("blob.zzq"), QByteArray(64, '\1')));
    launch.Defaultprogram1Click();
    // A path that was never written.
    m_host->state.setCurrentFile(m_folder->filePath(QStringLiteral("vanished.txt")));
    launch.Defaultprogram1Click();
    QCOMPARE(m_dialogs->messages.size(), 3);
    QCOMPARE(m_dialogs->messages.at(0).text, QStringLiteral("Please select file(s) first"));
    QVERIFY2(m_dialogs->messages.at(1).text.startsWith(QStringLiteral("No program is associated with \"blob.zzq\"")),
             qPrintable(m_dialogs->messages.at(1).text));
    QVERIFY(m_dialogs->messages.at(2).text.contains(QStringLiteral("vanished.txt")));
    // None of the three reached the launcher.
    QVERIFY(m_launcher->opened.isEmpty());

    // With a program for it, handed to the desktop with the current folder.
    m_host->state.setCurrentFile(m_folder->write(QStringLiteral("b.txt"), "x"));
    launch.Defaultprogram1Click();
    // An associated file goes to openUrl as a file URL, not to start, together with the host's
    // folder.
    QCOMPARE(m_launcher->opened, QList<QUrl>{QUrl::fromLocalFile(m_folder->filePath(QStringLiteral("b.txt")))});
    QCOMPARE(m_launcher->openedIn, QStringList{m_host->folder});
}

void TestLaunch::exploreAsksTheFileManager_data()
{
    QTest::addColumn<QString>("handler");
    QTest::newRow("Explore Folder") << "ExploreFolderClick";
    QTest::newRow("Explore From Here") << "Explorefromhere1Click";
    QTest::newRow("Run Explorer") << "Explo1Click";
    // The same handler, but with no asker set, so the command uses the scripted folder picker.
    QTest::newRow("Run Explorer, asking with the folder picker") << "Explo1Click picker";
}

void TestLaunch::exploreAsksTheFileManager()
{
    QFETCH(QString, handler);
    FileManagerService service;
    // A separate named connection, so the service is another client on the bus and the command's
    // call really crosses it.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    // Disconnecting by name when the scope ends frees the service name for the next row.
    auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("file-manager")); });
    QVERIFY(
        bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &service, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const QString sub = m_folder->filePath(QStringLiteral("sub folder"));
    QVERIFY(QDir().mkpath(sub));
    // The current file is a folder. Explore Folder shows it; Explore From Here shows the file
    // list's folder.
    m_host->state.setCurrentFile(sub);
    DBusFileManager fileManager;
    LaunchCommand launch(*m_host, {m_launcher, &fileManager, m_media});
    QString askedWith;
    if (handler.endsWith(QLatin1String("picker"))) {
        // The picker's answer: one list holding the sub folder.
        m_dialogs->fileAnswers = {{sub}};
    } else {
        // Records what it was offered and picks the sub folder; a handler that never calls it
        // leaves askedWith empty.
        launch.setFolderAsker([&](const QString &current) -> std::optional<QString> {
            askedWith = current;
            return sub;
        });
    }
    if (handler == QLatin1String("ExploreFolderClick"))
        launch.ExploreFolderClick();
    else if (handler == QLatin1String("Explorefromhere1Click"))
        launch.Explorefromhere1Click();
    else
        launch.Explo1Click();
    // cleanPath is applied because the expected URI drops the host folder's trailing slash.
    const QString expected = handler == QLatin1String("Explorefromhere1Click") ? QDir::cleanPath(m_host->folder) : sub;
    // QTRY polls while the event loop runs, so the bus call can arrive.
    QTRY_COMPARE(service.shown, QStringList{QUrl::fromLocalFile(expected).toString(QUrl::FullyEncoded)});
    if (handler.endsWith(QLatin1String("picker"))) {
        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        QCOMPARE(m_dialogs->fileRequests.first().title, QStringLiteral("Explore directory"));
        // The picker opens in the file list's folder.
        QCOMPARE(m_dialogs->fileRequests.first().directory, m_host->folder);
    } else {
        // Run Explorer offers the current folder to the asker; the other handlers never ask.
        QCOMPARE(askedWith, handler == QLatin1String("Explo1Click") ? m_host->folder : QString());
    }
    QVERIFY(m_launcher->started.isEmpty());
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestLaunch::exploreFallsBackToTheFolderApplication_data()
{
    QTest::addColumn<bool>("silentService");
    QTest::newRow("no file manager service") << false;
    QTest::newRow("a service that never answers") << true;
}

void TestLaunch::exploreFallsBackToTheFolderApplication()
{
    QFETCH(bool, silentService);
    FileManagerService service;
    // Set in both rows; it matters only where the service is registered.
    service.silent = true;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("file-manager")); });
    // Without registration nobody owns the FileManager1 name, so the call cannot be answered.
    if (silentService) {
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &service,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    DBusFileManager fileManager(300);
    LaunchCommand launch(*m_host, {m_launcher, &fileManager, m_media});
    QElapsedTimer clock;
    clock.start();
    launch.Explorefromhere1Click();
    // The default application for folders, given the folder's URI.
    QTRY_COMPARE(m_launcher->started.size(), 1);
    // A silent service must not delay the fallback beyond three seconds.
    QVERIFY(clock.elapsed() < 3000);
    const QString folder = QDir::cleanPath(m_host->folder);
    // The folder application gets the folder's URI as its only argument and an empty working
    // folder, unlike Open With.
    QCOMPARE(m_launcher->started.first(),
             (LaunchRequest{bin(QStringLiteral("fake-files")),
                            {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)},
                            QString()}));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestLaunch::exploreWithNothingToShowIt()
{
    DBusFileManager fileManager(300);
    // No folder application either: the entry is gone from the desktop.
    const QString entry = m_share + QStringLiteral("/applications/files.desktop");
    // Saved and written back when the scope ends, so later tests still find the folder
    // application.
    const QByteArray saved = test::readFile(entry);
    QVERIFY(QFile::remove(entry));
    auto restore = qScopeGuard([&] { test::writeFile(entry, saved); });
    LaunchCommand launch(*m_host, {m_launcher, &fileManager, m_media});
    launch.Explorefromhere1Click();
    // No service on the bus and no folder application: exactly one error.
    QTRY_COMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QVERIFY(m_dialogs->messages.first().text.startsWith(QStringLiteral("No file manager was found")));

    // A folder that is not there, and Run Explorer cancelled: nothing asked.
    m_host->state.setCurrentFile(m_folder->filePath(QStringLiteral("gone")));
    // The missing folder is reported without asking anything.
    launch.ExploreFolderClick();
    QCOMPARE(m_dialogs->messages.size(), 2);
    QVERIFY(m_dialogs->messages.last().text.contains(QStringLiteral("does not exist")));
    // An asker that cancels; nothing should follow.
    launch.setFolderAsker([](const QString &) { return std::nullopt; });
    launch.Explo1Click();
    // Gives any late message time to arrive before the count is checked.
    QTest::qWait(400);
    QCOMPARE(m_dialogs->messages.size(), 2);
    QVERIFY(m_launcher->started.isEmpty());
}

void TestLaunch::terminalChoice_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("terminalVariable");
    QTest::addColumn<QStringList>("expected"); // program, then arguments; empty: none found
    // x-terminal-emulator wins even over $TERMINAL.
    QTest::newRow("the system's choice first")
        << QStringList{"x-terminal-emulator", "myterm", "xterm"} << "myterm" << QStringList{"x-terminal-emulator"};
    // $TERMINAL is split like a command line, and its quoted words stay one.
    QTest::newRow("then $TERMINAL, with its options")
        << QStringList{"myterm", "xterm"} << "myterm --single \"a b\"" << QStringList{"myterm", "--single", "a b"};
    // A $TERMINAL program that is not on PATH is passed over; of the usual names, konsole is
    // chosen here rather than xterm.
    QTest::newRow("then a usual one") << QStringList{"xterm", "konsole"} << "missing-term" << QStringList{"konsole"};
    // An empty TERMINAL and an empty PATH folder find nothing.
    QTest::newRow("none") << QStringList{} << "" << QStringList{};
}

void TestLaunch::terminalChoice()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, terminalVariable);
    QFETCH(QStringList, expected);
    // PATH becomes this one folder holding only the row's programs, so the machine's own terminals
    // cannot be found.
    QTemporaryDir path;
    for (const QString &name : installed)
        writeProgram(path.path(), name);
    qputenv("PATH", QFile::encodeName(path.path()));
    qputenv("TERMINAL", terminalVariable.toUtf8());
    // The folder is passed into the request unchanged, slash included.
    const std::optional<LaunchRequest> request = terminalRequest(SystemLauncher(), QStringLiteral("/work/here/"));
    if (expected.isEmpty()) {
        QVERIFY(!request);
        return;
    }
    QVERIFY(request);
    QCOMPARE(*request,
             (LaunchRequest{path.path() + QLatin1Char('/') + expected.first(), expected.mid(1),
                            QStringLiteral("/work/here/")}));
}

void TestLaunch::terminalStartsInTheCurrentFolder()
{
    SystemLauncher system;
    LaunchCommand launch(*m_host, {&system, nullptr, m_media});
    launch.MSDOSPrompt1Click();
    // The terminal gets no arguments, so the recorder shows only its working folder.
    QCOMPARE(recorded(QStringLiteral("x-terminal-emulator")), QStringList{QDir::cleanPath(m_host->folder)});

    // A PATH folder that was never created: no terminal can be found.
    qputenv("PATH", QFile::encodeName(m_root.filePath(QStringLiteral("no-bin"))));
    launch.MSDOSPrompt1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages.first().text.startsWith(QStringLiteral("No terminal program was found")));
}

void TestLaunch::removableMediaFromTheKernel()
{
    // A fixed disk, a stick with a partition mounted under a name with a
    // blank, an empty card reader, a CD and an unpartitioned card.
    QTemporaryDir sys;
    // Builds a sysfs-like block folder with removable, size, ro and rotational files, and a
    // subfolder with a partition file for each partition.
    auto disk = [&](const QString &name, const char *removable, const char *size, const char *ro,
                    const QStringList &partitions) {
        put(sys.filePath(name + "/removable"), QByteArray(removable) + "\n");
        put(sys.filePath(name + "/size"), QByteArray(size) + "\n");
        put(sys.filePath(name + "/ro"), QByteArray(ro) + "\n");
        put(sys.filePath(name + "/queue/rotational"), "0\n");
        for (const QString &part : partitions)
            put(sys.filePath(name + "/" + part + "/partition"), "1\n");
    };
    // Not removable, so it is skipped although mounted.
    disk(QStringLiteral("sda"), "0", "1000", "0", {QStringLiteral("sda1"), QStringLiteral("sda2")});
    disk(QStringLiteral("sdb"), "1", "64", "0", {QStringLiteral("sdb1")});
    // Removable but of size 0, like an empty reader: skipped.
    disk(QStringLiteral("sdc"), "1", "0", "0", {});
    // Read-only, so it is left out.
    disk(QStringLiteral("sr0"), "1", "500", "1", {});
    // Removable, with a size and no partitions: the whole device is listed, unmounted.
    disk(QStringLiteral("mmcblk0"), "1", "32", "0", {});
    // Mount lines in /proc/mounts form, where \040 stands for a blank; the expected mount point
    // has it decoded.
    test::writeFile(sys.filePath(QStringLiteral("mounts")),
                    "/dev/sda1 / ext4 rw 0 0\n/dev/sda2 /home ext4 rw 0 0\n"
                    "/dev/sdb1 /media/u/MY\\040STICK vfat rw 0 0\n");
    const SysfsRemovableMedia media(sys.path(), sys.filePath(QStringLiteral("mounts")), QStringLiteral("/dev"));
    const QList<Medium> found = media.media();
    // A partitioned disk is listed by its partitions, and each medium carries its mount point or
    // an empty string.
    QCOMPARE(found,
             (QList<Medium>{{QStringLiteral("/dev/mmcblk0"), QString()},
                            {QStringLiteral("/dev/sdb1"), QStringLiteral("/media/u/MY STICK")}}));
    // The mounted one is the one a disk command takes.
    QCOMPARE(firstMedium(found), found.at(1));
    // With only an unmounted medium, that one is taken; with none, nothing is.
    QCOMPARE(firstMedium(found.mid(0, 1)), found.at(0));
    QCOMPARE(firstMedium({}), std::nullopt);
}

void TestLaunch::formatDisk()
{
    SystemLauncher system;
    LaunchCommand launch(*m_host, {&system, nullptr, m_media});
    // m_media starts empty, so the first call finds no medium.
    launch.FormatDisk1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages.last().text.startsWith(QStringLiteral("No removable medium was found")));

    // The disk utility, started for real, is given the mounted medium.
    m_media->list = {{QStringLiteral("/dev/sdc"), QString()},
                     {QStringLiteral("/dev/sdb1"), QStringLiteral("/media/s")}};
    launch.FormatDisk1Click();
    // gnome-disks runs in the test's own working directory, not the file list's folder, and gets
    // the mounted partition rather than /dev/sdc.
    QCOMPARE(recorded(QStringLiteral("gnome-disks")),
             (QStringList{QDir::currentPath(), "--block-device", "/dev/sdb1", "--format-device"}));
    // Success adds no message.
    QCOMPARE(m_dialogs->messages.size(), 1);

    qputenv("PATH", QFile::encodeName(m_root.filePath(QStringLiteral("no-bin"))));
    launch.FormatDisk1Click();
    QCOMPARE(m_dialogs->messages.size(), 2);
    // A missing disk utility is reported as information, not as an error, and the message names
    // the program.
    QCOMPARE(m_dialogs->messages.last().kind, MsgKind::Information);
    QVERIFY(m_dialogs->messages.last().text.contains(QStringLiteral("gnome-disks")));
}

void TestLaunch::connectNetworkLocation()
{
    // Written into the private bin so the command finds it on PATH; removed when the scope ends,
    // so other tests find no gio.
    writeProgram(m_bin, QStringLiteral("gio"), kFakeGio);
    auto remove = qScopeGuard([&] { QFile::remove(bin(QStringLiteral("gio"))); });
    // A location that is no URI, a wrong password, the right one.
    QStringList passwords{QString(), QStringLiteral("wrong"), QStringLiteral("right")};
    QStringList locations{QStringLiteral("srv/share"), QStringLiteral("smb://srv/share"),
                          QStringLiteral("smb://srv/share")};
    QStringList kept;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TMapDriveForm *>(dialog);
        // Records the user name the dialog opens with, to check that it keeps what was typed.
        kept << form->UserName->text();
        form->Location->setText(locations.takeFirst());
        form->UserName->setText(QStringLiteral("bob"));
        form->Password->setText(passwords.takeFirst());
        form->BitBtn1->click();
        return form->result();
    };
    LaunchCommand launch(*m_host, {m_launcher, nullptr, m_media});
    launch.ConnectNetworkDrive1Click();
    // All three rounds ran: after each failure the command opened the dialog again, until one
    // round succeeded.
    QVERIFY(passwords.isEmpty());
    // Each failure was shown and the dialog came back with what was typed.
    QCOMPARE(kept, (QStringList{QString(), "bob", "bob"}));
    QCOMPARE(m_dialogs->messages.size(), 2);
    QVERIFY(m_dialogs->messages.at(0).text.contains(QStringLiteral("\"srv/share\" is not a network location")));
    QCOMPARE(m_dialogs->messages.at(1).text,
             QStringLiteral("smb://srv/share could not be connected:\ngio: smb://srv/share: Permission denied"));
    // The password went in on gio's input, never among its arguments.
    QCOMPARE(recorded(QStringLiteral("gio.args")).mid(1), (QStringList{"mount", "smb://srv/share"}));
    // The fake saves the two lines it read: the user, then the password.
    QCOMPARE(test::readFile(m_log + QStringLiteral("/gio.stdin")), QByteArray("bob\nright\n"));
}

void TestLaunch::connectWithTheRealGio()
{
    // Skipped where gio cannot be found on the system.
    if (GioMounts::program().isEmpty())
        QSKIP("gio is not installed (libglib2.0-bin)");
    // Without gvfs on the private bus the real gio cannot mount: its own
    // message is shown.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TMapDriveForm *>(dialog);
        // The second round finds the location already filled and rejects, which ends the loop
        // after the first failure.
        if (!form->Location->text().isEmpty())
            return int(QDialog::Rejected);
        form->Location->setText(QStringLiteral("smb://srv/share"));
        form->Password->setText(QStringLiteral("secret"));
        form->BitBtn1->click();
        return form->result();
    };
    LaunchCommand launch(*m_host, {m_launcher, nullptr, m_media});
    launch.ConnectNetworkDrive1Click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    const QString text = m_dialogs->messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("smb://srv/share could not be connected:\ngio: smb://srv/share: ")),
             qPrintable(text));
    // gio's own text must follow the prefix; its exact wording depends on the system.
    QVERIFY2(text.section(QLatin1Char('\n'), 1).size() > QStringLiteral("gio: smb://srv/share: ").size(),
             qPrintable(text));

    // Without gio at all.
    qputenv("PATH", QFile::encodeName(m_root.filePath(QStringLiteral("no-bin"))));
    launch.ConnectNetworkDrive1Click();
    QCOMPARE(m_dialogs->messages.size(), 2);
    QVERIFY(m_dialogs->messages.last().text.contains(QStringLiteral("gio (package libglib2.0-bin) is not installed")));
}

void TestLaunch::disconnectNetworkLocation()
{
    writeProgram(m_bin, QStringLiteral("gio"), kFakeGio);
    auto remove = qScopeGuard([&] { QFile::remove(bin(QStringLiteral("gio"))); });
    QStringList offered;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TDisconnectDriveForm *>(dialog);
        // Records every offered drive before accepting the first.
        for (int i = 0; i < form->Drives->count(); ++i)
            offered << form->Drives->item(i)->text();
        form->BitBtn1->click();
        return form->result();
    };
    LaunchCommand launch(*m_host, {m_launcher, nullptr, m_media});
    launch.DisconnectNetworkDrive1Click();
    // Only the network location is offered; the local stick is no drive
    // to disconnect.
    QCOMPARE(offered, QStringList{QStringLiteral("share on srv (smb://srv/share/)")});
    // The location is passed as listed, trailing slash included, after -u.
    QCOMPARE(recorded(QStringLiteral("gio.args")).mid(1), (QStringList{"mount", "-u", "smb://srv/share/"}));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestLaunch::everyControlIsNamed()
{
    DesktopEntry entry;
    entry.name = QStringLiteral("Viewer");
    // Built directly, without exec, so its widgets can be inspected.
    TOpenWithForm openWith(QStringLiteral("a.txt"), QStringLiteral("plain text document"), {entry});
    TMapDriveForm map;
    TDisconnectDriveForm disconnect({{QStringLiteral("share"), QStringLiteral("smb://s/share/")}});
    for (QDialog *dialog : std::initializer_list<QDialog *>{&openWith, &map, &disconnect}) {
        QVERIFY(!dialog->windowTitle().isEmpty());
        for (QWidget *control : dialog->findChildren<QWidget *>()) {
            // Only focusable controls that are not labels must carry an accessible name; a focus
            // policy of zero is Qt::NoFocus.
            if (!control->focusPolicy() || qobject_cast<QLabel *>(control))
                continue;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(face && !face->text(QAccessible::Name).isEmpty(),
                     qPrintable(dialog->objectName() + "." + control->objectName()));
        }
    }
    // OK needs a choice; a typed command replaces the chosen program.
    QVERIFY(openWith.BitBtn1->isEnabled());
    QTest::keyClicks(openWith.CommandLine, QStringLiteral("cat"));
    QCOMPARE(openWith.programIndex(), -1);
    openWith.CommandLine->clear();
    // With the command cleared and no program chosen, BitBtn1 is disabled.
    QVERIFY(!openWith.BitBtn1->isEnabled());
    // The map form starts with BitBtn1 disabled.
    QVERIFY(!map.BitBtn1->isEnabled());
    map.Anonymous->setChecked(true);
    // Checking Anonymous disables the password field.
    QVERIFY(!map.Password->isEnabled());
}

// QTEST_MAIN creates the application object that the widgets and D-Bus need, and runs every
// private slot.
QTEST_MAIN(TestLaunch)

#include "tst_launch.moc"
