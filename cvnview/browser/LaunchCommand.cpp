/*
 * Carries out the browser's launch commands for a CommandHost. Each Click handler reads the
 * current file or folder from the host and checks it. It may then show one of the launch dialogs,
 * turn the choice into a LaunchRequest started through the Launcher, and report any failure with
 * Dialogs. The launcher, file manager bus and removable media come through LaunchServices, and an
 * owned real one is created for each left null. Folders are first shown through the file manager
 * bus; when that answers with an error, the desktop's default folder application is started
 * instead, and m_alive guards that late answer.
 */
#include "cvnview/browser/LaunchCommand.h"

#include "common/AppState.h"
#include "common/BusyPointer.h"
#include "common/Dialogs.h"
#include "cvnview/browser/DesktopEntries.h"
#include "cvnview/browser/FileManagerBus.h"
#include "cvnview/browser/LaunchForms.h"
#include "cvnview/browser/Launcher.h"
#include "cvnview/browser/NetworkDrives.h"
#include "cvnview/browser/RemovableMedia.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QObject>
#include <QUrl>

namespace corvina {

namespace {

// The folder without its trailing '/', as a file manager names it.
QString withoutSlash(const QString &folder)
{
    // A lone '/' is kept, so the root folder is never emptied: '/' stays '/', and '/home/a/'
    // becomes '/home/a'.
    return folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

} // namespace

// The raw pointers end up on the given service or on the owned one, so later code uses them
// without null checks. A given service is only pointed to, so it has to outlive this command.
LaunchCommand::LaunchCommand(CommandHost &host, LaunchServices services)
    : HostedCommand(host)
{
    if (!services.launcher)
        m_ownLauncher = std::make_unique<SystemLauncher>();
    if (!services.fileManager)
        m_ownFileManager = std::make_unique<DBusFileManager>();
    if (!services.media)
        m_ownMedia = std::make_unique<SysfsRemovableMedia>();
    m_launcher = services.launcher ? services.launcher : m_ownLauncher.get();
    m_fileManager = services.fileManager ? services.fileManager : m_ownFileManager.get();
    m_media = services.media ? services.media : m_ownMedia.get();
}

LaunchCommand::~LaunchCommand() = default;

void LaunchCommand::start(const LaunchRequest &request, const QString &what)
{
    // An empty optional means the program started, so there is nothing to show.
    if (const std::optional<QString> failure = m_launcher->start(request))
        Dialogs::error(QObject::tr("%1 could not be started: %2").arg(what, *failure), m_host.dialogParent());
}

void LaunchCommand::Defaultprogram1Click()
{
    // Takes the app state's current file, not the focused listing entry that Open With uses.
    const QString file = m_host.appState().currentFile();
    QWidget *parent = m_host.dialogParent();
    if (file.isEmpty()) {
        Dialogs::information(QObject::tr("Please select file(s) first"), parent);
        return;
    }
    // The file may have gone since it was listed; handing a missing path to the opener would give
    // no clear message.
    if (!QFileInfo::exists(file)) {
        Dialogs::error(QObject::tr("\"%1\" does not exist any more.").arg(file), parent);
        return;
    }
    // The desktop's opener fails without a word when no program is set up
    // for the type, so that is checked here.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    if (!ApplicationDatabase(XdgDirs::fromEnvironment()).defaultFor(type)) {
        Dialogs::information(QObject::tr("No program is associated with \"%1\" (%2).\nChoose one with Open With, Other "
                                         "Program.")
                                 .arg(QFileInfo(file).fileName(), type.comment()),
                             parent);
        return;
    }
    // False means neither desktop services nor an xdg-open found on the path opened the URL. The
    // browser's current folder becomes the working folder.
    if (!m_launcher->openUrl(QUrl::fromLocalFile(file), m_host.currentFolder()))
        Dialogs::error(QObject::tr("\"%1\" could not be handed to its program: the desktop's opener (xdg-open) is "
                                   "missing.")
                           .arg(file),
                       parent);
}

void LaunchCommand::Otherprogram1Click()
{
    const std::optional<ListedFile> focused = m_host.focusedFile();
    QWidget *parent = m_host.dialogParent();
    if (!focused) {
        Dialogs::information(QObject::tr("Please select file(s) first"), parent);
        return;
    }
    // A folder path may end in '/', and then QFileInfo gives an empty file name; stripping it lets
    // the form show the folder's own name.
    const QString file = withoutSlash(focused->path);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    const QList<DesktopEntry> programs = ApplicationDatabase(XdgDirs::fromEnvironment()).applicationsFor(type);
    TOpenWithForm form(QFileInfo(file).fileName(), type.comment(), programs, parent);
    if (Dialogs::exec(&form) != QDialog::Accepted)
        return;
    const QString folder = m_host.currentFolder();
    // programIndex is -1 when a command line was typed, so the row decides between a desktop entry
    // and the typed command.
    const int row = form.programIndex();
    const TypedCommand chosen = row >= 0 ? applicationRequest(*m_launcher, programs.at(row), file, folder)
                                         : commandLineRequest(*m_launcher, form.commandLine(), file, folder);
    if (!chosen.request) {
        Dialogs::error(chosen.error, parent);
        return;
    }
    // An error names the entry's program name, or for a typed command the file name of the
    // resolved program.
    start(*chosen.request, row >= 0 ? programs.at(row).name : QFileInfo(chosen.request->program).fileName());
}

void LaunchCommand::ExploreFolderClick()
{
    // The current file may itself be a folder; explore reports an error when it is not one.
    const QString folder = m_host.appState().currentFile();
    if (folder.isEmpty()) {
        Dialogs::information(QObject::tr("Please select file(s) first"), m_host.dialogParent());
        return;
    }
    explore(folder);
}

void LaunchCommand::Explorefromhere1Click()
{
    explore(m_host.currentFolder());
}

void LaunchCommand::Explo1Click()
{
    const QString current = m_host.currentFolder();
    std::optional<QString> folder;
    // A set asker replaces the folder picker. A cancelled or empty answer does nothing.
    if (m_askFolder)
        folder = m_askFolder(current);
    else
        folder = Dialogs::folder(QObject::tr("Explore directory"), current, m_host.dialogParent());
    if (folder && !folder->isEmpty())
        explore(*folder);
}

void LaunchCommand::explore(const QString &path)
{
    const QString folder = withoutSlash(path);
    if (!QFileInfo(folder).isDir()) {
        Dialogs::error(QObject::tr("The folder \"%1\" does not exist.").arg(folder), m_host.dialogParent());
        return;
    }
    // The file manager is given a fully encoded file URI, so special characters in the path
    // survive.
    const QString uri = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    // The answer may come after this command is gone.
    std::weak_ptr<int> alive = m_alive;
    // The callback captures this, and alive expires when the command and its m_alive are
    // destroyed. A late error answer then skips the fallback instead of touching a dead object. An
    // empty error means the folder was shown.
    m_fileManager->showFolders({uri}, [this, alive, folder](const QString &error) {
        if (!error.isEmpty() && alive.lock())
            exploreWithDefaultApplication(folder);
    });
}

void LaunchCommand::exploreWithDefaultApplication(const QString &folder)
{
    // Asks the XDG application database for the default handler of inode/directory, the MIME type
    // of folders.
    const std::optional<DesktopEntry> manager =
        ApplicationDatabase(XdgDirs::fromEnvironment())
            .defaultFor(QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")));
    if (!manager) {
        Dialogs::error(QObject::tr("No file manager was found to show \"%1\".").arg(folder), m_host.dialogParent());
        return;
    }
    // No working folder is given, so the program runs in the browser's own.
    const TypedCommand request = applicationRequest(*m_launcher, *manager, folder, QString());
    if (!request.request) {
        Dialogs::error(request.error, m_host.dialogParent());
        return;
    }
    start(*request.request, manager->name);
}

void LaunchCommand::MSDOSPrompt1Click()
{
    // The terminal starts in the browser's current folder.
    const std::optional<LaunchRequest> terminal = terminalRequest(*m_launcher, m_host.currentFolder());
    if (!terminal) {
        Dialogs::error(
            QObject::tr("No terminal program was found. Install one (x-terminal-emulator, xterm, ...) or name "
                        "yours in the TERMINAL environment variable."),
            m_host.dialogParent());
        return;
    }
    start(*terminal, QFileInfo(terminal->program).fileName());
}

void LaunchCommand::ConnectNetworkDrive1Click()
{
    QWidget *parent = m_host.dialogParent();
    // An empty path means gio was not found, and every step below needs it.
    if (GioMounts::program().isEmpty()) {
        Dialogs::error(QObject::tr("Network locations cannot be connected: the program gio (package libglib2.0-bin) is "
                                   "not installed."),
                       parent);
        return;
    }
    const GioMounts gio;
    TMapDriveForm form(parent);
    // Open until a location is connected or the user gives up; what was
    // typed stays for the next try.
    while (Dialogs::exec(&form) == QDialog::Accepted) {
        const MountRequest request = form.request();
        // A rejected location is reported and the dialog reopens with the same input.
        if (const std::optional<QString> wrong = GioMounts::locationError(request.location)) {
            Dialogs::error(*wrong, parent);
            continue;
        }
        GioResult result;
        {
            // The busy pointer lives only for this block, so it is gone before any error dialog
            // shows.
            BusyPointer busy;
            result = gio.mount(request);
        }
        // Success ends the command without a message and closes the loop.
        if (result.ok())
            return;
        Dialogs::error(QObject::tr("%1 could not be connected:\n%2").arg(request.location, result.error), parent);
    }
}

void LaunchCommand::DisconnectNetworkDrive1Click()
{
    QWidget *parent = m_host.dialogParent();
    if (GioMounts::program().isEmpty()) {
        Dialogs::error(QObject::tr("Network locations cannot be disconnected: the program gio (package libglib2.0-bin) "
                                   "is not installed."),
                       parent);
        return;
    }
    const GioMounts gio;
    QString error;
    QList<NetworkMount> mounts;
    {
        BusyPointer busy;
        // list reports failure through error. An empty list with no error means nothing is
        // connected.
        mounts = gio.list(&error);
    }
    if (!error.isEmpty()) {
        Dialogs::error(QObject::tr("The network locations could not be listed:\n%1").arg(error), parent);
        return;
    }
    if (mounts.isEmpty()) {
        Dialogs::information(QObject::tr("No network location is connected."), parent);
        return;
    }
    TDisconnectDriveForm form(mounts, parent);
    // Accepted with no selected row also does nothing.
    if (Dialogs::exec(&form) != QDialog::Accepted || form.chosenIndex() < 0)
        return;
    // The form lists mounts in the same order, so its row indexes mounts directly.
    const NetworkMount &mount = mounts.at(form.chosenIndex());
    GioResult result;
    {
        BusyPointer busy;
        result = gio.unmount(mount.uri);
    }
    if (!result.ok())
        Dialogs::error(QObject::tr("%1 could not be disconnected:\n%2").arg(mount.uri, result.error), parent);
}

void LaunchCommand::FormatDisk1Click()
{
    QWidget *parent = m_host.dialogParent();
    // Only the medium firstMedium picks from the listed media is used; the user is not asked which
    // one.
    const std::optional<Medium> medium = firstMedium(m_media->media());
    if (!medium) {
        Dialogs::error(QObject::tr("No removable medium was found. Insert the disk to format and try again."), parent);
        return;
    }
    const QString disks = m_launcher->findProgram(QStringLiteral("gnome-disks"));
    if (disks.isEmpty()) {
        Dialogs::information(
            QObject::tr("No disk utility is available to format %1. Install GNOME Disks (gnome-disks).")
                .arg(medium->device),
            parent);
        return;
    }
    // gnome-disks gets the device and its format option, and no working folder.
    start({disks, {QStringLiteral("--block-device"), medium->device, QStringLiteral("--format-device")}, QString()},
          QStringLiteral("gnome-disks"));
}

} // namespace corvina
