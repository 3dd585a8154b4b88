#pragma once
// The desktop's applications as its desktop entries describe them: which
// handle a MIME type, which of them is the default, and how an entry's Exec
// line becomes a program and arguments for one file.

#include "cvnview/browser/Launcher.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QMimeType;

namespace corvina {

// Where desktop entries and association lists are looked for.
struct XdgDirs {
    QString dataHome;
    QStringList dataDirs;
    QString configHome;
    QStringList configDirs;
    QStringList desktops; // $XDG_CURRENT_DESKTOP, lower-cased

    static XdgDirs fromEnvironment();
};

struct DesktopEntry {
    QString id; // "vendor-app.desktop" for applications/vendor/app.desktop
    QString file;
    QString name; // in the user's language when the entry has it
    QString icon;
    QString exec;
    QString workingFolder; // the Path key
    bool terminal = false;
    QStringList mimeTypes;
};

// One desktop file; nothing when it is not an application, is hidden, has
// no Exec line or its TryExec program is missing.
std::optional<DesktopEntry> readDesktopEntry(const QString &file, const QString &id);

// The words of an entry's Exec line for one local file, field codes
// expanded; an error text when the line cannot be parsed.
struct ExecWords {
    QStringList words;
    QString error;
};
ExecWords expandExec(const DesktopEntry &entry, const QString &file);

// What starts the entry on file: its program found on PATH, in its own
// working folder or else folder, inside a terminal when it asks for one.
TypedCommand applicationRequest(const Launcher &launcher, const DesktopEntry &entry, const QString &file,
                                const QString &folder);

class ApplicationDatabase {
public:
    explicit ApplicationDatabase(const XdgDirs &dirs);

    // The applications that handle type or one of its parent types, the
    // default first, each once.
    QList<DesktopEntry> applicationsFor(const QMimeType &type) const;
    std::optional<DesktopEntry> defaultFor(const QMimeType &type) const;

private:
    // One place associations are read from, highest precedence first.
    struct Level {
        QHash<QString, QStringList> defaults, added, removed, cached;
        int dataDir = -1; // index into m_declared, or -1 for a config folder
    };
    void readLevel(const QString &folder, bool applicationsFolder);
    void readEntries(const QString &applications, int dirIndex);
    QStringList chain(const QMimeType &type) const;
    QStringList associated(const QStringList &types) const;
    std::optional<QString> explicitDefault(const QStringList &types) const;

    QStringList m_desktops;
    QList<Level> m_levels;
    QHash<QString, DesktopEntry> m_entries; // by id, the first found wins
    QHash<QString, int> m_entryDir; // where each id was found
    QSet<QString> m_masked; // ids hidden by a higher folder
    QList<QHash<QString, QStringList>> m_declared; // per data dir: MIME type -> ids declaring it
};

} // namespace corvina
