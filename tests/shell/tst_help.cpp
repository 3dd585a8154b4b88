// The help pages as shipped (every context number, contents entry, keyword
// and link leads to a page and section that exist), the context number F1
// finds for a control, the help window's own controls, and the messages for
// missing pieces.

#include "common/Dialogs.h"
#include "cvnview/shell/HelpBook.h"
#include "cvnview/shell/HelpCommand.h"
#include "cvnview/shell/HelpContext.h"
#include "cvnview/shell/HelpWindow.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace corvina;

namespace {

// The folder cvnview is built in: the pages are copied beside it.
const QString kProgramDir = QStringLiteral(CORVINA_PROGRAM_DIR);

// Every test that reads the shipped pages needs them. A missing book therefore stops the whole run
// with locate's error, instead of failing test by test.
HelpBook shippedBook()
{
    QString error;
    std::optional<HelpBook> book = HelpBook::locate(kProgramDir, &error);
    if (!book)
        qFatal("help pages not found: %s", qPrintable(error));
    return *book;
}

// The page and section a browser shows, as "page.html#section".
QString shownTarget(const THelpWindow *window)
{
    // A source of .../help/folders.html#filter gives "folders.html#filter". With no fragment, the
    // result is the file name alone.
    const QUrl source = window->browser()->source();
    const QString page = QFileInfo(source.toLocalFile()).fileName();
    return source.fragment().isEmpty() ? page : page + QLatin1Char('#') + source.fragment();
}

// A help folder made of the given files, for the failure cases.
void writeBook(const test::TempFolder &folder, const QMap<QString, QByteArray> &files)
{
    // Each file goes under help/ in the given folder, which is where a book is looked for beside a
    // program.
    for (auto it = files.begin(); it != files.end(); ++it)
        folder.write(QStringLiteral("help/") + it.key(), it.value());
}

QMap<QString, QByteArray> smallBook()
{
    // The small book has two gaps on purpose. Context 50 names gone.html, which is never written,
    // and 48 names a section "nowhere" that home.html lacks. Context 40 lands on the heading with
    // id "top".
    return {{QStringLiteral("contents.txt"), "1 Home=home.html\n"},
            {QStringLiteral("keywords.txt"), "home=home.html\n"},
            {QStringLiteral("contexts.txt"), "40=home.html#top\n50=gone.html\n48=home.html#nowhere\n"},
            {QStringLiteral("home.html"), "<html><body><h1 id=\"top\">Home</h1></body></html>"}};
}

QTreeWidgetItem *contentsItem(QTreeWidget *tree, const QString &title)
{
    // The search also covers nested entries. value(0) gives nullptr when no title matches exactly.
    const QList<QTreeWidgetItem *> found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

void clickContents(THelpWindow *window, const QString &title)
{
    QTreeWidgetItem *item = contentsItem(window->contentsTree(), title);
    QVERIFY2(item, qPrintable(title));
    // Scrolling first makes the item's rectangle visible. The click goes to the window handle at
    // the point mapped from viewport to window coordinates, the path a real mouse click takes.
    window->contentsTree()->scrollToItem(item);
    const QRect rect = window->contentsTree()->visualItemRect(item);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      window->contentsTree()->viewport()->mapTo(window, rect.center()));
}

} // namespace

// Each slot gets a scripted dialog provider and the built program's help folder from init. Cleanup
// deletes the help window and the URL opener, so no window or opener passes to the next slot.
class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void contextNumbersResolve_data();
    void contextNumbersResolve();
    void everyEntryAndLinkResolves();
    void namedTopicsExist();
    void contextFollowsParentsToTheWindow();
    void anchorsScrollThePage();

    void installedLayoutIsFound();
    void missingPiecesAreSaid_data();
    void missingPiecesAreSaid();
    void topicCommandsOpenTheirPages_data();
    void topicCommandsOpenTheirPages();
    void contentsBackAndForward();
    void indexFindsAsYouType();
    void webAndMailLinksGoToTheDesktop_data();
    void webAndMailLinksGoToTheDesktop();
    void brokenLinkInAPageIsSaid();
    void controlsHaveAccessibleNames();

