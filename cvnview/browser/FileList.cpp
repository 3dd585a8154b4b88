/*
 * Shows one folder's entries in a stack of a list view and a tree view that share a single
 * FolderModel and a single RowSelectionModel, and only the shown view holds the model.
 * setDirectory and the mask, hidden and folder toggles all go through readFolder, which fills the
 * model and recomputes the cell size that ItemDelegate reports for every item. The selection is
 * kept as inclusive row ranges; sorting and removal turn it into one flag per row, remap the flags
 * and rebuild the ranges, so the same entries stay selected. eventFilter watches each view for
 * keys and each viewport for mouse and drag events: it starts outgoing copy drags itself and hands
 * incoming drops to the drop handler, queuing the handler's deferred work to run after the event.
 */
#include "cvnview/browser/FileList.h"

#include "common/Application.h"
#include "common/FileMask.h"
#include "common/NativePath.h"
#include "cvnview/browser/FileListThumbnails.h"
#include "cvnview/browser/FolderModel.h"
#include "cvnview/browser/FolderReader.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/browser/RowSelectionModel.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace corvina {

namespace {

// Names measured to size the cells of the small icon and list views.
constexpr int kMeasuredNames = 48;
// Bounds, in average character widths, for the name text in small icon and list cells: with a 7 px
// average character, names are sized between 84 and 336 px.
constexpr int kMinNameColumns = 12;
constexpr int kMaxNameColumns = 48;
// Large icons: a name wraps over two lines of this many average characters.
constexpr int kLargeIconColumns = 16;

} // namespace

// The views lay out every item at the size of the first one (uniform sizes
// keep 100,000 entries fast); that size must come from the names shown,
// not from whichever name happens to be first.
class TFileList::ItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set by updateItemSize for the list view's current style; the invalid default leaves the size
    // to the base delegate.
    QSize cell; // invalid: the style's own size
    // Set by updateItemSize, and true only for large icons, the one style that wraps names.
    bool breakAnywhere = false;
    // With uniform item sizes the view takes this size for every item, so a fixed cell keeps the
    // layout independent of which entry is first.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return cell.isValid() ? cell : QStyledItemDelegate::sizeHint(option, index);
    }

protected:
    // Inserts zero-width spaces into the displayed text only; the model's name is left as it is.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The style wraps at spaces only; a name such as
        // "IMG_20190704_183012.jpg" must break too, as in file managers:
        // after punctuation, and inside runs too long for a line.
        if (breakAnywhere && option->text.size() > 1) {
            const QString &name = option->text;
            QString text;
            text.reserve(name.size() * 2);
            // Example with "IMG_20190704_183012.jpg": at '2' the previous character is '_', so a
            // break goes before it and run restarts; a run of letters without punctuation gets a
            // break once it reaches 14 characters (kLargeIconColumns minus 2).
            int run = 0; // characters since the last break opportunity
            for (qsizetype i = 0; i < name.size(); ++i) {
                const QChar c = name[i];
                // No break at the start or next to a space, where the style already breaks, before
                // a low surrogate, which would split a surrogate pair, or before a combining mark,
                // which would part it from its base character.
                if (i > 0 && !c.isSpace() && !name[i - 1].isSpace() && !c.isLowSurrogate() && !c.isMark()) {
                    const bool afterPunct = QStringView(u"-_.,+~").contains(name[i - 1]);
                    if (afterPunct || run >= kLargeIconColumns - 2) {
                        text += QChar(0x200B); // zero-width space: a break opportunity
                        run = 0;
                    }
                }
                // A space resets the count, since the style can break there.
                run = c.isSpace() ? 0 : run + 1;
                text += c;
            }
            option->text = text;
        }
    }
};

namespace {

// Maps a details column to its sort order. Columns without an order, such as the attributes
// column, set ok to false, and the returned Name is then only a filler that the caller must not
// use.
SortOrder sortOrderOfColumn(int column, bool *ok)
{
    *ok = true;
    switch (column) {
    case FolderModel::NameColumn: return SortOrder::Name;
    case FolderModel::SizeColumn: return SortOrder::Size;
    case FolderModel::TypeColumn: return SortOrder::Type;
    case FolderModel::ModifiedColumn: return SortOrder::Date;
    default: break;
    }
    *ok = false;
    return SortOrder::Name;
}

// Inverse of sortOrderOfColumn; the final return is reached only for a value outside the four
// enumerators.
int columnOfSortOrder(SortOrder order)
{
    switch (order) {
    case SortOrder::Name: return FolderModel::NameColumn;
    case SortOrder::Size: return FolderModel::SizeColumn;
    case SortOrder::Type: return FolderModel::TypeColumn;
    case SortOrder::Date: return FolderModel::ModifiedColumn;
    }
    return FolderModel::NameColumn;
}

} // namespace

