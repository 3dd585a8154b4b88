// File type associations against a private desktop: desktop entries and
// mimeapps.list in the test's own XDG folders, read back by the real
// xdg-mime and checked by desktop-file-validate, the backups in the test's
// own settings store. The dialog is driven through the command as the
// menu item runs it.

#include "common/Associations.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/browser/AssociationCommand.h"
#include "cvnview/browser/DesktopEntries.h"
#include "cvnview/browser/RegFileForm.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

using namespace corvina;

namespace {

QString dataHome()
{
    // Every path in these tests is built from these two variables.
    return qEnvironmentVariable("XDG_DATA_HOME");
}

QString configHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

QString mimeApps()
{
    return configHome() + QStringLiteral("/mimeapps.list");
}

QString applications()
{
    return dataHome() + QStringLiteral("/applications");
}

bool haveTool(const char *name)
{
    // True when the tool is found on the search path; tests skip, or leave out checks, without it.
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

// What the desktop's own tool says opens type.
QString queryDefault(const QString &type)
{
    // Waits up to 30 seconds; if xdg-mime cannot start or prints nothing, the result is an empty
    // string.
    QProcess p;
    p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString backupOf(const QString &extension)
{
    TRegistry classes(RegRoot::ClassesRoot);
    if (!classes.OpenKey(QStringLiteral("\\.") + extension, false) || !classes.ValueExists(QStringLiteral("Backup")))
        return QStringLiteral("<none>");
    return classes.ReadString(QStringLiteral("Backup"));
}

// A program the entries can name: xdg-mime wants one that exists.
QString fakeProgram(const QString &name = QStringLiteral("cvnview"))
{
    // A symbolic link to /bin/true under the private root, so the entries name a real, runnable
    // program.
    const QString path = test::privateRoot() + QStringLiteral("/bin/") + name;
    QDir().mkpath(QFileInfo(path).path());
    // An old link is removed first, since linking fails when the name is already taken.
    QFile::remove(path);
    if (!QFile::link(QStringLiteral("/bin/true"), path))
        qWarning("cannot link %s", qPrintable(path));
    return path;
}

FileAssociations::Places places(const QString &program = fakeProgram())
{
    // With no argument, each call runs fakeProgram again and remakes the default link.
    return {dataHome(), configHome(), program};
}

// Another application the user had chosen before.
void writeViewer(const QString &id)
{
    test::writeFile(applications() + QLatin1Char('/') + id,
                    "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true %f\n");
}

class FakeHost : public test::BasicCommandHost {
public:
    // calls keeps the order of the player calls, which the dialog handler interleaves with
    // "shown".
    void playerNotOnTop() override { calls << QStringLiteral("off top"); }
    void playerOnTop() override { calls << QStringLiteral("on top"); }
    QStringList calls;
};

} // namespace

class TestAssociations : public QObject {
    Q_OBJECT
private slots:
    void init();
    void associateThenLetGo_data();
    void associateThenLetGo();
    void backupNeverOverwrittenNorOwn();
    void typesPointingElsewhereStay();
    void classesFollowOptions_data();
    void classesFollowOptions();
    void rmiGetsDeclaredType();
    void programPathQuoting_data();
    void programPathQuoting();
    void failureKeepsFormerDefaults_data();
    void failureKeepsFormerDefaults();
    void dialogStartsFromDefaultsAndApplies();
    void cancelChangesNothing();

private:
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestAssociations::init()
{
    // The provider and its scope persist across test functions, so the previous ones are deleted
    // first, the scope before the provider it points to.
    delete m_scope;
    delete m_dialogs;
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    QFile::remove(mimeApps());
    QFile::remove(applications()); // a file where the folder belongs
    // Wipes the desktop entries, the private MIME database and the settings store, so each test
    // starts with no associations and no backups.
    QDir(applications()).removeRecursively();
    QDir(dataHome() + QStringLiteral("/mime")).removeRecursively();
    QFile::remove(hiveFilePath(RegRoot::ClassesRoot));
    QDir().mkpath(applications());
    // Two other applications that the test data can name as former defaults.
    writeViewer(QStringLiteral("viewer.desktop"));
    writeViewer(QStringLiteral("other.desktop"));
}

void TestAssociations::associateThenLetGo_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("backup"); // JPG's, once associated

    // Without mimeapps.list, letting go must leave no file behind.
    QTest::newRow("no mimeapps.list") << false << QByteArray() << QString();
    QTest::newRow("empty file") << true << QByteArray() << QString();
    QTest::newRow("no default group") << true << QByteArray("[Added Associations]\ntext/plain=other.desktop;\n")
                                      << QString();
    // The backup keeps the former value exactly as written, trailing semicolon included.
    QTest::newRow("former default") << true
                                    << QByteArray("[Default Applications]\nimage/jpeg=viewer.desktop;\n"
                                                  "text/plain=other.desktop;\n")
                                    << "viewer.desktop;";
    // With CRLF line ends, the backup holds the value without the carriage return.
    QTest::newRow("CRLF") << true
                          << QByteArray("[Default Applications]\r\nimage/png=other.desktop\r\n"
                                        "image/jpeg=viewer.desktop\r\n\r\n[Added Associations]\r\n")
                          << "viewer.desktop";
    // Lines that are not key-value pairs, a line with an empty key and a missing final line end
    // must all survive untouched.
    QTest::newRow("garbage, no last line end")
        << true
        << QByteArray("# mine\n\x01garbage \xff\xfe line\n[Default Applications]\n= no key\ntext/plain=other.desktop")
        << QString();
    // Duplicate groups and keys: the backup joins both JPEG values, one per line.
    QTest::newRow("duplicate keys and groups")
        << true
        << QByteArray("[Default Applications]\nimage/jpeg=viewer.desktop;\n[Default Applications]\n"
                      "image/jpeg=other.desktop;\naudio/x-wav=other.desktop\n")
        << "viewer.desktop;\nother.desktop;";
    // A list of several defaults is kept whole as one backup.
    QTest::newRow("list of defaults") << true
                                      << QByteArray(
                                             "[Default Applications]\nimage/jpeg=viewer.desktop;other.desktop;\n")
                                      << "viewer.desktop;other.desktop;";
    QTest::newRow("empty default group") << true << QByteArray("[Default Applications]\n") << QString();
}

// Associating points the types at Corvina's classes and keeps the former
// default; letting go of every type puts it back and leaves mimeapps.list
// byte for byte as it was.
void TestAssociations::associateThenLetGo()
{
    if (!haveTool("xdg-mime"))
        QSKIP("xdg-mime (xdg-utils) is not installed");
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, backup);
    if (exists)
        test::writeFile(mimeApps(), before);
    // The defaults before associating, to check that letting go restores them.
    const QString formerJpg = queryDefault(QStringLiteral("image/jpeg"));
    const QString formerWav = queryDefault(QStringLiteral("audio/x-wav"));
    FileAssociations a(places());

    // apply takes the checked extensions and the options, and returns an empty string on success.
    QCOMPARE(a.apply({QStringLiteral("JPG"), QStringLiteral("WAV")}, {}), QString());
    QCOMPARE(queryDefault(QStringLiteral("image/jpeg")), QStringLiteral("CVN_Image_File.desktop"));
    QCOMPARE(queryDefault(QStringLiteral("audio/x-wav")), QStringLiteral("CVN_Audio_File.desktop"));
    QCOMPARE(a.associated(), (QSet<QString>{QStringLiteral("JPG"), QStringLiteral("WAV")}));
    QCOMPARE(backupOf(QStringLiteral("JPG")), backup);
    // What Corvina does not own is still there.
    const QByteArray during = test::readFile(mimeApps());
    // Every line of the former file that is not about these two types must still be present while
    // they are associated.
    for (const QByteArray &line : before.split('\n'))
        if (!line.contains("image/jpeg") && !line.contains("audio/x-wav"))
            QVERIFY2(during.contains(line), line.constData());

    // An empty set lets go of every type.
    QCOMPARE(a.apply({}, {}), QString());
    // The file exists again only if it existed before.
    QCOMPARE(QFile::exists(mimeApps()), exists);
    QCOMPARE(test::readFile(mimeApps()), before);
    QVERIFY(!QFile::exists(applications() + QStringLiteral("/CVN_Image_File.desktop")));
    QVERIFY(!QFile::exists(applications() + QStringLiteral("/CVN_Audio_File.desktop")));
    QCOMPARE(queryDefault(QStringLiteral("image/jpeg")), formerJpg);
    QCOMPARE(queryDefault(QStringLiteral("audio/x-wav")), formerWav);
    // Letting go also removes the backup.
    QCOMPARE(backupOf(QStringLiteral("JPG")), QStringLiteral("<none>"));
    QVERIFY(a.associated().isEmpty());
}

// A second association keeps the first backup; a type already on Corvina
// whose backup was lost never gets Corvina as its backup, so letting go
// really lets go.
void TestAssociations::backupNeverOverwrittenNorOwn()
{
    test::writeFile(mimeApps(), "[Default Applications]\nimage/jpeg=viewer.desktop;\nimage/png=other.desktop;\n");
    FileAssociations a(places());
    // JPG's former default, viewer.desktop;, becomes its backup.
    QCOMPARE(a.apply({QStringLiteral("JPG")}, {}), QString());
    // Applying again with JPG still associated leaves its first backup alone; GIF had no default,
    // so its backup is recorded as an empty string.
    QCOMPARE(a.apply({QStringLiteral("JPG"), QStringLiteral("GIF")}, {}), QString());
    QCOMPARE(backupOf(QStringLiteral("JPG")), QStringLiteral("viewer.desktop;"));
    QCOMPARE(backupOf(QStringLiteral("GIF")), QString());

    // Deletes JPG's backup by hand, as if it were lost.
    TRegistry classes(RegRoot::ClassesRoot);
    QVERIFY(classes.OpenKey(QStringLiteral("\\.JPG"), false));
    QVERIFY(classes.DeleteValue(QStringLiteral("Backup")));
    classes.CloseKey();
    // JPG already points at the image class and has no backup, so reapplying must not record the
    // class itself as the backup.
    QCOMPARE(a.apply({QStringLiteral("JPG"), QStringLiteral("GIF")}, {}), QString());
    QCOMPARE(backupOf(QStringLiteral("JPG")), QStringLiteral("<none>"));

    // Letting go of JPG with no backup removes its line entirely, while GIF stays and PNG is left
    // as it was.
    QCOMPARE(a.apply({QStringLiteral("GIF")}, {}), QString());
    const QByteArray list = test::readFile(mimeApps());
    QVERIFY2(!list.contains("image/jpeg"), list.constData());
    QVERIFY(list.contains("image/gif=CVN_Image_File.desktop;"));
    QVERIFY(list.contains("image/png=other.desktop;"));
}

// A type the user pointed elsewhere after associating is not Corvina's to
// give back; the dialog shows it unchecked.
void TestAssociations::typesPointingElsewhereStay()
{
    FileAssociations a(places());
    QCOMPARE(a.apply({QStringLiteral("JPG"), QStringLiteral("PNG")}, {}), QString());
    QByteArray list = test::readFile(mimeApps());
    // As if the user had pointed PNG at another application after associating.
    list.replace("image/png=CVN_Image_File.desktop;", "image/png=other.desktop;");
    test::writeFile(mimeApps(), list);
    // Only types that still point at the class count as associated.
    QCOMPARE(a.associated(), QSet<QString>{QStringLiteral("JPG")});

    // Reapplying JPG alone leaves the user's PNG choice in place.
    QCOMPARE(a.apply({QStringLiteral("JPG")}, {}), QString());
    QVERIFY(test::readFile(mimeApps()).contains("image/png=other.desktop;"));
    QCOMPARE(a.apply({}, {}), QString());
    // Letting go of JPG leaves only the user's PNG line.
    QCOMPARE(test::readFile(mimeApps()), QByteArray("[Default Applications]\nimage/png=other.desktop;\n"));
}

void TestAssociations::classesFollowOptions_data()
{
    QTest::addColumn<QSet<QString>>("checked");
    QTest::addColumn<bool>("quickOpen");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("printing");
    QTest::addColumn<QStringList>("imageHas");
    QTest::addColumn<QStringList>("imageLacks");
    QTest::addColumn<QStringList>("audioHas");

    // The Exec line names the default fake program under the private root's bin folder.
    const QString exec = QStringLiteral("Exec=") + test::privateRoot() + QStringLiteral("/bin/cvnview");
    // Options are quick open, editing and printing; here false, true and true. The image class is
    // written even with only WAV checked, with both actions and no MimeType line, and its Exec has
    // no extra switch.
    QTest::newRow("only WAV, defaults") << QSet<QString>{QStringLiteral("WAV")} << false << true << true
                                        << QStringList{"NoDisplay=true",       "Comment=Image File",
                                                       "Icon=image-x-generic", exec + " %f\n",
                                                       "Actions=Edit;Print;",  "Name=Edit Image",
                                                       exec + " --edit %f",    "Name=Print Image",
                                                       exec + " --print %f"}
                                        << QStringList{"MimeType"}
                                        << QStringList{"NoDisplay=true", "Comment=Audio File", "Icon=audio-x-generic",
                                                       "MimeType=audio/x-wav;\n", exec + " %f\n"};
    // With editing off, only the print action is declared.
    QTest::newRow("only WAV, no editing")
        << QSet<QString>{QStringLiteral("WAV")} << false << false << true << QStringList{"Actions=Print;"}
        << QStringList{"Edit Image", "--edit"} << QStringList{"MimeType=audio/x-wav;"};
    // Quick open adds --fastopen and drops the actions, and each class lists its own types in
    // order: bmp and tiff for images, midi for audio.
    QTest::newRow("quick open, no actions")
        << QSet<QString>{QStringLiteral("BMP"), QStringLiteral("TIF"), QStringLiteral("MID")} << true << false << false
        << QStringList{"MimeType=image/bmp;image/tiff;\n", exec + " --fastopen %f\n"}
        << QStringList{"Actions", "Desktop Action"} << QStringList{"MimeType=audio/midi;\n", exec + " --fastopen %f\n"};
}

// Both classes are written whenever one type is checked, each declaring
// its own checked types, the image class with the chosen actions.
void TestAssociations::classesFollowOptions()
{
    QFETCH(QSet<QString>, checked);
    QFETCH(bool, quickOpen);
    QFETCH(bool, editing);
    QFETCH(bool, printing);
    QFETCH(QStringList, imageHas);
    QFETCH(QStringList, imageLacks);
    QFETCH(QStringList, audioHas);
    FileAssociations a(places());
    QCOMPARE(a.apply(checked, {quickOpen, editing, printing}), QString());
    const QString imageFile = applications() + QStringLiteral("/CVN_Image_File.desktop");
    const QString audioFile = applications() + QStringLiteral("/CVN_Audio_File.desktop");
    const QByteArray image = test::readFile(imageFile);
    const QByteArray audio = test::readFile(audioFile);
    for (const QString &text : imageHas)
        QVERIFY2(image.contains(text.toUtf8()), qPrintable(text + QStringLiteral(" in\n") + image));
    for (const QString &text : imageLacks)
        QVERIFY2(!image.contains(text.toUtf8()), qPrintable(text + QStringLiteral(" in\n") + image));
    for (const QString &text : audioHas)
        QVERIFY2(audio.contains(text.toUtf8()), qPrintable(text + QStringLiteral(" in\n") + audio));
    // The desktop's own validator must accept both entries when it is installed.
    if (haveTool("desktop-file-validate")) {
        QProcess p;
        p.start(QStringLiteral("desktop-file-validate"), {imageFile, audioFile});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }
    // When update-desktop-database is installed, apply's run of it must have put the audio class
    // into the cache.
    if (haveTool("update-desktop-database"))
        QVERIFY(test::readFile(applications() + QStringLiteral("/mimeinfo.cache")).contains("CVN_Audio_File.desktop"));
}

// RIFF MIDI has no type on the system: Corvina declares one for the
// user, which goes again with the classes.
void TestAssociations::rmiGetsDeclaredType()
{
    // Runs only while RMI resolves to audio/x-rmi, the type this code declares itself.
    if (FileAssociations::mimeType(QStringLiteral("RMI")) != QLatin1String("audio/x-rmi"))
        QSKIP("the system's MIME database declares RMI itself");
    FileAssociations a(places());
    QCOMPARE(a.apply({QStringLiteral("RMI")}, {}), QString());
    // Associating RMI writes a MIME package declaring the type.
    QVERIFY(QFile::exists(a.mimePackageFile()));
    if (haveTool("update-mime-database"))
        QVERIFY(test::readFile(dataHome() + QStringLiteral("/mime/globs2")).contains("audio/x-rmi:*.rmi"));
    if (haveTool("xdg-mime"))
        QCOMPARE(queryDefault(QStringLiteral("audio/x-rmi")), QStringLiteral("CVN_Audio_File.desktop"));
    // Letting go removes the package and the glob.
    QCOMPARE(a.apply({}, {}), QString());
    QVERIFY(!QFile::exists(a.mimePackageFile()));
    QVERIFY(!test::readFile(dataHome() + QStringLiteral("/mime/globs2")).contains("audio/x-rmi"));
}

void TestAssociations::programPathQuoting_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("spaces") << "my programs/Corvina 2";
    // A % in the folder must not be read as a field code such as %f.
    QTest::newRow("percent") << "100%/x%f";
    QTest::newRow("quotes") << "it's \"here\"";
    // Backslash, dollar, backquotes and other shell characters must reach the desktop as plain
    // text.
    QTest::newRow("shell characters") << "a\\b $HOME `x` ;&|<>*?#()~";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Bilder/Ärger ß 画像");
}

