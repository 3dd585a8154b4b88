/*
 * Holds one folder's entries in display order and serves them to views as a five-column table.
 * setEntries ranks every entry by name once; sortEntries then orders by folders first, the chosen
 * key and that rank, moving entries and ranks together so they stay aligned by row. Entries with a
 * rawIndex keep their exact file-system bytes in a separate list, and type names and icons come
 * from a type cache filled lazily, even from const members.
 */
#include "cvnview/browser/FolderModel.h"

#include "common/NativePath.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <numeric>

namespace corvina {

FolderModel::FolderModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FolderModel::setEntries(std::vector<FileEntry> entries, SortOrder order, std::vector<QByteArray> rawNames)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_rawNames = std::move(rawNames);
    const size_t n = m_entries.size();
    {
        // Case-folded keys compared code unit by code unit; exact names
        // break ties so the order is total.
        std::vector<QString> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = m_entries[i].name.toCaseFolded();
        // perm lists rows in name order; inverting it gives each row its rank. For "b", "A", "a"
        // the folded keys tie on "A" and "a", and the exact compare puts "A" (65) before "a" (97),
        // giving ranks 2, 0, 1.
        std::vector<int> perm(n);
        std::iota(perm.begin(), perm.end(), 0);
        std::sort(perm.begin(), perm.end(), [&](int a, int b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            return c != 0 ? c < 0 : m_entries[size_t(a)].name < m_entries[size_t(b)].name;
        });
        m_nameRank.assign(n, 0);
        for (size_t pos = 0; pos < n; ++pos)
            m_nameRank[size_t(perm[pos])] = int(pos);
    }
    // The locale is captured at each load, so size and date text follow the locale current at that
    // time.
    m_locale = QLocale();
    sortEntries(order);
    endResetModel();
}

void FolderModel::clear()
{
    beginResetModel();
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_nameRank.clear();
    m_nameRank.shrink_to_fit();
    m_rawNames.clear();
    endResetModel();
}

QByteArray FolderModel::nativeName(int row) const
{
    const FileEntry &e = m_entries[size_t(row)];
    // Without a rawIndex the bytes are produced from the text name by Qt's file-name encoding.
    return e.rawIndex >= 0 ? m_rawNames[size_t(e.rawIndex)] : QFile::encodeName(e.name);
}

QString FolderModel::thumbnailKey(int row) const
{
    const FileEntry &e = m_entries[size_t(row)];
    return e.rawIndex >= 0 ? pathFromNative(m_rawNames[size_t(e.rawIndex)]) : e.name;
}

void FolderModel::removeEntries(const std::vector<char> &remove)
{
    beginResetModel();
    size_t kept = 0;
    for (size_t row = 0; row < m_entries.size(); ++row) {
        // A flags vector shorter than the list keeps every row past its end.
        if (row < remove.size() && remove[row])
            continue;
        if (kept != row) {
            m_entries[kept] = std::move(m_entries[row]);
            m_nameRank[kept] = m_nameRank[row];
        }
        ++kept;
    }
    // m_rawNames is left as is, so the rawIndex of each kept entry still points at its bytes.
    m_entries.resize(kept);
    m_nameRank.resize(kept);
    endResetModel();
}

std::vector<int> FolderModel::sortEntries(SortOrder order)
{
    m_order = order;
    const size_t n = m_entries.size();
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);

    // Folders first in every order, then the order's own key, then name.
    struct Key {
        qint64 primary;
        int rank;
    };
    std::vector<Key> keys(n);
    std::vector<int> typeRank;
    // Every entry is classified first so each has a typeIndex and typeCount covers all of them;
    // ranking the distinct types by name once lets entries compare integers.
    if (order == SortOrder::Type) {
        for (const FileEntry &e : m_entries)
            m_types.typeIndexOf(e);
        // Rank the few distinct types by name once.
        std::vector<int> byTypeName(size_t(m_types.typeCount()));
        std::iota(byTypeName.begin(), byTypeName.end(), 0);
        std::sort(byTypeName.begin(), byTypeName.end(), [&](int a, int b) {
            return QString::compare(m_types.typeName(a), m_types.typeName(b), Qt::CaseInsensitive) < 0;
        });
        typeRank.resize(byTypeName.size());
        for (size_t i = 0; i < byTypeName.size(); ++i)
            typeRank[size_t(byTypeName[i])] = int(i);
    }
    for (size_t i = 0; i < n; ++i) {
        const FileEntry &e = m_entries[i];
        qint64 primary = 0;
        switch (order) {
        case SortOrder::Name: primary = 0; break;
        case SortOrder::Size: primary = e.size; break;
        case SortOrder::Date: primary = e.mtimeMs; break;
        case SortOrder::Type: primary = typeRank[size_t(e.typeIndex)]; break;
        }
        keys[i] = {primary, m_nameRank[i]};
    }
    std::sort(perm.begin(), perm.end(), [&](int a, int b) {
        const bool da = m_entries[size_t(a)].isDir, db = m_entries[size_t(b)].isDir;
        // A folder comes before any file whatever the key, so sizes and dates only order folders
        // among folders and files among files.
        if (da != db)
            return da;
        const Key &ka = keys[size_t(a)], &kb = keys[size_t(b)];
        // Equal primary keys fall back to the name rank, which is unique per entry, so the order
        // is total and does not depend on std::sort's instability.
        return ka.primary != kb.primary ? ka.primary < kb.primary : ka.rank < kb.rank;
    });

    std::vector<FileEntry> sorted;
    std::vector<int> sortedRanks;
    sorted.reserve(n);
    sortedRanks.reserve(n);
    // Ranks move with their entries so m_nameRank stays indexed by row for the next sort.
    for (int old : perm) {
        sorted.push_back(std::move(m_entries[size_t(old)]));
        sortedRanks.push_back(m_nameRank[size_t(old)]);
    }
    m_entries = std::move(sorted);
    m_nameRank = std::move(sortedRanks);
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
        case NameColumn: return e.name;
        case SizeColumn: return sizeText(e, m_locale);
        // m_types is mutable, so a const data() call can still classify the entry and fill the
        // cache.
        case TypeColumn: return m_types.typeName(m_types.typeIndexOf(e));
        case ModifiedColumn: return m_locale.toString(QDateTime::fromMSecsSinceEpoch(e.mtimeMs), QLocale::ShortFormat);
        case AttributesColumn: return FolderReader::permissionString(e.mode);
        }
        break;
    case Qt::DecorationRole:
        if (index.column() != NameColumn)
            break;
        // A thumbnail replaces the type icon only when one is stored and not null; a null icon
        // stored for a file falls through to its type icon.
        if (m_thumbnailsShown && !m_thumbnails.isEmpty()) {
            const auto it = m_thumbnails.constFind(thumbnailKey(index.row()));
            if (it != m_thumbnails.cend() && !it->isNull())
                return *it;
        }
        return m_types.icon(m_types.typeIndexOf(e));
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default: break;
    }
    return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles get the base class defaults.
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
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

} // namespace corvina