// The model, the stack and both views are children of this widget, and the delegate is parented to
// it, so Qt's parent ownership deletes them all with the list.
TFileList::TFileList(QWidget *parent)
    : QWidget(parent)
    , m_model(new FolderModel(this))
    , m_stack(new QStackedWidget(this))
    , m_listView(new QListView(m_stack))
    , m_treeView(new QTreeView(m_stack))
    , m_itemDelegate(new ItemDelegate(this))
{
    setObjectName(QStringLiteral("FileList1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_listView);
    m_stack->addWidget(m_treeView);

    // Only the visible view holds the model: a hidden view would lay out
    // all entries again on every read.
    m_selection = new RowSelectionModel(m_model, this);

    // Both views get the same settings; the filter on the view receives the keys and focus events,
    // and the filter on the viewport receives the mouse and drag events.
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(m_listView), static_cast<QAbstractItemView *>(m_treeView)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Drag enabled so a press on a selected item keeps the selection;
        // the drag itself is started by eventFilter.
        view->setDragEnabled(true);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::clicked, this, &TFileList::onItemClicked);
        connect(view, &QAbstractItemView::doubleClicked, this, &TFileList::onItemDoubleClicked);
        // The lambda keeps the view, so the menu position is mapped from that view's own viewport.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &pos) { onContextMenu(view, pos); });
    }
    // Makes the tree a flat table with whole-row selection: the entries have no children to
    // expand.
    m_treeView->setUniformRowHeights(true);
    m_treeView->setRootIsDecorated(false);
    m_treeView->setItemsExpandable(false);
    m_treeView->setAllColumnsShowFocus(true);
    m_treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_treeView->header()->setStretchLastSection(false);
    // A click on a column header sorts by that column, as the sort menu does.
    m_treeView->header()->setSectionsClickable(true);
    m_treeView->header()->setSortIndicatorShown(true);
    connect(m_treeView->header(), &QHeaderView::sectionClicked, this, &TFileList::onHeaderClicked);
    // Widths set now; attachModel sets them again each time the tree receives the model.
    setDetailColumnWidths();

    // Uniform sizes make the view ask the delegate once; the delegate's fixed cell makes that one
    // answer fit all names.
    m_listView->setUniformItemSizes(true);
    m_listView->setMovement(QListView::Static);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setTextElideMode(Qt::ElideMiddle);
    m_listView->setItemDelegate(m_itemDelegate);
    // The thumbnails get rows mapped to on-disk path bytes, so they open files by the same bytes
    // nativePath returns.
    m_thumbnails = new FileListThumbnails(
        m_listView, m_model, [this](int row) { return nativePath(row); }, this);

    connect(m_selection, &QItemSelectionModel::currentChanged, this, &TFileList::focusChanged);
    // The shown view's viewport is repainted before listeners hear of the change.
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        currentView()->viewport()->update();
        emit selectionChanged();
    });

    // Until this call neither view holds the model; it attaches the model to the view for the
    // initial style.
    applyViewStyle();
}

TFileList::~TFileList() = default;

// ---- folder ---------------------------------------------------------------

void TFileList::setDirectory(const QString &folder)
{
    // Appends a slash so path() can join the folder and a name: "/home/a" becomes "/home/a/". An
    // empty folder stays empty and reads as no folder.
    QString f = folder;
    if (!f.isEmpty() && !f.endsWith(u'/'))
        f += u'/';
    // Kept even when the read fails, so a later mask or toggle change reads the same folder again.
    m_requested = f;
    readFolder(f);
}

