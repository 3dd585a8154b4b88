/*
 * Installs, uninstalls and recovers Corvina through a manifest that is saved between steps, so a
 * run killed at any point can be finished or undone. An install copies the distribution into a
 * staging folder inside the target and records the run as "copy". It then lists the staged files,
 * switches the run to "install" and renames each file into place, keeping each former file as a
 * hard link under staging/old. Shortcuts and settings follow. An uninstall first records an
 * "uninstall" run, and resumeInterruptedRun reads the recorded run's op to decide which path to
 * take again.
 */
#include "setup/Installer.h"

#include "setup/SetupPaths.h"
#include "setup/SetupTexts.h"
#include "setup/Shortcut.h"

#include "common/Dialogs.h"
#include "common/FileOperation.h"
#include "common/Logging.h"
#include "common/Registry.h"
#include "common/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace corvina::setup {

namespace {

// Fixed name inside the target, so a later run finds what a killed run left (copyStep and removal
// both delete it).
const QString kStagingName = QStringLiteral(".corvina-setup-staging");

// Plain concatenation with no cleaning: joined("/opt/corvina", "help/a.html") gives
// "/opt/corvina/help/a.html", which is why detect strips the trailing '/' from InstallDir.
QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The local 8-bit encoding of a path, as the POSIX link and rename calls and FileOperationRequest
// take it.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// False when either file cannot be described, so an unreadable file counts as different and
// copyStep asks before replacing it.
bool sameContent(const QString &a, const QString &b)
{
    ManifestFile fa, fb;
    return describeFile(a, &fa) && describeFile(b, &fb) && fa.size == fb.size && fa.sha256 == fb.sha256;
}

// An empty array when the file cannot be opened, so a missing or unreadable file never matches a
// shortcut's text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The default launcher; on failure *error gets QProcess's reason. setLauncher replaces it.
bool startDetached(const QString &program, const QString &workDir, QString *error)
{
    QProcess p;
    p.setProgram(program);
    p.setWorkingDirectory(workDir);
    if (p.startDetached())
        return true;
    *error = p.errorString();
    return false;
}

// A hive whose keys hold no value at all anywhere is removed with its lock
// file, so an uninstall leaves no empty settings behind.
bool hiveIsEmpty(TRegistry &reg, const QString &key)
{
    // With an empty key, the hive's top-level keys are walked instead. A key that cannot be opened
    // counts as empty. Example: a key with no values but a child "ZIP" holding "Action" makes the
    // whole hive non-empty.
    if (!key.isEmpty()) {
        if (!reg.OpenKey(QLatin1Char('\\') + key, false))
            return true;
        const bool hasValues = !reg.GetValueNames().isEmpty();
        // Child names are read before CloseKey, because the recursive calls reuse the same reg for
        // other keys.
        const QStringList children = reg.GetKeyNames();
        reg.CloseKey();
        if (hasValues)
            return false;
        for (const QString &c : children)
            if (!hiveIsEmpty(reg, key + QLatin1Char('\\') + c))
                return false;
        return true;
    }
    for (const QString &c : reg.GetKeyNames())
        if (!hiveIsEmpty(reg, c))
            return false;
    return true;
}

// Returns early when the hive has no file, so no TRegistry is opened on it.
void removeHiveIfEmpty(RegRoot root)
{
    const QString path = hiveFilePath(root);
    if (!QFileInfo::exists(path))
        return;
    TRegistry reg(root);
    if (!hiveIsEmpty(reg, QString()))
        return;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
    // rmdir only succeeds on an empty directory, so it stays while any other hive file is there.
    QDir().rmdir(registryDirectory());
}

} // namespace

