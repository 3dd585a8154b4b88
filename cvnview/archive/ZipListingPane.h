#pragma once
// The archive listing as it fills the preview area: the table (TempList)
// over a ZipListModel and the summary line below it (TempStat). The main
// window makes it hidden with the preview's other views; ZipViewCommand
// fills, shows and empties it.

#include "cvnview/archive/ZipListModel.h"

#include <QWidget>

#include <vector>

class QLabel;
class QStatusBar;
class QTreeView;

namespace corvina {

class ZipListingPane : public QWidget {
    Q_OBJECT
public:
    explicit ZipListingPane(QWidget *parent = nullptr, const QLocale &locale = QLocale());

    QTreeView *list() const { return m_list; }
    QStatusBar *status() const { return m_status; }
    ZipListModel *model() const { return m_model; }
    QString summaryText() const;

    void setListing(ZipListing listing);
    void clear();

    // Selected rows in table order.
    std::vector<int> selectedRows() const;
    void selectAllRows();
    void setRowsSelected(const std::vector<int> &rows, bool selected);

signals:
    // A right click in the table, at a global position.
    void contextMenuRequested(const QPoint &globalPos);

private:
    ZipListModel *m_model = nullptr;
    QTreeView *m_list = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_summary = nullptr;
};

} // namespace corvina
