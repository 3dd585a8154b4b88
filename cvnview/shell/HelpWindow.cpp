/*
 * Builds and runs the program's one help window: a tab pane with a contents tree and a
 * type-to-find keyword index, beside a text browser, all filled from a HelpBook. Tree picks, index
 * entries, the Home button and local links all pass through the book's resolve or resolveUrl
 * before showLocation displays them, and any failure is shown in an error box. Links that are not
 * local files go to a replaceable opener or to the desktop. The free functions keep the single
 * window in a guarded static pointer and make it on first request. They show it over whatever
 * modal dialog is up, and move it back to its home window when that dialog hides.
 */
#include "cvnview/shell/HelpWindow.h"

#include "common/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace corvina {

namespace {

// Held in a function-local static, so one opener is shared by every help window and exists before
// first use; an empty function means the desktop's handler is used.
THelpWindow::UrlOpener &urlOpener()
{
    static THelpWindow::UrlOpener opener;
    return opener;
}

// Tree and list items keep their book target ("page.html#section") under this role; a tree item
// with an empty target is a book that only groups pages.
constexpr int kTargetRole = Qt::UserRole;

// A flat, auto-raised button with the theme icon beside its text; the object name lets other code
// and tests find it.
QToolButton *navButton(QWidget *parent, const char *name, const QString &text, const char *icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// The message depends on the scheme. For "mailto:a@b" the address is the URL path, so the box
// names "a@b". http and https ask for a default browser, and any other scheme is said to have no
// handler.
QString linkFailure(const QUrl &link)
{
    const QString shown = link.toDisplayString();
    if (link.scheme() == QLatin1String("mailto"))
        return QObject::tr("Corvina could not start a mail program to write to %1.\n\n"
                           "Choose a default mail program in your desktop's settings and try again.")
            .arg(link.path());
    if (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https"))
        return QObject::tr("Corvina could not open %1 in a web browser.\n\n"
                           "Choose a default web browser in your desktop's settings and try again.")
            .arg(shown);
    return QObject::tr("Corvina could not open %1: no program on this desktop handles such links.").arg(shown);
}

} // namespace

// The widgets are built first, then the tree and list are filled from the book, and only then are
// the signals connected, so filling them runs none of the navigation handlers.
THelpWindow::THelpWindow(HelpBook book, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_book(std::move(book))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Corvina Help"));
    // Help left open never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    // 920 wide matches the splitter's 290 + 630 split set below.
    resize(920, 600);

    m_back = navButton(this, "BackButton", tr("&Back"), "go-previous");
    m_forward = navButton(this, "ForwardButton", tr("&Forward"), "go-next");
    auto *home = navButton(this, "HomeButton", tr("&Home"), "go-home");
    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals turn them
    // on once there is history.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_panes = new QTabWidget(this);
    m_panes->setObjectName(QStringLiteral("HelpPanes"));
    m_panes->setAccessibleName(tr("Contents and index"));

    m_tree = new QTreeWidget(m_panes);
    m_tree->setObjectName(QStringLiteral("HelpContents"));
    m_tree->setAccessibleName(tr("Help contents"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    // The contents must be tab 0 and the index tab 1: showContentsPane, showIndexPane and the
    // currentChanged handler all rely on these indexes.
    m_panes->addTab(m_tree, tr("&Contents"));

    auto *indexPage = new QWidget(m_panes);
    auto *findLabel = new QLabel(tr("&Type the first letters of a keyword:"), indexPage);
    findLabel->setWordWrap(true);
    m_indexField = new QLineEdit(indexPage);
    m_indexField->setObjectName(QStringLiteral("HelpIndexField"));
    m_indexField->setAccessibleName(tr("Keyword to find"));
    m_indexField->setClearButtonEnabled(true);
    // The label's &T mnemonic moves the focus to the keyword field.
    findLabel->setBuddy(m_indexField);
    m_indexList = new QListWidget(indexPage);
    m_indexList->setObjectName(QStringLiteral("HelpIndex"));
    m_indexList->setAccessibleName(tr("Help index"));
    m_indexList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *display = new QPushButton(tr("&Display"), indexPage);
    display->setObjectName(QStringLiteral("DisplayButton"));
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->addWidget(findLabel);
    indexLayout->addWidget(m_indexField);
    // Stretch 1 gives the list all spare height, so the field and Display keep their natural size.
    indexLayout->addWidget(m_indexList, 1);
    indexLayout->addWidget(display, 0, Qt::AlignRight);
    m_panes->addTab(indexPage, tr("&Index"));

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpPage"));
    m_browser->setAccessibleName(tr("Help page"));
    // Every link goes through followLink, which checks it first.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->document()->setDocumentMargin(12);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_panes);
    splitter->addWidget(m_browser);
    // On resize the extra width goes to the page, not to the panes.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({290, 630});
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(home);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    buildContents();
    buildIndex();

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    // Home goes through showTarget, so a missing start page is reported in a box.
    connect(home, &QToolButton::clicked, this, [this] { showTarget(QLatin1String(HelpBook::kHomePage)); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::followLink);
    // sourceChanged fires for every page change, back and forward included, so the tree's
    // highlight follows the page.
    connect(m_browser, &QTextBrowser::sourceChanged, this, &THelpWindow::syncContents);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // m_syncing is set while syncContents moves the current item, so that move does not open
        // the page a second time; a book item only changes the selection.
        if (!m_syncing && item && !item->data(0, kTargetRole).toString().isEmpty())
            showTarget(item->data(0, kTargetRole).toString());
    });
    // Enter or double click on a book opens or closes it; on a page it shows the page.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, kTargetRole).toString().isEmpty())
            item->setExpanded(!item->isExpanded());
        else
            showTarget(item->data(0, kTargetRole).toString());
    });
    // Turning to the index is turning to its keyword field.
    connect(m_panes, &QTabWidget::currentChanged, this, [this](int page) {
        // Index 1 is the index tab.
        if (page == 1)
            m_indexField->setFocus(Qt::OtherFocusReason);
    });
    // textEdited fires only for the user's typing, not for setText or selectAll.
    connect(m_indexField, &QLineEdit::textEdited, this, &THelpWindow::findKeyword);
    // Enter in the field, activating a list row and the Display button all open the current index
    // row.
    connect(m_indexField, &QLineEdit::returnPressed, this, &THelpWindow::openIndexEntry);
    connect(m_indexList, &QListWidget::itemActivated, this, &THelpWindow::openIndexEntry);
    connect(display, &QPushButton::clicked, this, &THelpWindow::openIndexEntry);
}

// Turns the book's flat list, where each entry has a level from 1, into a tree. parents holds the
// last item at each depth; the depth is capped at parents.size(), so a jump from level 1 to level
// 3 nests one level only. Levels 1, 2, 2, 1 for A, B, C, D: B and C go under A (parents is cut
// back to [A] before C), and D's depth 0 resizes parents to empty and puts D at the top.
void THelpWindow::buildContents()
{
    const QIcon book = QIcon::fromTheme(QStringLiteral("help-contents"));
    const QIcon page = QIcon::fromTheme(QStringLiteral("text-html"));
    QList<QTreeWidgetItem *> parents; // the open book at each level
    for (const HelpContentsEntry &entry : m_book.contents()) {
        const int depth = std::min<int>(entry.level - 1, parents.size());
        parents.resize(depth);
        auto *item = depth == 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.last());
        item->setText(0, entry.title);
        item->setData(0, kTargetRole, entry.target);
        item->setIcon(0, entry.target.isEmpty() ? book : page);
        parents << item;
    }
    // Only the top-level books start open.
    m_tree->expandToDepth(0);
}

