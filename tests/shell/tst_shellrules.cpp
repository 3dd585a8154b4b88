// Rules of the shell that need no window: the command line, the key
// table and the factory defaults.

#include "common/Registry.h"
#include "cvnview/shell/CommandLine.h"
#include "cvnview/shell/DefaultSettings.h"
#include "cvnview/shell/KeyDispatch.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

// Registers KeyCommand with the meta-type system so it can be a QTest data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(corvina::KeyCommand)

class TestShellRules : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void launchOptions_data();
    void launchOptions();
    void launchRequest_data();
    void launchRequest();
    void keys_data();
    void keys();
    void lastDir_data();
    void lastDir();
    void defaultsWrittenInTableOrder();
    void defaultsKeepCounterAndBookmarks();
};

// A missing argument or a missing folder means no start with an argument. A folder argument comes
// back with a trailing slash, and a file argument keeps its case. A name that matches only in
// another case keeps the folder but gives no file.
void TestShellRules::commandLine_data()
{
    QTest::addColumn<QString>("argument"); // relative to a fixture folder; "" none
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QString() << false << QString() << QString();
    QTest::newRow("folder") << "Pics" << true << "Pics/" << QString();
    QTest::newRow("file keeps case") << "Pics/Cat.JPG" << true << "Pics/"
                                     << "Cat.JPG";
    QTest::newRow("other case is another file") << "Pics/cat.jpg" << true << "Pics/" << QString();
    QTest::newRow("missing folder and file") << "Nope/x.jpg" << false << QString() << QString();
    QTest::newRow("name with spaces") << "Pics/a b.png" << true << "Pics/"
                                      << "a b.png";
}

// Each row gets its own temporary folder holding Pics with Cat.JPG and a file whose name has a
// space; arguments are made absolute inside it.
void TestShellRules::commandLine()
{
    QFETCH(QString, argument);
    QFETCH(bool, started);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Pics")));
    for (const char *name : {"Pics/Cat.JPG", "Pics/a b.png"})
        test::writeFile(dir.filePath(QLatin1String(name)));
    QStringList args{QStringLiteral("cvnview")};
    if (!argument.isEmpty())
        args << dir.filePath(argument);
    const CommandLineResult r = ParseCommandLine(args);
    QCOMPARE(r.startedWithArgument, started);
    // Expected folders are the fixture path plus the relative part, so "Pics/" becomes
    // "<tmp>/Pics/" including the trailing slash.
    QCOMPARE(r.folder, folder.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + folder);
    QCOMPARE(r.file, file);
}

// Edit and print set a command along with the file. A folder or a missing file gives neither file
// nor command, yet the start still counts as having an argument.
void TestShellRules::launchOptions_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("argument"); // relative to a fixture folder
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("command"); // -1: none
    QTest::newRow("edit a file") << "--edit"
                                 << "Pics/Cat.JPG"
                                 << "Cat.JPG" << int(ShellCommand::Edit);
    QTest::newRow("print a file") << "--print"
                                  << "Pics/Cat.JPG"
                                  << "Cat.JPG" << int(ShellCommand::Print);
    // Without a copy running, fastopen starts like a plain file argument.
    QTest::newRow("fastopen a file") << "--fastopen"
                                     << "Pics/Cat.JPG"
                                     << "Cat.JPG" << -1;
    QTest::newRow("edit a folder") << "--edit"
                                   << "Pics" << QString() << -1;
    QTest::newRow("edit a missing file") << "--edit"
                                         << "Pics/none.jpg" << QString() << -1;
}

// Every row expects startedWithArgument, even the folder and missing-file rows.
void TestShellRules::launchOptions()
{
    QFETCH(QString, option);
    QFETCH(QString, argument);
    QFETCH(QString, file);
    QFETCH(int, command);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Pics")));
    test::writeFile(dir.filePath(QStringLiteral("Pics/Cat.JPG")));
    const CommandLineResult r = ParseCommandLine({QStringLiteral("cvnview"), option, dir.filePath(argument)});
    QVERIFY(r.startedWithArgument);
    QCOMPARE(r.file, file);
    // An empty optional command is compared as -1, matching the data column's convention.
    QCOMPARE(r.command ? int(*r.command) : -1, command);
}

