// The about box and the Help menu's web and mail commands.

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/ProjectInfo.h"
#include "cvnview/shell/AboutForm.h"
#include "cvnview/shell/HelpCommand.h"
#include "tests/support/BasicCommandHost.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QFrame>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

using namespace corvina;

namespace {

// Takes the URLs the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URLs in the order the desktop was asked to open them.
    QList<QUrl> opened;
public slots:
    // This is a slot, so QDesktopServices::setUrlHandler can call it by the name "open", passing
    // the URL.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Each slot gets a fresh scripted dialog provider and locale from init. Cleanup removes the URL
// handlers and the provider, so no state passes between slots.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void textsFitTheBox();
    void runCountGroupsDigits_data();
    void runCountGroupsDigits();
    void aboutShowsTheCountUnchangedEachTime();
    void linksChangeLookUnderTheMouse();
    void addressesOpenInTheDesktop();
    void noBrowserOrMailProgramIsReported();

private:
    // Both are created afresh in init and deleted in cleanup, the scope first, so the provider
    // outlives the scope that points at it.
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestAbout::init()
{
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    // US English is the default locale for each test, so counts read "1,234". runCountGroupsDigits
    // sets its own locale per row, and the next init undoes it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestAbout::cleanup()
{
    // The handlers may point at a recorder on a test's stack. Removing them here also covers a
    // test that returned early on a failed check.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    delete m_scope;
    delete m_dialogs;
}

void TestAbout::controlsAsDesigned_data()
{
    // In place, a zero width and height means only the top-left corner is compared. An empty text
    // skips the label-text check, and pixels 0 skips the font checks.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // an empty size: only the place counts
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::newRow("heading frame") << "Bevel2" << QRect(3, 3, 368, 75) << "" << 0 << false;
    QTest::newRow("logo") << "AnimatedImage1" << QRect(16, 11, 67, 60) << "" << 0 << false;
    QTest::newRow("name") << "Label1" << QRect(86, 11, 0, 0) << "CORVINA" << 19 << true;
    QTest::newRow("version") << "Label2" << QRect(86, 32, 0, 0) << "Version 2.0b" << 16 << true;
    QTest::newRow("mail text") << "Label4" << QRect(11, 86, 0, 0) << "Send your comment and question to:" << 13
                               << false;
    QTest::newRow("mail link") << "mdURLLabel1" << QRect(231, 86, 0, 0) << "corvina@example.org" << 13 << true;
    QTest::newRow("web text") << "Label6" << QRect(11, 105, 0, 0) << "Web site:" << 13 << false;
    QTest::newRow("web link") << "mdURLLabel3" << QRect(73, 106, 0, 0) << "https://corvina.example.org/" << 13 << false;
    QTest::newRow("upper line") << "Bevel1" << QRect(5, 128, 0, 0) << "" << 0 << false;
    QTest::newRow("lower line") << "Bevel3" << QRect(5, 181, 0, 0) << "" << 0 << false;
    QTest::newRow("count") << "CounterLabel" << QRect(11, 190, 0, 0) << "You have been using this software 7 times"
                           << 13 << false;
    QTest::newRow("OK") << "Button1" << QRect(11, 237, 74, 25) << "&OK" << 13 << false;
}

void TestAbout::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    // Each row builds a fresh box with count 7, which gives the counter label's expected text.
    TAbout about;
    about.setUsageCount(7);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(374, 276));
    // The wallpaper fills the box's whole client area.
    QCOMPARE(about.Wallpaper1->geometry(), about.rect());
    auto *control = about.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), place.topLeft());
    if (!place.size().isEmpty())
        QCOMPARE(control->size(), place.size());
    // Labels compare text only when the row gives one, so the logo and frame rows skip that check.
    if (auto *label = qobject_cast<QLabel *>(control); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
    // A button's text is always compared, and the button must be the default, so Enter presses it.
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(button->isDefault());
    }
    if (pixels) {
        QCOMPARE(control->font().pixelSize(), pixels);
        QCOMPARE(control->font().bold(), bold);
    }
    // QLabel derives from QFrame, so the second cast keeps labels out of the exemption. Only plain
    // frames such as the bevels may lack an accessible name.
    const bool plainFrame = qobject_cast<QFrame *>(control) && !qobject_cast<QLabel *>(control);
    QVERIFY2(plainFrame || !control->accessibleName().isEmpty(), qPrintable(name));
}

