// Tests of the settings store (common/Registry): file format, names,
// read failures, key handling, damaged hives, failed writes and several
// processes writing one hive.

#include "common/Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <climits>
#include <functional>

#include <sys/stat.h>

using namespace corvina;

namespace {

// Tests the settings store, whose hives are REGEDIT4-style text files under
// $XDG_CONFIG_HOME/Corvina, read and written through TRegistry (an open key plus typed reads and
// writes) and RegistryBatch (values collected and written in one commit). init points
// XDG_CONFIG_HOME at a fresh folder for every test and data row, so each starts without a hive,
// and g_damage collects every call of the damage handler installed once in initTestCase. Tests
// either build a hive through the API or write raw bytes with writeHive, then check both the
// values read back and the exact file bytes through hiveBytes. Failures are observed as
// RegistryError messages through errorOf; damaged hives are checked through the kept copies listed
// by damagedFiles; and a helper program named by CORVINA_REGISTRY_WRITER supplies the other
// processes for the concurrency and kill tests.
struct DamageCall {
    QString hive;
    QString keptAs;
};
// Cleared by init before every test, so a test's count of entries covers only its own hives.
QList<DamageCall> g_damage;

// Runs f and returns the message of the RegistryError it throws, or
// "<no error>".
QString errorOf(const std::function<void()> &f)
{
    // Only RegistryError is caught; any other exception still fails the test.
    try {
        f();
    } catch (const RegistryError &e) {
        return e.message();
    }
    // A plain string rather than an empty one, so a missing error is visible in the comparison
    // output.
    return QStringLiteral("<no error>");
}

// The damage tests rely on these contents: Left is 0x64, that is 100, Version is "2.0b", and
// General holds LastDir and AutoOpen = 1.
const QByteArray kGoodHive = "REGEDIT4\n"
                             "\n"
                             "[Software]\n"
                             "\n"
                             "[Software\\Corvina]\n"
                             "\"Left\"=dword:00000064\n"
                             "\"Version\"=\"2.0b\"\n"
                             "\n"
                             "[Software\\Corvina\\General]\n"
                             "\"LastDir\"=\"/home/u\"\n"
                             "\"AutoOpen\"=dword:00000001\n";

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hivePaths();
    void roundTrip_data();
    void roundTrip();
    void fileFormat();
    void readsHandWrittenHive();
    void keepsOtherTypes();
    void valueNamesIgnoreCase();
    void keyNamesIgnoreCase();
    void readFailures();
    void nonZeroIsTrue();
    void minusOne();
    void keyPaths();
    void openKeyWithoutCreate();
    void listsAndDeletes();
    void deleteKeyWithSubkeys();
    void writeToDeletedKeyFails();
    void keyDeletedByOtherProcess();
    void otherHives();

    void damagedHive_data();
    void damagedHive();
    void damageFoundByWrite();
    void damageHandlerCalledOnce();
    void damagedHiveKeptWhenRepairFails();
    void emptyOrMissingHiveIsNotDamage_data();
    void emptyOrMissingHiveIsNotDamage();

    void readOnlyFolder();
    void occupiedTempPath();
    void unreadableHive();
    void batch();
    void batchFailure();
    void replaceValues_data();
    void replaceValues();
    void replacedListNeverSeenHalfWritten();

    void twoProcessesLoseNothing();
    void killedWriterLeavesGoodHive();

private:
    // Only the CurrentUser hive; the other roots are reached through hiveFilePath directly.
    QString hivePath() const { return hiveFilePath(RegRoot::CurrentUser); }
    void writeHive(const QByteArray &bytes);
    QByteArray hiveBytes() const;
    QStringList damagedFiles() const;

    // Holds all per-test configuration folders; it is removed with the test object at the end of
    // the run.
    QTemporaryDir m_base;
    int m_counter = 0;
    // Set only by readOnlyFolder, so cleanup knows which folder to make writable again.
    QString m_readOnlyDir;
};

void TestRegistry::initTestCase()
{
    QVERIFY(m_base.isValid());
    // Installed once for the whole run; each call records the hive path and the path of the copy
    // it was kept as.
    setHiveDamageHandler([](const QString &hive, const QString &keptAs) { g_damage.append({hive, keptAs}); });
}

void TestRegistry::init()
{
    // A fresh configuration folder for every test (and every data row).
    const QString config = m_base.path() + QStringLiteral("/config%1").arg(++m_counter);
    QVERIFY(QDir().mkpath(config));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    g_damage.clear();
}

void TestRegistry::cleanup()
{
    // cleanup runs after every test, including failed and skipped ones, so the folder is made
    // writable again even when readOnlyFolder stops early; otherwise QTemporaryDir could not
    // remove it.
    if (!m_readOnlyDir.isEmpty()) {
        ::chmod(QFile::encodeName(m_readOnlyDir).constData(), 0755);
        m_readOnlyDir.clear();
    }
}

void TestRegistry::writeHive(const QByteArray &bytes)
{
    // Creates the Corvina folder first, because a fresh test has none.
    QVERIFY(QDir().mkpath(registryDirectory()));
    QFile f(hivePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray TestRegistry::hiveBytes() const
{
    QFile f(hivePath());
    // An absent hive gives empty bytes, which emptyOrMissingHiveIsNotDamage compares against its
    // empty content for the missing row.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QStringList TestRegistry::damagedFiles() const
{
    // Sorted by name, so kept copies appear in a stable order.
    return QDir(registryDirectory()).entryList({QStringLiteral("user.reg.damaged-*")}, QDir::Files, QDir::Name);
}

void TestRegistry::hivePaths()
{
    // The path is rebuilt from the variable set by init, checking that the store follows
    // XDG_CONFIG_HOME.
    const QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvina");
    QCOMPARE(registryDirectory(), dir);
    QCOMPARE(hiveFilePath(RegRoot::CurrentUser), dir + QStringLiteral("/user.reg"));
    QCOMPARE(hiveFilePath(RegRoot::ClassesRoot), dir + QStringLiteral("/classes.reg"));
    QCOMPARE(hiveFilePath(RegRoot::LocalMachine), dir + QStringLiteral("/machine.reg"));
}

void TestRegistry::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("line");

    // String rows carry 0 as their number; num and flag rows use fixed names and the int column
    // for the value, a flag as 0 or 1.
    auto str = [](const char *tag, const QString &name, const QString &text, const QByteArray &line) {
        QTest::newRow(tag) << name << QStringLiteral("string") << text << 0 << line;
    };
    auto num = [](const char *tag, int value, const QByteArray &line) {
        QTest::newRow(tag) << QStringLiteral("Number") << QStringLiteral("int") << QString() << value << line;
    };
    auto flag = [](const char *tag, bool value, const QByteArray &line) {
        QTest::newRow(tag) << QStringLiteral("Flag") << QStringLiteral("bool") << QString() << int(value) << line;
    };

    str("plain", QStringLiteral("Version"), QStringLiteral("2.0b"), "\"Version\"=\"2.0b\"");
    str("empty", QStringLiteral("Filename"), QString(), "\"Filename\"=\"\"");
    str("backslashes", QStringLiteral("InstallDir"), QStringLiteral("C:\\Program Files\\Corvina\\"),
        "\"InstallDir\"=\"C:\\\\Program Files\\\\Corvina\\\\\"");
    str("quotes", QStringLiteral("Q"), QStringLiteral("Say \"hi\""), "\"Q\"=\"Say \\\"hi\\\"\"");
    str("backslash before quote", QStringLiteral("Q"), QStringLiteral("a\\\"b\\"), "\"Q\"=\"a\\\\\\\"b\\\\\"");
    str("unc path", QStringLiteral("Share"), QStringLiteral("\\\\server\\share"),
        "\"Share\"=\"\\\\\\\\server\\\\share\"");
    str("utf-8", QStringLiteral("Title"), QStringLiteral("Grüße ✓ 日本語 🎞"),
        QByteArray("\"Title\"=\"") + QStringLiteral("Grüße ✓ 日本語 🎞").toUtf8() + "\"");
    str("utf-8 name", QStringLiteral("Größe"), QStringLiteral("x"), QStringLiteral("\"Größe\"=\"x\"").toUtf8());
    // Newline and carriage return are written as \n and \r escapes, while the tab row below shows
    // a tab written as it is.
    str("line breaks", QStringLiteral("Lines"), QStringLiteral("a\nb\r\nc"), "\"Lines\"=\"a\\nb\\r\\nc\"");
    str("tab", QStringLiteral("Tab"), QStringLiteral("a\tb"), "\"Tab\"=\"a\tb\"");
    str("escaped name", QStringLiteral("We\"ird\\Name"), QStringLiteral("x"), "\"We\\\"ird\\\\Name\"=\"x\"");
    // An empty value name is the key's default value, written as @ instead of a quoted name.
    str("default value", QString(), QStringLiteral("(default)"), "@=\"(default)\"");
    str("mask", QStringLiteral("Filter"), QStringLiteral("*.BMP;*.JPG;*.GIF"), "\"Filter\"=\"*.BMP;*.JPG;*.GIF\"");
    str("brackets and equals", QStringLiteral("[x]=y"), QStringLiteral("[a]=\"b\""), "\"[x]=y\"=\"[a]=\\\"b\\\"\"");
    num("zero", 0, "\"Number\"=dword:00000000");
    // Integers are written as eight lowercase hex digits: 42 is 0000002a and 1366 is 00000556.
    num("42", 42, "\"Number\"=dword:0000002a");
    // Negative values are stored as their 32-bit two's complement, so -1 is ffffffff and INT_MIN
    // is 80000000.
    num("minus one", -1, "\"Number\"=dword:ffffffff");
    num("int max", INT_MAX, "\"Number\"=dword:7fffffff");
    num("int min", INT_MIN, "\"Number\"=dword:80000000");
    num("screen", 1366, "\"Number\"=dword:00000556");
    flag("true", true, "\"Flag\"=dword:00000001");
    flag("false", false, "\"Flag\"=dword:00000000");
}

void TestRegistry::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QByteArray, line);

    {
        TRegistry w;
        QVERIFY(w.OpenKey(QStringLiteral("Software\\Corvina\\Test"), true));
        if (kind == QLatin1String("string"))
            w.WriteString(name, text);
        else if (kind == QLatin1String("int"))
            w.WriteInteger(name, number);
        else
            w.WriteBool(name, number != 0);
        w.CloseKey();
    }
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\Test"), false));
    QVERIFY(r.ValueExists(name));
    if (kind == QLatin1String("string"))
        QCOMPARE(r.ReadString(name), text);
    else if (kind == QLatin1String("int"))
        QCOMPARE(r.ReadInteger(name), number);
    else
        QCOMPARE(r.ReadBool(name), number != 0);

    const QByteArray bytes = hiveBytes();
    // Wrapping the line in newlines checks that it stands as a whole line, not as part of another.
    QVERIFY2(bytes.contains("\n" + line + "\n"), bytes.constData());
    QVERIFY(g_damage.isEmpty());

    // Rewriting the hive (another value) keeps the value intact.
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\Other"), true));
    r.WriteInteger(QStringLiteral("X"), 1);
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\Test"), false));
    if (kind == QLatin1String("string"))
        QCOMPARE(r.ReadString(name), text);
    else
        QCOMPARE(r.ReadInteger(name), number);
    QVERIFY(g_damage.isEmpty());
}