void TFileList::readFolder(const QString &folder)
{
    FolderReadOptions options;
    options.showHidden = m_showHidden;
    options.displayDirs = m_displayDirs;
    options.mask = FileMask(m_maskText);

    FolderReadResult result;
    // An empty folder skips the read and keeps the default-constructed result.
    if (!folder.isEmpty())
        result = FolderReader::read(folder, options);
    // On failure the list shows nothing and m_directory is empty, so path() then returns bare
    // names.
    if (result.ok) {
        m_directory = folder;
        // Other parts hand bare names to tools that rely on this.
        QDir::setCurrent(folder);
        // The raw names go with the entries so nativePath can return the exact bytes on disk.
        m_model->setEntries(std::move(result.entries), m_sortOrder, std::move(result.rawNames));
    } else {
        m_directory.clear();
        m_model->clear();
    }
    // Thumbnails are reset after every read, successful or not.
    m_thumbnails->reset();
    // Small icon and list cells are as wide as the widest names, which change with the folder; the
    // large icon cell is fixed.
    if (m_viewStyle == ViewStyle::SmallIcons || m_viewStyle == ViewStyle::List)
        updateItemSize();
    // Emitted even when the folder is unchanged, as on refresh.
    emit directoryChanged(m_directory);
    emit selectionChanged();
    emit focusChanged();
}

// Rereads the folder and puts the focus back on the same row number if that row still exists, then
// scrolls to it.
void TFileList::refresh()
{
    const int focused = focusedIndex();
    // The combo box's path wins when set; otherwise the last requested folder.
    const QString source = m_combo && !m_combo->path().isEmpty() ? m_combo->path() : m_requested;
    setDirectory(source);
    if (focused >= 0 && focused < count()) {
        setFocusedIndex(focused);
        scrollToFocused();
    }
}

// Unlike the two toggles below, a mask change always rereads, even with the same text.
void TFileList::setMask(const QString &mask)
{
    m_maskText = mask;
    // With no folder yet, the mask is only stored for the next read.
    if (!m_requested.isEmpty())
        readFolder(m_requested);
}

void TFileList::setDisplayDirs(bool on)
{
    if (m_displayDirs == on)
        return;
    m_displayDirs = on;
    if (!m_requested.isEmpty())
        readFolder(m_requested);
}

void TFileList::setShowHidden(bool on)
{
    if (m_showHidden == on)
        return;
    m_showHidden = on;
    if (!m_requested.isEmpty())
        readFolder(m_requested);
}

void TFileList::setPathComboBox(TPathComboBox *combo)
{
    m_combo = combo;
}

// With a combo box, navigation goes through the combo box; without one, the list reads the folder
// itself.
void TFileList::enterFolder(const QString &folder)
{
    if (m_combo)
        m_combo->setPath(folder);
    else
        setDirectory(folder);
}

// Without a combo box, appends ".." to the normalized current path and normalizes again; at the
// root or with no folder nothing happens.
void TFileList::upOneLevel()
{
    if (m_combo) {
        m_combo->upOneLevel();
        return;
    }
    const QString here = TPathComboBox::normalized(m_requested);
    if (here.isEmpty() || here == u"/")
        return;
    setDirectory(TPathComboBox::normalized(here + QStringLiteral("..")));
}

// ---- view and sort ----------------------------------------------------------

void TFileList::setViewStyle(ViewStyle style)
{
    // Same style: nothing to do. After a switch the focused entry is scrolled into the new view.
    if (style == m_viewStyle)
        return;
    m_viewStyle = style;
    applyViewStyle();
    scrollToFocused();
}

void TFileList::setShowThumbnails(bool on)
{
    if (on == m_showThumbnails)
        return;
    m_showThumbnails = on;
    // Only large icons use thumbnails; the other styles pick up m_showThumbnails when large icons
    // are next applied.
    if (m_viewStyle == ViewStyle::LargeIcons)
        applyViewStyle();
}

// setModel gives the view a new selection model of its own; that one is replaced by the shared
// m_selection and deleted, since replacing a selection model does not delete the old one.
void TFileList::attachModel(QAbstractItemView *view)
{
    QAbstractItemView *other = view == m_treeView ? static_cast<QAbstractItemView *>(m_listView)
                                                  : static_cast<QAbstractItemView *>(m_treeView);
    // The other view is detached first, so only one view lays out the entries on each read.
    if (other->model() == m_model)
        other->setModel(nullptr);
    if (view->model() != m_model) {
        view->setModel(m_model);
        QItemSelectionModel *own = view->selectionModel();
        view->setSelectionModel(m_selection);
        // Guards against deleting the shared selection model should the view already hold it.
        if (own != m_selection)
            delete own;
        if (view == m_treeView)
            setDetailColumnWidths();
    }
}

