// The options dialog: loading with its rules, OK, Cancel, Load Default.

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/Startup.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

const QString kRoot = QStringLiteral("\\Software\\Corvina");

int readInt(const QString &key, const QString &name)
{
    TRegistry reg;
    reg.OpenKey(kRoot + key, false);
    return reg.ReadInteger(name);
}

void writeInt(const QString &key, const QString &name, int value)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(kRoot + key, true));
    reg.WriteInteger(name, value);
}

} // namespace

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

private:
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestOptForm::init()
{
    QFile::remove(hiveFilePath(RegRoot::CurrentUser));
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

QTEST_MAIN(TestOptForm)
#include "tst_optform.moc"