// Relative paths are made absolute against the working folder, "./" steps and doubled slashes are
// dropped, and raw bytes that are not text are passed through unchanged. A folder loses its
// trailing slash. Info, convert, unknown options, a lone option and an empty argument hand nothing
// over.
void TestShellRules::launchRequest_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<int>("command"); // -1: nothing to hand over
    QTest::addColumn<QByteArray>("path"); // "CWD" stands for the working folder
    QTest::newRow("no argument") << QByteArrayList{} << -1 << QByteArray();
    QTest::newRow("absolute file") << QByteArrayList{"/p/Cat.JPG"} << int(ShellCommand::Open)
                                   << QByteArray("/p/Cat.JPG");
    QTest::newRow("relative file") << QByteArrayList{"sub/a b.png"} << int(ShellCommand::Open)
                                   << QByteArray("CWD/sub/a b.png");
    QTest::newRow("dot steps dropped") << QByteArrayList{"./sub//x.png"} << int(ShellCommand::Open)
                                       << QByteArray("CWD/sub/x.png");
    QTest::newRow("bytes kept") << QByteArrayList{"/p/\xff\xfe.png"} << int(ShellCommand::Open)
                                << QByteArray("/p/\xff\xfe.png");
    QTest::newRow("folder") << QByteArrayList{"/p/"} << int(ShellCommand::Open) << QByteArray("/p");
    QTest::newRow("fastopen") << QByteArrayList{"--fastopen", "/p/x.png"} << int(ShellCommand::FastOpen)
                              << QByteArray("/p/x.png");
    QTest::newRow("edit") << QByteArrayList{"--edit", "/p/x.png"} << int(ShellCommand::Edit) << QByteArray("/p/x.png");
    QTest::newRow("print") << QByteArrayList{"--print", "x.png"} << int(ShellCommand::Print) << QByteArray("CWD/x.png");
    QTest::newRow("edit without file") << QByteArrayList{"--edit"} << -1 << QByteArray();
    QTest::newRow("info never hands over") << QByteArrayList{"--info", "/p/x.png"} << -1 << QByteArray();
    QTest::newRow("convert never hands over") << QByteArrayList{"--convert", "/p/x.png"} << -1 << QByteArray();
    QTest::newRow("unknown option") << QByteArrayList{"--frobnicate", "/p/x.png"} << -1 << QByteArray();
    QTest::newRow("empty argument") << QByteArrayList{""} << -1 << QByteArray();
}

// The argv vector points into the QByteArrays held by the fetched list, which stays alive across
// the launchRequest call.
void TestShellRules::launchRequest()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, command);
    QFETCH(QByteArray, path);
    std::vector<const char *> argv{"cvnview"};
    for (const QByteArray &a : arguments)
        argv.push_back(a.constData());
    const auto r = corvina::launchRequest(int(argv.size()), argv.data());
    QCOMPARE(r ? int(r->command) : -1, command);
    if (r)
        QCOMPARE(r->path, QByteArray(path).replace("CWD", QFile::encodeName(QDir::currentPath())));
}

