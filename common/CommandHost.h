#pragma once
// What a command object may ask of the main window. Command objects live in
// the library of their concern and reach the window only through this, so
// tests drive them with a small fake and no shell.

#include "common/NativePath.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace corvina {

class AppState;

struct ListedFile {
    QString path;
    qint64 size = 0;
    bool folder = false;
    // The path's own bytes when the name is not valid UTF-8 (path is then a
    // lossy decoding and may name another file). Empty otherwise.
    QByteArray nativePath;

    // What to hand to the file system for exactly this item.
    QByteArray native() const { return nativePath.isEmpty() ? QFile::encodeName(path) : nativePath; }
    // The path as text that keeps those bytes (see NativePath.h), for lists
    // of paths such as the list box.
    QString exactPath() const { return nativePath.isEmpty() ? path : pathFromNative(nativePath); }
};

class CommandHost {
public:
    virtual ~CommandHost() = default;

    virtual AppState &appState() = 0;
    // The file list's folder, ending with '/'.
    virtual QString currentFolder() const = 0;
    // Items of the file list in display order, folders marked.
    virtual QList<ListedFile> listedFiles(bool selectedOnly) const = 0;
    // The files a command works on: the selection or, while the operation
    // source says so, every list box entry. Names that are not UTF-8 keep
    // their bytes (nativeFromPath gives them back).
    virtual QStringList operationFiles() const = 0;
    // The file list's focused item; nothing when no item has the focus.
    virtual std::optional<ListedFile> focusedFile() const = 0;
    // The folder bookmarks, first to last.
    virtual QStringList bookmarks() const = 0;

    // Re-reads the folder keeping the focused position.
    virtual void refreshFileList() = 0;
    // After files moved or vanished: selected file list items and list box
    // entries whose files are gone are taken out, without a re-read.
    virtual void pruneMissingFiles() = 0;
    // Closes the text or binary view or the archive listing, if open.
    virtual void closeSpecialView() = 0;
    virtual void updateStatus() = 0;
    virtual void closePreview() = 0;
    // The preview area (a grid whose one cell the previews share).
    virtual QWidget *previewArea() = 0;
    virtual void focusFileList() = 0;
    // Removes the selected list box entries and refreshes the status.
    virtual void removeSelectedListBoxEntries() = 0;

    // A command of a later build: the status bar says so and the window
    // reports the handler's name.
    virtual void reportUnavailable(const QString &handler) = 0;
    // A live option of the options dialog.
    virtual bool option(const char *name) const = 0;
    virtual QWidget *dialogParent() = 0;
    // The always-on-top player steps back around a command's own windows.
    virtual void playerNotOnTop() = 0;
    virtual void playerOnTop() = 0;
};

// Base of the command objects: the host and the "not yet" report.
// Steps the player window off the top for the length of a scope (a dialog,
// a run), and back however the scope ends.
class PlayerAside {
public:
    explicit PlayerAside(CommandHost &host)
        : m_host(host)
    {
        m_host.playerNotOnTop();
    }
    ~PlayerAside() { m_host.playerOnTop(); }
    PlayerAside(const PlayerAside &) = delete;
    PlayerAside &operator=(const PlayerAside &) = delete;

private:
    CommandHost &m_host;
};

class HostedCommand {
public:
    explicit HostedCommand(CommandHost &host)
        : m_host(host)
    {
    }
    virtual ~HostedCommand() = default;
    HostedCommand(const HostedCommand &) = delete;
    HostedCommand &operator=(const HostedCommand &) = delete;

protected:
    void unavailable(const char *handler) { m_host.reportUnavailable(QLatin1String(handler)); }
    CommandHost &m_host;
};

} // namespace corvina