private:
    // Both are created in init and deleted in cleanup, the scope first, so the provider outlives
    // the scope that points at it.
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestHelp::init()
{
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    // Help is looked for beside the built program unless a test points it at its own folder.
    // Cleanup clears the setting again.
    setHelpProgramFolder(kProgramDir);
}

void TestHelp::cleanup()
{
    // helpWindow() gives the one help window that showings reuse. Deleting it lets the next test
    // start with none; delete on a null pointer does nothing.
    delete helpWindow();
    // An opener a test installs captures that test's locals, so it must not reach the next test.
    THelpWindow::setUrlOpener(nullptr);
    setHelpProgramFolder(QString());
    delete m_scope;
    delete m_dialogs;
}

void TestHelp::contextNumbersResolve_data()
{
    QTest::addColumn<int>("number");
    // Each row is named by its number, and every one must have an entry in the shipped context
    // map.
    for (int number : {2, 40, 46, 48, 50, 60, 70, 80, 90, 99, 100, 105, 110, 120, 140, 370, 380, 390, 400, 430})
        QTest::addRow("%d", number) << number;
}

// Every context number of the windows leads to a page and section that exist.
void TestHelp::contextNumbersResolve()
{
    QFETCH(int, number);
    const HelpBook book = shippedBook();
    // An empty target means the number has no entry. resolve then checks that the page file exists
    // and, where a section is named, that the section exists.
    const QString target = book.contextTarget(number);
    QVERIFY2(!target.isEmpty(), "no topic for this number");
    const HelpLocation location = book.resolve(target);
    QVERIFY2(location.ok(), qPrintable(location.error));
}

// The contents tree, the index and every link of every page lead somewhere:
// pages and sections exist, web and mail links are complete.
void TestHelp::everyEntryAndLinkResolves()
{
    const HelpBook book = shippedBook();
    QStringList broken;
    // Contents entries with no target are skipped because they open no page. Index entries must
    // all resolve; resolve is called again only to fetch the error text.
    for (const HelpContentsEntry &entry : book.contents())
        if (!entry.target.isEmpty() && !book.resolve(entry.target).ok())
            broken << QStringLiteral("contents: ") + book.resolve(entry.target).error;
    for (const HelpIndexEntry &entry : book.index())
        if (!book.resolve(entry.target).ok())
            broken << QStringLiteral("index: ") + book.resolve(entry.target).error;

    // This captures the value of each double-quoted href. Single-quoted or unquoted values are not
    // matched.
    const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*\"([^\"]*)\""));
    const QDir folder(book.folder());
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    // Requiring at least four pages here, and at least one link below, keeps an empty or unread
    // folder from passing.
    QVERIFY(pages.size() >= 4);
    int links = 0;
    for (const QString &page : pages) {
        QFile file(folder.filePath(page));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Relative links such as "#filter" or "other.html#top" are resolved against the page's own
        // file before being checked.
        const QUrl base = QUrl::fromLocalFile(folder.filePath(page));
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QUrl link(it.next().captured(1));
            ++links;
            // Web links need a host and mail links need an '@'; neither kind is opened. Every
            // other link must lead to a page and section of the book.
            if (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https")) {
                if (link.host().isEmpty())
                    broken << page + QStringLiteral(": ") + link.toString();
                continue;
            }
            if (link.scheme() == QLatin1String("mailto")) {
                if (!link.path().contains(QLatin1Char('@')))
                    broken << page + QStringLiteral(": ") + link.toString();
                continue;
            }
            const HelpLocation location = book.resolveUrl(base.resolved(link));
            if (!location.ok())
                broken << page + QStringLiteral(": ") + location.error;
        }
    }
    QVERIFY(links > 0);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

// The three topics the Help menu opens by name, and the start page.
void TestHelp::namedTopicsExist()
{
    const HelpBook book = shippedBook();
    // topicTarget turns each name the Help menu uses into a target that must resolve, and so must
    // the start page.
    for (const char *topic : {"overview", "gettingstarted", "shortcut"})
        QVERIFY2(book.resolve(HelpBook::topicTarget(QLatin1String(topic))).ok(), topic);
    QVERIFY(book.resolve(QLatin1String(HelpBook::kHomePage)).ok());
}

