/*
 * Builds the private world the setup suites run in. resetDesktop empties the folders named by HOME
 * and the XDG variables, writes user-dirs.dirs and creates the desktop folder it names. DistFolder
 * fills a temporary folder with the files setup copies. treeOf records every path under the roots
 * with its mode and a content hash or link target, and treeDifference compares two such snapshots.
 * A suite snapshots privateRoots() before an operation and diffs against a new snapshot
 * afterwards. FakeRunning and FakeAssociations record their calls and return scripted answers.
 */
#pragma once
// A distribution folder, private desktop folders and doubles for the
// running check and the association core, shared by the setup suites.
#include "setup/AssociationRemover.h"
#include "setup/RunningCheck.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace corvina::test {

class FakeRunning : public setup::RunningCheck {
public:
    // Zero means NotActive straight away; a positive count goes down by one per call, so 1 gives
    // Active once and then NotActive. A negative count is never decremented, so it answers Active
    // on every call.
    int activeAnswers = 0; // answered Active this many times, then NotActive
    QStringList asked;
    setup::RunState check(const QString &programPath) override
    {
        // Every call is recorded, whatever the answer, so tests can check which paths were asked
        // about and how often.
        asked.append(programPath);
        if (activeAnswers != 0) {
            if (activeAnswers > 0)
                --activeAnswers;
            return setup::RunState::Active;
        }
        return setup::RunState::NotActive;
    }
};

class FakeAssociations : public setup::AssociationRemover {
public:
    // calls counts the invocations; result is what each one returns, and setting it to false makes
    // removal report failure.
    int calls = 0;
    bool result = true;
    bool removeAssociations() override
    {
        ++calls;
        return result;
    }
};

inline QString privateHome()
{
    // The same HOME that resetDesktop wipes and that the installer sees, decoded with the local
    // file name encoding.
    return QFile::decodeName(qgetenv("HOME"));
}

// The desktop folder named by user-dirs.dirs: spaces and non-ASCII.
inline QString desktopName()
{
    // This name must match the folder that resetDesktop creates, since tests compare
    // desktopFolder() and shortcut paths against it.
    return QStringLiteral("Bureau de travail \u00e9t\u00e9");
}

// Empties HOME and the XDG folders and writes user-dirs.dirs.
inline void resetDesktop()
{
    // Only the contents of each root are removed; the root folders stay because the environment
    // still names them. Hidden entries are included, so earlier installs leave no settings or
    // manifests behind.
    for (const char *v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        QDir dir(QFile::decodeName(qgetenv(v)));
        for (const QFileInfo &fi : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // A symbolic link to a folder is removed as a link and not descended into, so nothing
            // outside the roots is deleted.
            if (fi.isDir() && !fi.isSymLink())
                QDir(fi.filePath()).removeRecursively();
            else
                QFile::remove(fi.filePath());
        }
    }
    // The file is written after the wipe, because the wipe removed any earlier copy. If it cannot
    // be opened, nothing is written, but the desktop folder is still created.
    const QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write(
            QStringLiteral("# written by the test\nXDG_DESKTOP_DIR=\"$HOME/%1\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n")
                .arg(desktopName())
                .toUtf8());
    // Creates the folder that user-dirs.dirs names, so desktop shortcuts have somewhere to go.
    QDir().mkpath(privateHome() + QLatin1Char('/') + desktopName());
}

// A distribution folder as the build makes it, with small stand-in files.
class DistFolder : public QTemporaryDir {
public:
    // skip holds names relative to the folder as listed below, e.g. {"cvnview"} builds a
    // distribution without the program.
    explicit DistFolder(const QStringList &skip = {})
    {
        const QStringList files = {QStringLiteral("cvnview"),        QStringLiteral("setup"),
                                   QStringLiteral("corvina.svg"),    QStringLiteral("help/index.html"),
                                   QStringLiteral("help/img/a.png"), QStringLiteral("README.TXT"),
                                   QStringLiteral("WHATSNEW.TXT"),   QStringLiteral("FILE_ID.DIZ")};
        for (const QString &f : files) {
            if (skip.contains(f))
                continue;
            // Each file gets distinct content, e.g. "README.TXT" holds "new README.TXT\n", so
            // copies can be compared byte for byte with their sources.
            put(f, "new " + f.toUtf8() + '\n');
        }
        // Only cvnview gets the owner execute bit; when it is skipped there is no file, and the
        // call changes nothing.
        QFile::setPermissions(path() + QStringLiteral("/cvnview"),
                              QFile::permissions(path() + "/cvnview") | QFile::ExeOwner);
    }
    // Parent folders are made first, so nested names like "help/img/a.png" work. Opening for
    // writing truncates an existing file, so put also replaces content.
    void put(const QString &name, const QByteArray &data) const
    {
        const QString p = path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
    }
};

// Every path below the private folders with its mode and content (or link
// target), for before and after comparisons.
inline QMap<QString, QString> treeOf(const QStringList &roots)
{
    // Keys are absolute paths; QMap keeps them sorted, so equal trees compare equal whatever order
    // the iterator used.
    QMap<QString, QString> tree;
    for (const QString &root : roots) {
        // System also lists sockets and broken links. Without FollowSymlinks, linked folders are
        // recorded but not entered.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // lstat describes a link itself rather than its target. The zeroed struct leaves mode
            // 0 if lstat fails.
            struct stat st { };
            ::lstat(QFile::encodeName(p).constData(), &st);
            // Octal mode holds both the file type and the permissions, e.g. "100644" for a plain
            // file, so a permission change shows up as a difference.
            QString what = QString::number(st.st_mode, 8);
            if (S_ISLNK(st.st_mode)) {
                what += QStringLiteral(" -> ") + QFileInfo(p).symLinkTarget();
            } else if (S_ISREG(st.st_mode)) {
                // A SHA-1 of the content stands for the bytes, so a changed file differs without
                // storing its data; folders carry only their mode.
                QFile f(p);
                f.open(QIODevice::ReadOnly);
                what += QLatin1Char(' ')
                    + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
            }
            tree.insert(p, what);
        }
    }
    return tree;
}

inline QStringList privateRoots()
{
    // The order is HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, so index 2 is the data
    // folder the tests rely on.
    QStringList roots;
    for (const char *v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        roots.append(QFile::decodeName(qgetenv(v)));
    return roots;
}

// Lines that differ between two trees, "+path" added and "-path" gone or
// changed, leaving out the paths allowed to differ.
inline QStringList treeDifference(const QMap<QString, QString> &before, const QMap<QString, QString> &after,
                                  const QStringList &allowed)
{
    QStringList diff;
    // Paths are matched exactly, not as prefixes, so every allowed parent folder must be listed on
    // its own.
    auto isAllowed = [&](const QString &p) { return allowed.contains(p); };
    // A path missing from after yields an empty value(), which never equals a recorded value,
    // because each one starts with the mode. So both removed and changed paths get '-'. Example: a
    // rewritten README.TXT gives "-…/README.TXT" only.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) != it.value() && !isAllowed(it.key()))
            diff.append(QLatin1Char('-') + it.key());
    // '+' marks only paths that are new in after; a changed path is already reported once as '-'.
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()) && !isAllowed(it.key()))
            diff.append(QLatin1Char('+') + it.key());
    return diff;
}

} // namespace corvina::test
