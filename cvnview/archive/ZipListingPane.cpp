/*
 * Builds the archive listing pane: a read-only tree view over a ZipListModel that selects whole
 * rows, with a status bar below whose label repeats the model's summary. setListing gives the
 * listing to the model first and only then copies the model's summary into the label, its tool tip
 * and its accessible description. clear empties the selection, the model and the label together.
 * Row selection goes through the view's selection model: selectedRows flattens its ranges into
 * sorted row numbers, and setRowsSelected turns sorted rows back into ranges through rangesOf.
 * Header clicks sort through the model, and right clicks leave as contextMenuRequested in global
 * coordinates.
 */
#include "cvnview/archive/ZipListingPane.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace corvina {

namespace {

// Consecutive rows as one selection range each, so marking many rows stays
// cheap.
QItemSelection rangesOf(const QAbstractItemModel *model, const std::vector<int> &sortedRows)
{
    QItemSelection selection;
    const int last = model->columnCount() - 1;
    // Each pass stretches j over a run of rows that each exceed the one before by one, then adds
    // one range across all columns and jumps past the run; rows 2, 3, 4, 7 give the ranges 2 to 4
    // and 7 to 7. An empty vector gives an empty selection.
    for (size_t i = 0; i < sortedRows.size();) {
        size_t j = i;
        while (j + 1 < sortedRows.size() && sortedRows[j + 1] == sortedRows[j] + 1)
            ++j;
        selection.select(model->index(sortedRows[i], 0), model->index(sortedRows[j], last));
        i = j + 1;
    }
    return selection;
}

} // namespace

ZipListingPane::ZipListingPane(QWidget *parent, const QLocale &locale)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZipListing"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_model = new ZipListModel(this, locale);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("TempList"));
    m_list->setAccessibleName(tr("Archive contents"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setModel(m_model);
    column->addWidget(m_list, 1);

    QHeaderView *header = m_list->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    // The designed widths, widened where this font needs more room for the
    // caption or a typical text.
    static const int designed[ZipListModel::ColumnCount] = {120, 80, 80, 50, 100, 80, 255};
    static const char *const samples[ZipListModel::ColumnCount] = {
        "", "999,999,999", "999,999,999", "100%", "12/31/99   23:59", "Encrypted", ""};
    const QFontMetrics metrics = m_list->fontMetrics();
    const QFontMetrics headerMetrics = header->fontMetrics();
    // Each column gets the larger of its designed width and the room it needs: the sample in the
    // list font plus 16 pixels, or the caption in the header font plus 20. An empty sample needs
    // only 16, so columns 0 and 6 are sized by their caption or their designed width.
    for (int c = 0; c < ZipListModel::ColumnCount; ++c) {
        const QString caption = m_model->headerData(c, Qt::Horizontal).toString();
        const int needed = std::max(metrics.horizontalAdvance(QLatin1String(samples[c])) + 16,
                                    headerMetrics.horizontalAdvance(caption) + 20);
        header->resizeSection(c, std::max(designed[c], needed));
    }
    // Sorting happens in the model; the sort indicator is hidden above, so the header never shows
    // a direction.
    connect(header, &QHeaderView::sectionClicked, m_model, &ZipListModel::sortByColumn);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { emit contextMenuRequested(m_list->viewport()->mapToGlobal(pos)); });

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("TempStat"));
    m_status->setAccessibleName(tr("Archive summary"));
    m_status->setSizeGripEnabled(false);
    m_summary = new QLabel(m_status);
    m_summary->setObjectName(QStringLiteral("TempStatText"));
    m_summary->setAccessibleName(tr("Archive summary"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A narrow preview cuts the line rather than widening the window; the
    // tool tip holds all of it.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status->addWidget(m_summary, 1);
    column->addWidget(m_status);
}

QString ZipListingPane::summaryText() const
{
    return m_summary->text();
}

void ZipListingPane::setListing(ZipListing listing)
{
    // The summary is read back only after the model holds the new listing, so it describes that
    // listing.
    m_model->setListing(std::move(listing));
    const QString summary = m_model->summary();
    m_summary->setText(summary);
    m_summary->setToolTip(summary);
    m_summary->setAccessibleDescription(summary);
}

void ZipListingPane::clear()
{
    // The selection is cleared first, while its ranges still name rows the model has.
    m_list->selectionModel()->clear();
    m_model->clear();
    m_summary->clear();
    m_summary->setToolTip(QString());
    m_summary->setAccessibleDescription(QString());
}

std::vector<int> ZipListingPane::selectedRows() const
{
    std::vector<int> rows;
    // Selection ranges may overlap or come in click order, so the rows are sorted and repeats
    // removed below to give table order with each row once.
    for (const QItemSelectionRange &range : m_list->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ZipListingPane::selectAllRows()
{
    m_list->selectAll();
}

void ZipListingPane::setRowsSelected(const std::vector<int> &rows, bool selected)
{
    // The caller's rows are sorted on a copy so rangesOf can merge neighbours in any input order;
    // the Rows flag widens each range to whole rows.
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    const QItemSelection selection = rangesOf(m_model, sorted);
    m_list->selectionModel()->select(selection,
                                     (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                         | QItemSelectionModel::Rows);
}

} // namespace corvina
