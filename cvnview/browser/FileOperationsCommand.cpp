/*
 * Carries out the browser's copy, move, delete, rename and new-folder commands through the host.
 * The menu handlers only set scoped state and call through. ScopedOperationSource picks whether
 * sources come from the host's operation files or from the list, and Marker raises m_floppy or
 * m_forGood, which copyOrMove and deleteFiles read. Sources and destinations are kept as the
 * names' own bytes and passed to fileOperation in one request. Results other than success or a
 * cancel are shown with the engine's code, and the list is then pruned or re-read. PlayerAside is
 * held around most of the dialogs.
 */
#include "cvnview/browser/FileOperationsCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/NativePath.h"
#include "common/FileOperation.h"
#include "cvnview/browser/NewFolderForm.h"
#include "cvnview/browser/RemovableMedia.h"
#include "cvnview/browser/RenameForm.h"
#include "cvnview/browser/TargetForm.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace corvina {

namespace {

constexpr int kCancelled = 125; // the engine's answer to the user's Cancel or No

// Sets a marker for the length of one call.
class Marker {
public:
    // The flag is held by reference, so it must outlive the marker. It is false again once the
    // scope ends, also on an early return.
    explicit Marker(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~Marker() { m_flag = false; }
    Marker(const Marker &) = delete;
    Marker &operator=(const Marker &) = delete;

private:
    bool &m_flag;
};

QByteArray namePart(const QByteArray &path)
{
    // With no slash, lastIndexOf gives -1 and the whole path is the name; "/a/b" gives "b".
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray folderPart(const QByteArray &path)
{
    // The trailing slash is kept: "/a/b" gives "/a/", and a path with no slash gives an empty
    // folder.
    return path.left(path.lastIndexOf('/') + 1);
}

QString shown(const QByteArray &path)
{
    // Decodes for display only; the bytes given to the engine never come from this text.
    return QFile::decodeName(path);
}

void reportFailure(const QString &text, int result)
{
    // Zero is success and kCancelled is the user's own choice, so neither is reported.
    if (result != 0 && result != kCancelled)
        Dialogs::error(text + QString::number(result));
}

} // namespace

FileOperationsCommand::FileOperationsCommand(CommandHost &host)
    : HostedCommand(host)
    , m_media(std::make_unique<SysfsRemovableMedia>())
{
}

FileOperationsCommand::~FileOperationsCommand() = default;

void FileOperationsCommand::setRemovableMedia(std::unique_ptr<RemovableMedia> media)
{
    m_media = std::move(media);
}

void FileOperationsCommand::inform(const QString &text)
{
    PlayerAside aside(m_host);
    Dialogs::information(text, m_host.dialogParent());
}

QList<QByteArray> FileOperationsCommand::checkSource()
{
    QList<QByteArray> sources;
    // Either the host's operation files, converted to native bytes, or the listed files, folders
    // included. An empty result has already been reported to the user here, so callers just
    // return.
    if (m_host.appState().operationSource() == OperationSource::ListBoxEntries) {
        for (const QString &path : m_host.operationFiles())
            sources.append(nativeFromPath(path));
    } else {
        // Folders count here: they are copied, moved and deleted whole.
        for (const ListedFile &file : m_host.listedFiles(true))
            sources.append(file.native());
    }
    if (sources.isEmpty())
        inform(QObject::tr("Please select file(s) first"));
    return sources;
}

void FileOperationsCommand::copyOrMove(bool move)
{
    const QList<QByteArray> sources = checkSource();
    if (sources.isEmpty())
        return;
    PlayerAside aside(m_host);

    QString target;
    if (m_floppy) {
        QString mount;
        // The first medium that has a mount point becomes the target; unmounted media are passed
        // over.
        for (const Medium &medium : m_media->media())
            if (!medium.mountPoint.isEmpty()) {
                mount = medium.mountPoint;
                break;
            }
        if (mount.isEmpty()) {
            Dialogs::error(QObject::tr("No removable medium is mounted."), m_host.dialogParent());
            return;
        }
        // cleanPath drops any trailing slash and one is added back, so the target ends in exactly
        // one '/', as folderPart's results do.
        target = QDir::cleanPath(mount) + QLatin1Char('/');
        // The dialog shows the medium next time, as it would after a typed target.
        TTargetForm::shared(m_host.dialogParent())->TargetDir->setEditText(target);
    } else {
        const std::optional<QString> chosen =
            TTargetForm::chooseFolder(move ? QObject::tr("Move Files") : QObject::tr("Copy Files"),
                                      m_host.currentFolder(), m_host.bookmarks(), m_host.dialogParent());
        // A cancelled dialog or an empty choice ends the command with nothing done.
        if (!chosen || chosen->isEmpty())
            return;
        target = *chosen;
    }
    const QByteArray targetBytes = QFile::encodeName(target);

    if (move) {
        // A move into a source's own folder is refused before anything is moved. This compares two
        // slash-terminated byte strings.
        for (const QByteArray &source : sources)
            if (folderPart(source) == targetBytes) {
                Dialogs::error(QObject::tr("Cannot move this file to same directory!") + QLatin1Char('\n')
                                   + QObject::tr("File name: ") + shown(source),
                               m_host.dialogParent());
                return;
            }
    }
    // Two sources of one name would land on one target: the second would
    // replace the first (and after a move, nothing of the first is left).
    QList<QByteArray> destinations;
    // For example, /a/x.jpg and /b/x.jpg going to /c/ both map to /c/x.jpg. The second finds the
    // first at index 0, and the whole command is refused.
    for (const QByteArray &source : sources) {
        const QByteArray destination = targetBytes + namePart(source);
        const qsizetype earlier = destinations.indexOf(destination);
        if (earlier >= 0) {
            Dialogs::error(QObject::tr("These files have the same name and cannot go to one folder:")
                               + QLatin1Char('\n') + shown(sources.at(earlier)) + QLatin1Char('\n') + shown(source),
                           m_host.dialogParent());
            return;
        }
        destinations.append(destination);
    }

    FileOperationRequest request;
    request.function = move ? FO_MOVE : FO_COPY;
    request.sources = sources;
    request.destinations = destinations;
    // Destinations are given one per source, hence FOF_MULTIDESTFILES. FOF_NOCONFIRMATION is added
    // only when ConfirmOverwrite is off.
    request.flags = FOF_MULTIDESTFILES | (m_host.option("ConfirmOverwrite") ? 0 : FOF_NOCONFIRMATION);
    const int result = fileOperation(request);
    reportFailure(move ? QObject::tr("Move operation failed! Error code: ")
                       : QObject::tr("Copy operation failed! Error code: "),
                  result);

    // After any move, including a failed or partial one, the list is pruned of missing entries
    // when AutoUpdateList is on, or else re-read.
    if (move) {
        if (m_host.option("AutoUpdateList"))
            m_host.pruneMissingFiles();
        else
            m_host.refreshFileList();
    }
    // When the target is the folder on show, it is re-read so that the new entries appear; after a
    // move without AutoUpdateList this is a second read.
    if (target == m_host.currentFolder())
        m_host.refreshFileList();
}

void FileOperationsCommand::deleteFiles()
{
    const QList<QByteArray> sources = checkSource();
    if (sources.isEmpty())
        return;
    FileOperationRequest request;
    request.function = FO_DELETE;
    request.sources = sources;
    // Undo is asked for only when AllowUndo is on and the command is not DeleteForGood. The
    // question is skipped when ConfirmDelete is off.
    request.flags = (m_host.option("AllowUndo") && !m_forGood ? FOF_ALLOWUNDO : 0)
        | (m_host.option("ConfirmDelete") ? 0 : FOF_NOCONFIRMATION);
    {
        PlayerAside aside(m_host);
        reportFailure(QObject::tr("Delete operation failed! Error code: "), fileOperation(request));
    }
    // The list is updated whatever the result, since part of the selection may already be gone.
    if (m_host.option("AutoUpdateList"))
        m_host.pruneMissingFiles();
    else
        m_host.refreshFileList();
}

void FileOperationsCommand::Copy1Click()
{
    copyOrMove(false);
}
void FileOperationsCommand::Move1Click()
{
    copyOrMove(true);
}

// The medium handlers run the ordinary commands with m_floppy raised, so copyOrMove takes the
// first mounted medium as its target instead of asking.
void FileOperationsCommand::N3FloppyA1Click()
{
    Marker floppy(m_floppy);
    Copy1Click();
}
void FileOperationsCommand::N3FloppyA2Click()
{
    Marker floppy(m_floppy);
    Move1Click();
}
void FileOperationsCommand::N3FloppyA5Click()
{
    Marker floppy(m_floppy);
    // Both scopes nest here: the medium is the target, and the sources are the operation files.
    LCopyClick();
}
void FileOperationsCommand::N3FloppyA6Click()
{
    Marker floppy(m_floppy);
    LMoveClick();
}

void FileOperationsCommand::LCopyClick()
{
    // The L handlers make the host's operation files the source for the command they call.
    ScopedOperationSource source(m_host.appState(), OperationSource::ListBoxEntries);
    Copy1Click();
}
void FileOperationsCommand::LMoveClick()
{
    ScopedOperationSource source(m_host.appState(), OperationSource::ListBoxEntries);
    Move1Click();
}
void FileOperationsCommand::LDeleteClick()
{
    ScopedOperationSource source(m_host.appState(), OperationSource::ListBoxEntries);
    Delete1Click();
}

void FileOperationsCommand::Delete1Click()
{
    deleteFiles();
}
void FileOperationsCommand::DeleteForGood()
{
    // Shift+Delete always works on the file list's selection.
    ScopedOperationSource source(m_host.appState(), OperationSource::FileListSelection);
    // Keeps undo off for this delete only.
    Marker forGood(m_forGood);
    deleteFiles();
}

void FileOperationsCommand::Rename1Click()
{
    const std::optional<ListedFile> focused = m_host.focusedFile();
    const QString folder = m_host.currentFolder();
    // The focused entry's name, found by cutting the folder's length off its path; it is empty
    // when nothing is focused.
    const QString current = focused ? focused->path.mid(folder.size()) : QString();

    // The form is made on demand. A cancel or an unchanged name returns before the reset below, so
    // the next rename reuses the same form.
    if (!m_renameForm)
        m_renameForm = std::make_unique<TRenameForm>(m_host.dialogParent());
    TRenameForm &form = *m_renameForm;
    form.OldName->setText(current);
    form.NewName->setText(current);
    form.NewName->setFocus();
    form.NewName->selectAll();
    int answer;
    {
        PlayerAside aside(m_host);
        answer = Dialogs::exec(&form);
    }
    const QString oldName = form.OldName->text();
    const QString newName = form.NewName->text();
    // Nothing happens on a cancel, an unchanged name or a name made only of blanks.
    if (answer != QDialog::Accepted || newName == oldName || newName.trimmed().isEmpty())
        return;
    m_renameForm.reset();

    // A rename stays in its folder: a name with a slash, "." or ".." would
    // move the file or name the folder itself.
    for (const QString &name : {oldName, newName})
        if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")
            || name.isEmpty()) {
            PlayerAside aside(m_host);
            Dialogs::error(QObject::tr("\"%1\" is not a valid name.").arg(name) + QLatin1Char('\n')
                               + QObject::tr("A name cannot contain \"/\" and cannot be \".\" or \"..\"."),
                           m_host.dialogParent());
            return;
        }