// Each row gives a key, its modifiers, the current file kind as a raw FileKind value, whether the
// file list or a text field has the focus, and the command expected. Modifier sets must match
// exactly, so Ctrl+Shift+Z and Ctrl+Alt+F8 match nothing. The keypad modifier separates keypad +
// from main +, and keypad * accepts any extra modifiers. Whether a command fires can depend on the
// current kind.
void TestShellRules::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fileListFocused");
    QTest::addColumn<KeyCommand>("expected");
    QTest::addColumn<bool>("textFocused"); // the path box or another text field
    // Plain ints let rows combine flags with | and store them in an int column.
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier,
              pad = Qt::KeypadModifier;
    QTest::newRow("Ctrl+Z clears anywhere")
        << int(Qt::Key_Z) << ctrl << 7 << false << KeyCommand::ClearListBox << false;
    QTest::newRow("Ctrl+Shift+Z is not Ctrl+Z")
        << int(Qt::Key_Z) << (ctrl | shift) << 7 << false << KeyCommand::None << false;
    QTest::newRow("Delete in file list") << int(Qt::Key_Delete) << none << 7 << true << KeyCommand::DeleteSelected
                                         << false;
    QTest::newRow("Delete elsewhere") << int(Qt::Key_Delete) << none << 7 << false << KeyCommand::None << false;
    QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << shift << 7 << true << KeyCommand::DeleteSelectedForGood
                                  << false;
    QTest::newRow("Ctrl+Delete anywhere")
        << int(Qt::Key_Delete) << ctrl << 7 << false << KeyCommand::DeleteListBoxFiles << false;
    QTest::newRow("Ctrl+F8") << int(Qt::Key_F8) << ctrl << 7 << false << KeyCommand::CopyListBoxFiles << false;
    QTest::newRow("Ctrl+Alt+F8 no match") << int(Qt::Key_F8) << (ctrl | alt) << 7 << false << KeyCommand::None << false;
    QTest::newRow("keypad + zooms image") << int(Qt::Key_Plus) << pad << 0 << false << KeyCommand::ZoomIn << false;
    QTest::newRow("keypad + with sound does nothing")
        << int(Qt::Key_Plus) << pad << 3 << false << KeyCommand::None << false;
    QTest::newRow("main + is not keypad") << int(Qt::Key_Plus) << none << 0 << false << KeyCommand::None << false;
    QTest::newRow("Ctrl+keypad + brightens")
        << int(Qt::Key_Plus) << (ctrl | pad) << 1 << false << KeyCommand::IncreaseBrightness << false;
    QTest::newRow("keypad * any modifiers")
        << int(Qt::Key_Asterisk) << (shift | alt | pad) << 2 << false << KeyCommand::ReloadImage << false;
    QTest::newRow("Alt+Right next image") << int(Qt::Key_Right) << alt << 0 << false << KeyCommand::NextImage << false;
    QTest::newRow("Alt+Down next video") << int(Qt::Key_Down) << alt << 4 << false << KeyCommand::NextMediaFile
                                         << false;
    QTest::newRow("Ctrl+P plays sound") << int(Qt::Key_P) << ctrl << 3 << false << KeyCommand::PlayPause << false;
    QTest::newRow("Ctrl+P with image") << int(Qt::Key_P) << ctrl << 0 << false << KeyCommand::None << false;
    QTest::newRow("F4 full screen") << int(Qt::Key_F4) << none << 0 << false << KeyCommand::FullScreen << false;
    QTest::newRow("Shift+F4 not full screen") << int(Qt::Key_F4) << shift << 0 << false << KeyCommand::None << false;
    QTest::newRow("cursor kind has no keys") << int(Qt::Key_Right) << alt << 5 << false << KeyCommand::None << false;
    // Keys that edit text reach a focused text field; the others still act.
    QTest::newRow("text: Ctrl+Z undoes") << int(Qt::Key_Z) << ctrl << 7 << false << KeyCommand::None << true;
    QTest::newRow("text: Ctrl+Delete deletes a word")
        << int(Qt::Key_Delete) << ctrl << 7 << false << KeyCommand::None << true;
    QTest::newRow("text: Ctrl+V pastes, image current")
        << int(Qt::Key_V) << ctrl << 0 << false << KeyCommand::None << true;
    QTest::newRow("text: Ctrl+P, sound current") << int(Qt::Key_P) << ctrl << 3 << false << KeyCommand::None << true;
    QTest::newRow("text: keypad + types") << int(Qt::Key_Plus) << pad << 0 << false << KeyCommand::None << true;
    QTest::newRow("text: keypad * types a mask")
        << int(Qt::Key_Asterisk) << pad << 0 << false << KeyCommand::None << true;
    QTest::newRow("text: keypad - types") << int(Qt::Key_Minus) << pad << 1 << false << KeyCommand::None << true;
    QTest::newRow("text: Ctrl+F8 still copies")
        << int(Qt::Key_F8) << ctrl << 7 << false << KeyCommand::CopyListBoxFiles << true;
    QTest::newRow("text: Ctrl+keypad + brightens")
        << int(Qt::Key_Plus) << (ctrl | pad) << 0 << false << KeyCommand::IncreaseBrightness << true;
    QTest::newRow("text: Alt+Right next image")
        << int(Qt::Key_Right) << alt << 0 << false << KeyCommand::NextImage << true;
    QTest::newRow("no text: Ctrl+V saves as") << int(Qt::Key_V) << ctrl << 0 << false << KeyCommand::SaveAs << false;
}

// Only the kind and the two focus flags are set in the context; all other fields keep their
// defaults.
void TestShellRules::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, kind);
    QFETCH(bool, fileListFocused);
    QFETCH(KeyCommand, expected);
    QFETCH(bool, textFocused);
    KeyContext c;
    c.currentKind = FileKind(kind);
    c.fileListFocused = fileListFocused;
    c.textFieldFocused = textFocused;
    QCOMPARE(dispatchKey(key, Qt::KeyboardModifiers(modifiers), c), expected);
}

// A trailing separator is added once, root stays as it is, and a path with a drive letter is cut
// down to that drive's root.
void TestShellRules::lastDir_data()
{
    QTest::addColumn<QString>("working");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << "/home/ann/pics"
                            << "/home/ann/pics/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("already ends with slash") << "/srv/"
                                             << "/srv/";
    QTest::newRow("drive letter cut to its root") << "C:\\Windows\\Temp"
                                                  << "C:\\";
}

