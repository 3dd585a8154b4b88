#include "cvnview/browser/BookmarkCommand.h"

#include "common/Application.h"
#include "cvnview/browser/PathComboBox.h"

#include <QAction>
#include <QMenu>

namespace corvina {

BookmarkCommand::BookmarkCommand(CommandHost &host, TPathComboBox &path)
    : HostedCommand(host)
    , m_path(path)
{
}

BookmarkCommand::~BookmarkCommand() = default;

void BookmarkCommand::setBookmarks(const QStringList &folders)
{
    m_bookmarks = folders;
    rebuildMenu();
}

void BookmarkCommand::setMenu(QMenu *menu)
{
    m_menu = menu;
    rebuildMenu();
}

void BookmarkCommand::rebuildMenu()
{
    for (const QPointer<QAction> &entry : std::as_const(m_entries))
        delete entry.data();
    m_entries.clear();
    if (!m_menu)
        return;
    if (!m_bookmarks.isEmpty())
        m_entries.append(m_menu->addSeparator());
    // Newest first, numbered for their access keys.
    for (int i = m_bookmarks.size() - 1, n = 1; i >= 0; --i, ++n) {
        const QString folder = m_bookmarks.at(i);
        QAction *a = m_menu->addAction(n <= 9 ? QStringLiteral("&%1 %2").arg(n).arg(folder) : folder);
        a->setStatusTip(folder);
        connectGuarded(a, &QAction::triggered, &m_path, [path = &m_path, folder] { path->setPath(folder); });
        m_entries.append(a);
    }
}

void BookmarkCommand::AddBookmark1Click()
{
    unavailable("AddBookmark1Click");
}
void BookmarkCommand::GotoBookmark1Click()
{
    unavailable("GotoBookmark1Click");
}

} // namespace corvina