// The program path reaches the desktop as one word whatever it holds:
// the entry is valid and a desktop reading it starts exactly that file.
void TestAssociations::programPathQuoting()
{
    QFETCH(QString, folder);
    // The program sits inside the odd folder, so its full path carries every awkward character.
    const QString program = fakeProgram(folder + QStringLiteral("/cvnview"));
    QVERIFY(QFileInfo::exists(program));
    FileAssociations a(places(program));
    // Quick open is on, so Exec carries --fastopen.
    QCOMPARE(a.apply({QStringLiteral("JPG")}, {true, true, true}), QString());
    const QString file = applications() + QStringLiteral("/CVN_Image_File.desktop");
    if (haveTool("desktop-file-validate")) {
        QProcess p;
        p.start(QStringLiteral("desktop-file-validate"), {file});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }
    const std::optional<DesktopEntry> entry = readDesktopEntry(file, QStringLiteral("CVN_Image_File.desktop"));
    QVERIFY(entry);
    const QString picture = QStringLiteral("/tmp/a b.jpg");
    // Expanding the entry as a desktop would, with a picture path that holds a space.
    const ExecWords words = expandExec(*entry, picture);
    QCOMPARE(words.error, QString());
    // The program path comes back as one unchanged word, and %f becomes the picture as one word
    // too.
    QCOMPARE(words.words, (QStringList{program, QStringLiteral("--fastopen"), picture}));
}

