#pragma once
// Factory defaults of cvnview, written on the first run and by "Load Default".

#include <QSize>
#include <QString>
#include <QVariant>
#include <vector>

namespace corvina {

struct DefaultValue {
    const char *name;
    enum Kind { Bool, Integer, String } kind;
    QVariant value;
};

struct DefaultKey {
    QString subKey; // "" for the root, else "\\General" ...
    std::vector<DefaultValue> values; // in the order they are written
};

// Facts of the running machine that some defaults derive from.
struct DefaultsContext {
    QSize screenSize;
    QString programFolder; // with trailing '/'
    QString workingFolder;
};

// LastDir from the working folder: a drive-letter path is cut to its root;
// otherwise the folder with one separator appended.
QString defaultLastDir(const QString &workingFolder);

// Every key and value in the order written: the options' defaults from the
// option schema, at their slots among the other values of their key.
std::vector<DefaultKey> defaultSettingsTable(const DefaultsContext &context);

// Writes every factory default, one key at a time. Counter, the bookmarks
// and the target history are left alone.
void WriteDefaultSettings(const DefaultsContext &context);
// The same with the running machine's screen, program folder and working folder.
void WriteDefaultSettings();

} // namespace corvina
