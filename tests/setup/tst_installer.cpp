// The installer's work without windows: a distribution folder installed
// into private folders, with scripted answers and doubles for the running
// check and the association core.
#include "SetupFixture.h"

#include "setup/AssociationRemover.h"
#include "setup/Installer.h"
#include "setup/Manifest.h"
#include "setup/RunningCheck.h"
#include "setup/SetupPaths.h"
#include "setup/Shortcut.h"

#include "tests/support/TestSupport.h"
#include "common/Associations.h"
#include "common/Dialogs.h"
#include "common/FileOperation.h"
#include "common/InstanceChannel.h"
#include "common/Registry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvina;
using namespace corvina::setup;
using namespace corvina::test;

namespace {

// Expected message texts are compared exactly, line breaks included.
const QString kCompleted = QStringLiteral("Installation completed.\r\n\nRun Corvina now?");
const QString kFailed = QStringLiteral("Installation failed.");
const QString kRemoved = QStringLiteral("Program have been removed successfully.");
const QString kRemoveWarning =
    QStringLiteral("Warning: Cannot remove files completely!\nPlease delete the files manually...");

// Message texts in the order the dialogs were shown; the assertions compare whole sequences or the
// first and last entries.
QStringList texts(const ScriptedDialogProvider &d)
{
    QStringList out;
    for (const auto &m : d.messages)
        out.append(m.text);
    return out;
}

// The desktop folder that resetDesktop created and that user-dirs.dirs names.
QString desktopDir()
{
    return privateHome() + QLatin1Char('/') + desktopName();
}

QString appsEntry()
{
    return applicationsFolder() + QStringLiteral("/Corvina.desktop");
}

QString desktopEntry()
{
    return desktopDir() + QStringLiteral("/Corvina.desktop");
}

} // namespace

// Each slot starts from init with wiped folders, fresh doubles and a fresh installer. running and
// associations are declared before installer, so they outlive it; the installer holds their
// addresses.
class TestInstaller : public QObject {
    Q_OBJECT

private:
    FakeRunning running;
    FakeAssociations associations;
    // Replaced by makeInstaller whenever a test needs a distribution with files left out.
    std::unique_ptr<DistFolder> dist;
    std::unique_ptr<Installer> installer;
    QStringList launched;
    ScriptedDialogProvider dialogs;
    // Keeps dialogs installed as the dialog provider from init until cleanup resets it.
    std::unique_ptr<ScopedDialogProvider> scope;

    // Rebuilds both the distribution and the installer, since the installer is bound to the
    // distribution's path.
    void makeInstaller(const QStringList &skip = {})
    {
        dist = std::make_unique<DistFolder>(skip);
        installer = std::make_unique<Installer>(dist->path(), &running, &associations);
        // The launcher double records the program and working folder instead of starting anything.
        // It refuses programs without the execute bit, and runNowStartsTheInstalledProgram expects
        // the text "not executable".
        installer->setLauncher([this](const QString &program, const QString &dir, QString *error) {
            launched << program << dir;
            if (!QFileInfo(program).isExecutable()) {
                *error = QStringLiteral("not executable");
                return false;
            }
            return true;
        });
    }

    // A whole install with the default boxes, answering No to "Run Corvina now?".
    void installInto(const QString &target, ShortcutChoice choice = {})
    {
        // The single No answers "Run Corvina now?"; any other question gets defaultMessageAnswer.
        // Messages are cleared at the end, so later checks see only their own.
        dialogs.messageAnswers = {MbNo};
        QCOMPARE(installer->install(target, choice), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs).last(), kCompleted);
        dialogs.messages.clear();
    }

    // With the private XDG_DATA_HOME this is <data>/Corvina/program, as
    // firstInstallProposesDefaultAndWritesEverything checks.
    QString defaultTarget() const { return defaultTargetDir(); }