// Fixed pixel widths for the five detail columns.
void TFileList::setDetailColumnWidths()
{
    m_treeView->setColumnWidth(FolderModel::NameColumn, 240);
    m_treeView->setColumnWidth(FolderModel::SizeColumn, 90);
    m_treeView->setColumnWidth(FolderModel::TypeColumn, 150);
    m_treeView->setColumnWidth(FolderModel::ModifiedColumn, 130);
    m_treeView->setColumnWidth(FolderModel::AttributesColumn, 90);
}

// Details: thumbnails stop and the tree takes the model. Other styles configure the list view and
// then give it the model.
void TFileList::applyViewStyle()
{
    if (m_viewStyle == ViewStyle::Details) {
        m_thumbnails->setActive(false);
        attachModel(m_treeView);
        showView(m_treeView);
        showSortIndicator();
        return;
    }
    switch (m_viewStyle) {
    case ViewStyle::LargeIcons:
        m_listView->setViewMode(QListView::IconMode);
        m_listView->setFlow(QListView::LeftToRight);
        // With thumbnails on, large icons use the thumbnail side; otherwise 32 px icons.
        m_listView->setIconSize(m_showThumbnails ? QSize(FileListThumbnails::kIconSide, FileListThumbnails::kIconSide)
                                                 : QSize(32, 32));
        m_listView->setWordWrap(true);
        break;
    case ViewStyle::SmallIcons:
        m_listView->setViewMode(QListView::ListMode);
        m_listView->setFlow(QListView::LeftToRight);
        m_listView->setIconSize(QSize(16, 16));
        m_listView->setWordWrap(false);
        break;
    case ViewStyle::List:
        m_listView->setViewMode(QListView::ListMode);
        m_listView->setFlow(QListView::TopToBottom);
        m_listView->setIconSize(QSize(16, 16));
        m_listView->setWordWrap(false);
        break;
    case ViewStyle::Details: break;
    }
    // The wrapping, resize and movement settings are the same for all three list styles and are
    // set again on each switch.
    m_listView->setWrapping(true);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setMovement(QListView::Static);
    // The cell is computed before the list view gets the model, so its first layout already uses
    // the new cell and grid.
    updateItemSize();
    attachModel(m_listView);
    showView(m_listView);
    // Thumbnails run only in large icons with thumbnails on; every other style turns them off.
    m_thumbnails->setActive(m_showThumbnails && m_viewStyle == ViewStyle::LargeIcons);
}

// The shown view takes the keys: focus given to the list goes to it.
void TFileList::showView(QAbstractItemView *view)
{
    QWidget *shown = m_stack->currentWidget();
    const bool hadFocus = shown && shown->hasFocus();
    m_stack->setCurrentWidget(view);
    setFocusProxy(view);
    if (hadFocus)
        view->setFocus();
}

// nth_element, with "longer" as the ordering, moves the up to 48 names with the most characters to
// the front in linear time, and only those are measured. A folder of 100,000 entries still
// measures 48 names; one of 5 measures 5.
int TFileList::widestNameWidth(const QFontMetrics &fm) const
{
    // Measuring every name of a huge folder would be slow; the names with
    // the most characters are the widest but for a few pixels.
    const int n = count();
    if (n == 0)
        return 0;
    std::vector<int> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows[size_t(i)] = i;
    const int measured = std::min(n, kMeasuredNames);
    auto longer = [this](int a, int b) { return m_model->entry(a).name.size() > m_model->entry(b).name.size(); };
    std::nth_element(rows.begin(), rows.begin() + (measured - 1), rows.end(), longer);
    int widest = 0;
    for (int i = 0; i < measured; ++i)
        widest = std::max(widest, fm.horizontalAdvance(m_model->entry(rows[size_t(i)]).name));
    return widest;
}

