// The installer killed at chosen steps in a process of its own, then run
// again to finish or undo; and two installers at once.
#include "SetupFixture.h"

#include "setup/Installer.h"
#include "setup/Manifest.h"
#include "setup/SetupPaths.h"

#include "common/InstanceChannel.h"
#include "common/Registry.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace corvina;
using namespace corvina::setup;
using namespace corvina::test;

namespace {

// Result of one driver run, filled from QProcess once the child has ended or the wait has run out.
struct Run {
    int exitCode = -1;
    // True when QProcess reports a crash exit. A run killed at a step shows up here rather than in
    // exitCode.
    bool crashed = false;
    // Standard output only, decoded as UTF-8. The tests compare it to exact prompts and messages.
    QString output;
};

// Runs the setup driver in a child process and waits for it. killAt names a step to crash at, and
// answers lists the replies to prompts in order, comma-separated, such as "yes,no".
Run drive(const QStringList &args, const QString &killAt = {}, const QString &answers = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drops any inherited value first, so that a kill step set in the test's own environment never
    // reaches a run that is meant to finish.
    env.remove(QStringLiteral("CORVINA_SETUP_KILL_AT"));
    if (!killAt.isEmpty())
        env.insert(QStringLiteral("CORVINA_SETUP_KILL_AT"), killAt);
    // Always set, even when empty, so the driver never falls back on an inherited list of answers.
    env.insert(QStringLiteral("CORVINA_TEST_ANSWERS"), answers);
    // Lets the driver start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CORVINA_SETUP_DRIVER), args);
    // Waits at most 30 seconds; the fields below are read whatever state QProcess is in then.
    p.waitForFinished(30000);
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput())};
}

// Install folder used by every test, under the private home.
QString target()
{
    return privateHome() + QStringLiteral("/Apps/Corvina");
}

} // namespace