// Rows keep the book's index order, which is the order findKeyword searches.
void THelpWindow::buildIndex()
{
    for (const HelpIndexEntry &entry : m_book.index()) {
        auto *item = new QListWidgetItem(entry.keyword, m_indexList);
        item->setData(kTargetRole, entry.target);
    }
}

// Only an exact repeat of the URL shown, fragment included, merely scrolls to its anchor; any
// other URL, even another section of the same page, is loaded through setSource.
void THelpWindow::showLocation(const QUrl &url)
{
    if (m_browser->source().matches(url, QUrl::None))
        m_browser->scrollToAnchor(url.fragment());
    else
        m_browser->setSource(url, QTextDocument::HtmlResource);
}

void THelpWindow::showContentsPane()
{
    m_panes->setCurrentIndex(0);
}

void THelpWindow::showIndexPane()
{
    // selectAll lets new typing replace the last keyword.
    m_panes->setCurrentIndex(1);
    m_indexField->setFocus(Qt::OtherFocusReason);
    m_indexField->selectAll();
    // A first row is made current when none is, so Enter or Display has something to open.
    if (!m_indexList->currentItem() && m_indexList->count() > 0)
        m_indexList->setCurrentRow(0);
}

void THelpWindow::showTarget(const QString &target)
{
    // The target is relative to the book folder; the book's own error text is shown over this
    // window.
    const HelpLocation location = m_book.resolve(target);
    if (location.ok())
        showLocation(location.url);
    else
        Dialogs::error(location.error, this);
}

