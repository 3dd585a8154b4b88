/*
 * Keeps a row selection as sorted, disjoint, inclusive row intervals and mirrors it into the base
 * QItemSelectionModel. The selection is the committed intervals plus the running gesture's
 * intervals and command, which effective() combines. select() folds the gesture into the committed
 * rows whenever a call lacks Current. push() then recomputes m_effective, rebuilds the base
 * selection under a signal blocker and emits one argument-less selectionChanged. Model resets,
 * insertions and removals drop all state through forget(), since stored row numbers would no
 * longer match the rows.
 */
#include "cvnview/browser/RowSelectionModel.h"

#include <algorithm>
#include <climits>

namespace corvina {

RowSelectionModel::RowSelectionModel(QAbstractItemModel *model, QObject *parent)
    : QItemSelectionModel(model, parent)
{
    // The base class drops its ranges on these; follow it.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RowSelectionModel::forget);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &RowSelectionModel::forget);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &RowSelectionModel::forget);
}

// Drops every interval and the gesture without emitting, so the next push() compares against an
// empty selection.
void RowSelectionModel::forget()
{
    m_committed.clear();
    m_current.clear();
    m_effective.clear();
    m_currentCommand = NoUpdate;
}

// Sorts, skips reversed pairs and merges overlapping or adjacent intervals:
// (5,7),(1,3),(4,4),(9,8) gives (1,7).
RowSelectionModel::Rows RowSelectionModel::normalized(Rows rows)
{
    std::sort(rows.begin(), rows.end());
    Rows merged;
    merged.reserve(rows.size());
    for (const auto &r : rows) {
        if (r.first > r.second)
            continue;
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

// std::merge needs both inputs already sorted; normalized() then joins what overlaps or touches.
RowSelectionModel::Rows RowSelectionModel::unite(const Rows &a, const Rows &b)
{
    Rows all;
    all.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all));
    return normalized(std::move(all));
}

// One pass over two sorted lists: j skips the intervals of b that end before r, and k cuts their
// holes out of r. For example, a=(1,10) and b=(3,4),(7,7) give (1,2),(5,6),(8,10).
RowSelectionModel::Rows RowSelectionModel::subtract(const Rows &a, const Rows &b)
{
    Rows out;
    size_t j = 0;
    for (auto r : a) {
        while (j < b.size() && b[j].second < r.first)
            ++j;
        size_t k = j;
        int from = r.first;
        while (k < b.size() && b[k].first <= r.second) {
            if (b[k].first > from)
                out.emplace_back(from, b[k].first - 1);
            from = std::max(from, b[k].second + 1);
            ++k;
        }
        if (from <= r.second)
            out.emplace_back(from, r.second);
    }
    return out;
}

// Keeps the rows that lie in exactly one of the two lists: a=(1,5) and b=(4,8) give (1,3),(6,8).
RowSelectionModel::Rows RowSelectionModel::toggle(const Rows &a, const Rows &b)
{
    Rows both;
    const Rows onlyA = subtract(a, b);
    const Rows onlyB = subtract(b, a);
    both.reserve(onlyA.size() + onlyB.size());
    std::merge(onlyA.begin(), onlyA.end(), onlyB.begin(), onlyB.end(), std::back_inserter(both));
    return normalized(std::move(both));
}

RowSelectionModel::Rows RowSelectionModel::effective() const
{
    // Deselect is tested before Toggle and Select, so a command that carries several of them
    // deselects.
    if (m_currentCommand & Deselect)
        return subtract(m_committed, m_current);
    if (m_currentCommand & Toggle)
        return toggle(m_committed, m_current);
    if (m_currentCommand & Select)
        return unite(m_committed, m_current);
    return m_committed;
}

void RowSelectionModel::select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    select(index.isValid() ? QItemSelection(index, index) : QItemSelection(), command);
}

void RowSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
{
    // A NoUpdate command or a missing model changes nothing and emits nothing.
    if (command == NoUpdate || !model())
        return;
    Rows given;
    given.reserve(size_t(selection.size()));
    for (const QItemSelectionRange &range : selection) {
        // Only the top and bottom rows of each range count; columns are ignored, and ranges of
        // another model are dropped.
        if (range.isValid() && range.model() == model())
            given.emplace_back(range.top(), range.bottom());
    }
    given = normalized(std::move(given));

    // The old result is kept so that push() can skip an unchanged selection.
    const Rows before = m_effective;
    if (command & Clear) {
        m_committed.clear();
        m_current.clear();
        m_currentCommand = NoUpdate;
    }
    // A call without Current ends the running gesture, and its result becomes committed. Steps
    // sent with Current replace m_current instead of piling up.
    if (!(command & Current)) {
        m_committed = effective();
        m_current.clear();
        m_currentCommand = NoUpdate;
    }
    if (command & (Select | Deselect | Toggle)) {
        m_current = std::move(given);
        m_currentCommand = command;
    }
    push(before);
}

void RowSelectionModel::setRows(const Rows &rows)
{
    const Rows before = m_effective;
    m_committed = normalized(rows);
    m_current.clear();
    m_currentCommand = NoUpdate;
    push(before);
}

void RowSelectionModel::push(const Rows &before)
{
    m_effective = effective();
    if (m_effective == before)
        return;
    QItemSelection full;
    // Each interval spans every column, and a model with no columns still gets column 0.
    const int lastColumn = std::max(model()->columnCount() - 1, 0);
    for (const auto &r : m_effective)
        full.append(QItemSelectionRange(model()->index(r.first, 0), model()->index(r.second, lastColumn)));
    {
        // From empty and to empty the base class has nothing to compare.
        const QSignalBlocker blocker(this);
        // The base class is cleared and refilled in whole, while this object's signals are
        // blocked.
        QItemSelectionModel::select(QItemSelection(), Clear);
        if (!full.isEmpty())
            QItemSelectionModel::select(full, Select);
    }
    // Empty arguments: the owner repaints its visible rows instead, since a
    // view would otherwise walk every row of every changed range.
    emit selectionChanged(QItemSelection(), QItemSelection());
}

void RowSelectionModel::clear()
{
    // Clear with no other flag leaves effective() empty; push() then reports the change.
    select(QItemSelection(), Clear);
    clearCurrentIndex();
}

void RowSelectionModel::reset()
{
    // Blocks this object's signals while both this model's intervals and the base class's state
    // are dropped.
    const QSignalBlocker blocker(this);
    forget();
    QItemSelectionModel::reset();
}

RowSelectionModel::Rows RowSelectionModel::rows() const
{
    return m_effective;
}

int RowSelectionModel::selectedRowCount() const
{
    int n = 0;
    // Each interval adds its inclusive length: (1,3),(7,9) counts 6.
    for (const auto &r : m_effective)
        n += r.second - r.first + 1;
    return n;
}

bool RowSelectionModel::rowSelected(int row) const
{
    // upper_bound with INT_MAX finds the first interval that starts after row, so only the
    // interval before it can hold row. With (1,3),(7,9), row 8 checks (7,9) and is selected; row 5
    // checks (1,3) and is not.
    auto it = std::upper_bound(m_effective.begin(), m_effective.end(), std::make_pair(row, INT_MAX));
    return it != m_effective.begin() && std::prev(it)->second >= row;
}

} // namespace corvina
