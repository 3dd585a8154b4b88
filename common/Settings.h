#pragma once
// The small shared write operations on Software\Corvina.

#include <QString>
#include <QStringList>

namespace corvina {

inline constexpr auto kRootKey = "Software\\Corvina";

// subKey is appended directly to the root key: "\\General", "\\Image",
// or empty for the root key itself. Missing keys are created.
void WriteBoolSetting(const QString &subKey, const QString &name, bool value);
void WriteStringSetting(const QString &subKey, const QString &name, const QString &value);
void WriteIntegerSetting(const QString &subKey, const QString &name, int value);
// key is an absolute key path under the current user ("\\Control Panel\\Desktop").
void WriteStringAtKey(const QString &key, const QString &name, const QString &value);

// Rewrites the Bookmark key from the list: entry i under the name "i".
void SaveBookmarks(const QStringList &bookmarks);
// Reads "0", "1", ... until the first missing number.
QStringList LoadBookmarks();

} // namespace corvina
