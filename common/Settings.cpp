/*
 * Writes and reads settings under kRootKey through TRegistry, using a short-lived current-user
 * handle for each call. keyFor joins a subkey to the root key, and writeAt opens that key,
 * creating it if needed, before it runs one write. If the key cannot be opened, writeAt throws the
 * same text as a failed write. Lists go through RegistryBatch, so all of a list's values change in
 * one hive write, and they are read back as the names "0", "1", and so on.
 */
#include "common/Settings.h"

#include "common/Registry.h"

namespace corvina {

namespace {

QString keyFor(const QString &subKey)
{
    // subKey brings its own leading backslash, so "\\General" gives "Software\\Corvina\\General",
    // and an empty subKey gives the root key itself.
    return QLatin1String(kRootKey) + subKey;
}

template <typename Write>
void writeAt(const QString &key, const QString &name, Write write)
{
    TRegistry reg;
    // The single leading backslash makes the path absolute, and canCreate makes any missing keys
    // on the way.
    if (!reg.OpenKey(QLatin1Char('\\') + key, true))
        throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
    write(reg);
    reg.CloseKey();
}

} // namespace

QString settingsKey(const QString &subKey)
{
    return QLatin1Char('\\') + keyFor(subKey);
}

void WriteBoolSetting(const QString &subKey, const QString &name, bool value)
{
    writeAt(keyFor(subKey), name, [&](TRegistry &r) { r.WriteBool(name, value); });
}

void WriteStringSetting(const QString &subKey, const QString &name, const QString &value)
{
    writeAt(keyFor(subKey), name, [&](TRegistry &r) { r.WriteString(name, value); });
}

void WriteIntegerSetting(const QString &subKey, const QString &name, int value)
{
    writeAt(keyFor(subKey), name, [&](TRegistry &r) { r.WriteInteger(name, value); });
}

void WriteStringAtKey(const QString &key, const QString &name, const QString &value)
{
    QString k = key;
    // Every leading backslash is stripped because writeAt adds exactly one, so "\\X" and "X" both
    // open "\\X".
    while (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    writeAt(k, name, [&](TRegistry &r) { r.WriteString(name, value); });
}

void WriteStringList(const QString &subKey, const QStringList &values)
{
    RegistryBatch batch(RegRoot::CurrentUser, QLatin1Char('\\') + keyFor(subKey));
    // Old entries must go too: an old list of three written over with one would otherwise keep "1"
    // and "2", and ReadStringList would read three entries back.
    batch.replaceValues();
    for (int i = 0; i < values.size(); ++i)
        batch.writeString(QString::number(i), values.at(i));
    batch.commit();
}

QStringList ReadStringList(const QString &subKey)
{
    QStringList list;
    TRegistry reg;
    // A missing key reads as an empty list and is not created.
    if (!reg.OpenKey(QLatin1Char('\\') + keyFor(subKey), false))
        return list;
    const QStringList names = reg.GetValueNames();
    // The loop stops at the first missing index, so the names "0", "1" and "3" yield two entries.
    for (int i = 0;; ++i) {
        const QString name = QString::number(i);
        if (!names.contains(name))
            break;
        list.append(reg.ReadString(name));
    }
    reg.CloseKey();
    return list;
}

void SaveBookmarks(const QStringList &bookmarks)
{
    WriteStringList(QStringLiteral("\\Bookmark"), bookmarks);
}

QStringList LoadBookmarks()
{
    return ReadStringList(QStringLiteral("\\Bookmark"));
}

} // namespace corvina