void TestRegistry::fileFormat()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("Software\\Corvina"), true));
    reg.WriteString(QStringLiteral("Version"), QStringLiteral("2.0b"));
    reg.WriteInteger(QStringLiteral("Left"), 100);
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina\\General"), true));
    reg.WriteBool(QStringLiteral("AutoOpen"), true);
    // Opened with create but given no values, so only its header appears in the file.
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina\\Bookmark"), true)); // stays empty
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina\\General"), false));
    reg.WriteString(QStringLiteral("LastDir"), QStringLiteral("/home/u"));
    reg.CloseKey();

    // Values keep the order they were written in, keys the order they were created in, each parent
    // gets its own header, and a blank line separates sections.
    const QByteArray expected = "REGEDIT4\n"
                                "\n"
                                "[Software]\n"
                                "\n"
                                "[Software\\Corvina]\n"
                                "\"Version\"=\"2.0b\"\n"
                                "\"Left\"=dword:00000064\n"
                                "\n"
                                "[Software\\Corvina\\General]\n"
                                "\"AutoOpen\"=dword:00000001\n"
                                "\"LastDir\"=\"/home/u\"\n"
                                "\n"
                                "[Software\\Corvina\\Bookmark]\n";
    QCOMPARE(hiveBytes(), expected);

    // The empty key survives a rewrite.
    QVERIFY(reg.OpenKey(QStringLiteral("Software\\Corvina"), false));
    reg.WriteInteger(QStringLiteral("Top"), 5);
    // KeyExists is relative to the open key Software\Corvina.
    QVERIFY(reg.KeyExists(QStringLiteral("Bookmark")));
    QVERIFY(hiveBytes().endsWith("[Software\\Corvina\\Bookmark]\n"));

    // No lock or temporary file is mistaken for a hive, none left over.
    QVERIFY(!QFileInfo::exists(hivePath() + QStringLiteral(".tmp")));
    // The lock file stays next to the hive after writes, while the temporary file must not.
    QVERIFY(QFileInfo::exists(hivePath() + QStringLiteral(".lock")));
}

void TestRegistry::readsHandWrittenHive()
{
    // The file mixes a byte-order mark, CRLF endings, a comment, spaces around "=", a short dword,
    // upper-case hex and DWORD, a header with extra backslashes and a second section for the same
    // key.
    writeHive("\xEF\xBB\xBFREGEDIT4\r\n"
              "\r\n"
              "; written by hand\r\n"
              "[Software\\Corvina]\r\n"
              "@=\"the default\"\r\n"
              "\"Left\"=dword:0000002A\r\n"
              "\"Path\"=\"C:\\\\Temp\\\\\\\"x\\\"\"\r\n"
              "  \"Spaced\" = \"ok\"  \r\n"
              "\"Short\"=dword:5\r\n"
              "\"Odd\"=\"C:\\Users\\Pictures\"\r\n"
              "\r\n"
              "[\\Software\\Corvina\\Image\\]\r\n"
              "\"DelayTime\"=DWORD:00000007\r\n"
              "\r\n"
              "[Software\\Corvina]\r\n"
              "\"Top\"=dword:00000010\r\n"
              "\"LEFT\"=dword:0000002b\r\n");
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), false));
    QCOMPARE(r.ReadString(QString()), QStringLiteral("the default"));
    // The second section's LEFT line comes after Left, and names match in any case, so the later
    // value 0x2b wins.
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 0x2b); // a later line wins
    // In the file the path reads C:\\Temp\\\"x\", which decodes to C:\Temp\"x".
    QCOMPARE(r.ReadString(QStringLiteral("Path")), QStringLiteral("C:\\Temp\\\"x\""));
    QCOMPARE(r.ReadString(QStringLiteral("Spaced")), QStringLiteral("ok"));
    // dword:5 has fewer than eight digits and still reads as 5.
    QCOMPARE(r.ReadInteger(QStringLiteral("Short")), 5);
    QCOMPARE(r.ReadString(QStringLiteral("Odd")),
             QStringLiteral("C:\\Users\\Pictures")); // unknown escapes kept as written
    QCOMPARE(r.ReadInteger(QStringLiteral("Top")), 16);
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\Image"), false));
    QCOMPARE(r.ReadInteger(QStringLiteral("DelayTime")), 7);
    QVERIFY(g_damage.isEmpty());

    // A rewrite keeps every value; the two sections of the key are merged.
    r.WriteBool(QStringLiteral("TileImage"), false);
    QVERIFY(g_damage.isEmpty());
    QVERIFY(damagedFiles().isEmpty());
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
    // One entry per name: LEFT from the second section updated Left and kept its first spelling
    // and place.
    QCOMPARE(r.GetValueNames(),
             QStringList({QString(), QStringLiteral("Left"), QStringLiteral("Path"), QStringLiteral("Spaced"),
                          QStringLiteral("Short"), QStringLiteral("Odd"), QStringLiteral("Top")}));
    QCOMPARE(r.ReadString(QString()), QStringLiteral("the default"));
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 0x2b);
    QCOMPARE(r.ReadString(QStringLiteral("Path")), QStringLiteral("C:\\Temp\\\"x\""));
    QCOMPARE(r.ReadString(QStringLiteral("Odd")), QStringLiteral("C:\\Users\\Pictures"));
    QCOMPARE(r.GetKeyNames(), QStringList{QStringLiteral("Image")});
    const QByteArray bytes = hiveBytes();
    // The rewrite drops the byte-order mark and comment, writes LF endings and merges both
    // sections into the first header.
    QVERIFY(bytes.startsWith("REGEDIT4\n\n[Software\\Corvina]\n@=\"the default\"\n"));
    QVERIFY(!bytes.contains('\r'));
}

