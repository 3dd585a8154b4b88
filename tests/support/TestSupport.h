#pragma once

// Helpers shared by the test suites. Every suite also runs in private
// folders set up before main (TestIsolation.cpp), so the settings helpers
// below only ever see a throw-away hive.

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace corvina::test {

// The private folder holding HOME and the XDG folders of this test run.
QString privateRoot();

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString &path);
// Writes data to path; a failure fails the calling test function.
void writeFile(const QString &path, const QByteArray &data = {});
// The same by path bytes, for names that are not UTF-8 (no QString spells
// them); readNativeFile gives a null array when the file cannot be read.
QByteArray readNativeFile(const QByteArray &path);
void writeNativeFile(const QByteArray &path, const QByteArray &data = {});
bool existsNative(const QByteArray &path);
// Removes a folder tree by its entries' bytes; QTemporaryDir cannot remove
// names that are not UTF-8, and would leave them behind.
void removeTree(const QString &path);
// A file of size bytes, last modified ageSeconds ago when given.
void writeSizedFile(const QString &path, qint64 size, qint64 ageSeconds = 0);

// A temporary folder that is filled with small files by name.
class TempFolder : public QTemporaryDir {
public:
    ~TempFolder();
    // The folder's path with a trailing slash, as the file list shows it.
    QString slashPath() const { return path() + QLatin1Char('/'); }
    // Writes name (relative, folders created) and returns its full path.
    QString write(const QString &name, const QByteArray &data = {}) const;
    void writeAll(const QStringList &names, const QByteArray &data = {}) const;
};

// The current user's settings, below the program's root key.
QString settingsKey(const QString &key = {}); // "\\Software\\Corvina" + key
void clearSettings();
QByteArray settingsBytes();
// Throws RegistryError when the value is missing.
int readInt(const QString &key, const QString &name);
// An invalid QVariant when the key or value is missing.
QVariant readValue(const QString &key, const QString &name, bool asString = false);
void writeInt(const QString &key, const QString &name, int value);
void writeValue(const QString &key, const QString &name, const QVariant &value);
// Every value of a key as name=value text, for before/after comparisons.
QStringList snapshot(const QString &key);

// How far an icon's drawn pixels stand out from a button face, 0..255,
// weighted by coverage: a working button's icon must read as enabled.
double iconContrast(const QIcon &icon, QIcon::Mode mode, const QColor &face);

} // namespace corvina::test
