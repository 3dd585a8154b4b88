// Test programs run in private folders even when started directly: a suite
// that clears and rewrites the settings hive leaves a developer's own hive,
// home and temporary folder as they were. Each has a session bus of its own
// that ends with it, however it ends.

#include "common/Registry.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace corvina;

namespace {

// Every file below folder with its contents, to compare before and after.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out.insert(path.mid(folder.size()), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<folder>"));
    }
    return out;
}

// Processes whose command line mentions text (a private folder).
QList<qint64> processesMentioning(const QString &text)
{
    QList<qint64> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || id == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(cmdline.readAll()).contains(text))
            found << id;
    }
    return found;
}

QProcessEnvironment userEnvironment(const QString &home, const QString &tmp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM",
                             "QT_MEDIA_BACKEND", "CORVINA_TEST_ROOT"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    return env;
}

} // namespace

class TestIsolation : public QObject {
    Q_OBJECT
private slots:
    void ownFoldersArePrivate();
    void suiteRunDirectlyKeepsUserFiles_data();
    void suiteRunDirectlyKeepsUserFiles();
    void killedSuiteTakesItsBusAlong();
};

void TestIsolation::ownFoldersArePrivate()
{
    const QString root = test::privateRoot();
    QVERIFY(root.startsWith(QDir::tempPath() + QStringLiteral("/corvina-test.")));
    QVERIFY(QFileInfo(root).isDir());
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        QVERIFY2(QFile::decodeName(qgetenv(name)).startsWith(root + u'/'), name);
    QVERIFY(hiveFilePath(RegRoot::CurrentUser).startsWith(root + u'/'));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(root + u'/'));
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("gstreamer"));
    // The bus is the suite's own, reachable, and no desktop is in sight.
    QVERIFY2(qgetenv("DBUS_SESSION_BUS_ADDRESS").startsWith("unix:path=" + QFile::encodeName(root) + '/'),
             qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.FileManager1")));
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
        QVERIFY2(qEnvironmentVariableIsEmpty(name), name);
}

void TestIsolation::suiteRunDirectlyKeepsUserFiles_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("xdgConfigSet");
    const QString mainform = QStringLiteral(TST_MAINFORM), optform = QStringLiteral(TST_OPTFORM),
                  preview = QStringLiteral(TST_PREVIEW), convert = QStringLiteral(TST_CONVERTFORM);
    QTest::newRow("main window first run") << mainform << "firstRunWritesDefaultsAndOpensDesignLayout" << false;
    QTest::newRow("main window, XDG config set") << mainform << "firstRunWritesDefaultsAndOpensDesignLayout" << true;
    QTest::newRow("options") << optform << "tileWinsOverStretch" << false;
    QTest::newRow("preview") << preview << "clickOpensImageWithAutoOpen" << true;
    QTest::newRow("conversion dialog") << convert << "settingsReadAndWrittenOnEveryClose" << false;
}

void TestIsolation::suiteRunDirectlyKeepsUserFiles()
{
    QFETCH(QString, program);
    QFETCH(QString, function);
    QFETCH(bool, xdgConfigSet);

    // A developer's machine: a hive in ~/.config and one in $XDG_CONFIG_HOME.
    test::TempFolder user;
    const QByteArray sentinel("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvina]\r\n\"Width\"=dword:0000007b\r\n");
    user.write(QStringLiteral("home/.config/Corvina/user.reg"), sentinel);
    user.write(QStringLiteral("xdg-config/Corvina/user.reg"), sentinel);
    QVERIFY(QDir().mkpath(user.filePath(QStringLiteral("tmp"))));
    const auto before = tree(user.path());

    QProcessEnvironment env =
        userEnvironment(user.filePath(QStringLiteral("home")), user.filePath(QStringLiteral("tmp")));
    if (xdgConfigSet)
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), user.filePath(QStringLiteral("xdg-config")));

    QProcess suite;
    suite.setProcessEnvironment(env);
    suite.setProcessChannelMode(QProcess::MergedChannels);
    suite.start(program, {function});
    QVERIFY(suite.waitForFinished(120000));
    const QByteArray output = suite.readAll();
    QVERIFY2(suite.exitStatus() == QProcess::NormalExit && suite.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("Totals: ") && output.contains(" 0 failed"), output.constData());

    // The hives are untouched, nothing was added to the home, and the
    // suite's private folder went away with it; its own temporary files in
    // TMPDIR are its business.
    auto after = tree(user.path());
    QCOMPARE(after.value(QStringLiteral("/home/.config/Corvina/user.reg")), sentinel);
    QCOMPARE(after.value(QStringLiteral("/xdg-config/Corvina/user.reg")), sentinel);
    const QStringList leftovers = QDir(user.filePath(QStringLiteral("tmp")))
                                      .entryList({QStringLiteral("corvina-test.*")}, QDir::AllEntries | QDir::Hidden);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(u' ')));
    QCOMPARE(processesMentioning(user.filePath(QStringLiteral("tmp"))), QList<qint64>());
    for (auto it = after.begin(); it != after.end();)
        it = it.key().startsWith(QStringLiteral("/tmp/")) ? after.erase(it) : std::next(it);
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(after, before);
}

void TestIsolation::killedSuiteTakesItsBusAlong()
{
    test::TempFolder user;
    const QString tmp = user.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    QProcess suite;
    suite.setProcessEnvironment(userEnvironment(user.filePath(QStringLiteral("home")), tmp));
    suite.start(QStringLiteral(TST_MAINFORM), QStringList());
    QVERIFY(suite.waitForStarted());
    // Its bus is up once its private folder is; then it dies without a
    // chance to clean up.
    QTRY_VERIFY_WITH_TIMEOUT(!processesMentioning(tmp).isEmpty(), 20000);
    suite.kill();
    QVERIFY(suite.waitForFinished());
    QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(tmp), QList<qint64>(), 5000);
}

QTEST_GUILESS_MAIN(TestIsolation)

#include "tst_isolation.moc"