void TestRegistry::keepsOtherTypes()
{
    // The Multi line continues on the next line after a trailing backslash; all five entries are
    // hex types that the typed reads do not handle.
    const QByteArray rawLines = "\"Bin\"=hex:01,02,ff\n"
                                "\"Expand\"=hex(2):25,48,4f,4d,45,25,00\n"
                                "\"Multi\"=hex(7):61,00,62,00,\\\n"
                                "  63,00,00\n"
                                "\"Long\"=hex(b):01,00,00,00,00,00,00,00\n"
                                "\"Empty\"=hex:\n";
    writeHive("REGEDIT4\n\n[Software\\Corvina\\Raw]\n" + rawLines + "\"Text\"=\"t\"\n");
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\Raw"), false));
    for (const QString &name : {QStringLiteral("Bin"), QStringLiteral("Expand"), QStringLiteral("Multi"),
                                QStringLiteral("Long"), QStringLiteral("Empty")}) {
        QVERIFY(r.ValueExists(name));
        const QString expected = QStringLiteral("Invalid data type for '%1'").arg(name);
        // Each of the three typed reads refuses a raw value with the same message, although
        // ValueExists sees it.
        QCOMPARE(errorOf([&] { r.ReadBool(name); }), expected);
        QCOMPARE(errorOf([&] { r.ReadInteger(name); }), expected);
        QCOMPARE(errorOf([&] { r.ReadString(name); }), expected);
    }
    QCOMPARE(r.ReadString(QStringLiteral("Text")), QStringLiteral("t"));

    r.WriteString(QStringLiteral("Text"), QStringLiteral("u"));
    r.WriteInteger(QStringLiteral("New"), 3);
    const QByteArray bytes = hiveBytes();
    // The raw lines, continuation included, are written back byte for byte when another value of
    // the key changes.
    QVERIFY2(bytes.contains(rawLines), bytes.constData());
    // An updated value keeps its place and a new one is added after it.
    QVERIFY(bytes.contains("\"Text\"=\"u\"\n\"New\"=dword:00000003\n"));
    QVERIFY(g_damage.isEmpty());

    // Writing a typed value over a raw one replaces it.
    r.WriteInteger(QStringLiteral("Bin"), 9);
    QCOMPARE(r.ReadInteger(QStringLiteral("Bin")), 9);
    QVERIFY(!hiveBytes().contains("hex:01,02,ff"));
}

void TestRegistry::valueNamesIgnoreCase()
{
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\General"), true));
    r.WriteBool(QStringLiteral("ShowListBox"), true);
    // Differs from the first name only in case, so it updates the same value instead of adding
    // one.
    r.WriteBool(QStringLiteral("ShowListbox"), false);
    QCOMPARE(r.ReadBool(QStringLiteral("ShowListBox")), false);
    QCOMPARE(r.ReadBool(QStringLiteral("SHOWLISTBOX")), false);
    // The name keeps the spelling of its first write.
    QCOMPARE(r.GetValueNames(), QStringList{QStringLiteral("ShowListBox")});
    QVERIFY(hiveBytes().contains("\"ShowListBox\"=dword:00000000"));
    QVERIFY(!hiveBytes().contains("ShowListbox"));

    r.WriteString(QStringLiteral("Größe"), QStringLiteral("a"));
    // GRÖSSE does not match Größe, because ß is not the same as SS when names are compared, while
    // GRÖßE below differs only in case and so updates Größe.
    r.WriteString(QStringLiteral("GRÖSSE"), QStringLiteral("b")); // not the same name
    r.WriteString(QStringLiteral("GRÖßE"), QStringLiteral("c"));
    QCOMPARE(r.ReadString(QStringLiteral("größe")), QStringLiteral("c"));
    QCOMPARE(r.ReadString(QStringLiteral("GRÖSSE")), QStringLiteral("b"));
    QCOMPARE(r.GetValueNames(),
             QStringList({QStringLiteral("ShowListBox"), QStringLiteral("Größe"), QStringLiteral("GRÖSSE")}));
    // Deletion also finds the name in any case.
    QVERIFY(r.DeleteValue(QStringLiteral("showlistBOX")));
    QVERIFY(!r.ValueExists(QStringLiteral("ShowListBox")));
}

void TestRegistry::keyNamesIgnoreCase()
{
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), true));
    // An existing key reached in another case is the same key; currentPath shows the spelling
    // passed in.
    QVERIFY(r.OpenKey(QStringLiteral("\\SOFTWARE\\corvina\\Files"), true));
    QCOMPARE(r.currentPath(), QStringLiteral("SOFTWARE\\corvina\\Files"));
    r.WriteString(QStringLiteral("Filter"), QStringLiteral("*.*"));
    // The file keeps the stored spelling for existing keys, and only the new part, Files, uses the
    // spelling given here.
    QVERIFY(hiveBytes().contains("[Software\\Corvina\\Files]\n\"Filter\"=\"*.*\"\n"));
    QVERIFY(r.OpenKey(QStringLiteral("\\software\\CORVINA\\FILES"), true));
    QCOMPARE(r.ReadString(QStringLiteral("filter")), QStringLiteral("*.*"));
    QVERIFY(r.KeyExists(QStringLiteral("\\sOfTwArE\\corVINA")));
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
    QCOMPARE(r.GetKeyNames(), QStringList{QStringLiteral("Files")});
    // Opening in other cases never adds a second section for the key.
    QCOMPARE(hiveBytes().count("[Software\\Corvina\\Files]"), 1);
}

void TestRegistry::readFailures()
{
    writeHive(kGoodHive);
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), false));
    // A missing value fails with "Failed to get data", while a value of the wrong type fails with
    // "Invalid data type" below.
    QCOMPARE(errorOf([&] { r.ReadBool(QStringLiteral("Missing")); }),
             QStringLiteral("Failed to get data for 'Missing'"));
    QCOMPARE(errorOf([&] { r.ReadInteger(QStringLiteral("PlayerLeft")); }),
             QStringLiteral("Failed to get data for 'PlayerLeft'"));
    QCOMPARE(errorOf([&] { r.ReadInteger(QStringLiteral("Version")); }),
             QStringLiteral("Invalid data type for 'Version'"));
    QCOMPARE(errorOf([&] { r.ReadBool(QStringLiteral("Version")); }),
             QStringLiteral("Invalid data type for 'Version'"));
    QCOMPARE(errorOf([&] { r.ReadString(QStringLiteral("Left")); }), QStringLiteral("Invalid data type for 'Left'"));
    // ReadString alone returns an empty string for a missing value instead of throwing, though it
    // still throws on a wrong type.
    QCOMPARE(r.ReadString(QStringLiteral("Missing")), QString());
    QVERIFY(r.ReadString(QStringLiteral("Missing")).isEmpty());
    // The error is a std::runtime_error carrying the same text.
    try {
        r.ReadInteger(QStringLiteral("Missing"));
        QFAIL("no error");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Failed to get data for 'Missing'"));
    }
    // A value of another key does not count; nor does a key name.
    QCOMPARE(errorOf([&] { r.ReadBool(QStringLiteral("AutoOpen")); }),
             QStringLiteral("Failed to get data for 'AutoOpen'"));
    QCOMPARE(errorOf([&] { r.ReadBool(QStringLiteral("General")); }),
             QStringLiteral("Failed to get data for 'General'"));
    // Without an open key nothing can be read.
    r.CloseKey();
    QCOMPARE(errorOf([&] { r.ReadInteger(QStringLiteral("Left")); }), QStringLiteral("Failed to get data for 'Left'"));
    QCOMPARE(r.ReadString(QStringLiteral("Version")), QString());
    QVERIFY(g_damage.isEmpty());
}

void TestRegistry::nonZeroIsTrue()
{
    writeHive("REGEDIT4\n\n[Software\\Corvina\\General]\n"
              "\"Two\"=dword:00000002\n\"Big\"=dword:80000000\n\"Zero\"=dword:00000000\n");
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\General"), false));
    QCOMPARE(r.ReadBool(QStringLiteral("Two")), true);
    QCOMPARE(r.ReadInteger(QStringLiteral("Two")), 2);
    QCOMPARE(r.ReadBool(QStringLiteral("Big")), true);
    QCOMPARE(r.ReadBool(QStringLiteral("Zero")), false);
    r.WriteInteger(QStringLiteral("Seven"), 7);
    QCOMPARE(r.ReadBool(QStringLiteral("Seven")), true);
    // WriteBool(true) stores 1, replacing the earlier 7.
    r.WriteBool(QStringLiteral("Seven"), true);
    QCOMPARE(r.ReadInteger(QStringLiteral("Seven")), 1);
    QVERIFY(hiveBytes().contains("\"Seven\"=dword:00000001\n"));
}