// With whatever fonts the system has: no text is cut, none runs into the
// next or past the edge, and the logo is drawn.
void TestAbout::textsFitTheBox()
{
    TAbout about;
    // A ten-digit count, as many digits as an int holds, gives the longest counter text that must
    // fit.
    about.setUsageCount(1234567890);
    for (QLabel *label : about.findChildren<QLabel *>()) {
        // The logo is a label showing a picture with no text, so it is left out.
        if (label == about.AnimatedImage1)
            continue;
        const QRect box = label->geometry();
        QVERIFY2(box.width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(label->objectName()));
        // Each right edge must stay more than 3 pixels inside the box. In a 374-pixel box, the
        // last allowed right edge is 370.
        QVERIFY2(box.right() < about.width() - 3, qPrintable(label->objectName()));
    }
    // Each plain text must end left of the link that follows it on the same line.
    QVERIFY(about.Label4->geometry().right() < about.mdURLLabel1->geometry().left());
    QVERIFY(about.Label6->geometry().right() < about.mdURLLabel3->geometry().left());
    // The capitals of the name end above the version's capitals.
    const QFontMetricsF name(about.Label1->font()), version(about.Label2->font());
    // A label's top plus the name's ascent gives the name's baseline. The version's baseline minus
    // its cap height gives the top of its capitals. The first must not lie below the second.
    QVERIFY(about.Label1->y() + name.ascent() <= about.Label2->y() + version.ascent() - version.capHeight());
    QVERIFY(about.CounterLabel->geometry().bottom() < about.Button1->geometry().top());
    // The logo pixmap keeps its designed 67 by 60 size. One pixel inside it must be fully opaque
    // and dark, with lightness under 40 out of 255.
    const QImage logo = about.AnimatedImage1->pixmap().toImage();
    QCOMPARE(logo.size(), QSize(67, 60));
    QVERIFY(logo.pixelColor(33, 40).alpha() == 255 && logo.pixelColor(33, 40).lightness() < 40); // the bird
}

void TestAbout::runCountGroupsDigits_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shown");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("1") << us << 1 << "1";
    QTest::newRow("999") << us << 999 << "999";
    QTest::newRow("1,234") << us << 1234 << "1,234";
    QTest::newRow("1,234,567") << us << 1234567 << "1,234,567";
    QTest::newRow("German 1.234") << QLocale(QLocale::German, QLocale::Germany) << 1234 << "1.234";
}

void TestAbout::runCountGroupsDigits()
{
    QFETCH(QLocale, locale);
    QFETCH(int, count);
    QFETCH(QString, shown);
    // The default locale is set before the box is built and the count given. So 1234 shows as
    // "1,234" in US English and as "1.234" in German.
    QLocale::setDefault(locale);
    TAbout about;
    about.setUsageCount(count);
    QCOMPARE(about.CounterLabel->text(), "You have been using this software " + shown + " times");
}