// The focused control's own number, else its nearest parent's, else its
// window's; a popup menu belongs to the window it opened over.
void TestHelp::contextFollowsParentsToTheWindow()
{
    QWidget main;
    main.setObjectName(QStringLiteral("MainForm"));
    auto *panel = new QWidget(&main);
    panel->setObjectName(QStringLiteral("ListPanel"));
    auto *inner = new QWidget(panel);
    auto *edit = new QLineEdit(inner);
    auto *plain = new QLineEdit(&main);
    // The edit two levels below ListPanel takes the panel's 80. The edit placed straight on
    // MainForm takes the window's 40.
    QCOMPARE(helpContextFor(edit), 80);
    QCOMPARE(helpContextFor(plain), 40);

    QWidget dialog(&main, Qt::Dialog);
    dialog.setObjectName(QStringLiteral("TargetForm"));
    auto *field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("TargetDir"));
    // A control with a number of its own, here TargetDir, gets 105 rather than a number from its
    // window.
    QCOMPARE(helpContextFor(field), 105);

    // A window without a number stops the search: its owner's topic would
    // describe something else.
    QWidget about(&main, Qt::Dialog);
    about.setObjectName(QStringLiteral("About"));
    QCOMPARE(helpContextFor(new QLineEdit(&about)), 0);

    QMenu listPopup(&main);
    listPopup.setObjectName(QStringLiteral("ListPopup"));
    // ListPopup has its own 90. FileListPopup1 has none, so it takes 40 from MainForm, the window
    // it opens over. A null control gives 0, the no-topic answer.
    QCOMPARE(helpContextFor(&listPopup), 90);
    QMenu filePopup(&main);
    filePopup.setObjectName(QStringLiteral("FileListPopup1"));
    QCOMPARE(helpContextFor(&filePopup), 40);
    QCOMPARE(helpContextFor(nullptr), 0);
}

// A section named by id lands at that section, not at the top of the page.
void TestHelp::anchorsScrollThePage()
{
    QWidget home;
    // showHelp returns an empty string on success, otherwise the error text.
    QVERIFY(showHelp(QStringLiteral("shortcut.html#dialogs"), HelpPane::Keep, &home).isEmpty());
    THelpWindow *window = helpWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Scrolling to the section can happen only after layout, so the scroll position is polled
    // until it leaves the top.
    QTRY_VERIFY(window->browser()->verticalScrollBar()->value() > 0);
}

// Installed, the pages sit in share/corvina/help beside bin; a help folder
// beside the program (the build tree) comes first.
void TestHelp::installedLayoutIsFound()
{
    test::TempFolder prefix;
    // The small book goes under the share folder, with an empty bin folder beside it, as an
    // installed prefix is laid out. locate is then given bin.
    for (auto [name, data] : smallBook().asKeyValueRange())
        prefix.write(QStringLiteral("share/corvina/help/") + name, data);
    QVERIFY(QDir(prefix.path()).mkdir(QStringLiteral("bin")));
    QString error;
    std::optional<HelpBook> book = HelpBook::locate(prefix.filePath(QStringLiteral("bin")), &error);
    QVERIFY2(book, qPrintable(error));
    // cleanPath brings the expected path to a single form, so it can be compared with the folder
    // the book reports.
    QCOMPARE(book->folder(), QDir::cleanPath(prefix.filePath(QStringLiteral("share/corvina/help"))));

    // Once bin/help exists it is found first, even though the share folder is still present.
    for (auto [name, data] : smallBook().asKeyValueRange())
        prefix.write(QStringLiteral("bin/help/") + name, data);
    book = HelpBook::locate(prefix.filePath(QStringLiteral("bin")), &error);
    QVERIFY2(book, qPrintable(error));
    QCOMPARE(book->folder(), QDir::cleanPath(prefix.filePath(QStringLiteral("bin/help"))));
}

