// The options dialog: loading with its rules, OK, Cancel, Load Default.

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/Startup.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

using test::readInt;
using test::writeInt;

class TestOptForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Qt Test runs each private slot as a test function; init and cleanup bracket every one of
    // them, and each slot ending in _data feeds rows to the slot of the same name without that
    // suffix.
    void tileWinsOverStretch();
    void okStoresAndApplies();
    void cancelRestoresStoredValues();
    void imagePageThenGeneral();
    void loadDefaultReturnsToArgumentFolder();
    void accessorsReadTheLiveControls();
    void loadStopsAtMissingValue_data();
    void loadStopsAtMissingValue();
    void hintsShowInOwnLine_data();
    void hintsShowInOwnLine();
    void opensAtDesignSizeWithEverythingVisible();

private:
    // Records the names of dialogs shown and the messages given, and answers each modal dialog
    // through dialogHandler; created in init and deleted in cleanup.
    ScriptedDialogProvider *m_dialogs = nullptr;
    // Installs m_dialogs for as long as it lives, so it must be deleted before the provider it
    // points to.
    ScopedDialogProvider *m_scope = nullptr;
};

void TestOptForm::init()
{
    // Each test starts from an empty settings store, so Startup sees only what the test itself
    // wrote there.
    test::clearSettings();
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestOptForm::cleanup()
{
    // Reverse order of creation: the scope is taken down while the provider it refers to is still
    // alive.
    delete m_scope;
    delete m_dialogs;
}

void TestOptForm::tileWinsOverStretch()
{
    {
        // A first start in its own block fills the store and is destroyed before the conflicting
        // values are written over it.
        Startup first({QStringLiteral("cvnview")});
    }
    writeInt(QStringLiteral("\\Image"), QStringLiteral("TileImage"), 1);
    // Tile and stretch are both stored as set; the next Startup has to settle the conflict.
    writeInt(QStringLiteral("\\Image"), QStringLiteral("StretchImage"), 1);
    Startup s({QStringLiteral("cvnview")});
    QVERIFY(s.mainForm()->optForm()->checked("TileImage"));
    QVERIFY(!s.mainForm()->optForm()->checked("StretchImage"));
    // The load does not only uncheck StretchImage but also writes the cleared value back to the
    // store.
    QCOMPARE(readInt(QStringLiteral("\\Image"), QStringLiteral("StretchImage")), 0);
    // The main window's menu action follows the dialog's tile box.
    QVERIFY(s.mainForm()->action(QStringLiteral("TileImage1"))->isChecked());
}

void TestOptForm::okStoresAndApplies()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    // The handler stands in for the modal run: it unchecks two boxes, presses OK through its click
    // handler and reports Accepted.
    m_dialogs->dialogHandler = [](QDialog *d) {
        auto *opt = static_cast<TOptForm *>(d);
        opt->setChecked("ShowToolbar", false);
        opt->setChecked("AutoOpen", false);
        opt->BitBtn1Click();
        return int(QDialog::Accepted);
    };
    main->Generaloptions1Click();
    // Exactly one dialog was shown, recorded by its object name.
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("OptForm")});
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("ShowToolbar")), 0);
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("AutoOpen")), 0);
    // The handler leaves StartupDir alone, so it keeps the 2 that the start wrote.
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("StartupDir")), 2);
    // OK applies the toolbar box to the main window's action as well as storing it.
    QVERIFY(!main->action(QStringLiteral("ShowToolbar1"))->isChecked());
    QVERIFY(!main->optForm()->checked("AutoOpen"));
}

void TestOptForm::cancelRestoresStoredValues()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    m_dialogs->dialogHandler = [](QDialog *d) {
        // The box is changed and the dialog then cancelled; the stored 1 must win over the live
        // change.
        static_cast<TOptForm *>(d)->setChecked("BeepOnError", false);
        d->reject();
        return int(QDialog::Rejected);
    };
    main->Generaloptions1Click();
    // After cancel the control shows the stored value again, not the state the handler left.
    QVERIFY(main->optForm()->checked("BeepOnError"));
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("BeepOnError")), 1);
}

