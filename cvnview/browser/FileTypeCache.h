#pragma once
// Type names (from the MIME database, by file name only: listed files are
// never opened) and theme icons, cached per type. Icons are loaded only
// when a row is painted.

#include "cvnview/browser/FolderReader.h"

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>
#include <deque>
#include <vector>

namespace corvina {

class FileTypeCache {
public:
    FileTypeCache();

    // Index of the entry's type; also stored in entry.typeIndex.
    int typeIndexOf(const FileEntry &entry);
    QString typeName(int index) const;
    QString mimeName(int index) const;
    QIcon icon(int index);
    int typeCount() const { return int(m_types.size()); }

    // Type name of any path, by name (folders: the folder type).
    QString typeNameOfPath(const QString &path);

private:
    struct TypeInfo {
        QString mimeName;
        QString comment;
        QString iconName;
        QString genericIconName;
        QIcon icon;
        bool iconLoaded = false;
    };
    int indexOfMime(const QMimeType &mime);

    QMimeDatabase m_db;
    std::vector<TypeInfo> m_types;
    QHash<QString, int> m_byMime;
    // Keyed by views into m_keyStore, so a look-up allocates nothing.
    std::deque<QString> m_keyStore;
    QHash<QStringView, int> m_byKey;
    int m_folder = -1;
};

} // namespace corvina