// Computes the one cell size all list items share and a grid slightly larger, giving the gaps
// between cells.
void TFileList::updateItemSize()
{
    const QFontMetrics fm(m_listView->font());
    const int margin = m_listView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_listView) + 1;
    QSize cell;
    QSize grid;
    if (m_viewStyle == ViewStyle::LargeIcons) {
        // File managers' icon view: a fixed cell, long names over two lines.
        const int width =
            std::max(fm.averageCharWidth() * kLargeIconColumns, m_listView->iconSize().width()) + 4 * margin;
        const int height = m_listView->iconSize().height() + 2 * fm.lineSpacing() + 4 * margin + 4;
        cell = QSize(width, height);
        grid = cell + QSize(8, 6);
    } else {
        // Example with a 7 px average character: a widest name of 500 px is clamped to 336 px,
        // giving a cell 16 + 8 + 336 + 4 = 364 px wide; the 16 leaves room for the small icon.
        const int text = std::clamp(widestNameWidth(fm), fm.averageCharWidth() * kMinNameColumns,
                                    fm.averageCharWidth() * kMaxNameColumns);
        const int height = std::max(fm.height(), 16) + 4;
        cell = QSize(16 + 4 * margin + text + 4, height);
        grid = cell + QSize(8, 0);
    }
    m_itemDelegate->cell = cell;
    m_itemDelegate->breakAnywhere = m_viewStyle == ViewStyle::LargeIcons;
    // A new grid size relays the items out; with the same grid, doItemsLayout makes the view take
    // up the new cell size.
    if (m_listView->gridSize() != grid)
        m_listView->setGridSize(grid);
    else
        m_listView->doItemsLayout();
}

// Chosen by style, matching the view applyViewStyle shows.
QAbstractItemView *TFileList::currentView() const
{
    return m_viewStyle == ViewStyle::Details ? static_cast<QAbstractItemView *>(m_treeView)
                                             : static_cast<QAbstractItemView *>(m_listView);
}

// Sorts only when the column has an order and it differs from the current one.
void TFileList::onHeaderClicked(int column)
{
    bool ok = false;
    const SortOrder order = sortOrderOfColumn(column, &ok);
    if (ok && order != m_sortOrder)
        setSortOrder(order);
    // One direction only, and a column without an order keeps the old mark.
    showSortIndicator();
}

// The mark always shows ascending, on the column of the current order.
void TFileList::showSortIndicator()
{
    m_treeView->header()->setSortIndicator(columnOfSortOrder(m_sortOrder), Qt::AscendingOrder);
}

// Reorders the entries while keeping the same entries selected and focused. perm[row] is the old
// row now at row: with old order a, b, c, a selected and focus on c, a new order c, a, b gives
// perm 2, 0, 1, flags 0, 1, 0 and the focus at row 0.
void TFileList::setSortOrder(SortOrder order)
{
    const bool changed = order != m_sortOrder;
    m_sortOrder = order;
    showSortIndicator();
    // Empty list: the order is still handed to the model, but there is no selection to carry over.
    if (count() == 0) {
        m_model->sortEntries(order);
        if (changed)
            emit sortOrderChanged(order);
        return;
    }
    const std::vector<char> oldFlags = selectedFlags();
    const int oldFocus = focusedIndex();
    {
        // Cleared first so the layout change has no selection to remap.
        const QSignalBlocker blocker(m_selection);
        m_selection->clear();
    }
    // Rows move but stay the same entries: a layout change, not a reset.
    emit m_model->layoutAboutToBeChanged();
    const std::vector<int> perm = m_model->sortEntries(order);
    emit m_model->layoutChanged();
    int newFocus = -1;
    std::vector<char> flags(perm.size(), 0);
    for (size_t row = 0; row < perm.size(); ++row) {
        flags[row] = oldFlags[size_t(perm[row])];
        if (perm[row] == oldFocus)
            newFocus = int(row);
    }
    // NoUpdate moves the focus without touching the selection that applyRanges sets next.
    if (newFocus >= 0)
        m_selection->setCurrentIndex(m_model->index(newFocus, 0), QItemSelectionModel::NoUpdate);
    applyRanges(rangesFromFlags(flags));
    emit selectionChanged();
    if (changed)
        emit sortOrderChanged(order);
}