void TestOptForm::imagePageThenGeneral()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    // Stays -1 if the handler never runs; otherwise holds the tab that is current when the dialog
    // is shown.
    int shownPage = -1;
    m_dialogs->dialogHandler = [&shownPage](QDialog *d) {
        shownPage = d->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex();
        return int(QDialog::Rejected);
    };
    // Options2Click opens on the image page; the following Generaloptions1Click must switch back
    // to the general page rather than keep the page of the last opening.
    main->Options2Click();
    QCOMPARE(shownPage, int(TOptForm::ImagePage));
    main->Generaloptions1Click();
    QCOMPARE(shownPage, int(TOptForm::GeneralPage));
}

void TestOptForm::loadDefaultReturnsToArgumentFolder()
{
    QTemporaryDir dir;
    // The folder given as argument is where Load Default must return the browser.
    Startup s({QStringLiteral("cvnview"), dir.path()});
    TMainForm *main = s.mainForm();
    // Moves the browser elsewhere so the return to the argument folder can be seen.
    main->pathComboBox()->setPath(QDir::tempPath());
    // AutoOpen stored as 0 so the default 1 written by Load Default shows as a change.
    writeInt(QStringLiteral("\\General"), QStringLiteral("AutoOpen"), 0);
    m_dialogs->dialogHandler = [](QDialog *d) {
        // Load Default takes effect at once, though the dialog is cancelled right after.
        static_cast<TOptForm *>(d)->BitBtn3Click();
        return int(QDialog::Rejected);
    };
    main->Generaloptions1Click();
    // The path combo reports folders with a trailing slash, so the expected path is the argument
    // plus "/".
    QCOMPARE(main->pathComboBox()->path(), dir.path() + QLatin1Char('/'));
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("AutoOpen")), 1);
    QVERIFY(main->optForm()->checked("AutoOpen"));
}

void TestOptForm::accessorsReadTheLiveControls()
{
    Startup s({QStringLiteral("cvnview")});
    // The typed accessors and checked() read the controls as they are now, before any OK, not the
    // store.
    TOptForm *opt = s.mainForm()->optForm();
    // The control is named ShowListbox, the stored value ShowListBox.
    auto *list = opt->findChild<QCheckBox *>(QStringLiteral("ShowListbox"));
    QVERIFY(list && list->isChecked());
    list->setChecked(false);
    // showListBox() follows the unchecked box at once.
    QVERIFY(!opt->showListBox());
    QVERIFY(!opt->checked("ShowListbox"));
    // checked() finds controls by object name only, so the stored value's spelling matches nothing
    // and gives false.
    QVERIFY(!opt->checked("ShowListBox")); // not a control name
    opt->setChecked("AutoOpenDAT", true);
    QVERIFY(opt->autoOpenDat());
    QVERIFY(opt->findChild<QCheckBox *>(QStringLiteral("AutoOpenDAT"))->isChecked());
    // DelayTime is a spin box; its value comes from delayTime(), and checked() on its name gives
    // false.
    opt->findChild<QSpinBox *>(QStringLiteral("DelayTime"))->setValue(11);
    QCOMPARE(opt->delayTime(), 11);
    QVERIFY(!opt->checked("DelayTime"));
    // After a default start startupDir() gives the stored 2 and startupDirIndex() gives 1; with 1
    // stored, the load test below expects index 0, one below the stored value.
    QCOMPARE(opt->startupDir(), 2);
    QCOMPARE(opt->startupDirIndex(), 1);
}

