#pragma once
// The list box's collection of files: one entry per full path, in the order
// added, paths unique (compared exactly), with a 64-bit running total of the
// sizes kept in AppState. Bulk changes reset the model once instead of
// signalling row by row, so 100,000 entries stay fast.

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

namespace corvina {

class AppState;

struct ListBoxEntry {
    // A name that is not UTF-8 keeps its bytes in the text (see
    // common/NativePath.h): the entry names exactly one file, and a look-alike
    // is another entry.
    QString path;
    qint64 size = -1; // -1: unknown (the path was not found)
};

class ListBoxModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListBoxModel(AppState *state = nullptr, QObject *parent = nullptr);
    ~ListBoxModel() override;

    // The view's selection, read by the selection queries and kept across
    // bulk removals.
    void setSelectionModel(QItemSelectionModel *selection);
    QItemSelectionModel *selectionModel() const { return m_selection; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // Queries.
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    QString entryText(int row) const { return m_entries[size_t(row)].path; }
    qint64 entrySize(int row) const { return m_entries[size_t(row)].size; }
    bool contains(const QString &path) const { return m_index.contains(path); }
    qint64 totalSize() const { return m_total; }
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    int selectedCount() const;
    QStringList paths() const; // list order
    QStringList selectedPaths() const; // list order
    // The longest entry by characters; the view measures only this one.
    QString longestText() const;

    // Single-entry operations; AddListBoxEntry does not check for duplicates
    // (callers do), RemoveListBoxEntry ignores a row out of range.
    void AddListBoxEntry(const QString &path, qint64 size);
    void RemoveListBoxEntry(int row);
    void ClearListBox();

    // Bulk operations; each is bracketed by bulkChangeStarting and
    // bulkChangeFinished. Entries already present are skipped. Return the number added/removed.
    int addEntries(const QList<ListBoxEntry> &entries);
    // Dropped or loaded paths: sizes asked from the file system.
    int addPaths(const QStringList &paths);
    int removeSelected();
    // Ctrl+Insert: removes the entries of these paths, one entry each.
    int removePaths(const QStringList &paths);
    // Removes every entry whose path exists neither as a file nor as a
    // folder; returns the removed paths so the caller can drop the same
    // names from the file list.
    QStringList pruneMissingFiles();

    // Size the file system reports: file size, 0 for a folder, -1 when
    // nothing is there.
    static qint64 sizeOnDisk(const QString &path);
    // The status tool tip: empty when showStatus is off; otherwise
    // "List box is empty" or "N files in list box", a CR LF and the grouped
    // byte total when it is positive, and a trailing "|".
    QString statusHint(bool showStatus) const;

signals:
    // After every change of the entries (the status refresh hook).
    void entriesChanged();
    // Around a bulk change (nested ones signal once), so a view can show
    // the busy pointer and hold its repainting.
    void bulkChangeStarting();
    void bulkChangeFinished();

private:
    class Bulk;
    void rebuildWithout(const std::vector<char> &remove);
    void setTotal(qint64 total);

    QPointer<AppState> m_state;
    QPointer<QItemSelectionModel> m_selection;
    std::vector<ListBoxEntry> m_entries;
    QHash<QString, char> m_index; // the set of paths
    qint64 m_total = 0;
    int m_bulkDepth = 0;
};

} // namespace corvina
