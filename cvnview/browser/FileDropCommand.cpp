/*
 * Handles items dropped on the browser. A drag that started in the list box removes that box's
 * selected entries; anything else is decoded as a URI list, non-local entries are reported and
 * nothing is copied, and local paths are copied into the drop target folder or the current folder.
 * The three-argument overload returns the dialogs and the copy in later, so the caller can run
 * them after the drop event; the two-argument overload runs them at once. copyDropped checks the
 * folder again, asks for confirmation when the option is set, and sends one copy request.
 */
#include "cvnview/browser/FileDropCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/FileOperation.h"

#include <QFile>
#include <QMimeData>

#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

namespace {

QByteArray namePart(QByteArray path)
{
    // Trailing slashes go before the last part is taken: "/a/b/" gives "b".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isFolder(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool FileDropCommand::DragFilesTrgFLDrop(const QMimeData *data, const QByteArray &folderItem)
{
    std::function<void()> later;
    const bool taken = DragFilesTrgFLDrop(data, folderItem, later);
    if (later)
        later();
    return taken;
}

bool FileDropCommand::DragFilesTrgFLDrop(const QMimeData *data, const QByteArray &folderItem,
                                         std::function<void()> &later)
{
    AppState &state = m_host.appState();
    if (state.dragFromListBox()) {
        // The flag is cleared first, so the next drop is read as an ordinary file drop.
        state.setDragFromListBox(false);
        m_host.removeSelectedListBoxEntries();
        return true;
    }
    const DroppedFiles dropped = decodeUriList(data);
    if (!dropped.refused.isEmpty()) {
        later = [this, refused = dropped.refused] {
            PlayerAside aside(m_host);
            Dialogs::error(QObject::tr("Only local files can be dropped here. This location is not a local file:\n%1\n"
                                       "Nothing was copied.")
                               .arg(refused),
                           m_host.dialogParent());
        };
        // false tells the source the drop was not taken.
        return false;
    }
    if (dropped.paths.isEmpty())
        return false;

    QByteArray target = folderItem.isEmpty() ? QFile::encodeName(m_host.currentFolder()) : folderItem;
    if (target.isEmpty())
        return false; // the current folder could not be read
    // The slash lets target plus a name form each destination path.
    if (!target.endsWith('/'))
        target += '/';
    later = [this, sources = dropped.paths, target] { copyDropped(sources, target); };
    // A folder gone is reported after the event; the source keeps its files.
    return isFolder(target);
}

void FileDropCommand::copyDropped(const QList<QByteArray> &sources, const QByteArray &target)
{
    PlayerAside aside(m_host);
    const QString shown = shownPath(pathFromNative(target));
    // A folder gone meanwhile is never created afresh.
    if (!isFolder(target)) {
        Dialogs::error(QObject::tr("The target folder\n%1\ncannot be found. Nothing was copied.").arg(shown),
                       m_host.dialogParent());
        return;
    }
    if (m_host.option("ConfirmFileDrop")
        && !Dialogs::confirm(
            QObject::tr("Are you sure you want to drop %1 item(s)\nto %2?").arg(sources.size()).arg(shown),
            m_host.dialogParent()))
        return;

    FileOperationRequest request;
    request.function = FO_COPY;
    // Each source has its own destination: the target folder plus the source's last name part.
    request.flags = FOF_MULTIDESTFILES;
    if (!m_host.option("ConfirmOverwrite"))
        request.flags |= FOF_NOCONFIRMATION;
    for (const QByteArray &source : sources) {
        request.sources.append(source);
        request.destinations.append(target + namePart(source));
    }
    // The engine reports its own failures; the list shows what was done.
    fileOperation(request);
    // The folder shown then, which may have changed while the question was open.
    if (target == QFile::encodeName(m_host.currentFolder()))
        m_host.refreshFileList();
}

} // namespace corvina
