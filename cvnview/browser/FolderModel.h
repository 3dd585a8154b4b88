#pragma once
// Table model over the listed entries of one folder, in display order.
// Columns: "File name", "Size", "Type", "Modified", "Attributes".

#include "cvnview/browser/FileListTypes.h"
#include "cvnview/browser/FileTypeCache.h"
#include "cvnview/browser/FolderReader.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <vector>

namespace corvina {

class FolderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, AttributesColumn, ColumnCount };

    explicit FolderModel(QObject *parent = nullptr);

    // Replaces all entries (resets the model) and sorts them.
    void setEntries(std::vector<FileEntry> entries, SortOrder order, std::vector<QByteArray> rawNames = {});
    void clear();
    // Drops the rows flagged non-zero (resets the model).
    void removeEntries(const std::vector<char> &remove);
    // Sorts in place; returns the permutation: newRow -> oldRow.
    std::vector<int> sortEntries(SortOrder order);
    SortOrder sortOrder() const { return m_order; }

    const FileEntry &entry(int row) const { return m_entries[size_t(row)]; }
    // The bytes that name the entry in its folder.
    QByteArray nativeName(int row) const;
    int count() const { return int(m_entries.size()); }
    QString typeName(int row);
    FileTypeCache &types() { return m_types; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Thumbnails shown in place of the type icon while shown is on; a null
    // icon marks a file that has none.
    void setThumbnailsShown(bool on) { m_thumbnailsShown = on; }
    // Keyed by the entry's name, or for a name that is not UTF-8 by the
    // text that keeps its bytes, so look-alike names keep their own.
    QString thumbnailKey(int row) const;
    void setThumbnail(const QString &key, const QIcon &icon) { m_thumbnails.insert(key, icon); }
    bool hasThumbnail(const QString &key) const { return m_thumbnails.contains(key); }
    void clearThumbnails() { m_thumbnails.clear(); }

    // "Size" column text: digit grouping, empty for folders.
    static QString sizeText(const FileEntry &entry, const QLocale &locale = QLocale());

private:
    std::vector<FileEntry> m_entries;
    // Each entry's place in name order, computed once per read: every sort
    // then compares integers instead of names.
    std::vector<int> m_nameRank;
    std::vector<QByteArray> m_rawNames;
    SortOrder m_order = SortOrder::Name;
    mutable FileTypeCache m_types;
    QLocale m_locale;
    QHash<QString, QIcon> m_thumbnails;
    bool m_thumbnailsShown = false;
};

} // namespace corvina
