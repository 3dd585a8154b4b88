// What the running windows say: their titles as the window manager gets
// them, and texts that show whole once the windows have their sizes.

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/Startup.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace corvina;

namespace {

// The title the X11 window manager is given: the platform appends the
// application's display name, when one is set, to a title not ending in it.
QString x11Title(QWidget *window)
{
    window->winId();
    const QString title = window->windowHandle()->title();
    const QString display = QGuiApplication::applicationDisplayName();
    if (display == QCoreApplication::applicationName() || title.endsWith(display))
        return title;
    return title + QStringLiteral(" \u2014 ") + display;
}

bool fits(const QLabel *label)
{
    return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->frameWidth() <= label->width();
}

void deleteValue(const QString &key, const QString &name)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(settingsKey(key), false));
    QVERIFY(reg.DeleteValue(name));
}

} // namespace

class TestWindowTexts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void titlesStandAlone_data();
    void titlesStandAlone();
    void startUpTitleCaptionsItsMessages();
    void folderPickerHasItsCaption();
    void headerLabelUsesItsRoom();
    void statusPanesShowWholeTexts();
    void convertWithMissingValueShowsTheDialog();

private:
    Startup *start();

    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
    QTemporaryDir *m_folder = nullptr;
    Startup *m_startup = nullptr;
};

void TestWindowTexts::init()
{
    test::clearSettings();
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    m_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/cvn-XXXXXX"));
    for (const char *name : {"a.bmp", "b.jpg", "c.wav"}) {
        QFile f(m_folder->filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
}

void TestWindowTexts::cleanup()
{
    delete m_startup;
    m_startup = nullptr;
    delete m_scope;
    delete m_dialogs;
    delete m_folder;
}

// The program in the test folder, its main window shown.
Startup *TestWindowTexts::start()
{
    m_startup = new Startup({QStringLiteral("cvnview"), m_folder->path()});
    TMainForm *main = m_startup->mainForm();
    main->show();
    if (!QTest::qWaitForWindowExposed(main))
        qWarning("main window not exposed");
    return m_startup;
}

void TestWindowTexts::titlesStandAlone_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::newRow("main window") << "MainForm"
                                 << "Corvina";
    QTest::newRow("options") << "OptForm"
                             << "Options";
    QTest::newRow("player") << "Player"
                            << "Player";
    QTest::newRow("conversion") << "ConvertForm"
                                << "Convert Images";
    QTest::newRow("report") << "ReportForm"
                            << "Result Report";
}

void TestWindowTexts::titlesStandAlone()
{
    QFETCH(QString, window);
    QFETCH(QString, title);
    TMainForm *main = start()->mainForm();
    // The conversion dialog and its report are made by their command.
    main->fileList()->selectAll();
    main->action(QStringLiteral("ConvertImage1"))->trigger();
    QWidget *w = main->objectName() == window ? main : main->findChild<QWidget *>(window);
    QVERIFY2(w, qPrintable(window));
    QVERIFY(w->isWindow());
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(x11Title(w), title);
}

// While the long-lived windows are made the application title says so; a
// message box of that time carries it, later ones carry the program's name.
void TestWindowTexts::startUpTitleCaptionsItsMessages()
{
    {
        Startup first({QStringLiteral("cvnview")});
    }
    deleteValue(QStringLiteral("\\General"), QStringLiteral("AutoOpen"));
    Startup s({QStringLiteral("cvnview")});
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Failed to get data for 'AutoOpen'"));
    QCOMPARE(m_dialogs->messages[0].title, QLatin1String(Startup::BusyTitle));
    QCOMPARE(Dialogs::applicationTitle(), QStringLiteral("Corvina"));
    s.mainForm()->action(QStringLiteral("ConvertImage1"))->trigger(); // nothing selected
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages[1].title, QStringLiteral("Corvina"));
}

