#pragma once
// A selection model for flat lists that keeps whole-row intervals.
// QItemSelectionModel compares the old and new selections range by range
// on every change, which takes seconds once a select-by-mask has left
// thousands of ranges in a 100,000-row list. Here every change is computed
// on sorted intervals in linear time and handed to the base class in two
// steps that it can take without comparing. selectionChanged is emitted
// with empty arguments: whoever shows the rows repaints them.

#include <QItemSelectionModel>

#include <utility>
#include <vector>

namespace corvina {

class RowSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    using Rows = std::vector<std::pair<int, int>>; // inclusive, sorted, disjoint

    explicit RowSelectionModel(QAbstractItemModel *model, QObject *parent = nullptr);

    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;
    void clear() override;
    void reset() override;

    // The selected rows, in order.
    Rows rows() const;
    int selectedRowCount() const;
    bool rowSelected(int row) const;
    // Replaces the whole selection.
    void setRows(const Rows &rows);

    static Rows normalized(Rows rows);
    static Rows unite(const Rows &a, const Rows &b);
    static Rows subtract(const Rows &a, const Rows &b);
    static Rows toggle(const Rows &a, const Rows &b);

private:
    Rows effective() const;
    void push(const Rows &before);
    void forget();

    // Committed rows, and the rows of the running gesture (a rubber band or
    // shift-drag replaces them on each step until it ends).
    Rows m_committed;
    Rows m_current;
    QItemSelectionModel::SelectionFlags m_currentCommand = QItemSelectionModel::NoUpdate;
    Rows m_effective;
};

} // namespace corvina