// The load reads its keys and values in a fixed order and stops at the
// first missing one: what came before it shows the store, the rest keeps
// its previous state.
void TestOptForm::loadStopsAtMissingValue_data()
{
    // The rows take the first and last loaded value, both values that have no check box, and at
    // least one value from each of the four keys.
    QTest::addColumn<QString>("missing");
    for (const char *name : {"AutoOpen", "ShowListBox", "BeepOnError", "StartupDir", "DitherImage", "TileImage",
                             "CenterImage", "DelayTime", "AutoPlay", "AutoOpenDAT", "DisplayDir", "ConfirmFileDrop"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestOptForm::loadStopsAtMissingValue()
{
    QFETCH(QString, missing);
    // Key, value name and control of every loaded value, in load order.
    struct Loaded {
        // Key under the settings root, relative to test::settingsKey.
        const char *key;
        const char *value;
        // Object name of the check box; nullptr for StartupDir and DelayTime, which are held by
        // other controls and checked on their own below.
        const char *control;
    };
    // Has to match the dialog's load order exactly: an entry out of place moves the split between
    // loaded and untouched values in the final check onto the wrong entries.
    static const Loaded order[] = {
        {"\\General", "AutoOpen", "AutoOpen"},
        {"\\General", "ClearListAlways", "ClearListAlways"},
        {"\\General", "AutoUpdateList", "AutoUpdateList"},
        {"\\General", "ShowListBoxStatus", "ShowListBoxStatus"},
        {"\\General", "ShowListBox", "ShowListbox"},
        {"\\General", "ShowToolbar", "ShowToolbar"},
        {"\\General", "ShowStatusbar", "ShowStatusbar"},
        {"\\General", "BeepOnError", "BeepOnError"},
        {"\\General", "SaveSettings", "SaveSettings"},
        {"\\General", "StartupDir", nullptr},
        {"\\Image", "DitherImage", "DitherImage"},
        {"\\Image", "ShowProgressBar", "ShowProgressBar"},
        {"\\Image", "TileImage", "TileImage"},
        {"\\Image", "StretchImage", "StretchImage"},
        {"\\Image", "CenterImage", "CenterImage"},
        {"\\Image", "AnimatedGIF", "AnimatedGIF"},
        {"\\Image", "LoadImageInfo", "LoadImageInfo"},
        {"\\Image", "ManualSlideShow", "ManualSlideShow"},
        {"\\Image", "RandomSlides", "RandomSlides"},
        {"\\Image", "DelayTime", nullptr},
        {"\\Playback", "AutoPlay", "AutoPlay"},
        {"\\Playback", "AutoRepeat", "AutoRepeat"},
        {"\\Playback", "AutoLoadNext", "AutoLoadNext"},
        {"\\Playback", "ShowPlayerPanel", "ShowPlayerPanel"},
        {"\\Playback", "AutoOpenDAT", "AutoOpenDAT"},
        {"\\Files", "DisplayDir", "DisplayDir"},
        {"\\Files", "ShowHidden", "ShowHidden"},
        {"\\Files", "AllowUndo", "AllowUndo"},
        {"\\Files", "ConfirmOverwrite", "ConfirmOverwrite"},
        {"\\Files", "ConfirmDelete", "ConfirmDelete"},
        {"\\Files", "ConfirmFileDrop", "ConfirmFileDrop"},
    };
    Startup s({QStringLiteral("cvnview")});
    TOptForm *opt = s.mainForm()->optForm();
    // Snapshot of every box after the default start, keyed by control name, so both the inverted
    // store and the untouched values can be compared with it.
    QHash<QString, bool> before;
    for (const Loaded &l : order) {
        if (l.control)
            before.insert(QLatin1String(l.control), opt->checked(l.control));
    }
    const int delayBefore = opt->delayTime();
    const int startupBefore = opt->startupDirIndex();
    // The store holds the opposite of every control; one value is missing.
    {
        // Kept in its own block so the registry is released before the dialog loads.
        TRegistry reg;
        for (const Loaded &l : order) {
            // Entries switch between four keys, so the previous key is closed before the next is
            // opened.
            reg.CloseKey();
            // false asks OpenKey not to create the key; each key must already exist from the start
            // above.
            QVERIFY(reg.OpenKey(test::settingsKey(QLatin1String(l.key)), false));
            const QString value = QLatin1String(l.value);
            if (value == missing)
                QVERIFY(reg.DeleteValue(value));
            else if (value == QLatin1String("DelayTime"))
                reg.WriteInteger(value, 9);
            else if (value == QLatin1String("StartupDir"))
                reg.WriteInteger(value, 1);
            else
                reg.WriteBool(value, !before.value(QLatin1String(l.control)));
        }
    }
    // Would just accept the dialog; the test expects it never to be shown.
    m_dialogs->dialogHandler = [](QDialog *) { return int(QDialog::Accepted); };
    s.mainForm()->Generaloptions1Click();
    // A failed load reports the missing value in a message and does not open the dialog.
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Failed to get data for '%1'").arg(missing));
    // Turns false at the missing value, so that value and all after it must keep the snapshot;
    // with TileImage missing, DitherImage and ShowProgressBar show the inverted store while
    // TileImage onward stay as before.
    bool loaded = true;
    for (const Loaded &l : order) {
        const QString value = QLatin1String(l.value);
        if (value == missing)
            loaded = false;
        if (value == QLatin1String("DelayTime"))
            QCOMPARE(opt->delayTime(), loaded ? 9 : delayBefore);
        else if (value == QLatin1String("StartupDir"))
            QCOMPARE(opt->startupDirIndex(), loaded ? 0 : startupBefore);
        else if (loaded && value == QLatin1String("StretchImage"))
            QVERIFY(!opt->checked("StretchImage")); // the checked tile cleared it first
        else if (loaded)
            QVERIFY2(opt->checked(l.control) != before.value(QLatin1String(l.control)), l.control);
        else
            QVERIFY2(opt->checked(l.control) == before.value(QLatin1String(l.control)), l.control);
    }
}

// The hint of the control under the mouse shows in the dialog's own line,
// never in the main window's, and nothing of it is left there afterwards.
void TestOptForm::hintsShowInOwnLine_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("hint");
    QTest::newRow("check box") << "AutoOpen"
                               << "Auto open file when a file is being selected";
    QTest::newRow("last check box") << "ShowStatusbar"
                                    << "Show status bar on bottom side";
    QTest::newRow("OK") << "Button1"
                        << "Save configuration and apply changes";
    QTest::newRow("Load Default") << "Button3"
                                  << "Load factory default configuration";
}

void TestOptForm::hintsShowInOwnLine()
{
    QFETCH(QString, control);
    QFETCH(QString, hint);
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    auto *mainBar = main->findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    QString ownLine, mainLine;
    // Runs while the main window is shown, so both status lines can be read while the dialog is
    // open.
    m_dialogs->dialogHandler = [&](QDialog *d) {
        d->show();
        if (!QTest::qWaitForWindowExposed(d))
            return int(QDialog::Rejected);
        // The mouse enters the control.
        auto *target = d->findChild<QWidget *>(control);
        const QPointF at = target->rect().center();
        // Local, window and global positions of the control's centre; sending the event directly
        // stands in for a real mouse move.
        QEnterEvent enter(at, target->mapTo(d, at), target->mapToGlobal(at));
        QApplication::sendEvent(target, &enter);
        // Both lines are read while the mouse is still over the control.
        ownLine = d->findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->currentMessage();
        mainLine = mainBar->currentMessage();
        d->reject(); // closed with the mouse still over the control
        return int(QDialog::Rejected);
    };
    main->Generaloptions1Click();
    QCOMPARE(ownLine, hint);
    // The hint must not appear in the main window's line while the dialog is open.
    QCOMPARE(mainLine, QString());
    // The main window's panes show again, with no hint drawn over them,
    // also once the status bar is shown anew.
    QCOMPARE(mainBar->currentMessage(), QString());
    // Two triggers hide the status bar and show it again; a hint kept by the bar would come back
    // here.
    main->action(QStringLiteral("ShowStatusBar1"))->trigger();
    main->action(QStringLiteral("ShowStatusBar1"))->trigger();
    QVERIFY(mainBar->isVisible());
    QCOMPARE(mainBar->currentMessage(), QString());
    // All three panes visible means the bar shows its panes rather than a message over them.
    for (const char *pane : {"StatPanel1", "StatPanel2", "StatPanel3"})
        QVERIFY2(main->findChild<QLabel *>(QLatin1String(pane))->isVisible(), pane);
}

// The dialog opens at its design size with the focus on OK; all four page
// tabs show, every text fits its control, and the playback boxes stand in
// two columns with "Show player panel" below them.
void TestOptForm::opensAtDesignSizeWithEverythingVisible()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QSize size;
    QString focus;
    QStringList cut;
    QList<QRect> playback;
    bool tabsShown = true;
    m_dialogs->dialogHandler = [&](QDialog *d) {
        d->show();
        if (!QTest::qWaitForWindowExposed(d))
            return int(QDialog::Rejected);
        size = d->size();
        // Empty when nothing in the dialog has focus, which fails the comparison with Button1.
        focus = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        auto *pages = d->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        const QTabBar *tabs = pages->tabBar();
        for (int i = 0; i < pages->count(); ++i) {
            // Each page is made current and events processed so its layout has run before any
            // geometry is read.
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            // A tab rect inside the bar means no tab is pushed out of view.
            tabsShown = tabsShown && tabs->rect().contains(tabs->tabRect(i));
            for (QWidget *w : pages->currentWidget()->findChildren<QWidget *>()) {
                // Only buttons, check boxes included, and labels are measured; other widgets give
                // empty text and are skipped.
                const QString text = qobject_cast<QAbstractButton *>(w) ? static_cast<QAbstractButton *>(w)->text()
                    : qobject_cast<QLabel *>(w)                         ? static_cast<QLabel *>(w)->text()
                                                                        : QString();
                // A widget counts as cut when it is narrower than its size hint or its bottom
                // right corner falls outside the tab widget.
                if (!text.isEmpty()
                    && (w->width() < w->sizeHint().width()
                        || !pages->rect().contains(w->mapTo(pages, w->rect().bottomRight()))))
                    cut << QStringLiteral("%1 %2x%3 < %4")
                               .arg(w->objectName())
                               .arg(w->width())
                               .arg(w->height())
                               .arg(w->sizeHint().width());
            }
        }
        // The playback boxes are measured on their own page, made current again after the loop.
        pages->setCurrentIndex(TOptForm::AudioVideoPage);
        QCoreApplication::processEvents();
        for (const char *name : {"AutoPlay", "AutoOpenDAT", "AutoRepeat", "AutoLoadNext", "ShowPlayerPanel"})
            playback << d->findChild<QWidget *>(QLatin1String(name))->geometry();
        // The buttons lie outside the pages, so they are checked against the whole dialog.
        for (const char *name : {"Button1", "Button2", "Button3"}) {
            auto *b = d->findChild<QPushButton *>(QLatin1String(name));
            if (b->width() < b->sizeHint().width() || !d->rect().contains(b->geometry()))
                cut << QLatin1String(name);
        }
        return int(QDialog::Rejected);
    };
    main->Generaloptions1Click();
    // Exact size in pixels the dialog opens at.
    QCOMPARE(size, QSize(459, 295));
    QCOMPARE(focus, QStringLiteral("Button1"));
    QVERIFY(tabsShown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    QCOMPARE(playback.size(), 5);
    // AutoPlay over AutoOpenDAT on the left, AutoRepeat over AutoLoadNext on the right.
    QCOMPARE(playback[0].x(), playback[1].x());
    QCOMPARE(playback[2].x(), playback[3].x());
    // The right column starts past the left column's right edge, so the columns do not overlap.
    QVERIFY(playback[2].x() > playback[0].right());
    QCOMPARE(playback[0].y(), playback[2].y());
    QCOMPARE(playback[1].y(), playback[3].y());
    QVERIFY(playback[1].y() > playback[0].y());
    // ShowPlayerPanel lies fully below the lower row of the two columns.
    QVERIFY(playback[4].y() > playback[1].bottom());
}

QTEST_MAIN(TestOptForm)
#include "tst_optform.moc"
