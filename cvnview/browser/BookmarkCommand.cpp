/*
 * Keeps the bookmarked folders, whose list lives in the bookmark form, in step with a menu and
 * with storage. Each change builds a new list and hands it to the form. RebuildBookmarkMenu then
 * rebuilds the menu and saves. The list runs from oldest to newest, and adding or visiting a
 * folder moves it to the end. Choosing a bookmark checks the folder first and offers to remove one
 * that cannot be opened.
 */
#include "cvnview/browser/BookmarkCommand.h"

#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/Settings.h"
#include "cvnview/browser/BookmarkForm.h"
#include "cvnview/browser/PathComboBox.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

namespace {

// Empty when the folder can be listed; otherwise why not.
QString whyNotOpenable(const QString &folder)
{
    // A folder counts as openable only if it exists, is a directory and can be read and entered.
    // The reason returned is the system's error text, such as the ENOENT text for a missing
    // folder.
    const QByteArray native = QFile::encodeName(folder);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    if (::access(native.constData(), R_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

QString menuCaption(int number, QString folder)
{
    // Ampersands in the path are doubled so they show literally, and only the leading number
    // becomes the access key.
    return QStringLiteral("&%1 %2").arg(number).arg(folder.replace(QLatin1Char('&'), QLatin1String("&&")));
}

} // namespace

BookmarkCommand::BookmarkCommand(CommandHost &host, TPathComboBox &path)
    : HostedCommand(host)
    , m_path(path)
{
}

BookmarkCommand::~BookmarkCommand() = default;

void BookmarkCommand::FormCreate(TBookmarkForm *form)
{
    m_form = form;
    // A null form is allowed; every command then does nothing and bookmarks() is empty.
    if (!form)
        return;
    form->setBookmarks(LoadBookmarks());
    rebuildMenu();
}

TBookmarkForm *BookmarkCommand::form() const
{
    return m_form;
}

QStringList BookmarkCommand::bookmarks() const
{
    return m_form ? m_form->bookmarks() : QStringList();
}

void BookmarkCommand::setMenu(QMenu *menu)
{
    m_menu = menu;
    rebuildMenu();
}

void BookmarkCommand::rebuildMenu()
{
    // Taken out now, deleted later: the entry being triggered may be one.
    for (const QPointer<QAction> &entry : std::as_const(m_entries)) {
        if (!entry)
            continue;
        if (m_menu)
            m_menu->removeAction(entry);
        entry->deleteLater();
    }
    m_entries.clear();
    const QStringList list = bookmarks();
    // Entries are built only with a menu and at least one bookmark. From the list A, B, C the menu
    // reads "&1 C", "&2 B", "&3 A" after a separator, cut off at MenuEntries.
    if (!m_menu || list.isEmpty())
        return;
    QAction *separator = m_menu->addSeparator();
    separator->setStatusTip(QStringLiteral("  "));
    m_entries.append(separator);
    // Newest first; the digit is the access key.
    for (int n = 1; n <= MenuEntries && n <= list.size(); ++n) {
        const QString folder = list.at(list.size() - n);
        QAction *a = m_menu->addAction(menuCaption(n, folder));
        a->setObjectName(QStringLiteral("BookmarkEntry%1").arg(n));
        a->setStatusTip(QObject::tr("Go to ") + folder);
        a->setData(folder); // the path, never read back from the caption
        // The menu is the connection's context, so the handler goes away with it.
        connectGuarded(a, &QAction::triggered, m_menu.data(), [this, a] { BookmarkClick(a->data().toString()); });
        m_entries.append(a);
    }
}

void BookmarkCommand::RebuildBookmarkMenu()
{
    rebuildMenu();
    // Without a form there is no list to save, so storage is left untouched.
    if (m_form)
        SaveBookmarks(bookmarks());
}

void BookmarkCommand::addFolder(const QString &folder)
{
    QStringList list = bookmarks();
    // Removing first keeps the list free of duplicates and moves a known folder to the newest
    // place.
    list.removeAll(folder);
    list.append(folder);
    m_form->setBookmarks(list);
    RebuildBookmarkMenu();
}

void BookmarkCommand::AddBookmark1Click()
{
    if (!m_form)
        return;
    const QString folder = m_host.currentFolder();
    if (folder.isEmpty()) {
        Dialogs::information(QObject::tr("The current folder cannot be read, so it cannot be bookmarked."),
                             m_host.dialogParent());
        return;
    }
    addFolder(folder);
}

void BookmarkCommand::GotoBookmark1Click()
{
    if (!m_form)
        return;
    m_form->setWindowTitle(QObject::tr("Go To Bookmark"));
    // Clears the last choice so that closing without choosing reads as no choice.
    m_form->clearChoice();
    Dialogs::exec(m_form); // the player steps back meanwhile
    // m_form is tested again after the modal run. With no choice the list may still have changed
    // in the dialog, so the menu is rebuilt and saved.
    const QString chosen = m_form ? m_form->chosen() : QString();
    if (!chosen.isEmpty())
        BookmarkClick(chosen);
    else
        RebuildBookmarkMenu();
}

void BookmarkCommand::BookmarkClick(const QString &folder)
{
    if (!m_form || folder.isEmpty())
        return;
    const QString reason = whyNotOpenable(folder);
    if (!reason.isEmpty()) {
        offerRemoval(folder, reason);
        return;
    }
    m_path.setPath(folder);
    addFolder(folder);
}

void BookmarkCommand::offerRemoval(const QString &folder, const QString &reason)
{
    const QString text = QObject::tr("Cannot open the bookmarked folder\n%1\n(%2).\n\nRemove it from the bookmarks?")
                             .arg(folder, reason);
    // No is the default button, so pressing Enter keeps the bookmark.
    if (Dialogs::ask(MsgKind::Confirmation, text, MbYes | MbNo, MbNo, m_host.dialogParent()) != MbYes)
        return;
    QStringList list = bookmarks();
    list.removeAll(folder);
    m_form->setBookmarks(list);
    RebuildBookmarkMenu();
}

void BookmarkCommand::SpeedButton8Click()
{
    if (!m_form)
        return;
    const QString folder = Dialogs::folder(QObject::tr("Select directory"), m_host.currentFolder(), m_form);
    if (!folder.isEmpty())
        addFolder(folder);
}

void BookmarkCommand::SpeedButton7Click()
{
    if (!m_form)
        return;
    const QList<int> rows = m_form->selectedRows();
    if (rows.isEmpty())
        return;
    QStringList list = bookmarks();
    // Removed from the end of the row list backwards. For rows 1 and 3 in that order, taking row 3
    // first leaves row 1 in place.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        list.removeAt(*it);
    m_form->setBookmarks(list);
    RebuildBookmarkMenu();
}

void BookmarkCommand::Button1Click()
{
    if (!m_form || bookmarks().isEmpty())
        return;
    if (Dialogs::ask(MsgKind::Confirmation, QObject::tr("Are you sure to clear all bookmarks?"), MbYes | MbNo, 0,
                     m_form)
        != MbYes)
        return;
    m_form->setBookmarks({});
    RebuildBookmarkMenu();
}

void BookmarkCommand::BookmarkDblClick()
{
    if (!m_form)
        return;
    const QStringList list = bookmarks();
    const int row = m_form->focusedRow();
    // A focused row of -1 or past the list's end chooses nothing.
    if (row >= 0 && row < list.size())
        m_form->choose(list.at(row));
}

} // namespace corvina