void TestShellRules::lastDir()
{
    QFETCH(QString, working);
    QFETCH(QString, expected);
    QCOMPARE(defaultLastDir(working), expected);
}

// The odd screen size makes the centring division round down: Left is (1025 - 550) / 2 = 237 and
// Top is (769 - 340) / 2 = 214.
static DefaultsContext context()
{
    DefaultsContext c;
    c.screenSize = QSize(1025, 769);
    c.programFolder = QStringLiteral("/opt/corvina/");
    c.workingFolder = QStringLiteral("/home/ann");
    return c;
}

// Checks a few computed values first, then every table entry against what was written. Counter
// must not be created by the defaults.
void TestShellRules::defaultsWrittenInTableOrder()
{
    WriteDefaultSettings(context());
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
    QCOMPARE(reg.ReadInteger(QStringLiteral("Left")), (1025 - 550) / 2);
    QCOMPARE(reg.ReadInteger(QStringLiteral("Top")), (769 - 340) / 2);
    QCOMPARE(reg.ReadInteger(QStringLiteral("Height")), 350);
    QCOMPARE(reg.ReadInteger(QStringLiteral("ListboxPanel")), -1);
    QCOMPARE(reg.ReadString(QStringLiteral("InstallDir")), QStringLiteral("/opt/corvina/"));
    QVERIFY(!reg.ValueExists(QStringLiteral("Counter")));
    // Every value of every table, with its kind, in table order.
    for (const DefaultKey &key : defaultSettingsTable(context())) {
        // Each key is closed before the next is opened, and false opens without creating, so a
        // subkey the defaults did not write fails the QVERIFY2.
        reg.CloseKey();
        QVERIFY2(reg.OpenKey(QStringLiteral("\\Software\\Corvina") + key.subKey, false), qPrintable(key.subKey));
        QStringList expectedNames;
        for (const DefaultValue &v : key.values) {
            const QString name = QLatin1String(v.name);
            expectedNames << name;
            // Values are read back with the reader matching their table kind, so a bool written as
            // a string would be caught.
            switch (v.kind) {
            case DefaultValue::Bool: QCOMPARE(reg.ReadBool(name), v.value.toBool()); break;
            case DefaultValue::Integer: QCOMPARE(reg.ReadInteger(name), v.value.toInt()); break;
            case DefaultValue::String: QCOMPARE(reg.ReadString(name), v.value.toString()); break;
            }
        }
        // Comparing the full name list proves the values were written in table order and that no
        // extra value was added.
        QCOMPARE(reg.GetValueNames(), expectedNames);
    }
    reg.CloseKey();
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina\\General"), false));
    // LastDir is the working folder with a slash added, as in the lastDir rows.
    QCOMPARE(reg.ReadString(QStringLiteral("LastDir")), QStringLiteral("/home/ann/"));
    QCOMPARE(reg.ReadInteger(QStringLiteral("StartupDir")), 2);
    QVERIFY(reg.KeyExists(QStringLiteral("\\Software\\Corvina\\Bookmark")));
}

// Counter, a bookmark and a target-history entry are written beforehand, together with a Width
// that the defaults must overwrite.
void TestShellRules::defaultsKeepCounterAndBookmarks()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina"), true));
    reg.WriteInteger(QStringLiteral("Counter"), 7);
    reg.WriteInteger(QStringLiteral("Width"), 999);
    reg.CloseKey();
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina\\Bookmark"), true));
    reg.WriteString(QStringLiteral("0"), QStringLiteral("/srv/"));
    reg.CloseKey();
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina\\Target History"), true));
    reg.WriteString(QStringLiteral("0"), QStringLiteral("/tmp/"));
    reg.CloseKey();

    WriteDefaultSettings(context());
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
    QCOMPARE(reg.ReadInteger(QStringLiteral("Counter")), 7);
    // Width goes back to its default of 550, while Counter and both subkeys' entries survive the
    // rewrite.
    QCOMPARE(reg.ReadInteger(QStringLiteral("Width")), 550);
    reg.CloseKey();
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina\\Bookmark"), false));
    QCOMPARE(reg.ReadString(QStringLiteral("0")), QStringLiteral("/srv/"));
    reg.CloseKey();
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina\\Target History"), false));
    QCOMPARE(reg.ReadString(QStringLiteral("0")), QStringLiteral("/tmp/"));
}

// QTEST_GUILESS_MAIN runs without a GUI application, which is enough for rules that need no
// window.
QTEST_GUILESS_MAIN(TestShellRules)
#include "tst_shellrules.moc"