void TestRegistry::minusOne()
{
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), true));
    r.WriteInteger(QStringLiteral("ListboxPanel"), -1);
    r.WriteInteger(QStringLiteral("WindowState"), -1);
    QVERIFY(hiveBytes().contains("\"ListboxPanel\"=dword:ffffffff\n"));
    TRegistry r2;
    QVERIFY(r2.OpenKey(QStringLiteral("Software\\Corvina"), false));
    QCOMPARE(r2.ReadInteger(QStringLiteral("ListboxPanel")), -1);
    // -1 is stored as ffffffff, which is non-zero and so reads as true.
    QCOMPARE(r2.ReadBool(QStringLiteral("WindowState")), true);
}

void TestRegistry::keyPaths()
{
    TRegistry r;
    QVERIFY(!r.hasOpenKey());
    // Leading and trailing backslashes are stripped from the stored path.
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\"), true));
    QVERIFY(r.hasOpenKey());
    QCOMPARE(r.currentPath(), QStringLiteral("Software\\Corvina"));
    r.WriteInteger(QStringLiteral("Left"), 1);

    QVERIFY(r.OpenKey(QStringLiteral("General"), true)); // relative to the open key
    QCOMPARE(r.currentPath(), QStringLiteral("Software\\Corvina\\General"));
    r.WriteInteger(QStringLiteral("StartupDir"), 2);

    QVERIFY(r.OpenKey(QStringLiteral("\\Control Panel\\Desktop"), true)); // absolute
    QCOMPARE(r.currentPath(), QStringLiteral("Control Panel\\Desktop"));
    r.WriteString(QStringLiteral("Wallpaper"), QStringLiteral("/x.bmp"));

    r.CloseKey();
    QVERIFY(!r.hasOpenKey());
    QCOMPARE(r.currentPath(), QString());
    // After CloseKey, a path without a leading backslash starts at the hive root.
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), false)); // absolute: no key open
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 1);
    QVERIFY(r.KeyExists(QStringLiteral("General")));
    // A trailing backslash is ignored here too.
    QVERIFY(r.KeyExists(QStringLiteral("General\\")));
    QVERIFY(r.KeyExists(QStringLiteral("\\Software\\Corvina\\General")));
    // Resolved below the open key, this names Software\Corvina\Software\Corvina\General, which
    // does not exist.
    QVERIFY(!r.KeyExists(QStringLiteral("Software\\Corvina\\General"))); // relative: below the open key
    QVERIFY(r.KeyExists(QStringLiteral("\\Software")));
    QVERIFY(r.KeyExists(QStringLiteral("\\Control Panel")));
    // Matching is by whole key name, so a prefix of Control Panel is no key.
    QVERIFY(!r.KeyExists(QStringLiteral("\\Control")));
    // Doubled backslashes collapse, so this opens the same key as a single-backslash path.
    QVERIFY(r.OpenKey(QStringLiteral("\\\\Software\\\\Corvina\\\\General\\\\"), false));
    QCOMPARE(r.currentPath(), QStringLiteral("Software\\Corvina\\General"));
    QCOMPARE(r.ReadInteger(QStringLiteral("StartupDir")), 2);

    // Writes without an open key, or to the hive root, fail.
    r.CloseKey();
    QCOMPARE(errorOf([&] { r.WriteInteger(QStringLiteral("X"), 1); }), QStringLiteral("Failed to set data for 'X'"));
    // "\\" alone opens the hive root, where reading key names works but writing values does not.
    QVERIFY(r.OpenKey(QStringLiteral("\\"), false));
    QCOMPARE(errorOf([&] { r.WriteString(QStringLiteral("Y"), QString()); }),
             QStringLiteral("Failed to set data for 'Y'"));
    // Top-level keys are listed in creation order, not sorted.
    QCOMPARE(r.GetKeyNames(), QStringList({QStringLiteral("Software"), QStringLiteral("Control Panel")}));
}

void TestRegistry::openKeyWithoutCreate()
{
    TRegistry r;
    QVERIFY(!r.OpenKey(QStringLiteral("Software\\Corvina\\General"), false));
    QVERIFY(!r.hasOpenKey());
    // A failed open without create touches nothing on disk, not even the Corvina folder.
    QVERIFY(!QFileInfo::exists(hivePath())); // reading creates nothing
    QVERIFY(!QFileInfo::exists(registryDirectory()));

    // A key that exists only on the way to a deeper header exists.
    writeHive("REGEDIT4\n\n[A\\B\\C]\n\"V\"=\"c\"\n");
    // A header for A\B\C makes A and A\B exist although neither has a section of its own.
    QVERIFY(r.OpenKey(QStringLiteral("A\\B"), false));
    QCOMPARE(r.GetKeyNames(), QStringList{QStringLiteral("C")});
    QVERIFY(r.GetValueNames().isEmpty());
    QVERIFY(!r.OpenKey(QStringLiteral("\\A\\C"), false));
    // The failed open keeps the previous key, which is why the relative "C" below resolves to
    // A\B\C.
    QCOMPARE(r.currentPath(), QStringLiteral("A\\B")); // a failed open keeps the old key
    QVERIFY(r.OpenKey(QStringLiteral("C"), false));
    QCOMPARE(r.ReadString(QStringLiteral("V")), QStringLiteral("c"));
}

void TestRegistry::listsAndDeletes()
{
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\Bookmark"), true));
    for (int i = 0; i < 3; ++i)
        r.WriteString(QString::number(i), QStringLiteral("/dir%1").arg(i));
    QCOMPARE(r.GetValueNames(), QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    QVERIFY(r.ValueExists(QStringLiteral("1")));
    QVERIFY(r.DeleteValue(QStringLiteral("1")));
    // Deleting a value that is no longer there returns false rather than throwing.
    QVERIFY(!r.DeleteValue(QStringLiteral("1")));
    QVERIFY(!r.ValueExists(QStringLiteral("1")));
    QCOMPARE(r.GetValueNames(), QStringList({QStringLiteral("0"), QStringLiteral("2")}));
    QCOMPARE(r.ReadString(QStringLiteral("2")), QStringLiteral("/dir2"));

    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\Files"), true));
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\Target History"), true));
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
    QCOMPARE(r.GetKeyNames(),
             QStringList({QStringLiteral("Bookmark"), QStringLiteral("Files"), QStringLiteral("Target History")}));
    // Software\Corvina itself has no values; its subkeys are listed in creation order.
    QVERIFY(r.GetValueNames().isEmpty());
}

void TestRegistry::deleteKeyWithSubkeys()
{
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\General"), true));
    r.WriteInteger(QStringLiteral("StartupDir"), 2);
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\Files\\Deep\\Deeper"), true));
    r.WriteInteger(QStringLiteral("X"), 1);
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\CorvinaOther"), true));
    r.WriteInteger(QStringLiteral("Y"), 1);
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
    r.WriteString(QStringLiteral("Version"), QStringLiteral("2.0b"));

    // A relative name in any case deletes the subkey together with every key below it.
    QVERIFY(r.DeleteKey(QStringLiteral("FILES"))); // relative, any case
    QVERIFY(!r.KeyExists(QStringLiteral("Files")));
    QVERIFY(!r.KeyExists(QStringLiteral("\\Software\\Corvina\\Files\\Deep\\Deeper")));
    QVERIFY(r.KeyExists(QStringLiteral("General")));
    QVERIFY(!r.DeleteKey(QStringLiteral("Files")));
    QVERIFY(!hiveBytes().contains("Deep"));

    r.CloseKey();
    QVERIFY(r.DeleteKey(QStringLiteral("Software\\Corvina")));
    QVERIFY(!r.KeyExists(QStringLiteral("Software\\Corvina")));
    QVERIFY(!r.KeyExists(QStringLiteral("Software\\Corvina\\General")));
    // Software\CorvinaOther starts with the deleted key's name, yet is not below it and must
    // survive.
    QVERIFY(r.KeyExists(QStringLiteral("Software\\CorvinaOther"))); // a name prefix is not a subkey
    QVERIFY(r.KeyExists(QStringLiteral("Software")));
    // The whole file after the deletions: the deleted subtree leaves no header behind, while
    // Software remains.
    QCOMPARE(hiveBytes(), QByteArray("REGEDIT4\n\n[Software]\n\n[Software\\CorvinaOther]\n\"Y\"=dword:00000001\n"));
    // Neither an empty name nor the root can be deleted.
    QVERIFY(!r.DeleteKey(QString()));
    QVERIFY(!r.DeleteKey(QStringLiteral("\\")));
}

void TestRegistry::writeToDeletedKeyFails()
{
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), true));
    r.WriteInteger(QStringLiteral("Left"), 10);

    TRegistry other;
    // A second TRegistry on the same hive stands for another writer; r still has the deleted key
    // open.
    QVERIFY(other.DeleteKey(QStringLiteral("Software\\Corvina")));

    // Each access goes to the file, so r sees the deletion at once: the key's values are gone.
    QCOMPARE(errorOf([&] { r.ReadInteger(QStringLiteral("Left")); }), QStringLiteral("Failed to get data for 'Left'"));
    QCOMPARE(r.ReadString(QStringLiteral("Version")), QString());
    QCOMPARE(errorOf([&] { r.WriteInteger(QStringLiteral("Left"), 11); }),
             QStringLiteral("Failed to set data for 'Left'"));
    QCOMPARE(errorOf([&] { r.WriteString(QStringLiteral("Version"), QStringLiteral("x")); }),
             QStringLiteral("Failed to set data for 'Version'"));
    QCOMPARE(errorOf([&] { r.WriteBool(QStringLiteral("Flag"), true); }),
             QStringLiteral("Failed to set data for 'Flag'"));
    QVERIFY(!r.DeleteValue(QStringLiteral("Left")));
    // Failed writes must not recreate the deleted key through r's open path.
    QVERIFY(!other.KeyExists(QStringLiteral("Software\\Corvina"))); // not recreated
    QVERIFY(!hiveBytes().contains("Corvina"));

    // Opening with canCreate creates it again, and writes work then.
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina"), true));
    r.WriteInteger(QStringLiteral("Left"), 12);
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 12);
}