void TestAssociations::failureKeepsFormerDefaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named");
    // The error text must name the file that could not be written.
    QTest::newRow("entries cannot be written") << "applications"
                                               << "CVN_Image_File.desktop";
    QTest::newRow("read-only config folder") << "config"
                                             << "mimeapps.list";
}

// Nothing the user had stops working and the box says what failed: the
// types keep their former defaults and no backup is left behind.
void TestAssociations::failureKeepsFormerDefaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, named);
    // Root can write into a read-only folder, so for the config row under root the test runs
    // itself again as an unprivileged user with no extra groups. The argument picks just this
    // function and row, and the child must exit 0 with a PASS line for that row.
    if (fault == QLatin1String("config") && ::geteuid() == 0) {
        // Root writes into any folder: this row runs again as an ordinary user.
        QProcess child;
        child.setWorkingDirectory(QDir::tempPath());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("failureKeepsFormerDefaults:") + QLatin1String(QTest::currentDataTag())});
        QVERIFY2(child.waitForFinished(60000), "setpriv did not run");
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestAssociations::failureKeepsFormerDefaults(read-only"),
                 output.constData());
        return;
    }
    const QByteArray before = "[Default Applications]\nimage/jpeg=viewer.desktop;\n";
    test::writeFile(mimeApps(), before);
    FileAssociations a(places());
    QCOMPARE(a.apply({QStringLiteral("GIF")}, {}), QString()); // the settings store exists
    // The state after a successful association, which the failed apply must leave unchanged.
    const QByteArray associated = test::readFile(mimeApps());
    if (fault == QLatin1String("applications")) {
        // A plain file where the applications folder belongs, so desktop entries cannot be
        // written.
        QVERIFY(QDir(applications()).removeRecursively());
        test::writeFile(applications(), "a file where the folder belongs");
    } else {
        // The config folder loses write permission, so mimeapps.list cannot be replaced.
        QVERIFY(QFile::setPermissions(configHome(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    const QString error = a.apply({QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("GIF")}, {});
    // Write permission comes back before any check, since a failing check returns at once and
    // would leave the folder read-only for the tests that follow.
    QFile::setPermissions(configHome(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(error.contains(named), qPrintable(error));
    QCOMPARE(test::readFile(mimeApps()), associated);
    // The failed apply leaves no backup for the types it could not associate.
    QCOMPARE(backupOf(QStringLiteral("JPG")), QStringLiteral("<none>"));
    QCOMPARE(backupOf(QStringLiteral("PNG")), QStringLiteral("<none>"));
    // GIF, associated before the fault, stays associated.
    QCOMPARE(a.associated(), QSet<QString>{QStringLiteral("GIF")});
}

// The dialog starts with the associated types checked and the options at
// their start states, whatever was chosen before; the player steps back
// meanwhile; OK applies the marks as the user left them.
void TestAssociations::dialogStartsFromDefaultsAndApplies()
{
    FileAssociations a(places());
    // Associates JPG with quick open on and the actions off, to show the dialog ignores those
    // earlier choices.
    QCOMPARE(a.apply({QStringLiteral("JPG")}, {true, false, false}), QString());
    FakeHost host;
    AssociationCommand command(host);
    command.setPlaces(places());
    QStringList seen;
    QStringList checkedAfterSelectAll;
    // Called for each dialog the command shows; any other dialog is rejected at once.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TRegFileForm *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        host.calls << QStringLiteral("shown");
        // Records the title, the label and the number of types offered.
        seen << form->windowTitle() << form->Label1->text() << QString::number(form->RegList->count());
        for (int i = 0; i < form->RegList->count(); ++i)
            if (form->RegList->item(i)->checkState() == Qt::Checked)
                seen << form->RegList->item(i)->text();
        // The start states of quick open, editing and printing: 0, 1 and 1.
        seen << QString::number(form->QuickOpen->isChecked()) << QString::number(form->EnableEditing->isChecked())
             << QString::number(form->EnablePrinting->isChecked());
        // Button1 checks every type, all 11 of them.
        form->Button1->click();
        checkedAfterSelectAll = form->checkedExtensions().values();
        // Button2 clears every mark, so after checking BMP by hand, BMP is the only type applied.
        form->Button2->click();
        form->RegList->item(0)->setCheckState(Qt::Checked); // BMP
        form->EnablePrinting->setChecked(false);
        // Button3 accepts the dialog, and the handler returns the form's result.
        form->Button3->click();
        return form->result();
    };
    command.AssociateFileTypes1Click();
    QCOMPARE(seen,
             (QStringList{"Associate File Types",
                          "You can associate certain file types with Corvina.\nPress F1 for more information...", "11",
                          "JPG", "0", "1", "1"}));
    QCOMPARE(checkedAfterSelectAll.size(), 11);
    // The player steps aside before the dialog and comes back after it.
    QCOMPARE(host.calls, (QStringList{"off top", "shown", "on top"}));
    QCOMPARE(a.associated(), QSet<QString>{QStringLiteral("BMP")});
    const QByteArray image = test::readFile(applications() + QStringLiteral("/CVN_Image_File.desktop"));
    // Editing stays at its start state and printing was turned off by hand.
    QVERIFY(image.contains("Edit Image"));
    QVERIFY(!image.contains("Print Image"));
    // A successful apply shows no message box.
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestAssociations::cancelChangesNothing()
{
    FakeHost host;
    AssociationCommand command(host);
    command.setPlaces(places());
    // The handler assumes the only dialog shown is the form.
    m_dialogs->dialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TRegFileForm *>(dialog);
        form->Button1->click();
        // Button4 cancels after everything was checked, so nothing may be written.
        form->Button4->click();
        return form->result();
    };
    command.AssociateFileTypes1Click();
    QVERIFY(!QFile::exists(mimeApps()));
    QVERIFY(!QFile::exists(applications() + QStringLiteral("/CVN_Image_File.desktop")));
    // Even on cancel, the player steps aside and comes back.
    QCOMPARE(host.calls, (QStringList{"off top", "on top"}));
}

QTEST_MAIN(TestAssociations)
#include "tst_associations.moc"