private slots:
    // The order matters: folders are wiped and the doubles replaced by assignment before the new
    // script is installed as provider. The write fault is cleared and the installer is rebuilt
    // last, against the fresh state.
    void init()
    {
        resetDesktop();
        running = FakeRunning();
        associations = FakeAssociations();
        launched.clear();
        dialogs = ScriptedDialogProvider();
        dialogs.defaultMessageAnswer = MbYes;
        scope = std::make_unique<ScopedDialogProvider>(&dialogs);
        setFileOperationWriteFault(nullptr);
        makeInstaller();
    }
    // Clearing the fault here keeps a failing test's injected write errors from reaching the next
    // one.
    void cleanup()
    {
        setFileOperationWriteFault(nullptr);
        scope.reset();
    }

    // The real remover undoes what the association dialog did: the type
    // opens with the user's former program again, both classes are gone.
    void realRemoverGivesFormerDefaultsBack()
    {
        // The check below goes through xdg-mime, so the test cannot run without it.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            QSKIP("xdg-mime (xdg-utils) is not installed");
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/applications")) && QDir().mkpath(config));
        test::writeFile(data + QStringLiteral("/applications/viewer.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true %f\n");
        test::writeFile(config + QStringLiteral("/mimeapps.list"),
                        "[Default Applications]\nimage/jpeg=viewer.desktop\n");
        const QString program = test::privateRoot() + QStringLiteral("/bin/cvnview");
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), program));
        // The core is aimed at the private data and config folders and a program path, so apply
        // writes only there. An empty returned string means success.
        FileAssociations core({data, config, program});
        QCOMPARE(core.apply({QStringLiteral("JPG")}, {}), QString());
        // Asks the system which desktop entry opens JPEG files; trimmed() drops the trailing
        // newline.
        auto queryDefault = [] {
            QProcess p;
            p.start(QStringLiteral("xdg-mime"),
                    {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("image/jpeg")});
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(queryDefault(), QStringLiteral("CVN_Image_File.desktop"));

        // The real remover, not the fake, so this checks the actual undo of mimeapps.list and the
        // desktop files.
        QVERIFY(makeAssociationRemover()->removeAssociations());
        QCOMPARE(queryDefault(), QStringLiteral("viewer.desktop"));
        QVERIFY(!QFile::exists(core.desktopFile(QStringLiteral("CVN_Image_File"))));
        QVERIFY(!QFile::exists(core.desktopFile(QStringLiteral("CVN_Audio_File"))));
        // mimeapps.list must be byte-for-byte what the user had before apply.
        QCOMPARE(test::readFile(config + QStringLiteral("/mimeapps.list")),
                 QByteArray("[Default Applications]\nimage/jpeg=viewer.desktop\n"));
        // Nothing left to undo: a second run succeeds and changes nothing.
        QVERIFY(makeAssociationRemover()->removeAssociations());
        QCOMPARE(queryDefault(), QStringLiteral("viewer.desktop"));
    }

    // The user chose another default after Corvina associated: uninstall
    // leaves that choice alone.
    void userDefaultChosenLaterSurvivesUninstall()
    {
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/applications")) && QDir().mkpath(config));
        const QString program = test::privateRoot() + QStringLiteral("/bin/cvnview");
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        // QFile::link does not replace an existing file, so any earlier one is removed first.
        QFile::remove(program);
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), program));
        FileAssociations core({data, config, program});
        QCOMPARE(core.apply({QStringLiteral("JPG"), QStringLiteral("PNG")}, {}), QString());
        QByteArray list = test::readFile(config + QStringLiteral("/mimeapps.list"));
        QVERIFY(list.contains("image/jpeg=CVN_Image_File.desktop"));
        // Acts as the user picking another default after Corvina's association.
        list.replace("image/jpeg=CVN_Image_File.desktop", "image/jpeg=mine.desktop");
        test::writeFile(config + QStringLiteral("/mimeapps.list"), list);

        QVERIFY(makeAssociationRemover()->removeAssociations());
        const QByteArray after = test::readFile(config + QStringLiteral("/mimeapps.list"));
        QVERIFY2(after.contains("image/jpeg=mine.desktop"), after.constData());
        QVERIFY2(!after.contains("CVN_Image_File"), after.constData());
    }

    // A settings store damaged by something else is kept aside whole, and
    // the install goes on with what could be read.
    void damagedSettingsStoreIsKeptAside()
    {
        // The current user's settings store file; a damaged copy is put there before install.
        const QString hive = hiveFilePath(RegRoot::CurrentUser);
        const QByteArray damaged("\x00\xff not a store [[[\n", 24);
        QVERIFY(QDir().mkpath(QFileInfo(hive).path()));
        writeFile(hive, damaged);
        dialogs.messageAnswers = {MbNo};
        QCOMPARE(installer->install(defaultTarget(), {}), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs), QStringList{kCompleted});
        QVERIFY(installer->detect().installed);
        // The damaged file is expected under its own name plus ".damaged-" and a suffix, exactly
        // once, with its bytes unchanged.
        const QStringList aside =
            QDir(QFileInfo(hive).path()).entryList({QFileInfo(hive).fileName() + QStringLiteral(".damaged-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QFileInfo(hive).path() + QLatin1Char('/') + aside.first()), damaged);
    }

    void firstInstallProposesDefaultAndWritesEverything()
    {
        QString target;
        // A fresh system has nothing to ask about, so no message appears and the default target is
        // proposed.
        QVERIFY(installer->prepareInstall(&target));
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(target, QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Corvina/program"));

        installInto(target);
        for (const QString &f :
             QStringList{"cvnview", "setup", "corvina.svg", "help/index.html", "help/img/a.png", "README.TXT"})
            QCOMPARE(readFile(target + QLatin1Char('/') + f), readFile(dist->path() + QLatin1Char('/') + f));
        QVERIFY(QFileInfo(target + "/cvnview").isExecutable());
        // The staging folder used during copying must be gone after a successful install.
        QVERIFY(!QFileInfo::exists(target + "/.corvina-setup-staging"));
        QCOMPARE(readValue(QString(), "Version", true).toString(), QStringLiteral("2.0b"));
        // InstallDir is stored with a trailing slash, unlike the manifest's installDir below.
        QCOMPARE(readValue(QString(), "InstallDir", true).toString(), target + QLatin1Char('/'));
        QCOMPARE(readInt("\\ZIP", "RecurseFolders"), 1);
        QCOMPARE(readInt("\\Files", "ConfirmFileDrop"), 1);
        QCOMPARE(readValue("\\ZIP", "ExtractDir", true).toString(), QString());

        // Both entries, valid, executable, naming the installed program.
        for (const QString &entry : QStringList{appsEntry(), desktopEntry()}) {
            QVERIFY2(QFileInfo(entry).isExecutable(), qPrintable(entry));
            const QString text = QString::fromUtf8(readFile(entry));
            QVERIFY(text.contains(QStringLiteral("\nName=Corvina\n")));
            QVERIFY(text.contains(QStringLiteral("\nComment=Corvina\n")));
            QVERIFY(text.contains(QStringLiteral("\nExec=") + target + QStringLiteral("/cvnview %f\n")));
            QVERIFY(text.contains(QStringLiteral("\nIcon=") + target + QStringLiteral("/corvina.svg\n")));
            // The validator is optional; without it, only the text checks run.
            const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
            if (!validate.isEmpty()) {
                QProcess p;
                p.start(validate, {entry});
                QVERIFY(p.waitForFinished());
                QVERIFY2(p.exitCode() == 0, p.readAll().constData());
            }
        }
        bool ok = false;
        // An empty run.op means no unfinished operation is recorded. Both default shortcuts are
        // listed, and file sizes match the installed files.
        const Manifest m = loadManifest(&ok);
        QVERIFY(ok);
        QVERIFY(m.run.op.isEmpty());
        QCOMPARE(m.installDir, target);
        QCOMPARE(m.shortcuts.size(), 2);
        QVERIFY(m.file(target + "/help/img/a.png"));
        QCOMPARE(m.file(target + "/cvnview")->size, QFileInfo(target + "/cvnview").size());
        // The running check is asked exactly once, about the installed program's path.
        QCOMPARE(running.asked, QStringList{target + "/cvnview"});
    }

    void existingInstallAsks_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("question");
        // "2.0B" equals the installed 2.0b without regard to case, so the question is Reinstall;
        // "1.0a" is older, so it offers an upgrade.
        QTest::newRow("same version, other case") << "2.0B"
                                                  << "Reinstall?";
        QTest::newRow("older") << "1.0a"
                               << "Upgrade to version 2.0b?";
    }
    void existingInstallAsks()
    {
        QFETCH(QString, version);
        QFETCH(QString, question);
        const QString target = privateHome() + QStringLiteral("/Programs/Corvina");
        installInto(target);
        // Overwrites the stored version to act as an earlier install of that version.
        writeValue(QString(), "Version", version);
        dialogs.messageAnswers = {MbNo};
        QString proposed;
        // Answering No makes prepareInstall refuse. The question quotes the stored version as
        // written. The second call falls back to the default Yes and proposes the existing target.
        QVERIFY(!installer->prepareInstall(&proposed));
        QCOMPARE(texts(dialogs),
                 QStringList{QStringLiteral("Corvina v") + version + QStringLiteral(" is already installed\nin ")
                             + target + QStringLiteral("\n\n") + question});
        QVERIFY(installer->prepareInstall(&proposed));
        QCOMPARE(proposed, target);
    }

    void optionalFilesAreSkippedSilently()
    {
        // Files left out of the distribution produce no message: installInto still sees kCompleted
        // last, and WHATSNEW.TXT is copied.
        makeInstaller({QStringLiteral("README.TXT"), QStringLiteral("FILE_ID.DIZ")});
        installInto(defaultTarget());
        QVERIFY(!QFileInfo::exists(defaultTarget() + "/README.TXT"));
        QVERIFY(QFileInfo::exists(defaultTarget() + "/WHATSNEW.TXT"));
    }

    // Without cvnview the design still said "Installation completed.".
    void missingProgramFailsWithNothingChanged()
    {
        makeInstaller({QStringLiteral("cvnview")});
        const auto before = treeOf(privateRoots());
        dialogs.messageAnswers = {MbOk};
        QCOMPARE(installer->install(defaultTarget(), {}), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs).last(), kFailed);
        QVERIFY(texts(dialogs).first().contains(dist->path() + "/cvnview"));
        // The running check was never asked, so the failure came before any step that touches the
        // target.
        QVERIFY(running.asked.isEmpty());
        // Only the (empty) target folder the user asked for is new.
        QStringList allowed;
        // Allows the target and each parent below XDG_DATA_HOME. Example: <data>/Corvina/program
        // adds itself and <data>/Corvina, then stops, since <data> does not start with "<data>/".
        for (QString p = defaultTarget(); p.startsWith(privateRoots().at(2) + '/'); p = QFileInfo(p).path())
            allowed.append(p);
        QCOMPARE(treeDifference(before, treeOf(privateRoots()), allowed), QStringList());
    }

    // The design deleted the installed program before copying.
    void failedCopyLeavesFormerInstallWorking()
    {
        const QString target = defaultTarget();
        installInto(target);
        const auto installed = treeOf(privateRoots());
        // A large program makes the copy write past offset 1000, where the fault below strikes.
        dist->put(QStringLiteral("cvnview"), QByteArray(100000, 'x'));
        // Returning ENOSPC fails that write; 0 lets it through. Any write to README.TXT fails, and
        // so does any write beyond 1000 bytes.
        setFileOperationWriteFault([](const QByteArray &path, qint64 offset) {
            return path.endsWith("/README.TXT") || offset > 1000 ? ENOSPC : 0;
        });
        // With no scripted answers, every message is answered OK.
        dialogs.messageAnswers = {};
        dialogs.defaultMessageAnswer = MbOk;
        QCOMPARE(installer->install(target, {}), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs).last(), kFailed);
        // The tree must equal the snapshot taken after the first install, so the earlier install
        // survives untouched.
        QCOMPARE(treeDifference(installed, treeOf(privateRoots()), {}), QStringList());
        QVERIFY(installer->detect().installed);
    }

    // The design compared the two folders as text.
    void sameFolderInAnySpelling_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("exact") << "%1";
        // Goes up one level and back into the same folder by name; %2 is replaced with the
        // distribution folder's own name.
        QTest::newRow("dot dot") << "%1/../%2";
        QTest::newRow("double slash") << "%1//";
        QTest::newRow("symbolic link") << "link";
    }
    void sameFolderInAnySpelling()
    {
        QFETCH(QString, spelling);
        // A link in HOME to the distribution, for the "symbolic link" row.
        const QString link = privateHome() + QStringLiteral("/dist-link");
        QVERIFY(QFile::link(dist->path(), link));
        const QString typed = spelling == QLatin1String("link")
            ? link
            : QString(spelling)
                  .replace(QLatin1String("%1"), dist->path())
                  .replace(QLatin1String("%2"), QFileInfo(dist->path()).fileName());
        // The distribution must stay unchanged, and the refusal is followed by the failure
        // message.
        const auto before = treeOf({dist->path()});
        dialogs.defaultMessageAnswer = MbOk;
        QCOMPARE(installer->install(typed, {}), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs),
                 (QStringList{QStringLiteral("Source directory cannot be same as target directory!"), kFailed}));
        QCOMPARE(treeOf({dist->path()}), before);
    }

    // The design overwrote (and later deleted) same-named files anywhere.
    void foreignFilesAreAskedAboutAndNeverDeleted()
    {
        const QString target = privateHome() + QStringLiteral("/shared");
        QDir().mkpath(target);
        writeFile(target + QStringLiteral("/README.TXT"), "the user's own notes\n");
        // No declines replacing the user's file; OK answers the failure message that follows.
        dialogs.messageAnswers = {MbNo};
        dialogs.defaultMessageAnswer = MbOk;
        QCOMPARE(installer->install(target, {}), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs),
                 (QStringList{target
                                  + QStringLiteral("/README.TXT\nwas not installed by Corvina "
                                                   "Setup.\n\nReplace it?"),
                              kFailed}));
        QCOMPARE(readFile(target + "/README.TXT"), QByteArray("the user's own notes\n"));
        // Nothing was copied, not even the program.
        QVERIFY(!QFileInfo::exists(target + "/cvnview"));

        // A program file of the user's in a folder InstallDir was edited to
        // name is left alone by uninstall: only listed files go.
        installInto(privateHome() + QStringLiteral("/Corvina"));
        writeFile(privateHome() + QStringLiteral("/cvnview"), "mine");
        writeValue(QString(), "InstallDir", privateHome() + QLatin1Char('/'));
        dialogs.messageAnswers = {MbYes};
        installer->uninstall();
        QCOMPARE(texts(dialogs).last(), kRemoved);
        // Uninstall removed the file its manifest lists and left the user's cvnview in HOME alone.
        QCOMPARE(readFile(privateHome() + "/cvnview"), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(privateHome() + "/Corvina/cvnview"));
    }

    void reinstallKeepsUserSettings()
    {
        installInto(defaultTarget());
        // Values set by the user, and an older version, so the second install runs as an upgrade
        // over them.
        writeInt("\\ZIP", "Action", 2);
        writeValue("\\ZIP", "ExtractDir", QStringLiteral("/tmp/x"));
        writeValue(QString(), "Version", QStringLiteral("1.0a"));
        installInto(defaultTarget());
        // The user's values survive the reinstall, while Version is set to the new one.
        QCOMPARE(readInt("\\ZIP", "Action"), 2);
        QCOMPARE(readValue("\\ZIP", "ExtractDir", true).toString(), QStringLiteral("/tmp/x"));
        QCOMPARE(readValue(QString(), "Version", true).toString(), QStringLiteral("2.0b"));
    }

    void shortcutBoxes_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("startMenu");
        QTest::addColumn<bool>("programs");
        QTest::addColumn<QStringList>("made");
        // The start-menu box adds nothing of its own: the rows with and without it both produce
        // only the applications entry.
        QTest::newRow("programs only") << false << false << true << QStringList{"apps"};
        QTest::newRow("start menu and programs") << false << true << true << QStringList{"apps"};
        QTest::newRow("desktop only") << true << false << false << QStringList{"desktop"};
        QTest::newRow("none") << false << false << false << QStringList{};
    }
    void shortcutBoxes()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, startMenu);
        QFETCH(bool, programs);
        QFETCH(QStringList, made);
        installInto(defaultTarget(), ShortcutChoice{desktop, startMenu, programs});
        QStringList found;
        for (const QString &root : privateRoots()) {
            // Searches every root for Corvina.desktop; any match other than the applications entry
            // counts as "desktop". Each row expects at most one of each kind.
            QDirIterator it(root, {QStringLiteral("Corvina.desktop")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                found.append(it.next() == appsEntry() ? QStringLiteral("apps") : QStringLiteral("desktop"));
        }
        QCOMPARE(found, made);
    }

    // The design skipped a shortcut it could not make without a word.
    void failedShortcutIsNamedBeforeCompletion()
    {
        // A plain file where the desktop folder was makes the desktop shortcut impossible to
        // write.
        QDir(desktopDir()).removeRecursively();
        writeFile(desktopDir(), "a file where the desktop folder should be");
        // OK answers the shortcut warning; No answers "Run Corvina now?".
        dialogs.messageAnswers = {MbOk, MbNo};
        QCOMPARE(installer->install(defaultTarget(), {}), InstallOutcome::Closed);
        const QStringList shown = texts(dialogs);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.first().startsWith(QStringLiteral("Cannot create the shortcut ") + desktopEntry()),
                 qPrintable(shown.first()));
        QCOMPARE(dialogs.messages.first().kind, MsgKind::Warning);
        QCOMPARE(shown.last(), kCompleted);
        // The applications entry is still written despite the desktop failure.
        QVERIFY(QFileInfo::exists(appsEntry()));
    }

    // A settings store that cannot be written: the reason is shown before
    // the failure, and the next install goes through once it can.
    void failedSettingsWriteIsNamed()
    {
        const QString hive = hiveFilePath(RegRoot::CurrentUser);
        QFile::remove(hive);
        // With a folder at the file's path, writing the store fails.
        QVERIFY(QDir().mkpath(hive)); // a folder where the store's file goes
        dialogs.messageAnswers = {MbOk, MbOk};
        QCOMPARE(installer->install(defaultTarget(), {}), InstallOutcome::Closed);
        const QStringList shown = texts(dialogs);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.first().startsWith(QStringLiteral("Cannot write the settings:\n")), qPrintable(shown.first()));
        QCOMPARE(dialogs.messages.first().kind, MsgKind::Warning);
        QCOMPARE(shown.last(), QStringLiteral("Installation failed."));

        // Removing the folder lets the same install succeed, with no leftover from the failed run
        // getting in the way.
        QVERIFY(QDir(hive).removeRecursively());
        dialogs.messages.clear();
        dialogs.messageAnswers = {MbNo};
        QCOMPARE(installer->install(defaultTarget(), {}), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs), QStringList{kCompleted});
        QVERIFY(installer->detect().installed);
    }

    void userShortcutIsAskedAbout()
    {
        // A user's own entry where Corvina's applications entry goes.
        QDir().mkpath(applicationsFolder());
        writeFile(appsEntry(), "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n");
        // The first No declines replacing the user's entry.
        dialogs.messageAnswers = {MbNo, MbNo};
        QCOMPARE(installer->install(defaultTarget(), ShortcutChoice{false, false, true}), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs).first(),
                 appsEntry() + QStringLiteral("\nwas not made by Corvina Setup.\n\nReplace it?"));
        QVERIFY(readFile(appsEntry()).contains("Name=Mine"));
        // The declined entry is not recorded in the manifest, so it is not listed as Corvina's.
        QVERIFY(loadManifest().shortcuts.isEmpty());
    }

    void targetText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // below HOME; empty: refused
        // A tilde means HOME, and a relative path is taken below HOME as well; surrounding spaces
        // and a trailing slash are dropped.
        QTest::newRow("tilde") << "~/Apps/Corvina"
                               << "/Apps/Corvina";
        QTest::newRow("relative") << "Apps/Corvina"
                                  << "/Apps/Corvina";
        QTest::newRow("spaces and trailing slash") << "  ~/My Apps/Corvina/ "
                                                   << "/My Apps/Corvina";
        // Quotes, percent, dollar, backticks, backslash and accented letters stay literal in the
        // folder name.
        QTest::newRow("quotes, percent, non-ASCII") << "~/a \"b\" 'c' 100% $HOME `x` \u00e9\u00e8\\d"
                                                    << "/a \"b\" 'c' 100% $HOME `x` \u00e9\u00e8\\d";
        QTest::newRow("empty") << "   "
                               << "";
        // "afile" is a plain file made below, so a folder inside it cannot be created.
        QTest::newRow("names a file") << "~/afile/sub"
                                      << "";
    }
    void targetText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // Needed only by the "names a file" row; the other rows ignore it.
        writeFile(privateHome() + QStringLiteral("/afile"), "x");
        if (expected.isEmpty()) {
            // StayOpen keeps setup open so the user can correct the path, after a single "Cannot
            // create …! Installation aborted." message.
            QCOMPARE(installer->install(typed, {}), InstallOutcome::StayOpen);
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY(dialogs.messages.first().text.startsWith(QStringLiteral("Cannot create ")));
            QVERIFY(dialogs.messages.first().text.endsWith(QStringLiteral("!\nInstallation aborted.")));
            return;
        }
        const QString target = privateHome() + expected;
        // Both the desktop and applications entries are written, so the desktop entry with the
        // unusual path can be validated.
        installInto(typed, ShortcutChoice{true, false, true});
        QVERIFY(QFileInfo(target + QStringLiteral("/cvnview")).isFile());
        QCOMPARE(readValue(QString(), "InstallDir", true).toString(), target + QLatin1Char('/'));
        const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validate.isEmpty())
            QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
        QProcess p;
        p.start(validate, {desktopEntry()});
        QVERIFY(p.waitForFinished());
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/opt/c/cvnview"
                               << "/opt/c/cvnview";
        QTest::newRow("space") << "/a b/cvnview"
                               << "\"/a b/cvnview\"";
        QTest::newRow("percent") << "/100%/cvnview"
                                 << "/100%%/cvnview";
        QTest::newRow("double quote") << "/a\"b/x"
                                      << "\"/a\\\\\"b/x\"";
        QTest::newRow("dollar and backtick") << "/$a`b/x"
                                             << "\"/\\\\$a\\\\`b/x\"";
        QTest::newRow("backslash") << "/a\\b/x"
                                   << "\"/a\\\\\\\\b/x\"";
        QTest::newRow("non-ASCII") << "/\u00e9t\u00e9/x"
                                   << "/\u00e9t\u00e9/x";
    }
    void execQuoting()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(quoteExecArgument(argument), quoted);
    }

    void runNowStartsTheInstalledProgram()
    {
        // Yes to "Run Corvina now?" gives ProgramStarted, with the installed program launched from
        // the target folder.
        dialogs.messageAnswers = {MbYes};
        QCOMPARE(installer->install(defaultTarget(), {}), InstallOutcome::ProgramStarted);
        QCOMPARE(launched, (QStringList{defaultTarget() + "/cvnview", defaultTarget()}));

        // One that cannot start says why and stays in setup.
        QFile::setPermissions(dist->path() + "/cvnview", QFile::ReadOwner | QFile::WriteOwner);
        dialogs.messages.clear();
        dialogs.messageAnswers = {MbYes, MbYes, MbOk};
        QCOMPARE(installer->install(defaultTarget(), {}), InstallOutcome::Closed);
        QCOMPARE(texts(dialogs).last(),
                 QStringLiteral("Cannot start ") + defaultTarget() + QStringLiteral("/cvnview:\nnot executable"));
    }

    void uninstallLeavesOnlyTheDesignedLeftovers()
    {
        // The snapshot is taken before the install, so the difference covers install and uninstall
        // together.
        const auto before = treeOf(privateRoots());
        installInto(defaultTarget());
        dialogs.messageAnswers = {MbYes};
        installer->uninstall();
        const Detection d{};
        QCOMPARE(texts(dialogs),
                 (QStringList{QStringLiteral("Corvina v2.0b found\ninstalled in ") + defaultTarget()
                                  + QStringLiteral("\n\nAre you sure that you want to uninstall it? "),
                              kRemoved}));
        // The remover runs once. The running check is asked twice, once by the install and once by
        // the uninstall.
        QCOMPARE(associations.calls, 1);
        QCOMPARE(running.asked.size(), 2);
        // The install folder with setup stays, as designed; the applications
        // folder and the desktop database's cache may stay.
        QStringList allowed{defaultTarget() + "/setup", applicationsFolder(), applicationsFolder() + "/mimeinfo.cache",
                            privateHome() + "/.local", privateHome() + "/.local/state"};
        // Adds the target and each parent up to, but not including, XDG_DATA_HOME, as in
        // missingProgramFailsWithNothingChanged.
        for (QString p = defaultTarget(); p != QFileInfo(privateRoots().at(2)).filePath(); p = QFileInfo(p).path())
            allowed.append(p);
        const QStringList diff = treeDifference(before, treeOf(privateRoots()), allowed);
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo::exists(defaultTarget() + "/setup"));
        // The settings store file itself is deleted.
        QVERIFY(!QFileInfo::exists(hiveFilePath(RegRoot::CurrentUser)));

        dialogs.messages.clear();
        installer->uninstall();
        // With the settings gone, a second uninstall finds nothing and shows only this message.
        QCOMPARE(texts(dialogs), QStringList{QStringLiteral("Program is not installed yet!")});
    }

    void uninstallRemovesForeignKeysAndKeepsOtherSettings()
    {
        installInto(defaultTarget());
        // A user value inside Corvina's own key, which uninstall removes together with the key.
        writeValue(QStringLiteral("\\General"), "Left", 5);
        // A Corvina verb under Folder and an unrelated .txt class; only the first may go.
        TRegistry classes(RegRoot::ClassesRoot);
        QVERIFY(classes.OpenKey(QStringLiteral("\\Folder\\Shell\\Corvina"), true));
        classes.WriteString(QString(), QStringLiteral("x"));
        QVERIFY(classes.OpenKey(QStringLiteral("\\.txt"), true));
        classes.WriteString(QString(), QStringLiteral("txtfile"));
        // Another program's key in the user store, which must survive.
        TRegistry other;
        QVERIFY(other.OpenKey(QStringLiteral("\\Software\\Other"), true));
        other.WriteString(QStringLiteral("Keep"), QStringLiteral("me"));
        dialogs.messageAnswers = {MbYes};
        installer->uninstall();
        QCOMPARE(texts(dialogs).last(), kRemoved);
        TRegistry user;
        QVERIFY(!user.KeyExists(QStringLiteral("\\Software\\Corvina")));
        QVERIFY(user.KeyExists(QStringLiteral("\\Software\\Other")));
        TRegistry after(RegRoot::ClassesRoot);
        QVERIFY(!after.KeyExists(QStringLiteral("\\Folder\\Shell\\Corvina")));
        QVERIFY(after.KeyExists(QStringLiteral("\\.txt")));
    }

    // An install no manifest knows (another installer's) keeps its files
    // and says so.
    void unlistedInstallIsNotDeletedBlindly()
    {
        // An install known only from the settings, with no manifest listing its files.
        QDir().mkpath(defaultTarget());
        writeFile(defaultTarget() + "/cvnview", "another installer's");
        writeValue(QString(), "Version", QStringLiteral("1.0a"));
        writeValue(QString(), "InstallDir", defaultTarget() + '/');
        dialogs.messageAnswers = {MbYes};
        installer->uninstall();
        // With no listing, the file is kept and the partial-removal warning is shown.
        QCOMPARE(texts(dialogs).last(), kRemoveWarning);
        QCOMPARE(readFile(defaultTarget() + "/cvnview"), QByteArray("another installer's"));
    }

    void uninstallWhileActive_data()
    {
        // Answers in order: Yes confirms the uninstall, the second answers the "currently active"
        // warning, and OK answers the last message. The check answers Active once, so OK
        // re-checks, gets NotActive and goes on.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("removed");
        QTest::newRow("Cancel leaves everything") << QList<int>{MbYes, MbCancel, MbOk} << false;
        QTest::newRow("OK retries") << QList<int>{MbYes, MbOk, MbOk} << true;
    }
    void uninstallWhileActive()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, removed);
        installInto(defaultTarget());
        const auto installed = treeOf(privateRoots());
        running.activeAnswers = 1;
        dialogs.messageAnswers = answers;
        installer->uninstall();
        const QStringList shown = texts(dialogs);
        QCOMPARE(shown.at(1),
                 QStringLiteral("Corvina is currently active!\nPlease close Corvina before continuing..."));
        // The active warning offers OK and Cancel.
        QCOMPARE(dialogs.messages.at(1).buttons, MbOk | MbCancel);
        QCOMPARE(shown.last(), removed ? kRemoved : kRemoveWarning);
        if (!removed) {
            // After Cancel, nothing has changed and the association remover was never called.
            QCOMPARE(treeDifference(installed, treeOf(privateRoots()), {}), QStringList());
            QCOMPARE(associations.calls, 0);
        }
    }

    // The design ignored failed steps and deleted the settings first.
    void failedStepWarnsAndNextRunFinishes()
    {
        installInto(defaultTarget());
        // Makes the association step fail, so the uninstall stops part way.
        associations.result = false;
        dialogs.messageAnswers = {MbYes};
        installer->uninstall();
        QCOMPARE(texts(dialogs).last(), kRemoveWarning);
        QVERIFY(!installer->detect().installed); // settings are gone ...
        QCOMPARE(loadManifest().run.op, QStringLiteral("uninstall")); // ... but the record says so

        associations.result = true;
        dialogs.messages.clear();
        dialogs.messageAnswers = {MbYes};
        // The unfinished uninstall is offered again; the default Yes finishes it, and the manifest
        // is deleted at the end.
        installer->resumeInterruptedRun();
        QCOMPARE(texts(dialogs).first(),
                 QStringLiteral("A previous uninstall of Corvina from\n") + defaultTarget()
                     + QStringLiteral("\ndid not finish.\n\nFinish it now?"));
        QCOMPARE(texts(dialogs).last(), kRemoved);
        QVERIFY(!QFileInfo::exists(manifestPath()));
    }

    void runningCheckProbesTheProgramLock()
    {
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty())
            QSKIP("flock (util-linux) is not installed");
        const QString program = dist->path() + QStringLiteral("/cvnview");
        LockProbeRunningCheck check;
        // An unlocked file and a missing file both count as not active.
        QCOMPARE(check.check(program), RunState::NotActive);
        QCOMPARE(check.check(dist->path() + QStringLiteral("/missing")), RunState::NotActive);
        QProcess holder;
        // flock holds a shared lock on the program file while sleep runs. QTRY_COMPARE retries
        // until the lock is seen.
        holder.start(
            flock,
            {QStringLiteral("-s"), QStringLiteral("-o"), program, QStringLiteral("sleep"), QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        QTRY_COMPARE(check.check(program), RunState::Active);
        // Another program's file is not this program's.
        QCOMPARE(check.check(dist->path() + QStringLiteral("/setup")), RunState::NotActive);
        holder.kill();
        holder.waitForFinished();
        // The lock goes once the forked child has closed its copy too.
        QTRY_COMPARE(check.check(program), RunState::NotActive);
    }

    // With no copy of the file holding its lock, the channel decides: a
    // socket nobody listens on is no copy, one that takes the question and
    // never answers may be this program hanging.
    void runningCheckAsksTheChannel_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<int>("expected");
        QTest::newRow("stale socket") << false << int(RunState::NotActive);
        QTest::newRow("silent copy") << true << int(RunState::Active);
    }
    void runningCheckAsksTheChannel()
    {
        QFETCH(bool, listening);
        QFETCH(int, expected);
        // An empty folder means no channel place could be found, and error says why.
        const channel::Place place = channel::place();
        QVERIFY2(!place.folder.isEmpty(), qPrintable(place.error));
        QDir().mkpath(place.folder);
        const QByteArray path = QFile::encodeName(place.socketPath());
        // A socket bound at the channel's path that no running program created.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed address leaves a NUL after the copied path, as long as the path is shorter
        // than sun_path.
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        ::unlink(path.constData());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // A listening socket queues connections that no one accepts or answers; an unlistened one
        // refuses them.
        if (listening)
            QCOMPARE(::listen(fd, 4), 0);
        // cvnview is not locked, so the channel alone decides the answer.
        const RunState state = makeRunningCheck()->check(dist->path() + QStringLiteral("/cvnview"));
        ::close(fd);
        ::unlink(path.constData());
        // The data column holds an int, so the enum is compared as one.
        QCOMPARE(int(state), expected);
    }

    void desktopFolderFromUserDirs()
    {
        // Read from the user-dirs.dirs that resetDesktop wrote.
        QCOMPARE(desktopFolder(), desktopDir());
        writeFile(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n");
        QCOMPARE(desktopFolder(), QString()); // the home folder is no desktop
        QFile::remove(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs");
        // With no user-dirs.dirs, the folder falls back to Desktop in HOME.
        QCOMPARE(desktopFolder(), privateHome() + QStringLiteral("/Desktop"));
    }
};

// QTEST_MAIN creates the application object and runs each slot between init and cleanup.
QTEST_MAIN(TestInstaller)
#include "tst_installer.moc"
