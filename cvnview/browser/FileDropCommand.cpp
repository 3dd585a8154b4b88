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

// "file:///p", "file://localhost/p", "file:/p"; anything else is refused.
bool localPathOf(QByteArray uri, QByteArray *path)
{
    if (uri.size() < 5 || qstrnicmp(uri.constData(), "file:", 5) != 0)
        return false;
    uri.remove(0, 5);
    // A raw '?' or '#' starts a query or fragment; in names they are encoded.
    for (const char mark : {'?', '#'}) {
        const qsizetype cut = uri.indexOf(mark);
        if (cut >= 0)
            uri.truncate(cut);
    }
    if (uri.startsWith("//")) {
        const qsizetype slash = uri.indexOf('/', 2);
        const QByteArray host = uri.mid(2, (slash < 0 ? uri.size() : slash) - 2);
        if (!host.isEmpty() && qstricmp(host.constData(), "localhost") != 0) {
            char own[256] = {};
            if (::gethostname(own, sizeof own - 1) != 0 || qstricmp(host.constData(), own) != 0)
                return false;
        }
        uri = slash < 0 ? QByteArray() : uri.mid(slash);
    }
    if (!uri.startsWith('/'))
        return false;
    *path = QByteArray::fromPercentEncoding(uri);
    return !path->contains('\0');
}

QByteArray namePart(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

DroppedFiles decodeUriList(const QMimeData *data)
{
    DroppedFiles out;
    if (!data)
        return out;
    const QByteArray list = data->data(QStringLiteral("text/uri-list"));
    for (const QByteArray &raw : list.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QByteArray path;
        if (!localPathOf(line, &path)) {
            out.paths.clear();
            out.refused = QString::fromUtf8(line.left(300));
            return out;
        }
        out.paths.append(path);
    }
    return out;
}

bool FileDropCommand::DragFilesTrgFLDrop(const QMimeData *data, const QString &folderItem)
{
    AppState &state = m_host.appState();
    if (state.dragFromListBox()) {
        state.setDragFromListBox(false);
        m_host.removeSelectedListBoxEntries();
        return true;
    }
    const DroppedFiles dropped = decodeUriList(data);
    if (!dropped.refused.isEmpty()) {
        Dialogs::error(QObject::tr("Only local files can be dropped here. This location is not a local file:\n%1\n"
                                   "Nothing was copied.")
                           .arg(dropped.refused),
                       m_host.dialogParent());
        return false;
    }
    if (dropped.paths.isEmpty())
        return false;

    const QString current = m_host.currentFolder();
    QString target = folderItem.isEmpty() ? current : folderItem;
    if (target.isEmpty())
        return false; // the current folder could not be read
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');

    PlayerAside aside(m_host);
    // A folder gone meanwhile, or one whose name has no text spelling, is
    // never created afresh under a look-alike name.
    const QByteArray targetBytes = QFile::encodeName(target);
    struct stat st;
    if (::stat(targetBytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Dialogs::error(QObject::tr("The target folder\n%1\ncannot be found. Nothing was copied.").arg(target),
                       m_host.dialogParent());
        return false;
    }
    if (m_host.option("ConfirmFileDrop")
        && !Dialogs::confirm(
            QObject::tr("Are you sure you want to drop %1 item(s)\nto %2?").arg(dropped.paths.size()).arg(target),
            m_host.dialogParent()))
        return false;

    FileOperationRequest request;
    request.function = FO_COPY;
    request.flags = FOF_MULTIDESTFILES;
    if (!m_host.option("ConfirmOverwrite"))
        request.flags |= FOF_NOCONFIRMATION;
    for (const QByteArray &source : dropped.paths) {
        request.sources.append(source);
        request.destinations.append(targetBytes + namePart(source));
    }
    // The engine reports its own failures; the list shows what was done.
    fileOperation(request);
    if (target == current)
        m_host.refreshFileList();
    return true;
}

} // namespace corvina
