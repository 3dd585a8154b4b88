/*
 * Presents a ZipListing as a seven-column Qt table model. Every row access goes through m_order,
 * which maps a row to an entry index, so setListing resets it to archive order and sortByColumn
 * reorders only that vector and remaps persistent indexes instead of moving entries. Size and date
 * texts are built on request with group, date and time separators taken from the locale at
 * construction. Free helpers make grouped numbers, the summary line with its saving percentage,
 * and the context menu's enabled items.
 */
#include "cvnview/archive/ZipListModel.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace corvina {

namespace {

// The first punctuation of a locale's short format, as the design's
// "mm/dd/yy" and "hh:nn" patterns take the locale's separators.
QChar separatorOf(const QString &format, QChar fallback)
{
    // Skips letters, digits, spaces and quotes, the last because they enclose literal text in Qt
    // formats; e.g. "M/d/yy" gives '/' and "dd.MM.yyyy" gives '.'.
    for (const QChar c : format)
        if (!c.isLetterOrNumber() && !c.isSpace() && c != u'\'')
            return c;
    return fallback;
}

void appendTwoDigits(QString &out, int value)
{
    // Always two digits; larger values keep only the last two, e.g. 2024 gives "24".
    out += QChar(u'0' + (value / 10) % 10);
    out += QChar(u'0' + value % 10);
}

// One alignment per Column in enum order, shared by data and headerData.
constexpr Qt::Alignment columnAlignment[ZipListModel::ColumnCount] = {
    Qt::AlignLeft | Qt::AlignVCenter,    Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
    Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter,  Qt::AlignHCenter | Qt::AlignVCenter,
    Qt::AlignLeft | Qt::AlignVCenter,
};

} // namespace

QString groupedNumber(quint64 value, QChar group)
{
    const QString digits = QString::number(value);
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before digit i when the digits from i onward number a multiple of
        // three: "1234567" gets one before index 1 (six left) and index 4 (three left), giving
        // "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += group;
        out += digits.at(i);
    }
    return out;
}

QString zipSummary(qint64 count, quint64 totalSize, quint64 totalPacked, QChar group)
{
    // Half-way cases go to the even neighbour, as the design's rounding does.
    long long saving = 0;
    if (totalSize > 0) {
        // E.g. size 1000 and packed 250 give 75; a packed total above the size gives a negative
        // saving.
        const long double percent =
            (static_cast<long double>(totalSize) - static_cast<long double>(totalPacked)) * 100.0L / totalSize;
        saving = std::llrint(percent);
    }
    return QStringLiteral("%1 files  Size: %2 bytes   Packed size: %3 bytes (%4%)")
        .arg(count)
        .arg(groupedNumber(totalSize, group), groupedNumber(totalPacked, group))
        .arg(saving);
}

ZipPopupState zipPopupState(int rows, int selectedRows)
{
    ZipPopupState state;
    // Selected-row actions need a selection; select actions need any rows at all.
    state.extractSelected = state.deleteSelected = selectedRows > 0;
    state.selectAll = state.selectFiles = rows > 0;
    return state;
}

// The first character of the locale's group separator, or ',' when it is empty; date and time
// separators fall back to '/' and ':'.
ZipListModel::ZipListModel(QObject *parent, const QLocale &locale)
    : QAbstractTableModel(parent)
    , m_group(locale.groupSeparator().isEmpty() ? QChar(u',') : locale.groupSeparator().at(0))
    , m_dateSeparator(separatorOf(locale.dateFormat(QLocale::ShortFormat), u'/'))
    , m_timeSeparator(separatorOf(locale.timeFormat(QLocale::ShortFormat), u':'))
{
}

void ZipListModel::setListing(ZipListing listing)
{
    // The reset tells views to drop all indexes; the order returns to identity, so a new listing
    // shows in archive order and any earlier sort is dropped.
    beginResetModel();
    m_listing = std::move(listing);
    m_order.resize(size_t(m_listing.entries.size()));
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = qsizetype(i);
    endResetModel();
}

void ZipListModel::clear()
{
    setListing(ZipListing{});
}

int ZipListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_order.size());
}

int ZipListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ZipListModel::sizeText(quint64 size) const
{
    return groupedNumber(size, m_group);
}

