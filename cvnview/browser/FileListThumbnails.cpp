/*
 * Keeps the large-icon view's model supplied with thumbnails for what is in sight. Scroll, resize
 * and show events, setActive and reset only restart a short single-shot timer. When it fires,
 * requestVisible samples the viewport for the visible rows, asks the loader for them plus a
 * screenful after and before, and records each asked path in m_asked. onReady takes answers only
 * for paths still in m_asked, draws each on a bottom-aligned square and stores it in the model
 * under the row's thumbnail key. Turning off or resetting cancels the loader and empties m_asked,
 * so answers still on their way are dropped.
 */
#include "cvnview/browser/FileListThumbnails.h"

#include "cvnview/browser/FolderModel.h"
#include "cvnview/browser/ThumbnailLoader.h"

#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>

namespace corvina {

FileListThumbnails::FileListThumbnails(QListView *view, FolderModel *model, NativePath nativePath, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(model)
    , m_nativePath(std::move(nativePath))
    , m_loader(new ThumbnailLoader(ThumbnailCache(), this))
{
    // A short delay gathers a burst of scroll steps into one request.
    m_timer.setSingleShot(true);
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &FileListThumbnails::requestVisible);
    connect(m_loader, &ThumbnailLoader::thumbnailReady, this, &FileListThumbnails::onReady);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &FileListThumbnails::schedule);
    // Watching the viewport catches resizes and shows, which change what is in sight without any
    // scroll.
    m_view->viewport()->installEventFilter(this);
}

FileListThumbnails::~FileListThumbnails() = default;

void FileListThumbnails::setActive(bool on)
{
    m_active = on;
    m_model->setThumbnailsShown(on);
    if (on) {
        schedule();
    } else {
        // Clearing m_asked as well as cancelling makes onReady ignore an answer already on its
        // way.
        m_timer.stop();
        m_loader->cancelAll();
        m_asked.clear();
    }
}

void FileListThumbnails::reset()
{
    m_loader->cancelAll();
    m_asked.clear();
    // The model's thumbnails belong to the old entries, so they are cleared before anything is
    // asked again.
    m_model->clearThumbnails();
    if (m_active)
        schedule();
}

bool FileListThumbnails::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        schedule();
    // The event is never swallowed; the view still handles it.
    return QObject::eventFilter(watched, event);
}

void FileListThumbnails::schedule()
{
    if (m_active)
        m_timer.start();
}

void FileListThumbnails::requestVisible()
{
    // Does nothing when the view shows another model or is hidden, since indexAt would then give
    // rows that do not belong to this model.
    if (!m_active || m_view->model() != m_model || !m_view->isVisible())
        return;
    const int count = m_model->count();
    if (count == 0)
        return;
    const QRect area = m_view->viewport()->rect();
    QSize grid = m_view->gridSize();
    if (!grid.isValid())
        grid = QSize(kIconSide, kIconSide);
    // The viewport is sampled on a grid with steps of half a cell, at least 8 pixels, and the
    // points are clamped inside the viewport. For example, a 120x140 grid gives steps of 60 and
    // 70.
    const int stepX = std::max(grid.width() / 2, 8);
    const int stepY = std::max(grid.height() / 2, 8);
    // first and last start past either end. last stays -1 when no sample hits an item, and then
    // nothing is asked.
    int first = count;
    int last = -1;
    for (int y = 1; y < area.height() + stepY; y += stepY) {
        for (int x = 1; x < area.width() + stepX; x += stepX) {
            const QModelIndex index =
                m_view->indexAt(QPoint(std::min(x, area.width() - 1), std::min(y, area.height() - 1)));
            if (index.isValid()) {
                first = std::min(first, index.row());
                last = std::max(last, index.row());
            }
        }
    }
    if (last < 0)
        return;
    // In sight first, then the next screenful, then the one before.
    const int page = last - first + 1;
    const int ranges[3][2] = {
        {first, last}, {last + 1, std::min(count - 1, last + page)}, {std::max(0, first - page), first - 1}};
    // Large thumbnails are asked for when the icon side in device pixels (kIconSide times the
    // scale) exceeds the pixel size of Normal.
    m_loader->setThumbnailSize(m_view->devicePixelRatioF() * kIconSide > thumbnailPixels(ThumbnailSize::Normal)
                                   ? ThumbnailSize::Large
                                   : ThumbnailSize::Normal);
    QList<ThumbnailSource> wanted;
    // Folders and rows that already have a thumbnail are skipped. The fresh map replaces m_asked,
    // so rows that fell out of the three ranges no longer count as asked and their answers are
    // ignored.
    QHash<QByteArray, QString> asked;
    for (const auto &range : ranges) {
        for (int row = range[0]; row <= range[1]; ++row) {
            const FileEntry &e = m_model->entry(row);
            if (e.isDir || m_model->hasThumbnail(m_model->thumbnailKey(row)))
                continue;
            ThumbnailSource source;
            source.path = m_nativePath(row);
            // The modification time is passed in seconds, converted from milliseconds.
            source.mtime = e.mtimeMs / 1000;
            source.size = e.size;
            asked.insert(source.path, m_model->thumbnailKey(row));
            wanted.append(source);
        }
    }
    m_asked = std::move(asked);
    m_loader->want(wanted);
}

void FileListThumbnails::onReady(const QByteArray &path, const QImage &image)
{
    const auto it = m_asked.constFind(path);
    if (it == m_asked.cend())
        return;
    QIcon icon;
    // A null image leaves the icon empty, and that empty icon is still stored under the row's key.
    if (!image.isNull()) {
        // On a square of the icon's size, sitting on the name: every cell
        // lays out alike, and names stay in line whatever the shape.
        const qreal ratio = m_view->devicePixelRatioF();
        const int side = qRound(kIconSide * ratio);
        QImage shown = image;
        // Only larger images are scaled down, keeping their shape; smaller ones keep their size
        // and are not enlarged.
        if (shown.width() > side || shown.height() > side)
            shown = shown.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap square(side, side);
        square.fill(Qt::transparent);
        {
            QPainter painter(&square);
            // The image is centred across and sits on the square's bottom edge. For example, a
            // 96x60 image on a side of 96 at ratio 1 is drawn at (0, 36).
            painter.drawImage(QPoint((side - shown.width()) / 2, side - shown.height()), shown);
        }
        // The square is sized in device pixels, and the ratio makes it show at kIconSide logical
        // pixels.
        square.setDevicePixelRatio(ratio);
        icon = QIcon(square);
    }
    m_model->setThumbnail(*it, icon);
    m_view->viewport()->update();
}

} // namespace corvina
