// The options dialog: loading with its rules, OK, Cancel, Load Default.

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/Startup.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QSpinBox>
#include <QFile>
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
    void tileWinsOverStretch();
    void okStoresAndApplies();
    void cancelRestoresStoredValues();
    void imagePageThenGeneral();
    void loadDefaultReturnsToArgumentFolder();
    void accessorsReadTheLiveControls();
    void loadStopsAtMissingValue_data();
    void loadStopsAtMissingValue();

private:
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestOptForm::init()
{
    test::clearSettings();
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestOptForm::cleanup()
{
    delete m_scope;
    delete m_dialogs;
}

void TestOptForm::tileWinsOverStretch()
{
    {
        Startup first({QStringLiteral("cvnview")});
    }
    writeInt(QStringLiteral("\\Image"), QStringLiteral("TileImage"), 1);
    writeInt(QStringLiteral("\\Image"), QStringLiteral("StretchImage"), 1);
    Startup s({QStringLiteral("cvnview")});
    QVERIFY(s.mainForm()->optForm()->checked("TileImage"));
    QVERIFY(!s.mainForm()->optForm()->checked("StretchImage"));
    QCOMPARE(readInt(QStringLiteral("\\Image"), QStringLiteral("StretchImage")), 0);
    QVERIFY(s.mainForm()->action(QStringLiteral("TileImage1"))->isChecked());
}

void TestOptForm::okStoresAndApplies()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    m_dialogs->dialogHandler = [](QDialog *d) {
        auto *opt = static_cast<TOptForm *>(d);
        opt->setChecked("ShowToolbar", false);
        opt->setChecked("AutoOpen", false);
        opt->BitBtn1Click();
        return int(QDialog::Accepted);
    };
    main->Generaloptions1Click();
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("OptForm")});
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("ShowToolbar")), 0);
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("AutoOpen")), 0);
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("StartupDir")), 2);
    QVERIFY(!main->action(QStringLiteral("ShowToolbar1"))->isChecked());
    QVERIFY(!main->optForm()->checked("AutoOpen"));
}

void TestOptForm::cancelRestoresStoredValues()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    m_dialogs->dialogHandler = [](QDialog *d) {
        static_cast<TOptForm *>(d)->setChecked("BeepOnError", false);
        d->reject();
        return int(QDialog::Rejected);
    };
    main->Generaloptions1Click();
    QVERIFY(main->optForm()->checked("BeepOnError"));
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("BeepOnError")), 1);
}

void TestOptForm::imagePageThenGeneral()
{
    Startup s({QStringLiteral("cvnview")});
    TMainForm *main = s.mainForm();
    int shownPage = -1;
    m_dialogs->dialogHandler = [&shownPage](QDialog *d) {
        shownPage = d->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex();
        return int(QDialog::Rejected);
    };
    main->Options2Click();
    QCOMPARE(shownPage, int(TOptForm::ImagePage));
    main->Generaloptions1Click();
    QCOMPARE(shownPage, int(TOptForm::GeneralPage));
}

void TestOptForm::loadDefaultReturnsToArgumentFolder()
{
    QTemporaryDir dir;
    Startup s({QStringLiteral("cvnview"), dir.path()});
    TMainForm *main = s.mainForm();
    main->pathComboBox()->setPath(QDir::tempPath());
    writeInt(QStringLiteral("\\General"), QStringLiteral("AutoOpen"), 0);
    m_dialogs->dialogHandler = [](QDialog *d) {
        static_cast<TOptForm *>(d)->BitBtn3Click();
        return int(QDialog::Rejected);
    };
    main->Generaloptions1Click();
    QCOMPARE(main->pathComboBox()->path(), dir.path() + QLatin1Char('/'));
    QCOMPARE(readInt(QStringLiteral("\\General"), QStringLiteral("AutoOpen")), 1);
    QVERIFY(main->optForm()->checked("AutoOpen"));
}