// Each showing is a fresh box with OK focused; the count changes only when
// the program closes.
void TestAbout::aboutShowsTheCountUnchangedEachTime()
{
    test::BasicCommandHost host;
    // Showing the box must leave this count as it is.
    host.appState().usageCounter = 1234;
    HelpCommand help(host);
    QStringList seen;
    QList<TAbout *> boxes;
    // The handler stands in for running the box. It shows the box and records the version, the
    // counter text and the focus. Escape then rejects the box, and its result is returned.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *about = qobject_cast<TAbout *>(dialog);
        about->show();
        seen << about->Label2->text() + '|' + about->CounterLabel->text() + '|'
                + (about->focusWidget() == about->Button1 ? "OK focused" : "focus elsewhere");
        boxes << about;
        QTest::keyClick(about, Qt::Key_Escape);
        return about->result();
    };
    help.About1Click();
    help.About1Click();
    const QString once = "Version 2.0b|You have been using this software 1,234 times|OK focused";
    // Two identical lines mean the second showing counts no extra run and again starts with OK
    // focused.
    QCOMPARE(seen, (QStringList{once, once}));
    QCOMPARE(m_dialogs->dialogsShown, (QStringList{"About", "About"}));
    // indexOf only compares addresses, so the first box can be looked up even after it was
    // deleted. Not finding it means it is no longer a top-level window.
    QVERIFY(QApplication::topLevelWidgets().indexOf(boxes.first()) < 0); // released
}

void TestAbout::linksChangeLookUnderTheMouse()
{
    TAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    TmdURLLabel *link = about.mdURLLabel1;
    const QPoint at = link->rect().center();
    // An enter event with the label's centre in local, window and screen coordinates stands in for
    // the mouse arriving.
    QEnterEvent enter(at, link->mapTo(&about, at), link->mapToGlobal(at));
    QApplication::sendEvent(link, &enter);
    QVERIFY(link->hovered());
    QVERIFY(link->font().underline());
    QVERIFY(!link->font().bold());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    // The hover geometry is kept to show that switching between bold and plain neither moves nor
    // resizes the link.
    const QRect hoverPlace = link->geometry();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    QVERIFY(!link->font().underline());
    QVERIFY(link->font().bold());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(link->geometry(), hoverPlace);
    QCOMPARE(link->alignment(), Qt::AlignCenter);
}

void TestAbout::addressesOpenInTheDesktop()
{
    UrlRecorder desktop;
    // Both schemes go to the recorder, so nothing opens on the desktop and every request is
    // counted.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    test::BasicCommandHost host;
    HelpCommand help(host);
    help.VisitMyWebSite1Click();
    help.EmailMe1Click();
    TAbout about;
    about.show();
    QTest::mouseClick(about.mdURLLabel1, Qt::LeftButton);
    QTest::mouseClick(about.mdURLLabel3, Qt::LeftButton);
    about.mdURLLabel3->setFocus();
    QTest::keyClick(about.mdURLLabel3, Qt::Key_Space);
    const QUrl web(QStringLiteral("https://corvina.example.org/"));
    const QUrl mail(QStringLiteral("mailto:corvina@example.org"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The expected order is menu web, menu mail, a click on the mail label, a click on the web
    // label, then Space on the focused web label: five requests.
    QCOMPARE(desktop.opened, (QList<QUrl>{web, mail, mail, web, web}));
    // With a handler set, each open counts as done, so no error box appears.
    QVERIFY(m_dialogs->messages.isEmpty());
}

// The offscreen platform opens nothing, as a desktop with no browser or
// mail program set up.
void TestAbout::noBrowserOrMailProgramIsReported()
{
    test::BasicCommandHost host;
    HelpCommand help(host);
    // Each ignoreMessage accepts one warning of any text. Together the four expect four warnings,
    // and QtTest fails the test if fewer arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    help.VisitMyWebSite1Click();
    help.EmailMe1Click();
    // One error box appears per failed command, web first. Each starts with a fixed sentence, and
    // the mail one also points to the Default Applications setting.
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages.at(0).kind, MsgKind::Error);
    QVERIFY2(m_dialogs->messages.at(0).text.startsWith("No web browser could be opened to show "
                                                       "https://corvina.example.org/."),
             qPrintable(m_dialogs->messages.at(0).text));
    QVERIFY(
        m_dialogs->messages.at(1).text.startsWith("No mail program could be opened to write to corvina@example.org."));
    QVERIFY(m_dialogs->messages.at(1).text.contains("Default Applications"));
}

// QTEST_MAIN builds the application object and runs every private slot. The moc include serves the
// Q_OBJECT classes declared in this file.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