void TestRegistry::keyDeletedByOtherProcess()
{
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\Shared"), true));
    r.WriteInteger(QStringLiteral("Mine"), 1);

    // Another process's write is seen at once.
    QProcess writer;
    // The helper runs as a separate process; with "count", name "Theirs" and 3, the test expects
    // Theirs to read 3 afterwards.
    writer.start(QStringLiteral(CORVINA_REGISTRY_WRITER),
                 {QStringLiteral("count"), QStringLiteral("Software\\Corvina\\Shared"), QStringLiteral("Theirs"),
                  QStringLiteral("3")});
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitCode(), 0);
    // r had its key open before the helper ran and still sees the helper's value without
    // reopening.
    QCOMPARE(r.ReadInteger(QStringLiteral("Theirs")), 3);
    QCOMPARE(r.ReadInteger(QStringLiteral("Mine")), 1);

    QProcess deleter;
    deleter.start(QStringLiteral(CORVINA_REGISTRY_WRITER),
                  {QStringLiteral("deletekey"), QStringLiteral("Software\\Corvina")});
    QVERIFY(deleter.waitForFinished(30000));
    QCOMPARE(deleter.exitCode(), 0);

    // The deletion by the other process makes reads and writes on the still-open key fail, just as
    // with a second object in this process.
    QCOMPARE(errorOf([&] { r.ReadBool(QStringLiteral("Mine")); }), QStringLiteral("Failed to get data for 'Mine'"));
    QCOMPARE(errorOf([&] { r.WriteBool(QStringLiteral("Mine"), false); }),
             QStringLiteral("Failed to set data for 'Mine'"));
    QVERIFY(!r.KeyExists(QStringLiteral("\\Software\\Corvina")));
}

void TestRegistry::otherHives()
{
    // Each root has its own file; the default constructor opens CurrentUser, as the user object
    // below shows.
    TRegistry classes(RegRoot::ClassesRoot);
    QCOMPARE(classes.root(), RegRoot::ClassesRoot);
    QVERIFY(classes.OpenKey(QStringLiteral(".BMP"), true));
    classes.WriteString(QString(), QStringLiteral("CVN_Image_File"));
    TRegistry machine(RegRoot::LocalMachine);
    QVERIFY(machine.OpenKey(QStringLiteral("Software\\Microsoft"), true));
    machine.WriteInteger(QStringLiteral("M"), 1);

    QFile f(hiveFilePath(RegRoot::ClassesRoot));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The classes hive holds only its own key, with no parent headers, and writing it created no
    // user hive.
    QCOMPARE(f.readAll(), QByteArray("REGEDIT4\n\n[.BMP]\n@=\"CVN_Image_File\"\n"));
    QVERIFY(!QFileInfo::exists(hivePath()));
    TRegistry user;
    QVERIFY(!user.KeyExists(QStringLiteral(".BMP")));
    QVERIFY(!user.KeyExists(QStringLiteral("Software\\Microsoft")));
    // Key names match in any case in this hive too.
    QVERIFY(classes.OpenKey(QStringLiteral("\\.bmp"), false));
    QCOMPARE(classes.ReadString(QString()), QStringLiteral("CVN_Image_File"));
}

void TestRegistry::damagedHive_data()
{
    QTest::addColumn<QByteArray>("content");
    // An empty lost column means the row has no value that is expected to be dropped.
    QTest::addColumn<QString>("lost"); // a value that could not be kept

    QByteArray junk = kGoodHive;
    // Adds a line that is no registry line and an unquoted name, then unbalanced brackets at the
    // end.
    junk.replace("\"Version\"", "this is not a registry line\nLeft=5\n\"Version\"");
    junk.append("}}}{{ ]]\n");
    QTest::newRow("junk lines") << junk << QString();

    QByteArray binary = kGoodHive;
    QByteArray noise;
    QRandomGenerator gen(42);
    for (int i = 0; i < 256; ++i)
        noise.append(char(gen.bounded(256)));
    // Forces at least one NUL into the noise, so the check that the repaired hive has no NUL bytes
    // always has something to catch.
    noise[10] = '\0';
    binary.replace("[Software\\Corvina\\General]", noise + "\n[Software\\Corvina\\General]");
    binary.append(QByteArray("\0\0\0\x01\xff\xfe", 6));
    QTest::newRow("binary junk") << binary << QString();

    QTest::newRow("truncated last line") << kGoodHive + "\"Filter\"=\"*.BMP;*.JP" << QStringLiteral("Filter");
    QTest::newRow("truncated name") << kGoodHive + "\"Filt" << QStringLiteral("Filt");
    QTest::newRow("truncated dword") << kGoodHive + "\"Filter\"=dwo" << QStringLiteral("Filter");
    QTest::newRow("truncated dword digits") << kGoodHive + "\"Filter\"=dword:0000" << QStringLiteral("Filter");
    QTest::newRow("truncated hex list") << kGoodHive + "\"Filter\"=hex:01,02,0" << QStringLiteral("Filter");
    // The hex list ends in a continuation backslash with no following line.
    QTest::newRow("truncated hex continuation") << kGoodHive + "\"Filter\"=hex:01,02,\\\n" << QStringLiteral("Filter");
    // Nine hex digits, one more than a dword's eight.
    QTest::newRow("dword too long") << kGoodHive + "\"Filter\"=dword:000000001\n" << QStringLiteral("Filter");

    QByteArray header = kGoodHive;
    // The header lacks its closing bracket, so the value after it has no valid key and is lost.
    header.replace("[Software\\Corvina\\General]",
                   "[Software\\Corvina\\Broken\n\"Filter\"=\"x\"\n[Software\\Corvina\\General]");
    QTest::newRow("bad header") << header << QStringLiteral("Filter");

    QByteArray noSignature = kGoodHive;
    // "REGEDIT4\n" is eight letters and a newline, so removing nine bytes takes exactly the
    // signature line away.
    noSignature.remove(0, 9);
    QTest::newRow("no signature") << noSignature << QString();

    QByteArray utf8 = kGoodHive;
    // C3 starts a two-byte UTF-8 sequence, but 28 is no continuation byte, so the string is
    // invalid.
    utf8.append("\"Filter\"=\"\xC3\x28\"\n");
    QTest::newRow("invalid utf-8") << utf8 << QStringLiteral("Filter");

    QByteArray beforeHeader = kGoodHive;
    // A value placed before the first header belongs to no key and cannot be kept.
    beforeHeader.replace("REGEDIT4\n", "REGEDIT4\n\"Filter\"=\"x\"\n");
    QTest::newRow("value before any key") << beforeHeader << QStringLiteral("Filter");
}

