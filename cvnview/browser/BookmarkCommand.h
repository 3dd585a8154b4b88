#pragma once
// Bookmarks: the list of folders, the numbered entries of the Bookmark menu
// (newest first) that jump to them, and the add and go-to commands (later
// work fills these two in; until then each reports itself as not available).

#include "common/CommandHost.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

namespace corvina {

class TPathComboBox;

class BookmarkCommand : public HostedCommand {
public:
    BookmarkCommand(CommandHost &host, TPathComboBox &path);
    ~BookmarkCommand() override;

    const QStringList &bookmarks() const { return m_bookmarks; }
    void setBookmarks(const QStringList &folders);
    // The menu whose entries follow its fixed items.
    void setMenu(QMenu *menu);
    void rebuildMenu();

    void AddBookmark1Click();
    void GotoBookmark1Click();

private:
    TPathComboBox &m_path;
    QStringList m_bookmarks;
    QPointer<QMenu> m_menu;
    QList<QPointer<QAction>> m_entries;
};

} // namespace corvina