    if (m_host.appState().specialView() != SpecialView::None)
        m_host.closeSpecialView();

    FileOperationRequest request;
    request.function = FO_RENAME;
    // The listed item's own bytes while the old name is left as shown.
    request.sources = {focused && oldName == current ? focused->native()
                                                     : QFile::encodeName(folder) + QFile::encodeName(oldName)};
    request.destinations = {QFile::encodeName(folder) + QFile::encodeName(newName)};
    const int result = fileOperation(request);
    // Only a successful rename re-reads the list; after a failure the list is left as it was.
    if (result != 0)
        reportFailure(QObject::tr("Rename operation failed! Error code: "), result);
    else
        m_host.refreshFileList();
}

// For example, with folders "New Folder" and "New Folder 2" present, the result is "New Folder 3".
// A plain file with one of these names does not count, because only isDir is tested.
QString FileOperationsCommand::proposedNewFolder(const QString &folder)
{
    const QString base = folder + QStringLiteral("New Folder");
    QString proposed = base;
    for (int n = 2; QFileInfo(proposed).isDir(); ++n)
        proposed = base + QLatin1Char(' ') + QString::number(n);
    return proposed;
}

void FileOperationsCommand::NewFolder1Click()
{
    const QString folder = m_host.currentFolder();
    QString path;
    {
        PlayerAside aside(m_host);
        // As with rename, the form survives a cancel and is destroyed after an accepted dialog.
        if (!m_newFolderForm)
            m_newFolderForm = std::make_unique<TNewFolderForm>(m_host.dialogParent());
        m_newFolderForm->NewFolder->setText(proposedNewFolder(folder));
        m_newFolderForm->NewFolder->setFocus();
        m_newFolderForm->NewFolder->selectAll();
        if (Dialogs::exec(m_newFolderForm.get()) != QDialog::Accepted)
            return;
        const QString text = m_newFolderForm->NewFolder->text();
        m_newFolderForm.reset();
        if (text.trimmed().isEmpty())
            return;
        // A plain name, or any relative text, lies in the current folder.
        path = QDir::isAbsolutePath(text) ? text : folder + text;
        if (!Dialogs::confirm(QObject::tr("Create ") + path + QLatin1Char('?'), m_host.dialogParent()))
            return;
        // mkpath also makes missing parent folders. Success is judged below by whether the path is
        // now a folder, which also holds when it already existed.
        QDir().mkpath(path);
    }
    const QFileInfo created(path);
    if (created.isDir()) {
        // The list is re-read only when the new folder's parent is the folder on show. For
        // example, "sub/new" typed in /home/u/ has the parent /home/u/sub and leaves the list
        // alone.
        if (QFileInfo(QDir::cleanPath(path)).path() + QLatin1Char('/') == folder)
            m_host.refreshFileList();
        return;
    }
    PlayerAside aside(m_host);
    Dialogs::error(QObject::tr("Fail to create directory!"), m_host.dialogParent());
}

} // namespace corvina
