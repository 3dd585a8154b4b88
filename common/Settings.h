#pragma once
// The small shared write operations on Software\Corvina.

#include <QString>
#include <QStringList>

namespace corvina {

// The root key of every setting of both programs, as a relative path.
inline constexpr auto kRootKey = "Software\\Corvina";
// Absolute path of the root key, or of one of its subkeys ("\\General").
QString settingsKey(const QString &subKey = QString());

// subKey is appended directly to the root key: "\\General", "\\Image",
// or empty for the root key itself. Missing keys are created.
void WriteBoolSetting(const QString &subKey, const QString &name, bool value);
void WriteStringSetting(const QString &subKey, const QString &name, const QString &value);
void WriteIntegerSetting(const QString &subKey, const QString &name, int value);
// key is an absolute key path under the current user ("\\Control Panel\\Desktop").
void WriteStringAtKey(const QString &key, const QString &name, const QString &value);

// A list kept as the string values "0", "1", ... of a subkey ("\\Bookmark").
// Writing replaces all the key's values in one hive write, so a crash
// leaves the old list or the new one; reading stops at the first gap.
void WriteStringList(const QString &subKey, const QStringList &values);
QStringList ReadStringList(const QString &subKey);

// The bookmark list under "\\Bookmark": entry i under the name "i".
void SaveBookmarks(const QStringList &bookmarks);
QStringList LoadBookmarks();

} // namespace corvina
