#pragma once
// The archive listing's table: one row per entry of a ZipListing, seven
// columns of texts, the summary line and the click-to-sort order. Texts are
// made when a row is shown, so 100,000 entries fill the table at once.

#include "cvnview/archive/ZipEngine.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <functional>
#include <vector>

namespace corvina {

class ZipListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Size, Packed, Ratio, Modified, Status, Comment, ColumnCount };

    explicit ZipListModel(QObject *parent = nullptr, const QLocale &locale = QLocale());

    void setListing(ZipListing listing);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The entry shown at a row.
    const ZipEntry &entry(int row) const { return m_listing.entries.at(m_order[size_t(row)]); }
    QString text(int row, int column) const;
    QString summary() const;
    const ZipListing &listing() const { return m_listing; }

    // Always ascending, by the column's texts (numbers by their text, not
    // their value); equal texts are ordered by name.
    void sortByColumn(int column);

    // Rows (in table order) whose stored name `matches` accepts.
    std::vector<int> matchingRows(const std::function<bool(const QString &)> &matches) const;

private:
    QString entryText(const ZipEntry &e, int column) const;
    QString sizeText(quint64 size) const;
    QString modifiedText(qint64 mtime) const;

    QChar m_group;
    QChar m_dateSeparator;
    QChar m_timeSeparator;
    ZipListing m_listing;
    std::vector<qsizetype> m_order; // row -> index into m_listing.entries
};

// "1,234,567": the digits grouped by three with the locale's separator.
QString groupedNumber(quint64 value, QChar group);

// The listing's summary line; a total size of 0 saves "0%".
QString zipSummary(qint64 count, quint64 totalSize, quint64 totalPacked, QChar group);

// Which items of the listing's context menu can act now.
struct ZipPopupState {
    bool extractSelected = false;
    bool deleteSelected = false;
    bool selectAll = false;
    bool selectFiles = false;
};
ZipPopupState zipPopupState(int rows, int selectedRows);

} // namespace corvina