// remove has one flag per current row; without any set flag nothing happens. The focus moves to
// the first kept row at or after the old focus, else to the last row: with rows 0 to 4, focus on 2
// and rows 1 and 2 removed, the kept rows are 0, 3 and 4, and the focus goes to row 3, now at
// index 1.
void TFileList::removeRows(const std::vector<char> &remove)
{
    if (std::find(remove.begin(), remove.end(), 1) == remove.end())
        return;
    const std::vector<char> oldFlags = selectedFlags();
    const int oldFocus = focusedIndex();
    {
        const QSignalBlocker blocker(m_selection);
        m_selection->clear();
    }
    m_model->removeEntries(remove);
    std::vector<char> flags;
    flags.reserve(size_t(count()));
    int newFocus = -1;
    // Walks the rows as they were before removal; rows past the end of remove are kept.
    for (size_t row = 0; row < oldFlags.size(); ++row) {
        if (row < remove.size() && remove[row])
            continue;
        if (int(row) >= oldFocus && newFocus < 0 && oldFocus >= 0)
            newFocus = int(flags.size());
        flags.push_back(oldFlags[row]);
    }
    // The focus was on or after the last kept rows: it goes to the new last row.
    if (newFocus < 0 && oldFocus >= 0 && count() > 0)
        newFocus = count() - 1;
    if (newFocus >= 0)
        m_selection->setCurrentIndex(m_model->index(newFocus, 0), QItemSelectionModel::NoUpdate);
    applyRanges(rangesFromFlags(flags));
    // The widest name may have been removed, so small icon and list cells are recomputed.
    if (m_viewStyle == ViewStyle::SmallIcons || m_viewStyle == ViewStyle::List)
        updateItemSize();
    emit selectionChanged();
    emit focusChanged();
}

// ---- entries ----------------------------------------------------------------

int TFileList::count() const
{
    return m_model->count();
}

// The row accessors return an empty string, false or 0 out of range, so a focus of -1 yields an
// empty path.
QString TFileList::name(int row) const
{
    return row >= 0 && row < count() ? m_model->entry(row).name : QString();
}

QString TFileList::path(int row) const
{
    return row >= 0 && row < count() ? m_directory + m_model->entry(row).name : QString();
}

QByteArray TFileList::nativePath(int row) const
{
    // The folder is encoded with QFile::encodeName and joined with the raw name bytes from the
    // model, so a name the locale cannot encode still reaches the file.
    return row >= 0 && row < count() ? QFile::encodeName(m_directory) + m_model->nativeName(row) : QByteArray();
}

bool TFileList::isDir(int row) const
{
    return row >= 0 && row < count() && m_model->entry(row).isDir;
}

qint64 TFileList::size(int row) const
{
    return row >= 0 && row < count() ? m_model->entry(row).size : 0;
}

QString TFileList::typeName(int row) const
{
    return row >= 0 && row < count() ? m_model->typeName(row) : QString();
}

QString TFileList::typeNameOfPath(const QString &path) const
{
    return m_model->types().typeNameOfPath(path);
}

// Directories are left out; only file entries are listed, in display order.
QStringList TFileList::allFilePaths() const
{
    QStringList paths;
    for (int row = 0; row < count(); ++row) {
        if (!m_model->entry(row).isDir)
            paths.append(m_directory + m_model->entry(row).name);
    }
    return paths;
}

// ---- selection --------------------------------------------------------------

TFileList::RowRanges TFileList::selectedRanges() const
{
    // Each range is an inclusive pair of first and last row.
    return m_selection->rows();
}

void TFileList::applyRanges(const RowRanges &ranges)
{
    m_selection->setRows(ranges);
}

// One char per row, 1 for each selected row; the end of each range is inclusive, hence the plus
// one.
std::vector<char> TFileList::selectedFlags() const
{
    std::vector<char> flags(size_t(count()), 0);
    for (const auto &r : selectedRanges())
        std::fill(flags.begin() + r.first, flags.begin() + r.second + 1, 1);
    return flags;
}

