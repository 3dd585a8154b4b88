#pragma once
// What setup made, kept in $XDG_STATE_HOME/Corvina/ so that uninstall
// removes only that, and a run that was killed can be finished or undone.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvina::setup {

struct ManifestFile {
    QString path;
    qint64 size = 0;
    QByteArray sha256; // hex
};

struct ManifestEntry {
    QString key; // absolute, under the current user
    QString value; // empty: the key itself
};

// A run under way: written before the first change, cleared after the last.
struct ManifestRun {
    QString op; // "install" or "uninstall"; empty: no run under way
    QString target;
    QString staging;
    QStringList names; // relative paths being placed (install)
    QList<ManifestFile> previous; // records of those paths before the run
    bool desktop = false;
    bool applications = false;
};

struct Manifest {
    QString installDir;
    QList<ManifestFile> files;
    QStringList folders;
    QStringList shortcuts;
    QList<ManifestEntry> entries;
    ManifestRun run;

    bool empty() const { return files.isEmpty() && folders.isEmpty() && shortcuts.isEmpty() && entries.isEmpty(); }
    const ManifestFile *file(const QString &path) const;
    void addFile(const ManifestFile &f);
    void addFolder(const QString &path);
    void addShortcut(const QString &path);
    void addEntry(const QString &key, const QString &value);
};

QString manifestPath();
// A missing file reads as an empty manifest; a damaged one too, with ok
// false so the caller can tell the user.
Manifest loadManifest(bool *ok = nullptr);
// Atomic (temporary file and rename). False when it cannot be written.
bool saveManifest(const Manifest &manifest);
bool removeManifest();

// Size and SHA-256 of a file; false when it cannot be read.
bool describeFile(const QString &path, ManifestFile *out);

// Held for the whole run of setup, so a second setup is told and stops.
class SetupLock {
public:
    SetupLock() = default;
    ~SetupLock();
    SetupLock(const SetupLock &) = delete;
    SetupLock &operator=(const SetupLock &) = delete;
    // False when another setup holds it (or the state folder is unusable).
    bool acquire();

private:
    int m_fd = -1;
};

} // namespace corvina::setup