void TestRegistry::damagedHive()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, lost);
    writeHive(content);

    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), false));
    // In every row the good parts of kGoodHive stay readable after the damage is found.
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 100);
    QCOMPARE(r.ReadString(QStringLiteral("Version")), QStringLiteral("2.0b"));

    // Kept aside byte for byte, the user told once.
    QCOMPARE(g_damage.size(), 1);
    QCOMPARE(g_damage.first().hive, hivePath());
    const QString keptAs = g_damage.first().keptAs;
    // The copy is named after the hive with "damaged-", eight digits, a dash, six digits and an
    // optional dash and number.
    QVERIFY2(QRegularExpression(QStringLiteral("^user\\.reg\\.damaged-\\d{8}-\\d{6}(-\\d+)?$"))
                 .match(QFileInfo(keptAs).fileName())
                 .hasMatch(),
             qPrintable(keptAs));
    QCOMPARE(QFileInfo(keptAs).absolutePath(), registryDirectory());
    QFile kept(keptAs);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The copy holds the original bytes exactly, junk included.
    QCOMPARE(kept.readAll(), content);
    QCOMPARE(damagedFiles().size(), 1);

    // The new hive holds what could be parsed and parses cleanly.
    const QByteArray repaired = hiveBytes();
    QVERIFY(repaired.startsWith("REGEDIT4\n"));
    QVERIFY(!repaired.contains('\0'));
    QVERIFY(r.OpenKey(QStringLiteral("General"), false));
    QCOMPARE(r.ReadString(QStringLiteral("LastDir")), QStringLiteral("/home/u"));
    QCOMPARE(r.ReadBool(QStringLiteral("AutoOpen")), true);
    if (!lost.isEmpty()) {
        // The lost value is absent both from General and from Software\Corvina.
        QVERIFY(!r.ValueExists(lost));
        QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
        QVERIFY(!r.ValueExists(lost));
    }
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\General"), false));
    r.WriteString(QStringLiteral("LastDir"), QStringLiteral("/tmp"));
    QCOMPARE(r.ReadString(QStringLiteral("LastDir")), QStringLiteral("/tmp"));
    QCOMPARE(damagedFiles().size(), 1); // nothing new found damaged
    QCOMPARE(g_damage.size(), 1);
    // The later write parses the repaired hive cleanly, finds no new damage and changes only the
    // one value in the file.
    QCOMPARE(hiveBytes(), QByteArray(repaired).replace("\"/home/u\"", "\"/tmp\""));
}

void TestRegistry::damageFoundByWrite()
{
    // The final line is truncated to seven dword digits, so Top is lost, and "<<<" adds a junk
    // line before Version.
    QByteArray content = kGoodHive + "garbage\n\"Top\"=dword:0000000";
    content.replace("\"Version\"", "<<<\n\"Version\"");
    writeHive(content);

    // r is created but not used until after the batch, so the damage is first met by the batch's
    // write.
    TRegistry r;
    // The key is opened without reading the hive's damage first: write at once.
    RegistryBatch batch(RegRoot::CurrentUser, QStringLiteral("\\Software\\Corvina\\General"));
    batch.writeInteger(QStringLiteral("StartupDir"), 1);
    batch.commit();
    // The write found the damage, kept the copy, reported it once, and still applied its value.
    QCOMPARE(g_damage.size(), 1);
    QFile kept(g_damage.first().keptAs);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);

    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\General"), false));
    QCOMPARE(r.ReadInteger(QStringLiteral("StartupDir")), 1);
    QCOMPARE(r.ReadString(QStringLiteral("LastDir")), QStringLiteral("/home/u"));
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 100);
    QCOMPARE(r.ReadString(QStringLiteral("Version")), QStringLiteral("2.0b"));
    QVERIFY(!r.ValueExists(QStringLiteral("Top")));
}

void TestRegistry::damageHandlerCalledOnce()
{
    const QByteArray broken = kGoodHive + "\x01\x02 broken\n";
    writeHive(broken);
    TRegistry r;
    // KeyExists alone reads the hive and so finds and handles the damage.
    QVERIFY(r.KeyExists(QStringLiteral("Software\\Corvina")));
    QCOMPARE(g_damage.size(), 1);
    QCOMPARE(damagedFiles().size(), 1);

    // Damaged again in the same second: kept under another name, but the
    // user has been told about this hive already.
    writeHive(broken + "more junk\n");
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), false));
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 100);
    // The handler is not called again for this hive, though the new damage is kept as a second
    // copy.
    QCOMPARE(g_damage.size(), 1);
    const QStringList kept = damagedFiles();
    QCOMPARE(kept.size(), 2);
    QFile second(registryDirectory() + QLatin1Char('/') + kept.last());
    QVERIFY(second.open(QIODevice::ReadOnly));
    QFile first(registryDirectory() + QLatin1Char('/') + kept.first());
    QVERIFY(first.open(QIODevice::ReadOnly));
    // The two copies differ, so the second damage was kept separately instead of overwriting the
    // first.
    QVERIFY(first.readAll() != second.readAll());

    // Another hive is reported on its own.
    QVERIFY(QDir().mkpath(registryDirectory()));
    QFile classes(hiveFilePath(RegRoot::ClassesRoot));
    QVERIFY(classes.open(QIODevice::WriteOnly));
    classes.write("REGEDIT4\n\n[.BMP]\n@=\"CVN_Image_File\"\nnonsense\n");
    classes.close();
    // The classes hive is another file, so its damage is reported on its own.
    TRegistry c(RegRoot::ClassesRoot);
    QVERIFY(c.OpenKey(QStringLiteral(".BMP"), false));
    QCOMPARE(c.ReadString(QString()), QStringLiteral("CVN_Image_File"));
    QCOMPARE(g_damage.size(), 2);
    QCOMPARE(g_damage.last().hive, hiveFilePath(RegRoot::ClassesRoot));
}

void TestRegistry::damagedHiveKeptWhenRepairFails()
{
    // When the repaired hive cannot be written, the damaged one stays in
    // place untouched, no copy is left and nobody is told yet.
    const QByteArray content = kGoodHive + "junk\n";
    writeHive(content);
    // A directory where the temporary file goes makes writing the repaired hive fail.
    QVERIFY(QDir().mkdir(hivePath() + QStringLiteral(".tmp")));

    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), false));
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 100); // reads use what could be parsed
    QCOMPARE(errorOf([&] { r.WriteInteger(QStringLiteral("Left"), 1); }),
             QStringLiteral("Failed to set data for 'Left'"));
    // The damaged file stays byte for byte, since no repaired version could be written to replace
    // it.
    QCOMPARE(hiveBytes(), content);
    QVERIFY(damagedFiles().isEmpty());
    QVERIFY(g_damage.isEmpty());

    QVERIFY(QDir().rmdir(hivePath() + QStringLiteral(".tmp")));
    // With the path free again, this write repairs the hive, keeps the copy, reports it and stores
    // the value.
    r.WriteInteger(QStringLiteral("Left"), 1);
    QCOMPARE(g_damage.size(), 1);
    QCOMPARE(damagedFiles().size(), 1);
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 1);
}

void TestRegistry::emptyOrMissingHiveIsNotDamage_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("blank lines") << true << QByteArray("\n  \r\n\n");
    QTest::newRow("signature only") << true << QByteArray("REGEDIT4");
    // A REGEDIT5-style signature line with CRLF endings counts as a valid, empty hive too.
    QTest::newRow("regedit 5 signature") << true << QByteArray("Windows Registry Editor Version 5.00\r\n\r\n");
    QTest::newRow("comments") << true << QByteArray("REGEDIT4\n;nothing\n  ; here\n");
    // A comment may come before the signature.
    QTest::newRow("comment first") << true << QByteArray("; settings of Corvina\nREGEDIT4\n\n");
}

void TestRegistry::emptyOrMissingHiveIsNotDamage()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    if (exists)
        writeHive(content);
    TRegistry r;
    QVERIFY(!r.OpenKey(QStringLiteral("Software\\Corvina"), false));
    QVERIFY(!r.KeyExists(QStringLiteral("Software")));
    QVERIFY(r.GetKeyNames().isEmpty());
    QVERIFY(g_damage.isEmpty());
    // Only reading must not rewrite or replace the file.
    QCOMPARE(hiveBytes(), content);

    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), true));
    // The first write then creates or fills the hive without treating the earlier content as
    // damage.
    r.WriteInteger(QStringLiteral("Left"), 3);
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 3);
    QVERIFY(g_damage.isEmpty());
    QVERIFY(damagedFiles().isEmpty());
}