// Collapses runs of set flags into inclusive ranges: flags 0 1 1 0 1 give (1, 2) and (4, 4).
TFileList::RowRanges TFileList::rangesFromFlags(const std::vector<char> &flags) const
{
    RowRanges ranges;
    const int n = int(flags.size());
    for (int row = 0; row < n;) {
        if (!flags[size_t(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < n && flags[size_t(row)])
            ++row;
        ranges.emplace_back(first, row - 1);
    }
    return ranges;
}

int TFileList::selectedCount() const
{
    return m_selection->selectedRowCount();
}

bool TFileList::isSelected(int row) const
{
    return row >= 0 && row < count() && m_selection->rowSelected(row);
}

void TFileList::setSelected(int row, bool selected)
{
    if (row < 0 || row >= count())
        return;
    m_selection->select(m_model->index(row, 0),
                        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                            | QItemSelectionModel::Rows);
}

QStringList TFileList::selectedPaths() const
{
    QStringList paths;
    for (const auto &r : selectedRanges()) {
        for (int row = r.first; row <= r.second; ++row)
            paths.append(m_directory + m_model->entry(row).name);
    }
    return paths;
}

qint64 TFileList::selectedTotalSize() const
{
    qint64 total = 0;
    for (const auto &r : selectedRanges()) {
        for (int row = r.first; row <= r.second; ++row)
            total += m_model->entry(row).size;
    }
    return total;
}

void TFileList::selectAll()
{
    if (count() == 0)
        return;
    applyRanges({{0, count() - 1}});
}

// Fills the gaps between the ranges in the order rows() returns them: with 10 rows and (2, 3), (6,
// 9) selected, the result is (0, 1) and (4, 5). Nothing selected selects all.
void TFileList::invertSelection()
{
    const RowRanges selected = selectedRanges();
    if (selected.empty()) {
        selectAll();
        return;
    }
    RowRanges inverted;
    int next = 0;
    for (const auto &r : selected) {
        if (r.first > next)
            inverted.emplace_back(next, r.first - 1);
        next = r.second + 1;
    }
    if (next < count())
        inverted.emplace_back(next, count() - 1);
    applyRanges(inverted);
}

// Names are compared upper-cased, so matching ignores case. Matching rows are selected, or
// deselected when select is false; the other rows keep their state, and the selection is applied
// only if a flag changed.
void TFileList::selectByMask(const QString &mask, bool select)
{
    const FileMask matcher = FileMask::fromPatterns(FileMask::completeSelectPatterns(mask));
    std::vector<char> flags = selectedFlags();
    bool changed = false;
    for (int row = 0; row < count(); ++row) {
        if (matcher.matchesUpper(m_model->entry(row).name.toUpper())) {
            changed |= flags[size_t(row)] != char(select);
            flags[size_t(row)] = select;
        }
    }
    if (changed)
        applyRanges(rangesFromFlags(flags));
}

// -1 when the selection model has no current index.
int TFileList::focusedIndex() const
{
    const QModelIndex current = m_selection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// NoUpdate moves the focus without changing the selection; an out-of-range row clears the focus.
void TFileList::setFocusedIndex(int row)
{
    if (row < 0 || row >= count())
        m_selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    else
        m_selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

QString TFileList::focusedPath() const
{
    return path(focusedIndex());
}

bool TFileList::focusedIsDir() const
{
    return isDir(focusedIndex());
}

bool TFileList::isEditing() const
{
    // An open editor is a child of the viewport holding the focus.
    const QWidget *focus = QApplication::focusWidget();
    const QWidget *viewport = currentView()->viewport();
    return focus && focus != viewport && viewport->isAncestorOf(focus);
}

void TFileList::scrollToFocused()
{
    const QModelIndex current = m_selection->currentIndex();
    if (current.isValid())
        currentView()->scrollTo(current);
}

// Focuses the first entry whose name matches exactly, with case, and makes it the only selected
// row.
bool TFileList::focusFile(const QString &name)
{
    for (int row = 0; row < count(); ++row) {
        if (m_model->entry(row).name == name) {
            m_selection->setCurrentIndex(m_model->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollToFocused();
            return true;
        }
    }
    return false;
}

// ---- reactions --------------------------------------------------------------

QMimeData *TFileList::createDragData() const
{
    QList<QByteArray> paths;
    for (const auto &[first, last] : selectedRanges())
        for (int row = first; row <= last; ++row)
            paths.append(nativePath(row));
    return fileDragData(paths);
}

// exec runs a nested event loop until the drag ends; m_dragging is true meanwhile so a drop of
// this drag on the list itself is refused. Only a copy is offered.
void TFileList::startDrag()
{
    emit dragStarting();
    QDrag drag(this);
    drag.setMimeData(createDragData());
    m_dragging = true;
    drag.exec(Qt::CopyAction, Qt::CopyAction);
    m_dragging = false;
    emit dragFinished();
}

// The viewports accept drops only while a handler is set; an empty handler turns drops off.
void TFileList::setDropHandler(DropHandler handler)
{
    m_dropHandler = std::move(handler);
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(m_listView), static_cast<QAbstractItemView *>(m_treeView)})
        view->viewport()->setAcceptDrops(bool(m_dropHandler));
}

// Returns true for all four drag events, so the view's own drag handling never runs; false for any
// other event.
bool TFileList::handleDragEvent(QAbstractItemView *view, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Accepted only for drags from elsewhere carrying URLs, and only while a handler is set.
        if (!m_dragging && m_dropHandler && drag->mimeData() && drag->mimeData()->hasUrls()) {
            drag->setDropAction(Qt::CopyAction); // whatever the keys: the source keeps its files
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave: return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (m_dragging || !m_dropHandler) {
            drop->ignore();
            return true;
        }
        // A drop on a folder entry targets that folder; a drop on a file or on empty space passes
        // empty bytes, meaning the current folder.
        const QModelIndex at = view->indexAt(drop->position().toPoint());
        const QByteArray folderItem = at.isValid() && isDir(at.row()) ? nativePath(at.row()) : QByteArray();
        bool taken = false;
        std::function<void()> later;
        // The data lives until this event returns; no error escapes the event.
        runGuarded([&] { taken = m_dropHandler(drop->mimeData(), folderItem, later); });
        drop->setDropAction(Qt::CopyAction);
        if (taken)
            drop->accept();
        else
            drop->ignore();
        // Questions and the copy run after the event, so the source program
        // is not held until the copy ends.
        if (later)
            QMetaObject::invokeMethod(
                this, [later = std::move(later)] { runGuarded(later); }, Qt::QueuedConnection);
        return true;
    }
    default: return false;
    }
}

// In list view the clicked item is scrolled fully into view.
void TFileList::onItemClicked()
{
    if (focusedIndex() >= 0 && m_viewStyle == ViewStyle::List)
        scrollToFocused();
    emit clicked();
}

// A double-clicked folder is entered; a double-clicked file is left to listeners.
void TFileList::onItemDoubleClicked()
{
    const int row = focusedIndex();
    if (row < 0)
        return;
    if (isDir(row))
        enterFolder(path(row));
    else
        emit doubleClicked();
}

void TFileList::onContextMenu(QAbstractItemView *view, const QPoint &pos)
{
    emit contextMenuRequested(view->viewport()->mapToGlobal(pos), selectedCount() > 0);
}

// Returns true when the key is consumed. While an editor is open, keys go to it.
bool TFileList::handleKeyPress(QKeyEvent *event)
{
    if (isEditing())
        return false;
    // Ctrl alone; Ctrl with Shift or Alt counts as "any other modifiers".
    const bool ctrl =
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int row = focusedIndex();
        if (row < 0)
            return true;
        // Return first selects the focused row, then enters it or tells listeners.
        setSelected(row, true);
        if (isDir(row))
            enterFolder(path(row));
        else
            emit returnPressed();
        return true;
    }
    case Qt::Key_Backspace: upOneLevel(); return true;
    // Insert is reported only with a selection; with Ctrl the focused row is selected afterwards,
    // and setSelected ignores a focus of -1.
    case Qt::Key_Insert:
        if (selectedCount() > 0) {
            emit insertPressed(ctrl);
            if (ctrl)
                setSelected(focusedIndex(), true);
        }
        return true;
    default: return false;
    }
}