void TestHelp::missingPiecesAreSaid_data()
{
    // "help" leaves out the whole folder, and an empty name removes nothing. In the command
    // column, "f1:NAME" gives the focused control that object name.
    QTest::addColumn<QString>("removed"); // file left out of the small book
    QTest::addColumn<QString>("command"); // "topics", "f1:OBJECTNAME"
    QTest::addColumn<QString>("expected"); // part of the message
    QTest::newRow("no folder") << "help"
                               << "topics"
                               << "cannot find its help pages";
    QTest::newRow("no context map") << "contexts.txt"
                                    << "topics"
                                    << "contexts.txt is missing";
    QTest::newRow("no start page") << "home.html"
                                   << "topics"
                                   << "help page home.html is missing";
    QTest::newRow("no topic page") << ""
                                   << "overview"
                                   << "help page overview.html is missing";
    QTest::newRow("context page missing") << ""
                                          << "f1:FileList1"
                                          << "help page gone.html is missing";
    QTest::newRow("context section missing") << ""
                                             << "f1:Panel5"
                                             << "has no section \"nowhere\"";
    QTest::newRow("unknown context number") << ""
                                            << "f1:MailForm"
                                            << "no help topic for context number 430";
}

// What is missing is said in an error box, and no help window is left
// half open.
void TestHelp::missingPiecesAreSaid()
{
    QFETCH(QString, removed);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    test::TempFolder program;
    // Each row gets a fresh folder: no help folder at all for "help", otherwise the small book
    // minus one file.
    if (removed != QLatin1String("help")) {
        QMap<QString, QByteArray> files = smallBook();
        files.remove(removed);
        writeBook(program, files);
    }
    setHelpProgramFolder(program.path());
    test::BasicCommandHost host;
    HelpCommand help(host);
    QWidget focus;
    if (command == QLatin1String("topics"))
        help.HelpTopics1Click();
    else if (command == QLatin1String("overview"))
        help.Overview1Click();
    else {
        // The part after "f1:" becomes the object name of the control whose help is asked for.
        focus.setObjectName(command.mid(3));
        help.ContextHelp(&focus);
    }
    // Exactly one error box per failure, whichever piece is missing.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QVERIFY2(m_dialogs->messages.first().text.contains(expected), qPrintable(m_dialogs->messages.first().text));
    // Either no help window was made, or it stays hidden.
    QVERIFY(!helpWindow() || !helpWindow()->isVisible());
}

void TestHelp::topicCommandsOpenTheirPages_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("page");
    // Pane 0 is the contents and 1 the index; -1 leaves the pane unchecked.
    QTest::addColumn<int>("pane");
    QTest::newRow("help topics") << "HelpTopics1"
                                 << "home.html" << 0;
    QTest::newRow("help index") << "SearchHelpOn1"
                                << "home.html" << 1;
    QTest::newRow("overview") << "Overview1"
                              << "overview.html" << -1;
    QTest::newRow("getting started") << "GettingStarted1"
                                     << "gettingstarted.html" << -1;
    QTest::newRow("keyboard shortcuts") << "KeyboardShortcuts1"
                                        << "shortcut.html" << -1;
}

void TestHelp::topicCommandsOpenTheirPages()
{
    QFETCH(QString, command);
    QFETCH(QString, page);
    QFETCH(int, pane);
    test::BasicCommandHost host;
    HelpCommand help(host);
    // Member function pointers keyed by the command column let one test body run every command.
    const QHash<QString, void (HelpCommand::*)()> handlers = {
        {QStringLiteral("HelpTopics1"), &HelpCommand::HelpTopics1Click},
        {QStringLiteral("SearchHelpOn1"), &HelpCommand::SearchHelpOn1Click},
        {QStringLiteral("Overview1"), &HelpCommand::Overview1Click},
        {QStringLiteral("GettingStarted1"), &HelpCommand::GettingStarted1Click},
        {QStringLiteral("KeyboardShortcuts1"), &HelpCommand::KeyboardShortcuts1Click},
    };
    (help.*handlers.value(command))();
    QVERIFY(m_dialogs->messages.isEmpty());
    THelpWindow *window = helpWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(shownTarget(window), page);
    // The page must have loaded real text, not an empty document.
    QVERIFY(!window->browser()->document()->toPlainText().trimmed().isEmpty());
    if (pane >= 0)
        QCOMPARE(window->panes()->currentIndex(), pane);
    if (pane == 1)
        QTRY_COMPARE(QApplication::focusWidget(), window->indexField());

    // The index opens beside the page being read.
    if (pane < 0) {
        // Opening the index from a topic page keeps that page shown and only switches to the index
        // pane.
        help.SearchHelpOn1Click();
        QCOMPARE(shownTarget(window), page);
        QCOMPARE(window->panes()->currentIndex(), 1);
    }
}

