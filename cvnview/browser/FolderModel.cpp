#include "cvnview/browser/FolderModel.h"

#include <QDateTime>

#include <algorithm>
#include <numeric>

namespace corvina {

FolderModel::FolderModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FolderModel::setEntries(std::vector<FileEntry> entries, SortOrder order)
{
    beginResetModel();
    m_entries = std::move(entries);
    // Case-folded keys are made once per read; comparing them is a plain
    // code-unit comparison, so sort changes allocate nothing per name.
    m_keys.resize(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_keys[i] = m_entries[i].name.toCaseFolded();
    m_locale = QLocale();
    sortEntries(order);
    endResetModel();
}

void FolderModel::clear()
{
    beginResetModel();
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_keys.clear();
    m_keys.shrink_to_fit();
    endResetModel();
}

std::vector<int> FolderModel::sortEntries(SortOrder order)
{
    m_order = order;
    const size_t n = m_entries.size();
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);

    const std::vector<QString> &keys = m_keys;
    auto byName = [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        if (c != 0)
            return c < 0;
        return m_entries[size_t(a)].name < m_entries[size_t(b)].name;
    };
    // Folders come first in every order.
    auto dirsFirst = [&](int a, int b, auto &&then) {
        const bool da = m_entries[size_t(a)].isDir, db = m_entries[size_t(b)].isDir;
        if (da != db)
            return da;
        return then(a, b);
    };

    switch (order) {
    case SortOrder::Name:
        std::sort(perm.begin(), perm.end(), [&](int a, int b) { return dirsFirst(a, b, byName); });
        break;
    case SortOrder::Size:
        std::sort(perm.begin(), perm.end(), [&](int a, int b) {
            return dirsFirst(a, b, [&](int x, int y) {
                const qint64 sx = m_entries[size_t(x)].size, sy = m_entries[size_t(y)].size;
                return sx != sy ? sx < sy : byName(x, y);
            });
        });
        break;
    case SortOrder::Date:
        std::sort(perm.begin(), perm.end(), [&](int a, int b) {
            return dirsFirst(a, b, [&](int x, int y) {
                const qint64 tx = m_entries[size_t(x)].mtimeMs, ty = m_entries[size_t(y)].mtimeMs;
                return tx != ty ? tx < ty : byName(x, y);
            });
        });
        break;
    case SortOrder::Type: {
        for (const FileEntry &e : m_entries)
            m_types.typeIndexOf(e);
        // Rank the few distinct types by name once.
        std::vector<int> rank(size_t(m_types.typeCount()));
        std::vector<int> byTypeName(rank.size());
        std::iota(byTypeName.begin(), byTypeName.end(), 0);
        std::sort(byTypeName.begin(), byTypeName.end(), [&](int a, int b) {
            return QString::compare(m_types.typeName(a), m_types.typeName(b), Qt::CaseInsensitive) < 0;
        });
        for (size_t i = 0; i < byTypeName.size(); ++i)
            rank[size_t(byTypeName[i])] = int(i);
        std::sort(perm.begin(), perm.end(), [&](int a, int b) {
            return dirsFirst(a, b, [&](int x, int y) {
                const int rx = rank[size_t(m_entries[size_t(x)].typeIndex)];
                const int ry = rank[size_t(m_entries[size_t(y)].typeIndex)];
                return rx != ry ? rx < ry : byName(x, y);
            });
        });
        break;
    }
    }

    std::vector<FileEntry> sorted;
    std::vector<QString> sortedKeys;
    sorted.reserve(n);
    sortedKeys.reserve(n);
    for (int old : perm) {
        sorted.push_back(std::move(m_entries[size_t(old)]));
        sortedKeys.push_back(std::move(m_keys[size_t(old)]));
    }
    m_entries = std::move(sorted);
    m_keys = std::move(sortedKeys);
    return perm;
}

QString FolderModel::typeName(int row)
{
    return m_types.typeName(m_types.typeIndexOf(m_entries[size_t(row)]));
}

int FolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int FolderModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FolderModel::sizeText(const FileEntry &entry, const QLocale &locale)
{
    return entry.isDir ? QString() : locale.toString(entry.size);
}

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return {};
    const FileEntry &e = m_entries[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case NameColumn:
            return e.name;
        case SizeColumn:
            return sizeText(e, m_locale);
        case TypeColumn:
            return m_types.typeName(m_types.typeIndexOf(e));
        case ModifiedColumn:
            return m_locale.toString(QDateTime::fromMSecsSinceEpoch(e.mtimeMs), QLocale::ShortFormat);
        case AttributesColumn:
            return FolderReader::permissionString(e.mode);
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == NameColumn)
            return m_types.icon(m_types.typeIndexOf(e));
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn: return tr("File name");
    case SizeColumn: return tr("Size");
    case TypeColumn: return tr("Type");
    case ModifiedColumn: return tr("Modified");
    case AttributesColumn: return tr("Attributes");
    }
    return {};
}

Qt::ItemFlags FolderModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Captions are read-only; renaming is done by its own command.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
         | Qt::ItemNeverHasChildren;
}

} // namespace corvina