void TestWindowTexts::folderPickerHasItsCaption()
{
    TMainForm *main = start()->mainForm();
    ScopedDialogProvider realDialogs(nullptr);
    QString caption, shownCaption, label;
    QTimer poll;
    int tries = 0;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!picker && ++tries < 100)
            return;
        poll.stop();
        if (!picker)
            return;
        caption = picker->windowTitle();
        shownCaption = x11Title(picker);
        label = picker->labelText(QFileDialog::LookIn);
        picker->reject();
    });
    poll.start(20);
    main->action(QStringLiteral("ChangeDirectory2"))->trigger();
    QCOMPARE(caption, QStringLiteral("Browse For Folder"));
    QCOMPARE(shownCaption, QStringLiteral("Browse For Folder"));
    QCOMPARE(label, QStringLiteral("Select directory"));
}

// The header shows the whole folder when it has room for it, from the
// start; it shortens the path to a smaller window and shows it whole again.
void TestWindowTexts::headerLabelUsesItsRoom()
{
    TMainForm *main = start()->mainForm();
    auto *label = main->findChild<QLabel *>(QStringLiteral("LabelFilename"));
    const QString whole = label->toolTip();
    QVERIFY(whole.contains(QFileInfo(m_folder->path()).fileName()));
    QCOMPARE(label->text().trimmed(), whole);
    QVERIFY(fits(label));

    main->resize(300, main->height());
    QTRY_VERIFY(label->text().contains(QChar(0x2026)));
    QVERIFY(fits(label));
    main->resize(700, main->height());
    QTRY_COMPARE(label->text().trimmed(), whole);
    QVERIFY(fits(label));
}

// Many files of many megabytes: the pane texts are wider than the panes'
// design widths, and the panes widen to them.
void TestWindowTexts::statusPanesShowWholeTexts()
{
    for (int i = 0; i < 27; ++i) {
        QFile f(m_folder->filePath(QStringLiteral("big%1.bmp").arg(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(160) << 20)); // sparse
    }
    TMainForm *main = start()->mainForm();
    main->fileList()->selectAll();
    auto *selection = main->findChild<QLabel *>(QStringLiteral("StatPanel1"));
    auto *size = main->findChild<QLabel *>(QStringLiteral("StatPanel2"));
    QCOMPARE(selection->text(), QStringLiteral("30 file(s) selected"));
    QVERIFY(size->text().endsWith(QStringLiteral(" MB")));
    QVERIFY(size->text().size() >= 9); // thousands of megabytes
    QTRY_VERIFY2(fits(selection), qPrintable(QString::number(selection->width())));
    QTRY_VERIFY2(fits(size), qPrintable(QString::number(size->width())));
}

// A value of the conversion settings is missing: the command shows the
// error box, then the dialog with the values read before the missing one.
void TestWindowTexts::convertWithMissingValueShowsTheDialog()
{
    TMainForm *main = start()->mainForm();
    WriteIntegerSetting(QStringLiteral("\\Conversion"), QStringLiteral("ConvertTo"), 5);
    WriteIntegerSetting(QStringLiteral("\\Conversion"), QStringLiteral("SaveRes"), 2);
    deleteValue(QStringLiteral("\\Conversion"), QStringLiteral("JPGSaveQuality"));
    QString format;
    int resolution = -1;
    m_dialogs->dialogHandler = [&](QDialog *d) {
        format = d->findChild<QComboBox *>(QStringLiteral("RadioGroup1"))->currentText();
        resolution = d->findChild<QComboBox *>(QStringLiteral("RadioGroup2"))->currentIndex();
        d->reject();
        return int(QDialog::Rejected);
    };
    main->fileList()->selectAll();
    main->action(QStringLiteral("ConvertImage1"))->trigger();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Failed to get data for 'JPGSaveQuality'"));
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("ConvertForm")});
    QCOMPARE(format, QStringLiteral("TIF"));
    QCOMPARE(resolution, 2);
}

QTEST_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