void TestRegistry::readOnlyFolder()
{
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), true));
    r.WriteInteger(QStringLiteral("Left"), 5);
    const QByteArray before = hiveBytes();

    const QString dir = registryDirectory();
    // 0555 removes write permission from the folder, so no temporary file can be created in it.
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
    // Recorded before the probe, so cleanup restores the mode even when the test is skipped below.
    m_readOnlyDir = dir;
    QFile probe(dir + QStringLiteral("/probe"));
    // Write succeeds in such a folder only when permission checks are bypassed, so the write
    // failures below could not happen and the test skips.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QSKIP("Running with the right to write into read-only folders (root or CAP_DAC_OVERRIDE): "
              "chmod cannot make this write fail. occupiedTempPath and unreadableHive cover "
              "failed writes instead.");
    }

    QCOMPARE(errorOf([&] { r.WriteInteger(QStringLiteral("Left"), 6); }),
             QStringLiteral("Failed to set data for 'Left'"));
    QCOMPARE(errorOf([&] { r.WriteString(QStringLiteral("Version"), QStringLiteral("x")); }),
             QStringLiteral("Failed to set data for 'Version'"));
    // Opening a missing key with create needs a write, so it fails here.
    QVERIFY(!r.OpenKey(QStringLiteral("General"), true));
    QVERIFY(!r.DeleteKey(QStringLiteral("\\Software")));
    QCOMPARE(hiveBytes(), before);
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 5);
    // No temporary file is left behind by the failed writes.
    QVERIFY(!QFileInfo::exists(hivePath() + QStringLiteral(".tmp")));
}

void TestRegistry::occupiedTempPath()
{
    // A directory where the temporary file has to go makes every write
    // fail, also for root.
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina"), true));
    r.WriteInteger(QStringLiteral("Left"), 5);
    const QByteArray before = hiveBytes();
    const QString tmp = hivePath() + QStringLiteral(".tmp");
    QVERIFY(QDir().mkdir(tmp));

    QCOMPARE(errorOf([&] { r.WriteInteger(QStringLiteral("Left"), 6); }),
             QStringLiteral("Failed to set data for 'Left'"));
    QCOMPARE(errorOf([&] { r.WriteBool(QStringLiteral("New"), true); }),
             QStringLiteral("Failed to set data for 'New'"));
    QVERIFY(!r.OpenKey(QStringLiteral("General"), true));
    // The failed create-open keeps the key that was open before.
    QCOMPARE(r.currentPath(), QStringLiteral("Software\\Corvina"));
    // Even a value that exists cannot be deleted, because that would need a write.
    QVERIFY(!r.DeleteValue(QStringLiteral("Left")));
    QVERIFY(!r.DeleteKey(QStringLiteral("\\Software")));
    QCOMPARE(hiveBytes(), before);
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 5);

    // Writing the same value again changes nothing and needs no write.
    r.WriteInteger(QStringLiteral("Left"), 5);

    QVERIFY(QDir().rmdir(tmp));
    r.WriteInteger(QStringLiteral("Left"), 6);
    QCOMPARE(r.ReadInteger(QStringLiteral("Left")), 6);
    QVERIFY(g_damage.isEmpty());
}

void TestRegistry::unreadableHive()
{
    // A hive that cannot be read is never replaced.
    QVERIFY(QDir().mkpath(hivePath())); // a folder in place of the hive
    TRegistry r;
    QVERIFY(!r.OpenKey(QStringLiteral("Software"), false));
    // Even with create the open fails, rather than replacing what is there.
    QVERIFY(!r.OpenKey(QStringLiteral("Software"), true));
    // A failed batch commit is reported with the name of its first value, A here.
    QCOMPARE(errorOf([&] {
                 RegistryBatch b(RegRoot::CurrentUser, QStringLiteral("Software"));
                 b.writeString(QStringLiteral("A"), QStringLiteral("a"));
                 b.commit();
             }),
             QStringLiteral("Failed to set data for 'A'"));
    QVERIFY(QFileInfo(hivePath()).isDir());
    QVERIFY(g_damage.isEmpty());
}

void TestRegistry::batch()
{
    // The key path is normalised the same way as for OpenKey, so the leading and trailing
    // backslashes are dropped.
    RegistryBatch b(RegRoot::CurrentUser, QStringLiteral("\\Software\\Corvina\\ZIP\\"));
    b.writeString(QStringLiteral("Filename"), QStringLiteral("C:\\a.zip"));
    b.writeInteger(QStringLiteral("Action"), -1);
    b.writeBool(QStringLiteral("SpanDisks"), false);
    b.writeBool(QStringLiteral("RecurseFolders"), true);
    b.writeString(QStringLiteral("FILENAME"), QStringLiteral("C:\\b.zip")); // same value, later wins
    TRegistry r;
    // The batch only collects values; nothing reaches the file before commit.
    QVERIFY(!r.KeyExists(QStringLiteral("Software\\Corvina\\ZIP"))); // nothing before commit
    b.commit();
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\ZIP"), false));
    // FILENAME updated the earlier Filename, keeping its spelling and place, so there are four
    // names and not five.
    QCOMPARE(r.GetValueNames(),
             QStringList({QStringLiteral("Filename"), QStringLiteral("Action"), QStringLiteral("SpanDisks"),
                          QStringLiteral("RecurseFolders")}));
    QCOMPARE(r.ReadString(QStringLiteral("Filename")), QStringLiteral("C:\\b.zip"));
    QCOMPARE(r.ReadInteger(QStringLiteral("Action")), -1);
    QCOMPARE(r.ReadBool(QStringLiteral("SpanDisks")), false);
    QCOMPARE(r.ReadBool(QStringLiteral("RecurseFolders")), true);
    // The commit also writes a header for each missing parent key.
    QCOMPARE(hiveBytes(),
             QByteArray("REGEDIT4\n\n[Software]\n\n[Software\\Corvina]\n\n"
                        "[Software\\Corvina\\ZIP]\n"
                        "\"Filename\"=\"C:\\\\b.zip\"\n"
                        "\"Action\"=dword:ffffffff\n"
                        "\"SpanDisks\"=dword:00000000\n"
                        "\"RecurseFolders\"=dword:00000001\n"));

    // A batch into an existing key keeps the other values.
    RegistryBatch more(RegRoot::CurrentUser, QStringLiteral("Software\\Corvina\\zip"));
    more.writeInteger(QStringLiteral("action"), 2);
    more.commit();
    // r still has ZIP open and reads the committed values without reopening.
    QCOMPARE(r.ReadInteger(QStringLiteral("Action")), 2);
    QCOMPARE(r.ReadString(QStringLiteral("Filename")), QStringLiteral("C:\\b.zip"));
    QCOMPARE(r.GetValueNames().size(), 4);
}

void TestRegistry::replaceValues_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("five to three") << 5 << 3;
    QTest::newRow("three to five") << 3 << 5;
    // After zero values the key remains, but empty; the new key row starts with no key at all.
    QTest::newRow("to none") << 4 << 0;
    QTest::newRow("new key") << 0 << 2;
}

// The key holds exactly the new values; its subkeys and other keys stay.
void TestRegistry::replaceValues()
{
    QFETCH(int, before);
    QFETCH(int, after);
    const QString key = QStringLiteral("\\Software\\Corvina\\Bookmark");
    TRegistry r;
    if (before > 0) {
        QVERIFY(r.OpenKey(key, true));
        for (int i = 0; i < before; ++i)
            r.WriteString(QString::number(i), QStringLiteral("old%1").arg(i));
        // Extra is outside the numbered list and must disappear too, since the key keeps only the
        // values of the batch.
        r.WriteInteger(QStringLiteral("Extra"), 7);
        QVERIFY(r.OpenKey(key + QStringLiteral("\\Sub"), true));
        r.WriteString(QStringLiteral("Kept"), QStringLiteral("yes"));
    }
    // Another key holding a value of the same name, which must stay untouched.
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\Files"), true));
    r.WriteString(QStringLiteral("0"), QStringLiteral("other key"));

    RegistryBatch b(RegRoot::CurrentUser, key);
    // Called before the writes, so the commit replaces the key's values with exactly those written
    // here.
    b.replaceValues();
    QStringList expected;
    for (int i = 0; i < after; ++i) {
        expected << QString::number(i);
        b.writeString(QString::number(i), QStringLiteral("new%1").arg(i));
    }
    b.commit();

    QVERIFY(r.OpenKey(key, false));
    // The key exists even when the list is empty, and in the new key row the commit created it.
    QCOMPARE(r.GetValueNames(), expected);
    for (int i = 0; i < after; ++i)
        QCOMPARE(r.ReadString(QString::number(i)), QStringLiteral("new%1").arg(i));
    if (before > 0) {
        // Subkeys of the replaced key keep their values.
        QVERIFY(r.OpenKey(key + QStringLiteral("\\Sub"), false));
        QCOMPARE(r.ReadString(QStringLiteral("Kept")), QStringLiteral("yes"));
    }
    QVERIFY(r.OpenKey(QStringLiteral("\\Software\\Corvina\\Files"), false));
    QCOMPARE(r.ReadString(QStringLiteral("0")), QStringLiteral("other key"));
}