QString ZipListModel::modifiedText(qint64 mtime) const
{
    // The engine made the seconds from the stored local time; local time
    // gives those fields back.
    const time_t t = time_t(mtime);
    struct tm fields { };
    // A time localtime_r cannot convert shows as empty text.
    if (!localtime_r(&t, &fields))
        return {};
    QString out;
    out.reserve(16);
    // Gives "MM/dd/yy   hh:mm" with a 24-hour clock; tm_mon counts from 0 and tm_year from 1900,
    // hence the +1 and %100.
    appendTwoDigits(out, fields.tm_mon + 1);
    out += m_dateSeparator;
    appendTwoDigits(out, fields.tm_mday);
    out += m_dateSeparator;
    appendTwoDigits(out, fields.tm_year % 100);
    out += QLatin1String("   ");
    appendTwoDigits(out, fields.tm_hour);
    out += m_timeSeparator;
    appendTwoDigits(out, fields.tm_min);
    return out;
}

QString ZipListModel::text(int row, int column) const
{
    return entryText(entry(row), column);
}

QString ZipListModel::entryText(const ZipEntry &e, int column) const
{
    switch (column) {
    case Name: return e.name;
    case Size: return sizeText(e.size);
    case Packed: return sizeText(e.packedSize);
    // Columns past Comment get empty text, and Status is empty for unencrypted entries.
    case Ratio: return QString::number(e.ratio) + QLatin1Char('%');
    case Modified: return modifiedText(e.mtime);
    case Status: return e.encrypted ? QStringLiteral("Encrypted") : QString();
    case Comment: return e.comment;
    default: return {};
    }
}

QVariant ZipListModel::data(const QModelIndex &index, int role) const
{
    // Rows and columns are checked so a stale index never reaches entry(); only display and
    // alignment roles are answered.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment[index.column()]);
    return {};
}

QVariant ZipListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal captions exist; rows have no header text.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    static const char *const captions[ColumnCount] = {"File name", "Size",   "Packed size", "Ratio",
                                                      "Modified",  "Status", "Comment"};
    if (role == Qt::DisplayRole)
        return tr(captions[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment[section]);
    return {};
}

QString ZipListModel::summary() const
{
    return zipSummary(m_listing.entries.size(), m_listing.totalSize, m_listing.totalPacked, m_group);
}

void ZipListModel::sortByColumn(int column)
{
    // Nothing to sort with fewer than two rows. Because keys are texts, sizes sort lexically
    // ("1,000" before "9") and dates by month first.
    if (column < 0 || column >= ColumnCount || m_order.size() < 2)
        return;
    // Keys by entry, made once. Every row has a size text, so the design's
    // rule that rows without one come first never applies here.
    const qsizetype count = m_listing.entries.size();
    std::vector<QString> names(static_cast<size_t>(count));
    std::vector<QString> keys(column == Name ? 0 : size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const ZipEntry &e = m_listing.entries.at(i);
        names[size_t(i)] = e.name.toUpper();
        if (column != Name)
            keys[size_t(i)] = entryText(e, column).toUpper();
    }
    // The new order is sorted from a copy because the old m_order is still needed below to map
    // persistent indexes; keys and names are indexed by entry, not by row.
    std::vector<qsizetype> order = m_order;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (column != Name) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)], Qt::CaseSensitive);
            if (c != 0)
                return c < 0;
        }
        return names[size_t(a)].compare(names[size_t(b)], Qt::CaseSensitive) < 0;
    });

    // The layout signal must precede any change; each persistent index maps old row to entry
    // through the old m_order, then to its new row through rowOfEntry, and only then is m_order
    // replaced.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> rowOfEntry(static_cast<size_t>(count));
    for (size_t row = 0; row < order.size(); ++row)
        rowOfEntry[size_t(order[row])] = int(row);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.push_back(this->index(rowOfEntry[size_t(m_order[size_t(index.row())])], index.column()));
    m_order = std::move(order);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<int> ZipListModel::matchingRows(const std::function<bool(const QString &)> &matches) const
{
    std::vector<int> rows;
    // Rows are tested in table order, so the result follows the current sort.
    for (int row = 0; row < int(m_order.size()); ++row)
        if (matches(entry(row).name))
            rows.push_back(row);
    return rows;
}

} // namespace corvina