void THelpWindow::followLink(const QUrl &link)
{
    // Resolving against the page shown turns a relative href such as "other.html#x" into a file
    // URL in the book's folder, which resolveUrl must then accept.
    const QUrl url = m_browser->source().resolved(link);
    if (url.isLocalFile()) {
        const HelpLocation location = m_book.resolveUrl(url);
        if (location.ok())
            showLocation(location.url);
        else
            Dialogs::error(location.error, this);
        return;
    }
    // A test opener, when one is set, replaces the desktop; either way a false return gives the
    // box from linkFailure.
    const bool opened = urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        Dialogs::error(linkFailure(url), this);
}

// Type-to-find: the first keyword that starts with the typed text becomes
// current and moves to the top, as in a printed index.
void THelpWindow::findKeyword(const QString &text)
{
    // Spaces around the text are ignored and empty text changes nothing. With keywords Print,
    // Printer, zoom: "pr" makes Print current and scrolls it to the top, "Z" finds zoom since case
    // is ignored, and text that matches nothing leaves the current row as it was.
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return;
    for (int row = 0; row < m_indexList->count(); ++row) {
        QListWidgetItem *item = m_indexList->item(row);
        if (item->text().startsWith(wanted, Qt::CaseInsensitive)) {
            m_indexList->setCurrentItem(item);
            m_indexList->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void THelpWindow::openIndexEntry()
{
    // With no current row nothing happens.
    if (QListWidgetItem *item = m_indexList->currentItem())
        showTarget(item->data(kTargetRole).toString());
}

void THelpWindow::syncContents(const QUrl &url)
{
    // Mark the contents entry of the page shown, without opening it again.
    const QString page = QDir(m_book.folder()).relativeFilePath(url.toLocalFile());
    // Made relative to the book folder, the page has the same form as the tree's targets.
    const QString withSection = url.fragment().isEmpty() ? page : page + QLatin1Char('#') + url.fragment();
    QTreeWidgetItem *match = nullptr;
    // An exact "page#section" match wins and ends the search; otherwise the first entry for the
    // page alone is kept. For tools.html#zoom with entries "tools.html" then "tools.html#zoom",
    // the first is held until the second matches exactly.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString target = (*it)->data(0, kTargetRole).toString();
        if (target == withSection) {
            match = *it;
            break;
        }
        if (!match && target == page)
            match = *it;
    }
    // m_syncing makes the currentItemChanged handler skip this move.
    m_syncing = true;
    if (match)
        m_tree->setCurrentItem(match);
    else
        m_tree->clearSelection();
    m_syncing = false;
}

void THelpWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape with no modifier closes the window; every other key goes on to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void THelpWindow::setUrlOpener(UrlOpener opener)
{
    // Static: it changes the opener for every help window at once.
    urlOpener() = std::move(opener);
}

// The one help window and what it hangs on.
namespace {

// A QPointer turns null when the window is deleted, for instance with its parent, and
// makeHelpWindow then makes a new one.
QPointer<THelpWindow> &theWindow()
{
    static QPointer<THelpWindow> window;
    return window;
}

// Empty means the folder of the running program.
QString &programFolder()
{
    static QString folder;
    return folder;
}

// setParent hides a widget, so the position and visibility are kept and restored; passing the
// current flags keeps it a top-level window.
void reparent(THelpWindow *window, QWidget *parent)
{
    const QRect geometry = window->geometry();
    const bool visible = window->isVisible();
    window->setParent(parent, window->windowFlags());
    window->setGeometry(geometry);
    if (visible)
        window->show();
}

// While a modal dialog is up only its own windows take input, so the help
// window becomes one of them; when the dialog goes it returns home.
class ModalWatch : public QObject {
public:
    // A child of the modal dialog, so it is deleted with it; m_home is a QPointer and becomes null
    // if the home window goes first.
    ModalWatch(QWidget *modal, QWidget *home)
        : QObject(modal)
        , m_home(home)
    {
        modal->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a Hide of the watched dialog counts, and the window is moved home only if it is
        // still that dialog's child. Returning false lets the dialog handle the event as usual.
        if (event->type() == QEvent::Hide && watched == parent()) {
            THelpWindow *window = theWindow();
            if (window && window->parentWidget() == watched)
                reparent(window, m_home);
            // One watch serves one dialog, so it deletes itself after the hide.
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_home;
};

void present(THelpWindow *window, QWidget *home)
{
    // The help window itself being the active modal widget does not count as a dialog to sit over.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == window)
        modal = nullptr;
    QWidget *wanted = modal ? modal : home;
    // Reparenting and the watch happen only when the parent changes, so repeated openings over the
    // same dialog install one watch.
    if (window->parentWidget() != wanted) {
        reparent(window, wanted);
        if (modal)
            new ModalWatch(modal, home);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

THelpWindow *makeHelpWindow(QWidget *home, QString *error)
{
    // An existing window is returned as it is, whatever home is passed.
    if (THelpWindow *window = theWindow())
        return window;
    const QString folder = programFolder().isEmpty() ? QCoreApplication::applicationDirPath() : programFolder();
    // locate writes its message into error when the pages are not found.
    std::optional<HelpBook> book = HelpBook::locate(folder, error);
    if (!book)
        return nullptr;
    theWindow() = new THelpWindow(std::move(*book), home);
    return theWindow();
}

QString showHelp(const QString &target, HelpPane pane, QWidget *home)
{
    QString error;
    THelpWindow *window = makeHelpWindow(home, &error);
    if (!window)
        return error;
    // The target is checked before anything is shown, so a bad one leaves the window as it was.
    const HelpLocation location = window->book().resolve(target);
    if (!location.ok())
        return location.error;
    window->showLocation(location.url);
    if (pane == HelpPane::Contents)
        window->showContentsPane();
    // showIndexPane runs after present, so the keyword field takes the focus in a shown, active
    // window.
    present(window, home);
    if (pane == HelpPane::Index)
        window->showIndexPane();
    return {};
}

THelpWindow *helpWindow()
{
    // nullptr before the first makeHelpWindow and after the window is deleted.
    return theWindow();
}

void setHelpProgramFolder(const QString &folder)
{
    // Read only when a window is made, so it must be set before the first one.
    programFolder() = folder;
}

} // namespace corvina
