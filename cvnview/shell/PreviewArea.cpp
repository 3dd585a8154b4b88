/*
 * Lets the preview area accept drags that carry at least one local file and report their paths
 * through filesDropped. A drag with only non-local URLs, or with no URLs at all, is never
 * accepted.
 */
#include "cvnview/shell/PreviewArea.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace corvina {

namespace {

// Keeps only local-file URLs in their order; null mime data gives an empty list.
QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (data)
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

} // namespace

PreviewArea::PreviewArea(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

bool PreviewArea::takeDrop(const QMimeData *data)
{
    const QStringList paths = localFiles(data);
    if (paths.isEmpty())
        return false;
    emit filesDropped(paths);
    return true;
}

void PreviewArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PreviewArea::dragMoveEvent(QDragMoveEvent *event)
{
    // Each move is checked again, so the drop stays allowed only while local files are carried.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PreviewArea::dropEvent(QDropEvent *event)
{
    if (takeDrop(event->mimeData()))
        event->acceptProposedAction();
}

} // namespace corvina