class TestSetupProcess : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and before each data row, so every case starts
    // from resetDesktop's state.
    void init() { resetDesktop(); }

    void killedInstall_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("upgrade");
        QTest::addColumn<bool>("finish");
        // Six steps, times first install or upgrade, times finish or undo, gives 24 rows, named
        // for example "place:1 upgrade, undo".
        for (const char *step : {"staged", "copied", "place:1", "place:4", "placed", "shortcuts"})
            for (bool upgrade : {false, true})
                for (bool finish : {true, false})
                    QTest::addRow("%s %s, %s", step, upgrade ? "upgrade" : "first", finish ? "finish" : "undo")
                        << QString::fromLatin1(step) << upgrade << finish;
    }
    // Crashes an install at a chosen step, checks that a usable program is in place, then resumes
    // with the answers for finishing or undoing and checks the outcome of each.
    void killedInstall()
    {
        QFETCH(QString, step);
        QFETCH(bool, upgrade);
        QFETCH(bool, finish);
        // Both are built from DistFolder's default content; only fresh has three of its files
        // overwritten, so the two versions can be told apart.
        DistFolder former;
        DistFolder fresh;
        for (const QString &f : QStringList{"cvnview", "help/index.html", "README.TXT"})
            fresh.put(f, "version two of " + f.toUtf8());
        if (upgrade)
            QCOMPARE(drive({"install", former.path(), target()}, {}, "no").exitCode, 0);
        // Snapshot taken after any former install, so the undo branch can compare against it.
        const auto before = treeOf(privateRoots());

        const Run killed = drive({"install", fresh.path(), target()}, step);
        QVERIFY2(killed.crashed, qPrintable(killed.output));
        // Whatever the moment, a working program is in place (or none was).
        const QByteArray program = readFile(target() + "/cvnview");
        // On a first install an empty read counts as no program yet. Otherwise the file must equal
        // one whole version, never a mix.
        if (upgrade || program.size())
            QVERIFY2(program == readFile(former.path() + "/cvnview") || program == readFile(fresh.path() + "/cvnview"),
                     program.constData());

        // When finishing, "yes" agrees to complete the run and "no" declines starting the program;
        // when undoing, the single "no" refuses to complete it.
        const Run again = drive({"resume", fresh.path()}, {}, finish ? "yes,no" : "no");
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.output.startsWith(
                     QStringLiteral("A previous run of Corvina Setup did not finish installing into\n") + target()),
                 qPrintable(again.output));
        Manifest m = loadManifest();
        // An empty op in the manifest means no run is left pending.
        QVERIFY(m.run.op.isEmpty());
        QVERIFY(!QFileInfo::exists(target() + "/.corvina-setup-staging"));
        if (finish) {
            QVERIFY2(again.output.contains(QStringLiteral("Installation completed.")), qPrintable(again.output));
            // setup is compared as well, so the installer itself is expected in the target after a
            // finished run.
            for (const QString &f : QStringList{"cvnview", "help/index.html", "README.TXT", "setup"})
                QCOMPARE(readFile(target() + '/' + f), readFile(fresh.path() + '/' + f));
            TRegistry reg;
            QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvina"), false));
            // The registry holds the install folder with a trailing slash.
            QCOMPARE(reg.ReadString(QStringLiteral("InstallDir")), target() + '/');
            QVERIFY(QFileInfo::exists(applicationsFolder() + "/Corvina.desktop"));
            // Each file the manifest lists must still hash as recorded, so the manifest matches
            // what is on disk.
            for (const ManifestFile &f : m.files) {
                ManifestFile now;
                QVERIFY(describeFile(f.path, &now));
                QCOMPARE(now.sha256, f.sha256);
            }
        } else {
            QVERIFY2(again.output.contains(QStringLiteral("The interrupted installation was undone.")),
                     qPrintable(again.output));
            // Back to the former state; the manifest may be spelled anew.
            const QStringList diff = treeDifference(before, treeOf(privateRoots()), {manifestPath()});
            // The run's settings stay when it got that far; its shortcuts
            // too, where they point at the former program.
            QVERIFY(upgrade || !QFileInfo::exists(applicationsFolder() + "/Corvina.desktop"));
            // Collects differences that are not on the allowed list: settings, lock and state
            // files, desktop caches, the folders that contain them, and, on upgrades, the
            // shortcut.
            QStringList unexpected;
            for (const QString &d : diff)
                if ((!upgrade || !d.contains(QStringLiteral("Corvina.desktop")))
                    && !d.contains(QStringLiteral("/Corvina/user.reg"))
                    && !d.contains(QStringLiteral("/config/Corvina")) && !d.contains(QStringLiteral("mimeinfo.cache"))
                    && !d.endsWith(QStringLiteral("/applications"))
                    && !d.endsWith(QStringLiteral("/.local/state/Corvina"))
                    && !d.endsWith(QStringLiteral("/setup.lock")) && !d.endsWith(QStringLiteral("/.local"))
                    && !d.endsWith(QStringLiteral("/.local/state")) && !d.endsWith(QStringLiteral("/Apps"))
                    && !d.endsWith(QStringLiteral("/Apps/Corvina")))
                    unexpected.append(d);
            QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
        }
    }

    void killedUninstallIsFinished_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("after marking") << "uninstall-marked";
        QTest::newRow("after the settings") << "settings-removed";
        QTest::newRow("after the shortcuts") << "shortcuts-removed";
    }
    // Crashes an uninstall at each step and checks that a resume always completes the removal
    // instead of undoing it.
    void killedUninstallIsFinished()
    {
        QFETCH(QString, step);
        DistFolder dist;
        QCOMPARE(drive({"install", dist.path(), target()}, {}, "no").exitCode, 0);
        QVERIFY(drive({"uninstall", dist.path()}, step, "yes").crashed);
        const Run again = drive({"resume", dist.path()}, {}, "yes");
        QVERIFY2(again.output.contains(QStringLiteral("Program have been removed successfully.")),
                 qPrintable(again.output));
        QVERIFY(!QFileInfo::exists(target() + "/cvnview"));
        // Uninstall leaves the setup program in the target folder.
        QVERIFY(QFileInfo::exists(target() + "/setup"));
        QVERIFY(!QFileInfo::exists(manifestPath()));
        QVERIFY(!QFileInfo::exists(applicationsFolder() + "/Corvina.desktop"));
    }

    // The folder the build makes, with the real programs: installed, the
    // installed cvnview answers, and uninstall leaves only setup.
    void builtDistributionRoundTrip()
    {
        // Build-defined path of the built distribution. The test is skipped when cvnview has not
        // been built there.
        const QString dist = QStringLiteral(CORVINA_DIST_DIR);
        if (!QFileInfo::exists(dist + QStringLiteral("/cvnview")))
            QSKIP("the distribution folder has not been built");
        const auto before = treeOf(privateRoots());
        const Run install = drive({"install", dist, target()}, {}, "no");
        // Exact ending, including the "\r\n\n" after the completion message.
        QVERIFY2(install.output.endsWith(QStringLiteral("Installation completed.\r\n\nRun Corvina now?\n--\n")),
                 qPrintable(install.output));
        for (const QString &f :
             QStringList{"cvnview", "setup", "corvina.svg", "README.TXT", "WHATSNEW.TXT", "FILE_ID.DIZ"})
            QCOMPARE(readFile(target() + '/' + f), readFile(dist + '/' + f));
        QProcess program;
        // Runs the installed program with --help and expects a normal exit with code 0.
        program.start(target() + QStringLiteral("/cvnview"), {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const Run uninstall = drive({"uninstall", dist}, {}, "yes");
        QVERIFY2(uninstall.output.endsWith(QStringLiteral("Program have been removed successfully.\n--\n")),
                 qPrintable(uninstall.output));
        // Only setup, the lock file, desktop caches and their parent folders may remain compared
        // with the state before the install.
        QStringList leftovers;
        for (const QString &d : treeDifference(before, treeOf(privateRoots()), {}))
            if (!d.endsWith("/Apps") && !d.endsWith("/Apps/Corvina") && !d.endsWith("/Apps/Corvina/setup")
                && !d.endsWith("/setup.lock") && !d.endsWith("/.local") && !d.endsWith("/.local/state")
                && !d.endsWith("/.local/state/Corvina") && !d.endsWith("/applications")
                && !d.endsWith("/mimeinfo.cache"))
                leftovers.append(d);
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join('\n')));
    }

    // The built program installed and started for real: while it runs,
    // uninstall finds it active and removes nothing; once it has quit,
    // uninstall goes through.
    void uninstallWhileTheInstalledProgramRuns()
    {
        const QString dist = QStringLiteral(CORVINA_DIST_DIR);
        if (!QFileInfo::exists(dist + QStringLiteral("/cvnview")))
            QSKIP("the distribution folder has not been built");
        QCOMPARE(drive({"install", dist, target()}, {}, "no").exitCode, 0);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        // Started on the private home so the program has something to open.
        program.start(target() + QStringLiteral("/cvnview"), {privateHome()});
        QVERIFY(program.waitForStarted());
        // Up once its channel answers with the installed file.
        QTRY_VERIFY_WITH_TIMEOUT(runningProgramPath(300).value_or(QByteArray())
                                     == QFile::encodeName(target() + QStringLiteral("/cvnview")),
                                 40000);
        // The running program writes its own settings and caches; what setup
        // made must stay.
        const QStringList made{target(), applicationsFolder()};
        // Snapshot limited to the folders setup wrote, since the running program changes files
        // elsewhere.
        const auto installed = treeOf(made);

        // "yes" confirms the uninstall and "cancel" answers the warning that the program is
        // active.
        const Run refused = drive({"uninstall", dist}, {}, "yes,cancel");
        QVERIFY2(refused.output.contains(QStringLiteral("Corvina is currently active!\nPlease close Corvina "
                                                        "before continuing...\n")),
                 qPrintable(refused.output));
        QVERIFY2(refused.output.endsWith(QStringLiteral("Warning: Cannot remove files completely!\n"
                                                        "Please delete the files manually...\n--\n")),
                 qPrintable(refused.output));
        // The refused uninstall must leave the install folder, the shortcuts and the registry
        // entry exactly as they were.
        const QStringList changed = treeDifference(installed, treeOf(made), {});
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
        TRegistry settings;
        QVERIFY(settings.OpenKey(settingsKey(), false));
        QCOMPARE(settings.ReadString(QStringLiteral("InstallDir")), target() + QLatin1Char('/'));

        // Once the program has ended, a second uninstall with a plain "yes" goes through.
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        const Run removed = drive({"uninstall", dist}, {}, "yes");
        QVERIFY2(removed.output.endsWith(QStringLiteral("Program have been removed successfully.\n--\n")),
                 qPrintable(removed.output));
        QVERIFY(!QFileInfo::exists(target() + QStringLiteral("/cvnview")));
    }

    void secondSetupIsToldAndStops()
    {
        DistFolder dist;
        // Holding the setup lock in the test process makes the driver exit with code 3 and print
        // only the one line, without creating the target folder.
        SetupLock lock;
        QVERIFY(lock.acquire());
        const Run second = drive({"install", dist.path(), target()});
        QCOMPARE(second.exitCode, 3);
        QCOMPARE(second.output, QStringLiteral("Corvina Setup is already running.\n"));
        QVERIFY(!QFileInfo::exists(target()));
    }

    // A copy of the installed program that runs holds its shared lock.
    void uninstallWithTheProgramRunning()
    {
        DistFolder dist;
        QCOMPARE(drive({"install", dist.path(), target()}, {}, "no").exitCode, 0);
        // flock comes from util-linux; without it the test is skipped.
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty())
            QSKIP("flock (util-linux) is not installed");
        const auto installed = treeOf(privateRoots());
        QProcess holder;
        // flock takes a shared lock on the installed cvnview (-s) and keeps holding it while sleep
        // runs for 30 seconds; -o keeps the lock's descriptor out of sleep.
        holder.start(flock, {"-s", "-o", target() + "/cvnview", "sleep", "30"});
        QVERIFY(holder.waitForStarted());
        // Gives flock time to take the lock before the driver checks for it.
        QTest::qWait(200);
        const Run run = drive({"uninstall", dist.path()}, {}, "yes,cancel");
        // The holder is killed as soon as the driver returns so the lock does not outlast the
        // test.
        holder.kill();
        holder.waitForFinished();
        // Full transcript: the version and folder found, the confirmation, the active warning that
        // the "cancel" answer closes, and the final warning.
        QCOMPARE(run.output,
                 QStringLiteral("Corvina v2.0b found\ninstalled in %1\n\nAre you sure that you want to "
                                "uninstall it? \n--\nCorvina is currently active!\nPlease close Corvina "
                                "before continuing...\n--\nWarning: Cannot remove files completely!\n"
                                "Please delete the files manually...\n--\n")
                     .arg(target()));
        // A refused uninstall changes nothing under the private roots.
        QCOMPARE(treeDifference(installed, treeOf(privateRoots()), {}), QStringList());
    }
};

// Supplies main, which runs every private slot in order. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestSetupProcess)
#include "tst_setup_process.moc"