void TestOptForm::accessorsReadTheLiveControls()
{
    Startup s({QStringLiteral("cvnview")});
    TOptForm *opt = s.mainForm()->optForm();
    // The control is named ShowListbox, the stored value ShowListBox.
    auto *list = opt->findChild<QCheckBox *>(QStringLiteral("ShowListbox"));
    QVERIFY(list && list->isChecked());
    list->setChecked(false);
    QVERIFY(!opt->showListBox());
    QVERIFY(!opt->checked("ShowListbox"));
    QVERIFY(!opt->checked("ShowListBox"));   // not a control name
    opt->setChecked("AutoOpenDAT", true);
    QVERIFY(opt->autoOpenDat());
    QVERIFY(opt->findChild<QCheckBox *>(QStringLiteral("AutoOpenDAT"))->isChecked());
    opt->findChild<QSpinBox *>(QStringLiteral("DelayTime"))->setValue(11);
    QCOMPARE(opt->delayTime(), 11);
    QVERIFY(!opt->checked("DelayTime"));
    QCOMPARE(opt->startupDir(), 2);
    QCOMPARE(opt->startupDirIndex(), 1);
}

// The load reads its keys and values in a fixed order and stops at the
// first missing one: what came before it shows the store, the rest keeps
// its previous state.
void TestOptForm::loadStopsAtMissingValue_data()
{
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
        const char *key;
        const char *value;
        const char *control;
    };
    static const Loaded order[] = {
        {"\\General", "AutoOpen", "AutoOpen"}, {"\\General", "ClearListAlways", "ClearListAlways"},
        {"\\General", "AutoUpdateList", "AutoUpdateList"}, {"\\General", "ShowListBoxStatus", "ShowListBoxStatus"},
        {"\\General", "ShowListBox", "ShowListbox"}, {"\\General", "ShowToolbar", "ShowToolbar"},
        {"\\General", "ShowStatusbar", "ShowStatusbar"}, {"\\General", "BeepOnError", "BeepOnError"},
        {"\\General", "SaveSettings", "SaveSettings"}, {"\\General", "StartupDir", nullptr},
        {"\\Image", "DitherImage", "DitherImage"}, {"\\Image", "ShowProgressBar", "ShowProgressBar"},
        {"\\Image", "TileImage", "TileImage"}, {"\\Image", "StretchImage", "StretchImage"},
        {"\\Image", "CenterImage", "CenterImage"}, {"\\Image", "AnimatedGIF", "AnimatedGIF"},
        {"\\Image", "LoadImageInfo", "LoadImageInfo"}, {"\\Image", "ManualSlideShow", "ManualSlideShow"},
        {"\\Image", "RandomSlides", "RandomSlides"}, {"\\Image", "DelayTime", nullptr},
        {"\\Playback", "AutoPlay", "AutoPlay"}, {"\\Playback", "AutoRepeat", "AutoRepeat"},
        {"\\Playback", "AutoLoadNext", "AutoLoadNext"}, {"\\Playback", "ShowPlayerPanel", "ShowPlayerPanel"},
        {"\\Playback", "AutoOpenDAT", "AutoOpenDAT"},
        {"\\Files", "DisplayDir", "DisplayDir"}, {"\\Files", "ShowHidden", "ShowHidden"},
        {"\\Files", "AllowUndo", "AllowUndo"}, {"\\Files", "ConfirmOverwrite", "ConfirmOverwrite"},
        {"\\Files", "ConfirmDelete", "ConfirmDelete"}, {"\\Files", "ConfirmFileDrop", "ConfirmFileDrop"},
    };
    Startup s({QStringLiteral("cvnview")});
    TOptForm *opt = s.mainForm()->optForm();
    QHash<QString, bool> before;
    for (const Loaded &l : order) {
        if (l.control)
            before.insert(QLatin1String(l.control), opt->checked(l.control));
    }
    const int delayBefore = opt->delayTime();
    const int startupBefore = opt->startupDirIndex();
    // The store holds the opposite of every control; one value is missing.
    {
        TRegistry reg;
        for (const Loaded &l : order) {
            reg.CloseKey();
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
    m_dialogs->dialogHandler = [](QDialog *) { return int(QDialog::Accepted); };
    s.mainForm()->Generaloptions1Click();
    QVERIFY(m_dialogs->dialogsShown.isEmpty());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Failed to get data for '%1'").arg(missing));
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
            QVERIFY(!opt->checked("StretchImage"));   // the checked tile cleared it first
        else if (loaded)
            QVERIFY2(opt->checked(l.control) != before.value(QLatin1String(l.control)), l.control);
        else
            QVERIFY2(opt->checked(l.control) == before.value(QLatin1String(l.control)), l.control);
    }
}

QTEST_MAIN(TestOptForm)
#include "tst_optform.moc"