// Another process replaces a list over and over: every state of the hive
// file a reader finds holds one whole list, never a missing or shortened
// one (as a delete followed by a rewrite would leave between the two).
void TestRegistry::replacedListNeverSeenHalfWritten()
{
    const QByteArray header = "[Software\\Corvina\\Lists]\n";
    QProcess writer;
    writer.start(QStringLiteral(CORVINA_REGISTRY_WRITER), {QStringLiteral("lists"), QStringLiteral("\\Lists")});
    QVERIFY(writer.waitForStarted());
    // Stops the helper however the test ends, including a failed check that returns early.
    const auto stop = qScopeGuard([&writer] {
        writer.kill();
        writer.waitForFinished(30000);
    });
    // The first output from the helper is awaited before reading, as the key must already exist
    // when the first read happens.
    QVERIFY(writer.waitForReadyRead(30000));
    QSet<int> seen;
    QElapsedTimer clock;
    clock.start();
    // Reads for at least 1.5 seconds and until both list lengths have been seen, so states before
    // and after a replacement are both checked.
    while (clock.elapsed() < 1500 || seen.size() < 2) {
        const QByteArray hive = hiveBytes();
        const qsizetype at = hive.indexOf(header);
        QVERIFY2(at >= 0, "the list's key was missing");
        const qsizetype start = at + header.size();
        // The section ends at the next header; in "[..Lists]\nv0\nv1\n\n[Next]" the search finds
        // the newline before "[Next]", leaving "v0\nv1\n" with two newlines for two values.
        qsizetype end = hive.indexOf("\n[", start);
        if (end < 0)
            end = hive.size();
        const int values = int(hive.mid(start, end - start).count('\n'));
        QVERIFY2(values == 5 || values == 3, qPrintable(QStringLiteral("%1 values").arg(values)));
        seen.insert(values);
        // Stops the loop with a failure when the second list length never shows up within 30
        // seconds.
        QVERIFY(clock.elapsed() < 30000);
    }
}

void TestRegistry::batchFailure()
{
    // A directory at the temporary path makes the commit fail.
    QVERIFY(QDir().mkpath(hivePath() + QStringLiteral(".tmp")));
    RegistryBatch b(RegRoot::CurrentUser, QStringLiteral("Software\\Corvina\\Conversion"));
    b.writeInteger(QStringLiteral("ConvertTo"), 0);
    b.writeBool(QStringLiteral("PromptOverwrite"), false);
    // The message names the first value of the batch.
    QCOMPARE(errorOf([&] { b.commit(); }), QStringLiteral("Failed to set data for 'ConvertTo'"));
    // A failed first commit creates no hive at all.
    QVERIFY(!QFileInfo::exists(hivePath()));
    QVERIFY(QDir().rmdir(hivePath() + QStringLiteral(".tmp")));
    // The failed commit kept its pending values, so this retry writes both.
    b.commit(); // the values are still pending
    TRegistry r;
    QVERIFY(r.OpenKey(QStringLiteral("Software\\Corvina\\Conversion"), false));
    QCOMPARE(r.ReadInteger(QStringLiteral("ConvertTo")), 0);
    QCOMPARE(r.ReadBool(QStringLiteral("PromptOverwrite")), false);
}

void TestRegistry::twoProcessesLoseNothing()
{
    const int times = 150;
    // Each helper run with "count", name X and n is expected to leave X equal to n and X_i equal
    // to i for each i from 1 to n, as the checks at the end assume.
    const QString key = QStringLiteral("Software\\Corvina\\Race");
    {
        TRegistry r;
        QVERIFY(r.OpenKey(key, true));
        r.WriteString(QStringLiteral("Mine"), QStringLiteral("kept"));
    }
    QProcess a;
    QProcess b;
    a.start(QStringLiteral(CORVINA_REGISTRY_WRITER),
            {QStringLiteral("count"), key, QStringLiteral("A"), QString::number(times)});
    b.start(QStringLiteral(CORVINA_REGISTRY_WRITER),
            {QStringLiteral("count"), key, QStringLiteral("B"), QString::number(times)});
    QVERIFY(a.waitForStarted());
    QVERIFY(b.waitForStarted());

    // Read (and write our own value) while they run: always a whole hive.
    QElapsedTimer timer;
    timer.start();
    int reads = 0;
    // Runs while either helper is alive, reading and writing through the same hive.
    while (a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) {
        TRegistry r;
        QVERIFY(r.OpenKey(key, false));
        QCOMPARE(r.ReadString(QStringLiteral("Mine")), QStringLiteral("kept"));
        if (r.ValueExists(QStringLiteral("A")))
            QVERIFY(r.ReadInteger(QStringLiteral("A")) >= 1);
        // A write of our own in every round, so three writers compete and none may lose another's
        // values.
        r.WriteInteger(QStringLiteral("Reader"), ++reads);
        // Short waits let QProcess update the helpers' state so the loop condition can see them
        // end.
        a.waitForFinished(1);
        b.waitForFinished(1);
        QVERIFY2(timer.elapsed() < 120000, "writers did not finish");
    }
    QCOMPARE(a.exitStatus(), QProcess::NormalExit);
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    TRegistry r;
    QVERIFY(r.OpenKey(key, false));
    QCOMPARE(r.ReadInteger(QStringLiteral("A")), times);
    QCOMPARE(r.ReadInteger(QStringLiteral("B")), times);
    QCOMPARE(r.ReadInteger(QStringLiteral("Reader")), reads);
    QCOMPARE(r.ReadString(QStringLiteral("Mine")), QStringLiteral("kept"));
    for (int i = 1; i <= times; ++i) {
        QCOMPARE(r.ReadInteger(QStringLiteral("A_%1").arg(i)), i);
        QCOMPARE(r.ReadInteger(QStringLiteral("B_%1").arg(i)), i);
    }
    // For 150 rounds that is A_1 to A_150 and B_1 to B_150, plus A, B, Mine and Reader: 304 names.
    QCOMPARE(r.GetValueNames().size(), 2 * times + 4);
    QVERIFY(g_damage.isEmpty());
    QVERIFY(damagedFiles().isEmpty());
    qInfo("%d reads and writes of our own during the race", reads);
}

void TestRegistry::killedWriterLeavesGoodHive()
{
    const QString key = QStringLiteral("Software\\Corvina\\Killed");
    // The 18-character pattern with a backslash and a quote, repeated 400 times, gives a value of
    // 7200 characters that has to be escaped on every write.
    const QString filler = QString(QLatin1String("0123456789abcdef\\\"")).repeated(400);
    int tmpLeft = 0;
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(CORVINA_REGISTRY_WRITER), {QStringLiteral("endless"), key, QStringLiteral("K")});
        QVERIFY(writer.waitForStarted());
        // The helper's first output is awaited, so at least one write has happened before the
        // kill.
        QVERIFY(writer.waitForReadyRead(30000));
        // A random delay of 1 to 60 milliseconds, so the kill lands at different points of the
        // helper's writes.
        QThread::usleep(QRandomGenerator::global()->bounded(1000, 60000));
        writer.kill(); // SIGKILL
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        if (QFileInfo::exists(hivePath() + QStringLiteral(".tmp")))
            ++tmpLeft;

        TRegistry r;
        QVERIFY(r.OpenKey(key, false));
        const int k = r.ReadInteger(QStringLiteral("K"));
        QVERIFY(k >= 1);
        const QString text = r.ReadString(QStringLiteral("KText"));
        QVERIFY(text.startsWith(filler));
        const int textNumber = text.mid(filler.size()).toInt();
        // KText may be one behind K, since the two are checked as written by separate writes, but
        // it may never be ahead or further behind.
        QVERIFY2(textNumber == k || textNumber == k - 1, qPrintable(QString::number(textNumber)));
        // This write must succeed even with a temporary file left by the killed helper.
        r.WriteInteger(QStringLiteral("AfterKill"), round); // a stale temporary file is no obstacle
        QCOMPARE(r.ReadInteger(QStringLiteral("AfterKill")), round);
        QVERIFY(g_damage.isEmpty());
        QVERIFY(damagedFiles().isEmpty());
    }
    qInfo("temporary file left behind by %d of 12 killed writers", tmpLeft);
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