// m_keysDown holds keys whose press passed through here, so keyReleased is emitted once per such
// key, never for auto-repeat, and losing focus forgets them all.
bool TFileList::eventFilter(QObject *watched, QEvent *event)
{
    const bool onView = watched == m_listView || watched == m_treeView;
    const bool onViewport = watched == m_listView->viewport() || watched == m_treeView->viewport();
    if (onView) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!m_keysDown.contains(key->key()))
                m_keysDown.append(key->key());
            // Returning true keeps the key from the view.
            return handleKeyPress(key);
        }
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat() && m_keysDown.removeAll(key->key()) > 0)
                emit keyReleased(key->key(), key->modifiers());
        }
        if (event->type() == QEvent::FocusOut)
            m_keysDown.clear();
    } else if (onViewport) {
        // watched is a viewport here, and its parent is the view.
        auto *view = static_cast<QAbstractItemView *>(watched->parent());
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Only a left press on an item can start a drag.
            m_pressOnItem = mouse->button() == Qt::LeftButton && view->indexAt(mouse->position().toPoint()).isValid();
            m_pressPos = mouse->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A drag starts once the pointer has moved at least the platform drag distance with
            // the left button held and something selected; returning true keeps the move from the
            // view.
            if (m_pressOnItem && (mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()
                && selectedCount() > 0) {
                m_pressOnItem = false;
                startDrag();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: m_pressOnItem = false; break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            if (handleDragEvent(view, event))
                return true;
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvina
