// The installer's two windows: their designed texts and sizes, the link
// labels, the folder picker, and a whole install and uninstall clicked
// through the real buttons.
#include "SetupFixture.h"

#include "setup/Installer.h"
#include "setup/LinkLabel.h"
#include "setup/SetupForm.h"
#include "setup/SetupPaths.h"

#include "common/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace corvina;
using namespace corvina::setup;
using namespace corvina::test;

// The test object owns one FakeRunning and one FakeAssociations. Each slot builds its own
// Installer over a fresh DistFolder and hands it the addresses of these two members, which outlive
// that Installer.
class TestSetupForm : public QObject {
    Q_OBJECT

private:
    FakeRunning running;
    FakeAssociations associations;

private slots:
    // QtTest calls init before every test slot, so each test starts from the desktop state
    // resetDesktop sets up, whatever an earlier test installed.
    void init() { resetDesktop(); }

    void windowsAsDesigned()
    {
        DistFolder dist;
        Installer installer(dist.path(), &running, &associations);
        TSetupForm form(&installer);
        form.show();
        // The window is exposed and can become active before focus and animation frames are
        // checked.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Corvina Setup"));
        QCOMPARE(form.size(), QSize(417, 266));
        QCOMPARE(form.Label1->text(), QStringLiteral("CORVINA SETUP"));
        QCOMPARE(form.Label1->font().pixelSize(), 21);
        QVERIFY(form.Label2->font().italic() && form.Label2->font().bold());
        QCOMPARE(form.Label2->text(), QStringLiteral("The Corvina developers"));
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("&Install Program"));
        QCOMPARE(form.BitBtn2->text(), QStringLiteral("&Uninstall Program"));
        QCOMPARE(form.BitBtn3->text(), QStringLiteral("E&xit Setup"));
        for (QPushButton *b : {form.BitBtn1, form.BitBtn2, form.BitBtn3}) {
            QCOMPARE(b->size(), QSize(281, 33));
            QVERIFY(b->font().bold());
            // The raw text, '&' included, is measured in the button's own bold font, so the check
            // errs on the wide side. Each label must fit within the 281-pixel button on whatever
            // fonts the system has.
            QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width());
        }
        QCOMPARE(form.SetupVer->text(), QStringLiteral("SETUP v1.2c"));
        QCOMPARE(form.AnimatedImage1->size(), QSize(61, 59));
        const int frame = form.AnimatedImage1->frame();
        // QTRY_VERIFY keeps processing events until the frame number differs from the one just
        // read, or until its default timeout runs out. A still image therefore fails.
        QTRY_VERIFY(form.AnimatedImage1->frame() != frame);
        // Keyboard focus starts on the install button once the window is shown.
        QCOMPARE(QApplication::focusWidget(), form.BitBtn1);

        // installForm() returns the install window that the setup window holds. It is checked here
        // without being shown, so only its designed sizes, texts and states count.
        TInstallForm *install = form.installForm();
        QCOMPARE(install->windowTitle(), QStringLiteral("Install Corvina"));
        QCOMPARE(install->size(), QSize(443, 245));
        QCOMPARE(install->Label1->text(), QStringLiteral("CORVINA v2.0b"));
        QCOMPARE(install->Label3->text(), QStringLiteral("Installation directory"));
        QCOMPARE(install->Button3->text(), QStringLiteral("..."));
        QCOMPARE(install->Button3->size(), QSize(21, 21));
        QCOMPARE(install->GroupBox1->title(), QStringLiteral("Program shortcut"));
        QCOMPARE(install->ShortcutDesktop->text(), QStringLiteral("Create shortcut in &Desktop"));
        QCOMPARE(install->ShortcutStartMenu->text(), QStringLiteral("Create shortcut in &Start menu"));
        QCOMPARE(install->ShortcutProgramsMenu->text(), QStringLiteral("Create shortcut in &Programs menu"));
        QVERIFY(install->ShortcutDesktop->isChecked());
        QVERIFY(!install->ShortcutStartMenu->isChecked());
        QVERIFY(install->ShortcutProgramsMenu->isChecked());
        QCOMPARE(install->BitBtn1->text(), QStringLiteral("&Install Corvina"));
        // As the default button, Install is pressed by Enter in the window.
        QVERIFY(install->BitBtn1->isDefault());
        QCOMPARE(install->BitBtn2->text(), QStringLiteral("&Cancel Installation"));
        // Every text fits its control.
        for (QCheckBox *c : {install->ShortcutDesktop, install->ShortcutStartMenu, install->ShortcutProgramsMenu})
            QVERIFY2(c->sizeHint().width() <= c->width(), qPrintable(c->text()));
        // findChildren searches recursively, so labels inside the group box are held to the same
        // rule. The label text names any label that fails.
        for (QLabel *l : install->findChildren<QLabel *>())
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
        // Every descendant widget, the group box included, must carry an accessible name. The
        // object name identifies one that lacks it.
        for (QWidget *w : install->findChildren<QWidget *>())
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }

    void linkLabels()
    {
        DistFolder dist;
        Installer installer(dist.path(), &running, &associations);
        TInstallForm form(&installer);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<QUrl> opened;
        // The opener is replaced by a recorder that reports success. Clicks then open nothing on
        // the desktop, and their URLs can be compared afterwards.
        TLinkLabel::setOpener([&](const QUrl &u) {
            opened.append(u);
            return true;
        });
        QCOMPARE(form.LinkLabel2->text(), QStringLiteral("Email: corvina@example.org"));
        QCOMPARE(form.LinkLabel1->text(), QStringLiteral("URL: https://corvina.example.org/"));
        for (TLinkLabel *l : {form.LinkLabel2, form.LinkLabel1}) {
            QVERIFY(l->font().underline());
            QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
            // The label is pure blue before the click and purple (0x80, 0, 0x80) after it, because
            // a click marks it as visited.
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            QTest::mouseClick(l, Qt::LeftButton);
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(0x80, 0, 0x80));
        }
        // The lambda holds the local list by reference, so it is removed before the list goes out
        // of scope.
        TLinkLabel::setOpener(nullptr);
        // The email label opens its address as a mailto: URL and the URL label opens its address
        // unchanged, in the order clicked.
        QCOMPARE(opened, (QList<QUrl>{QUrl("mailto:corvina@example.org"), QUrl("https://corvina.example.org/")}));
    }

    void browseStartsInTheTypedFolder()
    {
        DistFolder dist;
        Installer installer(dist.path(), &running, &associations);
        TInstallForm form(&installer);
        ScriptedDialogProvider dialogs;
        // While scope lives, dialogs raised by the code under test go to the scripted provider. It
        // answers from its queues and records each request.
        ScopedDialogProvider scope(&dialogs);
        // An existing folder is typed, so the picker must be asked to start in exactly that
        // folder.
        form.TargetDir->setText(privateHome());
        dialogs.fileAnswers = {{privateHome() + QStringLiteral("/Chosen")}};
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(dialogs.fileRequests.size(), 1);
        QCOMPARE(dialogs.fileRequests.first().mode, FileRequest::Folder);
        QCOMPARE(dialogs.fileRequests.first().directory, privateHome());
        QCOMPARE(form.TargetDir->text(), privateHome() + QStringLiteral("/Chosen"));
        // A folder that does not exist yet starts the picker nowhere in particular;
        // cancelling leaves the text.
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        // The field now names .../Chosen, which was never created, so the request carries an empty
        // start folder. The answer queue is used up, so no folder comes back and the field keeps
        // its text.
        QCOMPARE(dialogs.fileRequests.last().directory, QString());
        QCOMPARE(form.TargetDir->text(), privateHome() + QStringLiteral("/Chosen"));
    }

    // The whole round through the real buttons: the boxes the user set stay
    // for the run, the window stays open when the folder cannot be made.
    void installAndUninstallByClicks()
    {
        DistFolder dist;
        Installer installer(dist.path(), &running, &associations);
        TSetupForm form(&installer);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ScriptedDialogProvider dialogs;
        ScopedDialogProvider scope(&dialogs);
        // A plain file named afile makes .../afile/x impossible to create as a folder, which
        // drives the first install attempt into its error.
        writeFile(privateHome() + QStringLiteral("/afile"), "x");
        int opened = 0;
        // The handler stands in for running each modal dialog. It clicks buttons inside the dialog
        // and returns the dialog's result, as running it would.
        dialogs.dialogHandler = [&](QDialog *d) {
            auto *install = qobject_cast<TInstallForm *>(d);
            ++opened;
            if (opened == 1) {
                install->ShortcutDesktop->setChecked(false);
                // On the first opening, the desktop box is unticked and an impossible folder is
                // tried. That gives an error box, and the window stays open. Then the tilde path
                // is installed; the later TargetDir check shows the tilde expanded to the home
                // folder.
                install->TargetDir->setText(privateHome() + QStringLiteral("/afile/x"));
                QTest::mouseClick(install->BitBtn1, Qt::LeftButton);
                install->TargetDir->setText(QStringLiteral("~/Corvina"));
                QTest::mouseClick(install->BitBtn1, Qt::LeftButton);
            } else {
                // A second opening must still show the desktop box unticked. Only then is Cancel
                // pressed; otherwise the handler returns -1 without touching the window.
                if (install->ShortcutDesktop->isChecked())
                    return -1;
                QTest::mouseClick(install->BitBtn2, Qt::LeftButton);
            }
            return d->result();
        };
        // Message answers are used in order: MbOk acknowledges the "Cannot create" error, and MbNo
        // answers the second message of the run.
        dialogs.messageAnswers = {MbOk, MbNo};
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        // Error boxes are messages, not dialogs, so the install window is the only dialog shown.
        QCOMPARE(dialogs.dialogsShown, QStringList{QStringLiteral("InstallForm")});
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages.at(0).text,
                 QStringLiteral("Cannot create ") + privateHome() + QStringLiteral("/afile/x!\nInstallation aborted."));
        QVERIFY(QFileInfo::exists(privateHome() + QStringLiteral("/Corvina/cvnview")));
        // The unticked desktop box means no desktop shortcut file was written.
        QVERIFY(!QFileInfo::exists(privateHome() + '/' + desktopName() + QStringLiteral("/Corvina.desktop")));

        dialogs.messages.clear();
        dialogs.messageAnswers = {MbYes};
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QCOMPARE(opened, 2); // the boxes kept their states: Cancel was pressed
        // The field keeps the expanded path from the first run, not the typed tilde form.
        QCOMPARE(form.installForm()->TargetDir->text(), privateHome() + QStringLiteral("/Corvina"));

        dialogs.messages.clear();
        dialogs.messageAnswers = {MbYes};
        // MbYes answers the uninstall question. The last message is then the success notice, and
        // the installed program file is gone.
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        QCOMPARE(dialogs.messages.last().text, QStringLiteral("Program have been removed successfully."));
        QVERIFY(!QFileInfo::exists(privateHome() + QStringLiteral("/Corvina/cvnview")));

        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        // Exit hides the setup window.
        QVERIFY(!form.isVisible());
    }
};

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestSetupForm)
#include "tst_setupform.moc"
