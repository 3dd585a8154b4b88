/*
 * Shows the list box model in a multi-selection list view and ties the two together.
 * setListBoxModel hands the view's selection model to the model and connects its signals, so entry
 * changes resize the item width and bulk changes hold repainting under a busy pointer. Dropped
 * local files are added through addPaths, and Delete removes the selection. Dragging the selection
 * out sets a flag that refuses drops on the view itself and is mirrored to AppState while the drag
 * runs.
 */
#include "cvnview/batch/ListBoxView.h"

#include "common/AppState.h"
#include "common/NativePath.h"
#include "cvnview/batch/ListBoxModel.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>

namespace corvina {

namespace {

// With uniform item sizes the view asks one item for the size of all; this
// answers with the width of the longest line so the horizontal scroll
// extent covers it.
class WidestLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int width = 0;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Never narrower than the style's own hint, so short entries keep the normal width.
        s.setWidth(std::max(s.width(), width));
        return s;
    }
};

// Local files only, each by its own bytes (see NativePath.h).
QStringList localPaths(const QMimeData *mime)
{
    QStringList out;
    // Lines that are not local file URLs are skipped; a drag carrying only those gives an empty
    // list and is refused.
    for (const QByteArray &line : uriListLines(mime)) {
        QByteArray path;
        if (localPathOf(line, &path))
            out << pathFromNative(path);
    }
    return out;
}

} // namespace

ListBoxView::ListBoxView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("ListBox1"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new WidestLineDelegate(this));
}

void ListBoxView::setListBoxModel(ListBoxModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (!model)
        return;
    // The model reads its selection queries from the view's selection model, which setModel has
    // just replaced.
    model->setSelectionModel(selectionModel());
    connect(model, &ListBoxModel::entriesChanged, this, &ListBoxView::updateItemWidth);
    connect(model, &ListBoxModel::bulkChangeStarting, this, &ListBoxView::beginBulkChange);
    connect(model, &ListBoxModel::bulkChangeFinished, this, &ListBoxView::endBulkChange);
    updateItemWidth();
}

void ListBoxView::beginBulkChange()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Whether updates were on is remembered, so the end of the change does not enable repainting
    // that was already off.
    m_repaintWasEnabled = viewport()->updatesEnabled();
    viewport()->setUpdatesEnabled(false);
}

void ListBoxView::endBulkChange()
{
    if (m_repaintWasEnabled)
        viewport()->setUpdatesEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

void ListBoxView::updateItemWidth()
{
    auto *delegate = static_cast<WidestLineDelegate *>(itemDelegate());
    // 8 pixels of margin are added to the text width; no model gives 0.
    const int w = m_model ? fontMetrics().horizontalAdvance(m_model->longestText()) + 8 : 0;
    if (w == delegate->width)
        return;
    delegate->width = w;
    // The cached item size is only recomputed on a layout from scratch.
    setUniformItemSizes(false);
    setUniformItemSizes(true);
    doItemsLayout();
}

QString ListBoxView::statusToolTip() const
{
    if (!m_model)
        return QString();
    // Without a show-status callback the hint is built as if status were on; the part after '|' is
    // cut off.
    const QString hint = m_model->statusHint(m_showStatus ? m_showStatus() : true);
    return hint.section(QLatin1Char('|'), 0, 0);
}

void ListBoxView::mouseMoveEvent(QMouseEvent *event)
{
    setToolTip(statusToolTip());
    QListView::mouseMoveEvent(event);
}

void ListBoxView::keyPressEvent(QKeyEvent *event)
{
    // The key is accepted even when nothing is selected, so the base view never handles a plain
    // Delete; the user signal goes out only when rows were removed.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && m_model) {
        if (m_model->removeSelected() > 0)
            emit entriesChangedByUser();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ListBoxView::dragEnterEvent(QDragEnterEvent *event)
{
    // No drop on itself.
    if (!m_dragging && !localPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ListBoxView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_dragging && !localPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ListBoxView::dropEvent(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    // A drop during this view's own drag is refused here as well as in the enter and move
    // handlers.
    if (m_dragging || paths.isEmpty() || !m_model) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_model->addPaths(paths);
    emit entriesChangedByUser();
}

void ListBoxView::startDrag(Qt::DropActions)
{
    if (!m_model || m_model->selectedCount() == 0)
        return;
    QModelIndexList rows;
    // Rows are gathered in list order through the model's own selection test.
    for (int r = 0; r < m_model->count(); ++r)
        if (m_model->isSelected(r))
            rows << m_model->index(r);
    auto *drag = new QDrag(this);
    drag->setMimeData(m_model->mimeData(rows));
    // exec runs its own event loop until the drag ends, so the flag is set across it and drag
    // events reaching this view meanwhile see it.
    m_dragging = true;
    if (m_state)
        m_state->setDragFromListBox(true);
    emit dragStarting();
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    m_dragging = false;
    if (m_state)
        m_state->setDragFromListBox(false);
    emit dragFinished();
}

} // namespace corvina
