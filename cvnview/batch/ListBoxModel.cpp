/*
 * Keeps the list box's entries in a vector in insertion order, with a hash of their paths serving
 * as a set for duplicate checks, and a running size total mirrored into AppState by setTotal.
 * Single-entry changes send entriesChanged themselves only outside a bulk change. Bulk operations
 * hold a Bulk guard, flag the rows to drop and hand the flags to rebuildWithout, which updates the
 * total, the set, the rows and the view's selection together. Selection queries read the view's
 * selection model and answer as if nothing were selected when it is gone.
 */
#include "cvnview/batch/ListBoxModel.h"

#include "common/AppState.h"
#include "common/NativePath.h"

#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>

namespace corvina {

// Brackets one bulk change, outermost only, with bulkChangeStarting and
// bulkChangeFinished.
class ListBoxModel::Bulk {
public:
    explicit Bulk(ListBoxModel &model)
        : m_model(model)
    {
        // The depth counter lets bulk changes nest: a guard created inside another sends neither
        // signal, on entry or in its destructor.
        if (m_model.m_bulkDepth++ == 0)
            emit m_model.bulkChangeStarting();
    }
    ~Bulk()
    {
        if (--m_model.m_bulkDepth == 0)
            emit m_model.bulkChangeFinished();
    }

private:
    ListBoxModel &m_model;
};

ListBoxModel::ListBoxModel(AppState *state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    // Starts the shared total at 0 so AppState matches the empty list.
    if (m_state)
        m_state->setListBoxTotalSize(0);
}

ListBoxModel::~ListBoxModel() = default;

void ListBoxModel::setSelectionModel(QItemSelectionModel *selection)
{
    m_selection = selection;
}

int ListBoxModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ListBoxModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return shownPath(m_entries[size_t(index.row())].path);
    return {};
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex &index) const
{
    // The empty area of the view accepts drops; items can be dragged out but are not drop targets
    // themselves.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ListBoxModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *ListBoxModel::mimeData(const QModelIndexList &indexes) const
{
    std::vector<int> rows;
    for (const QModelIndex &i : indexes)
        if (i.isValid() && i.row() < count())
            rows.push_back(i.row());
    // Sorted and deduplicated so each selected path goes into the drag once, in list order,
    // whatever order the view passes the indexes in.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<QByteArray> paths;
    for (int r : rows)
        paths << nativeFromPath(m_entries[size_t(r)].path);
    return fileDragData(paths);
}

bool ListBoxModel::isSelected(int row) const
{
    return m_selection && row >= 0 && row < count() && m_selection->isRowSelected(row, QModelIndex());
}

void ListBoxModel::setSelected(int row, bool selected)
{
    if (!m_selection || row < 0 || row >= count())
        return;
    m_selection->select(index(row), selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int ListBoxModel::selectedCount() const
{
    if (!m_selection)
        return 0;
    int n = 0;
    for (const QItemSelectionRange &r : m_selection->selection())
        n += r.height();
    return n;
}

QStringList ListBoxModel::paths() const
{
    QStringList out;
    out.reserve(count());
    for (const ListBoxEntry &e : m_entries)
        out << e.path;
    return out;
}

QStringList ListBoxModel::selectedPaths() const
{
    QStringList out;
    if (!m_selection)
        return out;
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange &r : m_selection->selection())
        ranges.emplace_back(r.top(), r.bottom());
    // Sorting by top and starting after the last row taken keeps overlapping ranges from repeating
    // a row: ranges 2–5 and 4–7 give rows 2 to 7 once each.
    std::sort(ranges.begin(), ranges.end());
    int last = -1;
    for (auto [top, bottom] : ranges)
        for (int row = std::max(top, last + 1); row <= bottom && row < count(); ++row) {
            out << m_entries[size_t(row)].path;
            last = row;
        }
    return out;
}

QString ListBoxModel::longestText() const
{
    // Only a strictly longer path replaces the best, so among equal lengths the first entry wins.
    const ListBoxEntry *best = nullptr;
    for (const ListBoxEntry &e : m_entries)
        if (!best || e.path.size() > best->path.size())
            best = &e;
    return best ? shownPath(best->path) : QString();
}

void ListBoxModel::setTotal(qint64 total)
{
    // Every change of the total goes through here so AppState, while it exists, shows the same
    // value.
    m_total = total;
    if (m_state)
        m_state->setListBoxTotalSize(total);
}

// Unknown sizes (-1) count as nothing, so the total stays a real sum.
static qint64 counted(qint64 size)
{
    return std::max<qint64>(size, 0);
}

void ListBoxModel::AddListBoxEntry(const QString &path, qint64 size)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back({path, size});
    // The stored value is unused; the hash serves only as a set of paths.
    m_index.insert(path, 0);
    setTotal(m_total + counted(size));
    endInsertRows();
    // Inside a bulk change the signal is left to the bulk operation.
    if (m_bulkDepth == 0)
        emit entriesChanged();
}

void ListBoxModel::RemoveListBoxEntry(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The size and path are read before the erase, while the reference still points at the entry.
    const ListBoxEntry &e = m_entries[size_t(row)];
    setTotal(m_total - counted(e.size));
    m_index.remove(e.path);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
    if (m_bulkDepth == 0)
        emit entriesChanged();
}

void ListBoxModel::ClearListBox()
{
    beginResetModel();
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_index.clear();
    endResetModel();
    // The total is set straight to 0 rather than reduced entry by entry.
    setTotal(0);
    if (m_bulkDepth == 0)
        emit entriesChanged();
}

int ListBoxModel::addEntries(const QList<ListBoxEntry> &entries)
{
    if (entries.isEmpty())
        return 0;
    Bulk bulk(*this);
    const int first = count();
    // Find the new ones first so the rows are announced in one insert.
    std::vector<const ListBoxEntry *> fresh;
    fresh.reserve(size_t(entries.size()));
    // Catches repeats within the input itself: for [a, b, a] with b already listed, only the first
    // a is new, giving one inserted row.
    QHash<QString, char> seen;
    for (const ListBoxEntry &e : entries) {
        if (e.path.isEmpty() || m_index.contains(e.path) || seen.contains(e.path))
            continue;
        seen.insert(e.path, 0);
        // Pointers into the input stay valid because entries is not changed; the loop below copies
        // what they point to.
        fresh.push_back(&e);
    }
    if (fresh.empty())
        return 0;
    // One range of rows, from first to first plus the new count minus one, is announced for all
    // new entries.
    beginInsertRows(QModelIndex(), first, first + int(fresh.size()) - 1);
    m_entries.reserve(m_entries.size() + fresh.size());
    m_index.reserve(int(m_entries.size() + fresh.size()));
    qint64 total = m_total;
    for (const ListBoxEntry *e : fresh) {
        m_entries.push_back(*e);
        m_index.insert(e->path, 0);
        total += counted(e->size);
    }
    setTotal(total);
    endInsertRows();
    // Sent even with a Bulk active, since the guard only brackets the change with its own signals.
    emit entriesChanged();
    return int(fresh.size());
}

qint64 ListBoxModel::sizeOnDisk(const QString &path)
{
    // One stat call; QFileInfo would ask twice.
    struct stat st;
    // stat follows symbolic links, so a link counts with its target's size and a broken link as
    // not found; a 4096-byte file gives 4096, a folder 0.
    if (::stat(nativeFromPath(path).constData(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
}

int ListBoxModel::addPaths(const QStringList &paths)
{
    QList<ListBoxEntry> entries;
    entries.reserve(paths.size());
    // Paths already listed are skipped before their stat; repeats within paths are dropped later
    // by addEntries, after one stat each.
    for (const QString &p : paths)
        if (!p.isEmpty() && !m_index.contains(p))
            entries.append({p, sizeOnDisk(p)});
    return addEntries(entries);
}

void ListBoxModel::rebuildWithout(const std::vector<char> &remove)
{
    // Contiguous runs to remove, top to bottom.
    std::vector<std::pair<int, int>> runs;
    // remove must hold one flag per current row; flags on rows 1, 2 and 5 give runs 1–2 and 5–5.
    for (int row = 0; row < count(); ++row) {
        if (!remove[size_t(row)])
            continue;
        if (!runs.empty() && runs.back().second == row - 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    if (runs.empty())
        return;
    qint64 total = m_total;
    // The total and the path set are updated first, while every row is still at its old position.
    for (int row = 0; row < count(); ++row)
        if (remove[size_t(row)]) {
            total -= counted(m_entries[size_t(row)].size);
            m_index.remove(m_entries[size_t(row)].path);
        }

    // A few runs: ordinary removals, which the view and its selection
    // follow. Many runs would cost the selection model a pass per run, so
    // those rebuild the model and put back the survivors' selection.
    if (runs.size() <= 16) {
        // Runs are removed bottom up so the row numbers of the runs above stay valid.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows(QModelIndex(), it->first, it->second);
            m_entries.erase(m_entries.begin() + it->first, m_entries.begin() + it->second + 1);
            endRemoveRows();
        }
    } else {
        // The selection and the current row are recorded before the reset, which clears them.
        std::vector<char> keptSelected;
        int currentRow = -1;
        if (m_selection) {
            keptSelected.assign(m_entries.size(), 0);
            for (const QItemSelectionRange &r : m_selection->selection())
                for (int row = r.top(); row <= r.bottom() && row < count(); ++row)
                    keptSelected[size_t(row)] = 1;
            currentRow = m_selection->currentIndex().row();
        }
        beginResetModel();
        std::vector<ListBoxEntry> kept;
        kept.reserve(m_entries.size());
        // newRowOf maps each old row to its row after the rebuild, with -1 for removed rows.
        std::vector<int> newRowOf(m_entries.size(), -1);
        for (size_t row = 0; row < m_entries.size(); ++row)
            if (!remove[row]) {
                newRowOf[row] = int(kept.size());
                kept.push_back(std::move(m_entries[row]));
            }
        m_entries.swap(kept);
        endResetModel();
        if (m_selection && !keptSelected.empty()) {
            QItemSelection sel;
            int start = -1, prev = -2;
            for (size_t row = 0; row < keptSelected.size(); ++row) {
                if (!keptSelected[row] || newRowOf[row] < 0)
                    continue;
                const int r = newRowOf[row];
                // Consecutive new rows join one range: kept selected old rows 0, 1 and 4, with 2
                // and 3 removed, become new rows 0 to 2 as a single range.
                if (r != prev + 1) {
                    if (start >= 0)
                        sel.select(index(start), index(prev));
                    start = r;
                }
                prev = r;
            }
            if (start >= 0)
                sel.select(index(start), index(prev));
            // NoUpdate moves the current row without touching the selection, which is restored
            // next.
            if (currentRow >= 0 && size_t(currentRow) < newRowOf.size() && newRowOf[size_t(currentRow)] >= 0)
                m_selection->setCurrentIndex(index(newRowOf[size_t(currentRow)]), QItemSelectionModel::NoUpdate);
            if (!sel.isEmpty())
                m_selection->select(sel, QItemSelectionModel::Select);
        }
    }
    // Nothing left: clear, so the total is exactly 0.
    if (m_entries.empty()) {
        m_index.clear();
        total = 0;
    }
    setTotal(total);
}

int ListBoxModel::removeSelected()
{
    if (!m_selection || isEmpty())
        return 0;
    Bulk bulk(*this);
    std::vector<char> remove(m_entries.size(), 0);
    int n = 0;
    // A row inside several selection ranges is flagged and counted once.
    for (const QItemSelectionRange &r : m_selection->selection())
        for (int row = r.top(); row <= r.bottom() && row < count(); ++row)
            if (!remove[size_t(row)]) {
                remove[size_t(row)] = 1;
                ++n;
            }
    rebuildWithout(remove);
    emit entriesChanged();
    return n;
}

int ListBoxModel::removePaths(const QStringList &paths)
{
    if (isEmpty() || paths.isEmpty())
        return 0;
    Bulk bulk(*this);
    QHash<QString, char> wanted;
    // Only listed paths are kept, a path given twice once; as model paths are unique, each matches
    // at most one row.
    for (const QString &p : paths)
        if (m_index.contains(p))
            wanted.insert(p, 0);
    if (wanted.isEmpty())
        return 0;
    std::vector<char> remove(m_entries.size(), 0);
    int n = 0;
    for (size_t row = 0; row < m_entries.size(); ++row)
        if (wanted.contains(m_entries[row].path)) {
            remove[row] = 1;
            ++n;
        }
    rebuildWithout(remove);
    emit entriesChanged();
    return n;
}

QStringList ListBoxModel::pruneMissingFiles()
{
    QStringList removed;
    if (isEmpty())
        return removed;
    Bulk bulk(*this);
    std::vector<char> remove(m_entries.size(), 0);
    // One stat per entry finds paths that are neither a file nor a folder any more.
    for (size_t row = 0; row < m_entries.size(); ++row)
        if (sizeOnDisk(m_entries[row].path) < 0) {
            remove[row] = 1;
            removed << m_entries[row].path;
        }
    // The rebuild and the signal happen only when something is missing; the bulk signals still
    // bracket the scan.
    if (!removed.isEmpty()) {
        rebuildWithout(remove);
        emit entriesChanged();
    }
    return removed;
}

QString ListBoxModel::statusHint(bool showStatus) const
{
    if (!showStatus)
        return QString();
    QString hint = isEmpty() ? QStringLiteral("List box is empty")
                             : QString::number(count()) + QStringLiteral(" files in list box");
    if (m_total > 0) {
        QLocale locale;
        // Grouping is forced on, so a total of 1234567 shows the locale's separators, as 1,234,567
        // in English.
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        hint += QStringLiteral("\r\n") + locale.toString(m_total) + QStringLiteral(" bytes");
    }
    // The trailing '|' ends the text the view shows; the view keeps only what comes before it.
    return hint + QLatin1Char('|');
}

} // namespace corvina
