#pragma once
// Bookmarks: the add and go-to commands of the main window, the numbered
// entries of the Bookmark menu (the nine most recent, newest first) and the
// work of the bookmark dialog's buttons. The list itself is the dialog's.
// Paths compare exactly: "Photos/" and "photos/" are two bookmarks.

#include "common/CommandHost.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

namespace corvina {

class TBookmarkForm;
class TPathComboBox;

class BookmarkCommand : public HostedCommand {
public:
    static constexpr int MenuEntries = 9;

    BookmarkCommand(CommandHost &host, TPathComboBox &path);
    ~BookmarkCommand() override;

    // The dialog created at start-up: loads the stored list into it and
    // builds the menu entries.
    void FormCreate(TBookmarkForm *form);
    TBookmarkForm *form() const;
    // Oldest first; empty while no dialog is attached.
    QStringList bookmarks() const;
    // The menu whose entries follow its two fixed items.
    void setMenu(QMenu *menu);
    // Rebuilds the menu entries and stores the list, also when it is empty,
    // so a cleared list does not come back.
    void RebuildBookmarkMenu();

    void AddBookmark1Click();
    void GotoBookmark1Click();
    // A menu entry or the dialog's choice: opens the folder and makes it
    // the most recent entry. A folder that cannot be opened is named in a
    // box offering to remove it; the current folder stays.
    void BookmarkClick(const QString &folder);

    // The dialog's buttons and keys.
    void SpeedButton8Click(); // add a folder from the picker
    void SpeedButton7Click(); // delete the selected entries
    void Button1Click(); // clear all after confirmation
    void BookmarkDblClick(); // choose the focused entry

private:
    void rebuildMenu();
    void addFolder(const QString &folder);
    void offerRemoval(const QString &folder, const QString &reason);

    TPathComboBox &m_path;
    QPointer<TBookmarkForm> m_form;
    QPointer<QMenu> m_menu;
    QList<QPointer<QAction>> m_entries;
};

} // namespace corvina