// Clicking contents entries shows their pages; Back and Forward walk the
// pages read, and the contents follows the page shown.
void TestHelp::contentsBackAndForward()
{
    QWidget home;
    // Showing the start page first makes it the first page of the history, so Back starts
    // disabled.
    QVERIFY(showHelp(QLatin1String(HelpBook::kHomePage), HelpPane::Contents, &home).isEmpty());
    THelpWindow *window = helpWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(!window->backButton()->isEnabled());

    // A child entry is hidden while its parent is collapsed and would have no rectangle to click.
    contentsItem(window->contentsTree(), QStringLiteral("Folders and files"))->setExpanded(true);
    clickContents(window, QStringLiteral("Overview"));
    QCOMPARE(shownTarget(window), QStringLiteral("overview.html"));
    clickContents(window, QStringLiteral("The file filter"));
    QCOMPARE(shownTarget(window), QStringLiteral("folders.html#filter"));

    QVERIFY(window->backButton()->isEnabled());
    // Back twice walks to the overview and then the start page. The contents tree selects the
    // entry for the page shown.
    QTest::mouseClick(window->backButton(), Qt::LeftButton);
    QCOMPARE(shownTarget(window), QStringLiteral("overview.html"));
    QCOMPARE(window->contentsTree()->currentItem()->text(0), QStringLiteral("Overview"));
    QTest::mouseClick(window->backButton(), Qt::LeftButton);
    QCOMPARE(shownTarget(window), QStringLiteral("home.html"));
    QVERIFY(!window->backButton()->isEnabled());
    QVERIFY(window->forwardButton()->isEnabled());
    // Forward twice returns to the section last read, which is the end of the history.
    QTest::mouseClick(window->forwardButton(), Qt::LeftButton);
    QTest::mouseClick(window->forwardButton(), Qt::LeftButton);
    QCOMPARE(shownTarget(window), QStringLiteral("folders.html#filter"));
    QVERIFY(!window->forwardButton()->isEnabled());

    // Escape in the contents tree hides the help window.
    QTest::keyClick(window->contentsTree(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Typing in the index field moves to the first keyword starting with the
// text, in any letter case; Enter shows its topic.
void TestHelp::indexFindsAsYouType()
{
    test::BasicCommandHost host;
    HelpCommand help(host);
    help.SearchHelpOn1Click();
    THelpWindow *window = helpWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Letter case does not matter: "SLI" selects "slide show".
    QTest::keyClicks(window->indexField(), QStringLiteral("SLI"));
    QCOMPARE(window->indexList()->currentItem()->text(), QStringLiteral("slide show"));
    QTest::keyClicks(window->indexField(), QStringLiteral("x")); // no keyword: stays
    QCOMPARE(window->indexList()->currentItem()->text(), QStringLiteral("slide show"));
    // Backspace returns the text to "sli", and Return shows the selected keyword's page.
    QTest::keyClick(window->indexField(), Qt::Key_Backspace);
    QTest::keyClick(window->indexField(), Qt::Key_Return);
    QCOMPARE(shownTarget(window), QStringLiteral("slideshow.html"));

    window->indexField()->clear();
    // "tr" matches "Trash", whose topic is a section of another page.
    QTest::keyClicks(window->indexField(), QStringLiteral("tr"));
    QCOMPARE(window->indexList()->currentItem()->text(), QStringLiteral("Trash"));
    QTest::keyClick(window->indexField(), Qt::Key_Return);
    QCOMPARE(shownTarget(window), QStringLiteral("fileops.html#delete"));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestHelp::webAndMailLinksGoToTheDesktop_data()
{
    QTest::addColumn<QString>("link");
    // opens is what the fake opener returns. False stands for a desktop with no program to open
    // the link.
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    QTest::newRow("web page") << "https://corvina.example.org/" << true << "";
    QTest::newRow("mail") << "mailto:corvina@example.org" << true << "";
    QTest::newRow("no browser") << "https://corvina.example.org/" << false << "in a web browser";
    QTest::newRow("no mail program") << "mailto:corvina@example.org" << false
                                     << "could not start a mail program to write to corvina@example.org";
}

void TestHelp::webAndMailLinksGoToTheDesktop()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    QList<QUrl> opened;
    // The opener records every URL the window hands to the desktop and returns the row's answer.
    THelpWindow::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return opens;
    });
    QWidget home;
    QVERIFY(showHelp(QStringLiteral("overview.html"), HelpPane::Keep, &home).isEmpty());
    THelpWindow *window = helpWindow();
    // Emitting the signal stands in for clicking the link in the page.
    emit window->browser()->anchorClicked(QUrl(link));
    QCOMPARE(opened, QList<QUrl>{QUrl(link)});
    // Web and mail links never navigate the browser, so the page shown stays the same either way.
    QCOMPARE(shownTarget(window), QStringLiteral("overview.html"));
    if (message.isEmpty()) {
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        // A failed open gives exactly one message, containing the row's text.
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY2(m_dialogs->messages.first().text.contains(message), qPrintable(m_dialogs->messages.first().text));
    }
}

// A page linking to a page or section that is not there says so and stays.
void TestHelp::brokenLinkInAPageIsSaid()
{
    test::TempFolder program;
    QMap<QString, QByteArray> files = smallBook();
    // insert replaces the small book's start page with one that holds a missing page, a missing
    // section and one good link.
    files.insert(QStringLiteral("home.html"),
                 "<html><body><h1 id=\"top\">Home</h1><a href=\"gone.html\">x</a><a href=\"#nowhere\">y</a>"
                 "<a href=\"other.html#top\">z</a></body></html>");
    files.insert(QStringLiteral("other.html"), "<html><body><p id=\"top\">Other</p></body></html>");
    writeBook(program, files);
    setHelpProgramFolder(program.path());
    QWidget home;
    QVERIFY(showHelp(QStringLiteral("home.html"), HelpPane::Keep, &home).isEmpty());
    THelpWindow *window = helpWindow();
    emit window->browser()->anchorClicked(QUrl(QStringLiteral("gone.html")));
    emit window->browser()->anchorClicked(QUrl(QStringLiteral("#nowhere")));
    // Each broken link gives its own message and leaves the page where it was.
    QCOMPARE(m_dialogs->messages.size(), 2);
    QVERIFY(m_dialogs->messages.at(0).text.contains(QLatin1String("gone.html is missing")));
    QVERIFY(m_dialogs->messages.at(1).text.contains(QLatin1String("home.html has no section \"nowhere\"")));
    QCOMPARE(shownTarget(window), QStringLiteral("home.html"));
    emit window->browser()->anchorClicked(QUrl(QStringLiteral("other.html#top")));
    // The good link navigates to its section and adds no message.
    QCOMPARE(shownTarget(window), QStringLiteral("other.html#top"));
    QCOMPARE(m_dialogs->messages.size(), 2);
}

void TestHelp::controlsHaveAccessibleNames()
{
    QWidget home;
    QVERIFY(showHelp(QLatin1String(HelpBook::kHomePage), HelpPane::Keep, &home).isEmpty());
    THelpWindow *window = helpWindow();
    // The four main controls of the help window must each carry an accessible name; the object
    // name identifies one that lacks it.
    for (QWidget *w : std::initializer_list<QWidget *>{window->contentsTree(), window->indexField(),
                                                       window->indexList(), window->browser()})
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    QCOMPARE(window->windowTitle(), QStringLiteral("Corvina Help"));
}

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
