#pragma once
// A registry-like settings store: one REGEDIT4-style text file per hive in
// $XDG_CONFIG_HOME/Corvina/. Every operation opens the hive file, acts and
// closes it again; nothing is cached between operations, so several running
// programs always see each other's writes.

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace corvina {

enum class RegRoot { CurrentUser, ClassesRoot, LocalMachine };

// Raised by failed reads and writes; what() carries the fixed text,
// e.g. "Failed to get data for 'Left'".
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const QString &message);
    QString message() const;
};

// Folder of the hive files and the file of one hive.
QString registryDirectory();
QString hiveFilePath(RegRoot root);

// Called once per hive file and process when a hive that cannot be parsed
// is found; the damaged file has been kept as keptAs. The application
// installs a handler that tells the user.
using HiveDamageHandler = std::function<void(const QString &hivePath, const QString &keptAs)>;
void setHiveDamageHandler(HiveDamageHandler handler);

// Accessor in the manner of a registry key handle. Key paths use
// backslashes; a path starting with a backslash is absolute, otherwise it
// is relative to the open key. Names compare without letter case and keep
// the case in which they were first written.
class TRegistry {
public:
    explicit TRegistry(RegRoot root = RegRoot::CurrentUser);
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    RegRoot root() const { return m_root; }
    QString currentPath() const { return m_currentPath; } // without leading backslash
    bool hasOpenKey() const { return m_open; }

    // Opens a key; with canCreate, missing keys on the way are created.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();

    bool KeyExists(const QString &key) const;
    bool DeleteKey(const QString &key); // the key, its subkeys and values
    QStringList GetKeyNames() const; // direct subkeys of the open key
    QStringList GetValueNames() const; // values of the open key

    bool ValueExists(const QString &name) const;
    bool DeleteValue(const QString &name);

    // Boolean and integer reads of a missing value throw
    // "Failed to get data for '%s'"; a value of another type throws
    // "Invalid data type for '%s'". A missing string reads as empty.
    bool ReadBool(const QString &name) const;
    int ReadInteger(const QString &name) const;
    QString ReadString(const QString &name) const;

    // A failed write throws "Failed to set data for '%s'".
    void WriteBool(const QString &name, bool value);
    void WriteInteger(const QString &name, int value);
    void WriteString(const QString &name, const QString &value);

private:
    QString resolve(const QString &key) const;

    RegRoot m_root;
    QString m_currentPath;
    bool m_open = false;
};

// Several values of one key written in one locked read-modify-write, for
// callers that write a whole table at once. Nothing reaches the hive until
// commit(); commit() throws "Failed to set data for '%s'" (first name).
class RegistryBatch {
public:
    RegistryBatch(RegRoot root, const QString &absoluteKey);
    void writeBool(const QString &name, bool value);
    void writeInteger(const QString &name, int value);
    void writeString(const QString &name, const QString &value);
    // Makes commit() drop every other value of the key in the same write, so
    // a list of values is replaced whole or not at all (subkeys stay).
    void replaceValues() { m_replace = true; }
    void commit();

private:
    struct Pending {
        QString name;
        bool isString;
        int number;
        QString text;
    };
    RegRoot m_root;
    QString m_key;
    QList<Pending> m_pending;
    bool m_replace = false;
};

} // namespace corvina