// The step names are the literals passed here, such as "staged" or "place:3" for the third renamed
// file.
void checkpoint(const char *step)
{
    // Read once, on the first call in the process.
    static const QByteArray at = qgetenv("CORVINA_SETUP_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::kill(::getpid(), SIGKILL);
}

// The source path is cleaned once, so sameFolder and joined see one form of it. running and
// associations are kept as plain pointers and must outlive the Installer.
Installer::Installer(const QString &sourceFolder, RunningCheck *running, AssociationRemover *associations)
    : m_source(QDir::cleanPath(sourceFolder))
    , m_running(running)
    , m_associations(associations)
    , m_launcher(&startDetached)
{
}

// Eight subkeys come first and the parent key last, so each child is deleted before its parent.
QStringList Installer::settingsKeysToRemove()
{
    QStringList keys;
    for (const char *sub : {"Bookmark", "Conversion", "Files", "General", "Image", "Playback", "Target History", "ZIP"})
        keys.append(settingsKey(QLatin1Char('\\') + QString::fromLatin1(sub)));
    keys.append(settingsKey());
    return keys;
}

// Returns all defaults when the settings key is absent. keyExists can be true while installed is
// false: a value is missing, has another type, or cvnview is not in the folder.
Detection Installer::detect() const
{
    Detection d;
    TRegistry reg;
    if (!reg.OpenKey(settingsKey(), false))
        return d;
    d.keyExists = true;
    // Checked before reading, because ReadString's result alone does not tell a missing value from
    // an empty one.
    const bool hasVersion = reg.ValueExists(QStringLiteral("Version"));
    const bool hasDir = reg.ValueExists(QStringLiteral("InstallDir"));
    try {
        d.version = reg.ReadString(QStringLiteral("Version"));
        d.installDir = reg.ReadString(QStringLiteral("InstallDir"));
    } catch (const RegistryError &) {
        return d; // a value of another type is no install
    }
    // "/opt/corvina/" becomes "/opt/corvina", matching the '/' that writeSettings appends. A lone
    // "/" is kept.
    if (d.installDir.size() > 1 && d.installDir.endsWith(QLatin1Char('/')))
        d.installDir.chop(1);
    d.installed =
        hasVersion && hasDir && !d.installDir.isEmpty() && QFileInfo(joined(d.installDir, kProgramName)).isFile();
    return d;
}

bool Installer::prepareInstall(QString *targetDir)
{
    // The version compare ignores case. Any other version, older or newer, is offered as an
    // upgrade. The proposed folder is the recorded InstallDir whenever one is set, even when
    // installed is false.
    const Detection d = detect();
    if (d.installed) {
        const QString question = d.version.compare(kProductVersion, Qt::CaseInsensitive) == 0
            ? QStringLiteral("Reinstall?")
            : QStringLiteral("Upgrade to version ") + kProductVersion + QLatin1Char('?');
        if (!Dialogs::confirm(QStringLiteral("Corvina v") + d.version + QStringLiteral(" is already installed\nin ")
                              + d.installDir + QStringLiteral("\n\n") + question))
            return false;
    }
    *targetDir = d.installDir.isEmpty() ? defaultTargetDir() : d.installDir;
    return true;
}

InstallOutcome Installer::install(const QString &typedTarget, const ShortcutChoice &shortcuts)
{
    // An empty result, a folder that cannot be made, or a path that is not a directory all return
    // StayOpen, so the user can type another folder.
    const QString target = normalizeTarget(typedTarget);
    if (target.isEmpty() || !QDir().mkpath(target) || !QFileInfo(target).isDir()) {
        Dialogs::error(QStringLiteral("Cannot create ") + (target.isEmpty() ? typedTarget : target)
                       + QStringLiteral("!\nInstallation aborted."));
        return InstallOutcome::StayOpen;
    }
    QStringList warnings;
    // Messages are collected rather than shown at once, so each reason appears before the final
    // failure or success.
    const bool copied = copyStep(target, shortcuts, &warnings);
    // Each reason first, also when it made the install fail.
    for (const QString &w : warnings)
        Dialogs::warning(w);
    if (!copied) {
        Dialogs::error(QStringLiteral("Installation failed."));
        return InstallOutcome::Closed;
    }
    if (!Dialogs::confirm(QStringLiteral("Installation completed.\r\n\nRun Corvina now?")))
        return InstallOutcome::Closed;
    // The program starts with the target as its working folder.
    const QString program = joined(target, kProgramName);
    QString error;
    if (!m_launcher(program, target, &error)) {
        Dialogs::error(QStringLiteral("Cannot start ") + program + QStringLiteral(":\n") + error);
        return InstallOutcome::Closed;
    }
    return InstallOutcome::ProgramStarted;
}

// The distribution's files as paths relative to its folder, the help
// folder walked file by file, so each one is staged and renamed alone.
QStringList Installer::expandedNames() const
{
    QStringList names;
    for (const DistributionItem &item : kDistribution) {
        const QString path = joined(m_source, item.name);
        if (item.folder) {
            if (!QFileInfo(path).isDir())
                continue;
            // Only files are listed, hidden ones included, so an empty subfolder is not installed.
            QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            QStringList inside;
            while (it.hasNext())
                inside.append(QDir(m_source).relativeFilePath(it.next()));
            // Sorted so the order does not depend on directory listing order. The manifest names
            // and the place:N checkpoints follow this order.
            inside.sort();
            names += inside;
        } else if (QFileInfo(path).isFile()) {
            names.append(item.name);
        }
    }
    return names;
}

bool Installer::waitUntilNotRunning(const QString &installDir)
{
    // Only RunState::Active blocks. After each OK the check runs again. Cancel, or any answer
    // other than OK, gives up.
    while (m_running->check(joined(installDir, kProgramName)) == RunState::Active) {
        const int answer = Dialogs::ask(
            MsgKind::Error, QStringLiteral("Corvina is currently active!\nPlease close Corvina before continuing..."),
            MbOk | MbCancel);
        if (answer != MbOk)
            return false;
    }
    return true;
}

bool Installer::copyStep(const QString &target, const ShortcutChoice &shortcuts, QStringList *warnings)
{
    // Every check up to the conflict questions runs before anything is written, so refusing at any
    // of them leaves the target untouched.
    if (sameFolder(m_source, target)) {
        Dialogs::error(QStringLiteral("Source directory cannot be same as target directory!"));
        return false;
    }
    for (const DistributionItem &item : kDistribution) {
        const QFileInfo info(joined(m_source, item.name));
        if (item.required && !(item.folder ? info.isDir() : info.isFile())) {
            Dialogs::error(QStringLiteral("Cannot find ") + info.filePath()
                           + QStringLiteral("!\nThe distribution folder is incomplete."));
            return false;
        }
    }
    if (!waitUntilNotRunning(target))
        return false;

    bool manifestOk = true;
    Manifest manifest = loadManifest(&manifestOk);
    const QStringList names = expandedNames();
    // Never replace what no earlier install made without asking.
    for (const QString &name : names) {
        const QString dest = joined(target, name);
        // Skipped when the destination is absent, already listed in the manifest, or identical to
        // the new file.
        if (!QFileInfo::exists(dest) || manifest.file(dest) || sameContent(dest, joined(m_source, name)))
            continue;
        if (!Dialogs::confirm(dest + QStringLiteral("\nwas not installed by Corvina Setup.\n\nReplace it?")))
            return false;
    }

    const QString staging = joined(target, kStagingName);
    QDir(staging).removeRecursively(); // left by a run that died before it was recorded
    // Makes every parent folder under staging/new, so each copy below has an existing folder to
    // write into. A failure removes the partial staging.
    for (const QString &name : names)
        if (!QDir().mkpath(QFileInfo(joined(staging + QStringLiteral("/new"), name)).path())) {
            Dialogs::error(QStringLiteral("Cannot create ") + staging + QLatin1Char('!'));
            QDir(staging).removeRecursively();
            return false;
        }
    // The last field is applications: a start menu choice and a programs choice both mean the one
    // applications folder.
    manifest.run = ManifestRun{QStringLiteral("copy"),
                               target,
                               staging,
                               names,
                               {},
                               shortcuts.desktop,
                               shortcuts.startMenu || shortcuts.programs};
    // Copies of the manifest entries these paths already had, so undoPlacing can give the manifest
    // its former state back.
    for (const QString &name : names)
        if (const ManifestFile *f = manifest.file(joined(target, name)))
            manifest.run.previous.append(*f);
    // Saved before any file is copied, so a kill after "staged" leaves a recorded run that
    // resumeInterruptedRun finds.
    if (!saveManifest(manifest)) {
        Dialogs::error(QStringLiteral("Cannot write ") + manifestPath() + QLatin1Char('!'));
        QDir(staging).removeRecursively();
        return false;
    }
    checkpoint("staged");

    FileOperationRequest request;
    request.function = FO_COPY;
    // FOF_MULTIDESTFILES pairs the i-th source with the i-th destination.
    request.flags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION;
    for (const QString &name : names) {
        request.sources.append(native(joined(m_source, name)));
        request.destinations.append(native(joined(staging + QStringLiteral("/new"), name)));
    }
    // On a failed copy the run record is cleared, so no later start offers to finish it. The
    // save's result is not checked.
    if (fileOperation(request) != 0) {
        QDir(staging).removeRecursively();
        manifest.run = {};
        saveManifest(manifest);
        return false;
    }
    checkpoint("copied");
    return finishInstall(manifest, warnings);
}

// From the copy on: rename each staged file over its place (the former one
// kept as a hard link in staging/old until the end), then shortcuts and
// settings. A run resumed after a kill comes back in here.
bool Installer::finishInstall(Manifest &manifest, QStringList *warnings)
{
    // Only a "copy" run lists its staged files. A resumed "install" run already did, and goes
    // straight to placing.
    if (manifest.run.op != QLatin1String("install")) {
        // The staged copies are what will be placed: list them once, before
        // the first rename, so a killed run can be finished or undone.
        for (const QString &name : manifest.run.names) {
            ManifestFile described;
            if (!describeFile(joined(manifest.run.staging + QStringLiteral("/new"), name), &described)) {
                // The op is still "copy" here, so undoPlacing only drops the staging and the run
                // record, and no target file is touched.
                undoPlacing(manifest);
                return false;
            }
            described.path = joined(manifest.run.target, name);
            manifest.addFile(described);
        }
        manifest.run.op = QStringLiteral("install");
        // If this save fails, undoPlacing sees "install" but every staged file still exists, so it
        // only restores manifest entries and moves no file.
        if (!saveManifest(manifest)) {
            undoPlacing(manifest);
            return false;
        }
    }
    if (!placeFiles(manifest)) {
        undoPlacing(manifest);
        return false;
    }
    // Copied before the run record is cleared below.
    const QString target = manifest.run.target;
    const QString staging = manifest.run.staging;
    checkpoint("placed");
    // Shortcut problems only add warnings and never fail the install.
    makeShortcuts(manifest, warnings);
    checkpoint("shortcuts");
    const bool settingsOk = writeSettings(manifest, target, warnings);
    manifest.installDir = target;
    manifest.run = {};
    if (!saveManifest(manifest))
        warnings->append(QStringLiteral("Cannot write ") + manifestPath() + QLatin1Char('!'));
    // The former files stay in staging until the run is recorded as done,
    // so undo can put them back up to that moment.
    QDir(staging).removeRecursively();
    // The install fails when settings could not be written, even though every file is already in
    // place.
    return settingsOk;
}

// For each name, a missing staged file is accepted only if the destination already exists, meaning
// a cut-short run renamed it. Otherwise placing fails.
bool Installer::placeFiles(Manifest &manifest)
{
    const QString target = manifest.run.target;
    const QString fresh = manifest.run.staging + QStringLiteral("/new");
    const QString old = manifest.run.staging + QStringLiteral("/old");
    int n = 0;
    for (const QString &name : manifest.run.names) {
        const QString staged = joined(fresh, name);
        const QString dest = joined(target, name);
        if (!QFileInfo::exists(staged)) {
            if (!QFileInfo(dest).isFile())
                return false; // neither staged nor placed
            continue; // placed by the run that was cut short
        }
        QStringList missing; // below the target, outermost first
        // Example: target /opt/c and dest /opt/c/help/img/x.png with neither folder present gives
        // missing = [/opt/c/help, /opt/c/help/img]. The walk stops at the target or at the first
        // existing folder.
        for (QString f = QFileInfo(dest).path(); f != target && !QFileInfo::exists(f); f = QFileInfo(f).path())
            missing.prepend(f);
        for (const QString &f : missing) {
            if (!QDir().mkdir(f))
                return false;
            manifest.addFolder(f);
        }
        // New folders are recorded and saved before the rename, so undo or uninstall can remove
        // them even after a kill.
        if (!missing.isEmpty() && !saveManifest(manifest))
            return false;
        if (QFileInfo::exists(dest)) {
            const QString backup = joined(old, name);
            QDir().mkpath(QFileInfo(backup).path());
            // An existing backup is kept. It was linked before a kill and still holds the former
            // file, while dest may not.
            if (!QFileInfo::exists(backup) && ::link(native(dest).constData(), native(backup).constData()) != 0)
                return false;
        }
        // The rename replaces the destination in one step. The hard link above keeps the former
        // content reachable for undo.
        if (::rename(native(staged).constData(), native(dest).constData()) != 0)
            return false;
        checkpoint(QStringLiteral("place:%1").arg(++n).toLatin1().constData());
    }
    return true;
}

// Puts every former file back and removes the new ones, so the former
// install (or none) is what remains.
void Installer::undoPlacing(Manifest &manifest)
{
    const QString target = manifest.run.target;
    const QString fresh = manifest.run.staging + QStringLiteral("/new");
    const QString old = manifest.run.staging + QStringLiteral("/old");
    // Only an "install" run may have moved target files. For a "copy" run, only the staging and
    // the run record go.
    if (manifest.run.op == QLatin1String("install")) {
        for (const QString &name : manifest.run.names) {
            const QString dest = joined(target, name);
            // The destination's entry goes back to its previous one, or is dropped when the file
            // is new to this run.
            manifest.files.removeIf([&](const ManifestFile &f) { return f.path == dest; });
            for (const ManifestFile &f : manifest.run.previous)
                if (f.path == dest)
                    manifest.files.append(f);
            if (QFileInfo::exists(joined(fresh, name)))
                continue; // never placed: the target's file was not touched
            // A backup means a former file existed, and it is renamed back over the new one.
            // Otherwise the new file is deleted. Neither result is checked.
            const QString backup = joined(old, name);
            if (QFileInfo::exists(backup))
                ::rename(native(backup).constData(), native(dest).constData());
            else
                QFile::remove(dest);
        }
        // Walked from the end, so a folder recorded after its parent is tried first. Only folders
        // under the target are tried, and rmdir succeeds only on empty ones.
        for (qsizetype i = manifest.folders.size() - 1; i >= 0; --i)
            if (manifest.folders.at(i).startsWith(target + QLatin1Char('/')) && QDir().rmdir(manifest.folders.at(i)))
                manifest.folders.removeAt(i);
        // Undoing a first install: its shortcuts would point at nothing.
        if (!QFileInfo::exists(joined(target, kProgramName))) {
            // Only a shortcut whose text is exactly what this target's shortcut would be gets
            // removed, so an edited one or one for another folder stays.
            const QByteArray ours = shortcutText(target);
            // The default locations are added because a kill can come after writing a shortcut but
            // before recording it.
            QStringList candidates = manifest.shortcuts; // and those the run may have made unrecorded
            if (manifest.run.desktop && !desktopFolder().isEmpty())
                candidates.append(joined(desktopFolder(), kShortcutName));
            if (manifest.run.applications)
                candidates.append(joined(applicationsFolder(), kShortcutName));
            for (const QString &shortcut : candidates)
                if (readAll(shortcut) == ours && QFile::remove(shortcut))
                    manifest.shortcuts.removeAll(shortcut);
        }
    }
    // When undoing leaves the manifest empty, as after a first install, the manifest file itself
    // is deleted.
    QDir(manifest.run.staging).removeRecursively();
    manifest.run = {};
    if (manifest.empty())
        removeManifest();
    else
        saveManifest(manifest);
}

void Installer::makeShortcuts(Manifest &manifest, QStringList *warnings)
{
    QStringList folders;
    if (manifest.run.desktop) {
        const QString desktop = desktopFolder();
        // An empty desktop folder only adds a warning. The applications folder is still used.
        if (desktop.isEmpty())
            warnings->append(QStringLiteral("Cannot create the shortcut on the desktop:\nthere is no desktop folder."));
        else
            folders.append(desktop);
    }
    if (manifest.run.applications)
        folders.append(applicationsFolder());
    bool applications = false;
    for (const QString &folder : folders) {
        const QString path = joined(folder, kShortcutName);
        // The user is asked only about a file that is neither recorded nor identical to this
        // target's shortcut. Declining skips that folder.
        if (QFileInfo::exists(path) && !manifest.shortcuts.contains(path)
            && readAll(path) != shortcutText(manifest.run.target)
            && !Dialogs::confirm(path + QStringLiteral("\nwas not made by Corvina Setup.\n\nReplace it?")))
            continue;
        QString error;
        if (!writeShortcut(folder, manifest.run.target, &error)) {
            warnings->append(QStringLiteral("Cannot create the shortcut ") + path + QStringLiteral(":\n") + error);
            continue;
        }
        manifest.addShortcut(path);
        // The applications folder is refreshed only when a shortcut was actually written there.
        applications = applications || folder == applicationsFolder();
    }
    if (applications)
        refreshApplicationsFolder(applicationsFolder());
}

bool Installer::writeSettings(Manifest &manifest, const QString &target, QStringList *warnings)
{
    // kind selects the writer: 0 writes an empty string, 1 writes a Boolean from number != 0, and
    // 2 writes number as an integer.
    struct Row {
        const char *key;
        const char *name;
        int kind; // 0 string, 1 Boolean, 2 integer
        int number;
    };
    static const Row rows[] = {
        {"Files", "ConfirmFileDrop", 1, 1}, {"Conversion", "PromptOverwrite", 1, 1},
        {"ZIP", "Filename", 0, 0},          {"ZIP", "Action", 2, 0},
        {"ZIP", "Compression", 2, 0},       {"ZIP", "SpanDisks", 1, 0},
        {"ZIP", "ClearDisks", 1, 0},        {"ZIP", "RecurseFolders", 1, 1},
        {"ZIP", "MoveFiles", 1, 0},         {"ZIP", "IncludeDirEntries", 1, 0},
        {"ZIP", "IncludeVolume", 1, 0},     {"ZIP", "IncludeHidden", 1, 0},
        {"ZIP", "Overwrite", 1, 0},         {"ZIP", "UseFoldernames", 1, 1},
        {"ZIP", "ExtractDir", 0, 0},
    };
    // Any RegistryError ends the writing with a warning, and the install reports failure.
    try {
        // One locked write per key.
        RegistryBatch root(RegRoot::CurrentUser, settingsKey());
        root.writeString(QStringLiteral("Version"), kProductVersion);
        // Stored with a trailing '/', which detect removes again.
        root.writeString(QStringLiteral("InstallDir"), target + QLatin1Char('/'));
        root.commit();
        manifest.addEntry(settingsKey(), QStringLiteral("Version"));
        manifest.addEntry(settingsKey(), QStringLiteral("InstallDir"));
        // Only values not present yet are written, so settings the user changed survive a
        // reinstall. Example: with ZIP\Compression already set, only the other ZIP rows are
        // written, and only those get manifest entries.
        for (const char *sub : {"Files", "Conversion", "ZIP"}) {
            const QString key = settingsKey(QLatin1Char('\\') + QString::fromLatin1(sub));
            QStringList present;
            TRegistry reg;
            if (reg.OpenKey(key, false))
                present = reg.GetValueNames();
            RegistryBatch batch(RegRoot::CurrentUser, key);
            for (const Row &row : rows) {
                const QString name = QString::fromLatin1(row.name);
                // Names are compared without case, so a value stored with other capitals is not
                // written twice.
                if (qstrcmp(row.key, sub) != 0 || present.contains(name, Qt::CaseInsensitive))
                    continue;
                if (row.kind == 0)
                    batch.writeString(name, QString());
                else if (row.kind == 1)
                    batch.writeBool(name, row.number != 0);
                else
                    batch.writeInteger(name, row.number);
                manifest.addEntry(key, name);
            }
            // Each key is committed as one batch, even when none of its rows was written.
            batch.commit();
        }
    } catch (const RegistryError &e) {
        warnings->append(QStringLiteral("Cannot write the settings:\n") + e.message());
        return false;
    }
    return true;
}

void Installer::uninstall()
{
    const Detection d = detect();
    // Nothing is removed unless detect finds a complete install.
    if (!d.installed) {
        Dialogs::information(QStringLiteral("Program is not installed yet!"));
        return;
    }
    if (!Dialogs::confirm(QStringLiteral("Corvina v") + d.version + QStringLiteral(" found\ninstalled in ")
                          + d.installDir + QStringLiteral("\n\nAre you sure that you want to uninstall it? ")))
        return;
    if (removal(d.installDir))
        Dialogs::information(QStringLiteral("Program have been removed successfully."));
    else
        Dialogs::warning(
            QStringLiteral("Warning: Cannot remove files completely!\nPlease delete the files manually..."));
}

// Each key is tried even after a failure, and any failed delete makes the result false.
bool Installer::removeSettings()
{
    bool ok = true;
    TRegistry user;
    for (const QString &key : settingsKeysToRemove())
        if (user.KeyExists(key) && !user.DeleteKey(key))
            ok = false;
    // Keys neither program writes, deleted where some other tool left them.
    const struct {
        RegRoot root;
        const char *key;
    } foreign[] = {{RegRoot::ClassesRoot, "\\Folder\\Shell\\Corvina"},
                   {RegRoot::LocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvina"}};
    for (const auto &f : foreign) {
        // Hives without a file are skipped, so no TRegistry is opened on them.
        if (!QFileInfo::exists(hiveFilePath(f.root)))
            continue;
        TRegistry reg(f.root);
        const QString key = QString::fromLatin1(f.key);
        if (reg.KeyExists(key) && !reg.DeleteKey(key))
            ok = false;
    }
    return ok;
}

bool Installer::removal(const QString &installDir)
{
    // The run is recorded before anything is removed, so a kill at any later step is offered for
    // finishing on the next start.
    if (!waitUntilNotRunning(installDir))
        return false;
    Manifest manifest = loadManifest();
    manifest.run = ManifestRun{QStringLiteral("uninstall"), installDir, QString(), {}, {}, false, false};
    saveManifest(manifest);
    checkpoint("uninstall-marked");

    bool ok = removeSettings();
    checkpoint("settings-removed");
    // A failure here makes the uninstall end with its warning, but the other steps still run.
    if (!m_associations->removeAssociations())
        ok = false;
    for (RegRoot root : {RegRoot::CurrentUser, RegRoot::ClassesRoot, RegRoot::LocalMachine})
        removeHiveIfEmpty(root);

    bool applications = false;
    // Iterates over a copy, because entries are removed from manifest.shortcuts inside the loop.
    for (const QString &shortcut : QStringList(manifest.shortcuts)) {
        // exists follows links and is false for a broken one, so isSymLink is checked too. A
        // shortcut that is already gone is dropped from the list without a delete.
        if (QFileInfo(shortcut).isSymLink() || QFileInfo::exists(shortcut)) {
            if (!QFile::remove(shortcut)) {
                ok = false;
                continue;
            }
        }
        manifest.shortcuts.removeAll(shortcut);
        applications = applications || QFileInfo(shortcut).path() == applicationsFolder();
    }
    if (applications)
        refreshApplicationsFolder(applicationsFolder());
    saveManifest(manifest);
    checkpoint("shortcuts-removed");

    // A copy no manifest lists (made by another installer) is not deleted
    // blindly: the user is told to remove it.
    if (manifest.files.isEmpty() && QFileInfo::exists(joined(installDir, kProgramName)))
        ok = false;
    FileOperationRequest request;
    request.function = FO_DELETE;
    request.flags = FOF_NOCONFIRMATION | FOF_SILENT;
    // The file named kSetupName in the install folder is never deleted and stays listed, so the
    // manifest is not empty after a clean uninstall.
    const QString kept = joined(manifest.installDir.isEmpty() ? installDir : manifest.installDir, kSetupName);
    for (const ManifestFile &f : manifest.files)
        if (f.path != kept && QFileInfo::exists(f.path))
            request.sources.append(native(f.path));
    QDir(joined(installDir, kStagingName)).removeRecursively(); // left if killed at the very end
    if (!request.sources.isEmpty() && fileOperation(request) != 0)
        ok = false;
    // Entries stay only for files that still exist, so a failed delete remains listed for a later
    // uninstall.
    manifest.files.removeIf([&](const ManifestFile &f) { return f.path != kept && !QFileInfo::exists(f.path); });
    // Walked from the end, so inner folders go before their parents. A folder that is already gone
    // is dropped, and one that cannot be removed keeps ok false.
    for (qsizetype i = manifest.folders.size() - 1; i >= 0; --i) {
        const QString folder = manifest.folders.at(i);
        if (!QFileInfo::exists(folder) || QDir().rmdir(folder))
            manifest.folders.removeAt(i);
        else
            ok = false;
    }
    checkpoint("files-removed");

    if (ok) {
        // Everything listed is gone but setup itself, which stays.
        if (!removeManifest())
            ok = false;
        QDir().rmdir(stateFolder()); // fails while the run lock is there
    } else {
        // Saved with the "uninstall" run still recorded, so the next start offers to finish it.
        saveManifest(manifest);
    }
    return ok;
}

void Installer::resumeInterruptedRun()
{
    bool readable = true;
    Manifest manifest = loadManifest(&readable);
    // With a damaged manifest no run is resumed or undone, and copyStep will ask about every
    // existing file.
    if (!readable) {
        Dialogs::warning(QStringLiteral("The list of installed files ") + manifestPath()
                         + QStringLiteral(" is damaged.\nSetup will ask before replacing any file."));
        return;
    }
    const QString op = manifest.run.op;
    // The question comes before the branch, so the answer applies to both "copy" and "install"
    // runs.
    if (op == QLatin1String("copy") || op == QLatin1String("install")) {
        const bool finish =
            Dialogs::confirm(QStringLiteral("A previous run of Corvina Setup did not finish installing into\n")
                             + manifest.run.target + QStringLiteral("\n\nFinish the installation now? (No undoes it)"));
        if (op == QLatin1String("copy")) {
            // Cut short during the copy: nothing was placed, the staging goes.
            const ManifestRun run = manifest.run;
            undoPlacing(manifest);
            if (!finish) {
                Dialogs::information(QStringLiteral("The interrupted installation was undone."));
                return;
            }
            QStringList warnings;
            // Passing applications as programs, with startMenu false, reproduces the recorded
            // flag, since copyStep ORs the two together.
            const bool ok = copyStep(run.target, ShortcutChoice{run.desktop, false, run.applications}, &warnings);
            for (const QString &w : warnings)
                Dialogs::warning(w);
            Dialogs::information(ok ? QStringLiteral("Installation completed.")
                                    : QStringLiteral("Installation failed."));
            return;
        }
        if (!finish) {
            undoPlacing(manifest);
            Dialogs::information(QStringLiteral("The interrupted installation was undone."));
            return;
        }
        QStringList warnings;
        // placeFiles skips files the killed run already renamed, and keeps the backups it already
        // made.
        const bool ok = finishInstall(manifest, &warnings);
        for (const QString &w : warnings)
            Dialogs::warning(w);
        Dialogs::information(ok ? QStringLiteral("Installation completed.") : QStringLiteral("Installation failed."));
    } else if (op == QLatin1String("uninstall")) {
        // A run with any other op, including none, needs nothing and is passed over.
        if (!Dialogs::confirm(QStringLiteral("A previous uninstall of Corvina from\n") + manifest.run.target
                              + QStringLiteral("\ndid not finish.\n\nFinish it now?")))
            return;
        if (removal(manifest.run.target))
            Dialogs::information(QStringLiteral("Program have been removed successfully."));
        else
            Dialogs::warning(
                QStringLiteral("Warning: Cannot remove files completely!\nPlease delete the files manually..."));
    }
}

} // namespace corvina::setup
