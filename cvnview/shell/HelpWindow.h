#pragma once
// Corvina's help window: the contents tree and the keyword index beside the
// page, with back and forward. One window serves the whole program; it is
// made on first use and kept, so later openings only change the page.

#include "cvnview/shell/HelpBook.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvina {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(HelpBook book, QWidget *parent = nullptr);

    const HelpBook &book() const { return m_book; }
    // Shows a location the book has checked.
    void showLocation(const QUrl &url);
    void showContentsPane();
    // The index with the keyword field focused, ready for typing.
    void showIndexPane();

    QTextBrowser *browser() const { return m_browser; }
    QTreeWidget *contentsTree() const { return m_tree; }
    QLineEdit *indexField() const { return m_indexField; }
    QListWidget *indexList() const { return m_indexList; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    QTabWidget *panes() const { return m_panes; }

    // How web and mail links leave the program; tests put a recorder here.
    // nullptr restores the desktop's opener.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildContents();
    void buildIndex();
    void showTarget(const QString &target);
    void followLink(const QUrl &link);
    void findKeyword(const QString &text);
    void openIndexEntry();
    void syncContents(const QUrl &url);

    HelpBook m_book;
    QTabWidget *m_panes = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_indexField = nullptr;
    QListWidget *m_indexList = nullptr;
    QTextBrowser *m_browser = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    bool m_syncing = false;
};

enum class HelpPane { Keep, Contents, Index };

// Opens the help window on a target ("page.html#section"), over any modal
// dialog that is open so the user can read it and close it while the
// dialog waits. home is the window the help belongs to otherwise. Returns
// the message saying what is missing, or "" when the page is shown.
QString showHelp(const QString &target, HelpPane pane, QWidget *home);
// The help window, when one has been made and still exists.
THelpWindow *helpWindow();
// The help window, made (not shown) on first use with the pages found
// beside the program; nullptr and the message when they are missing.
THelpWindow *makeHelpWindow(QWidget *home, QString *error);
// The folder the program's own is taken to be when looking for the pages
// (tests point it at the source tree); "" restores the program's folder.
void setHelpProgramFolder(const QString &folder);

} // namespace corvina
