/*
 * Tests the browser's small dialogs: filter mask, select files, new folder, rename and target
 * folder. Some tests build a form and check its controls, sizes, tab order and key handling
 * directly. Others install a ScriptedDialogProvider in a ScopedDialogProvider, so each dialog a
 * command opens is handed to a test handler that fills it in, presses a button and returns the
 * result; message boxes and folder pickers take their answers from scripted lists. Tests that read
 * or write the target history clear the settings store first. checkAccessible checks labels and
 * screen-reader names for each form.
 */
#include "common/Dialogs.h"
#include "cvnview/browser/FileList.h"
#include "common/FileMask.h"
#include "cvnview/browser/FilterForm.h"
#include "cvnview/browser/NewFolderForm.h"
#include "cvnview/browser/RenameForm.h"
#include "cvnview/browser/SelectFilesCommand.h"
#include "cvnview/browser/SelectForm.h"
#include "cvnview/browser/TargetForm.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

// There is no init or cleanup here; each test sets up its own provider scope and settings store.
class TestBrowserDialogs : public QObject {
    Q_OBJECT
private slots:
    void filterFormControls();
    void filterFormButtons();
    void askMaskThroughTheSeam();
    void selectFormControls();
    void selectFilesMarksAndRemembers();
    void selectFilesForArchive();
    void smallFormsControls_data();
    void smallFormsControls();
    void smallFormsAcceptOnlyThroughOk();
    void targetFormControls();
    void targetFormOk_data();
    void targetFormOk();
    void targetHistory();
    void targetPickers();
    void chooseFolderEntry();
};

namespace {

// Every control that takes input has a name a screen reader can say, and
// every label leads to its control.
void checkAccessible(QDialog &form)
{
    // Controls whose names start with "qt_" are Qt's internal children. Only direct children are
    // checked, so the line edit inside a combo box is skipped.
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(w)) {
            QVERIFY2(qobject_cast<QLabel *>(w)->buddy(), qPrintable(w->objectName()));
            continue;
        }
        if (w->focusPolicy() != Qt::NoFocus && !w->objectName().startsWith(QLatin1String("qt_"))
            && w->parent() == &form)
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
}

} // namespace

void TestBrowserDialogs::filterFormControls()
{
    TFilterForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Customize Filter"));
    QCOMPARE(form.Label1->text(), QStringLiteral("&Filter"));
    QCOMPARE(form.Label1->buddy(), form.Filter);
    // Index 5's text is compared exactly as spelled.
    QCOMPARE(form.FilterComboBox1->count(), 9);
    QCOMPARE(form.FilterComboBox1->itemText(5), QStringLiteral("Cusor files"));
    QVERIFY(form.BitBtn1->isDefault());
    // Choosing a named mask copies its mask into the edit.
    emit form.FilterComboBox1->activated(6);
    QCOMPARE(form.Filter->text(), QStringLiteral("*.MID;*.WAV;*.RMI"));
    emit form.FilterComboBox1->activated(8);
    QCOMPARE(form.Filter->text(), QStringLiteral("*.*"));
}

void TestBrowserDialogs::filterFormButtons()
{
    TFilterForm ok;
    ok.Filter->setText("*.png");
    ok.BitBtn1->click();
    QCOMPARE(ok.tag(), TFilterForm::AcceptedTag);
    QCOMPARE(ok.result(), int(QDialog::Accepted));

    TFilterForm cancel;
    // A nonzero tag set beforehand shows that Cancel resets it to 0 as well as clearing the text.
    cancel.setTag(5);
    cancel.Filter->setText("*.png");
    cancel.BitBtn2->click();
    QCOMPARE(cancel.tag(), 0);
    QCOMPARE(cancel.Filter->text(), QString());

    TFilterForm enter;
    // The OK button is the default, so Return in the edit accepts.
    QTest::keyClick(enter.Filter, Qt::Key_Return);
    QCOMPARE(enter.tag(), TFilterForm::AcceptedTag);
}

void TestBrowserDialogs::askMaskThroughTheSeam()
{
    ScriptedDialogProvider provider;
    ScopedDialogProvider scope(&provider);
    QString shownText;
    bool allSelected = false;
    provider.dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TFilterForm *>(dialog);
        shownText = form->Filter->text();
        // The whole shown mask starts selected, so typing replaces it.
        allSelected = form->Filter->selectedText() == shownText;
        form->Filter->setText("*.gif");
        form->BitBtn1->click();
        return dialog->result();
    };
    // askMask gives back the accepted text, gives an empty string for an accepted empty filter,
    // and gives nullopt on Cancel.
    QCOMPARE(TFilterForm::askMask("*.BMP;*.JPG"), std::optional<QString>("*.gif"));
    QCOMPARE(shownText, QStringLiteral("*.BMP;*.JPG"));
    QVERIFY(allSelected);

    // An empty accepted filter is kept as empty (it shows every file).
    provider.dialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TFilterForm *>(dialog);
        form->Filter->clear();
        form->BitBtn1->click();
        return dialog->result();
    };
    QCOMPARE(TFilterForm::askMask("*.BMP"), std::optional<QString>(QString()));

    provider.dialogHandler = [](QDialog *dialog) {
        qobject_cast<TFilterForm *>(dialog)->BitBtn2->click();
        return dialog->result();
    };
    QCOMPARE(TFilterForm::askMask("*.BMP"), std::nullopt);
}

void TestBrowserDialogs::selectFormControls()
{
    TSelectForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Select Files"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Select files &matched  with"));
    QCOMPARE(form.SelectMask->text(), QStringLiteral("*.*"));
    // Index 0 is Select and 1 is Deselect.
    QCOMPARE(form.actionIndex(), 0);
    QCOMPARE(form.ActionSelect->text(), QStringLiteral("&Select files"));
    QCOMPARE(form.ActionDeselect->text(), QStringLiteral("&Deselect files"));
    form.ActionDeselect->click();
    QCOMPARE(form.actionIndex(), 1);
}

void TestBrowserDialogs::selectFilesMarksAndRemembers()
{
    QTemporaryDir dir;
    for (const char *n : {"BIGCAT.BMP", "CATALOG.TXT", "DOG.BMP"})
        test::writeFile(dir.path() + "/" + n);
    TFileList list;
    list.setDirectory(dir.path());

    ScriptedDialogProvider provider;
    ScopedDialogProvider scope(&provider);
    SelectFilesCommand command;
    QCOMPARE(command.lastSelectMask(), QStringLiteral("*.*"));

    QString shown;
    provider.dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TSelectForm *>(dialog);
        shown = form->SelectMask->text();
        form->SelectMask->setText("cat");
        form->BitBtn1->click();
        return dialog->result();
    };
    // "cat" matches as a substring regardless of letter case, so BIGCAT.BMP and CATALOG.TXT are
    // marked and DOG.BMP is not.
    QVERIFY(command.run(list));
    QCOMPARE(shown, QStringLiteral("*.*"));
    QCOMPARE(list.selectedCount(), 2);
    QCOMPARE(command.lastSelectMask(), QStringLiteral("cat"));

    // The dialog opens with the last accepted mask. Deselecting *.bmp unmarks BIGCAT.BMP, and
    // DOG.BMP was never marked, leaving only CATALOG.TXT.
    provider.dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TSelectForm *>(dialog);
        shown = form->SelectMask->text();
        form->SelectMask->setText("*.bmp");
        form->ActionDeselect->click();
        form->BitBtn1->click();
        return dialog->result();
    };
    QVERIFY(command.run(list));
    QCOMPARE(shown, QStringLiteral("cat"));
    QCOMPARE(list.selectedPaths(), QStringList{dir.path() + "/CATALOG.TXT"});

    // Cancel: nothing marked, nothing remembered.
    provider.dialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TSelectForm *>(dialog);
        form->SelectMask->setText("dog");
        form->BitBtn2->click();
        return dialog->result();
    };
    // run returns false on Cancel, and neither the marks nor the remembered mask change.
    QVERIFY(!command.run(list));
    QCOMPARE(list.selectedCount(), 1);
    QCOMPARE(command.lastSelectMask(), QStringLiteral("*.bmp"));
}

void TestBrowserDialogs::selectFilesForArchive()
{
    ScriptedDialogProvider provider;
    ScopedDialogProvider scope(&provider);
    provider.dialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TSelectForm *>(dialog);
        form->SelectMask->setText("read");
        form->ActionDeselect->click();
        form->BitBtn1->click();
        return dialog->result();
    };
    SelectFilesCommand command;
    const QStringList rows{"docs/README.txt", "src/main.c", "readme"};
    QStringList marked;
    // The flag starts true, so a false afterwards proves the callback received the Deselect
    // choice.
    bool markValue = true;
    QVERIFY(command.runForArchive([&](const FileMask &mask, bool mark) {
        markValue = mark;
        for (const QString &r : rows)
            if (SelectFilesCommand::archiveRowMatches(mask, r))
                marked << r;
    }));
    // "read" matches README.txt under docs/ and readme regardless of case, but not src/main.c.
    QCOMPARE(marked, (QStringList{"docs/README.txt", "readme"}));
    QCOMPARE(markValue, false);
}

void TestBrowserDialogs::smallFormsControls_data()
{
    QTest::addColumn<bool>("rename");
    QTest::newRow("new folder") << false;
    QTest::newRow("rename") << true;
}

void TestBrowserDialogs::smallFormsControls()
{
    QFETCH(bool, rename);
    // The unique_ptr owns whichever form the row builds and deletes it when the test ends.
    std::unique_ptr<QDialog> dialog;
    if (rename) {
        auto *form = new TRenameForm;
        dialog.reset(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Rename"));
        QCOMPARE(form->Label1->text(), QStringLiteral("&Old name"));
        QCOMPARE(form->Label1->buddy(), form->OldName);
        QCOMPARE(form->Label2->text(), QStringLiteral("Enter &new name"));
        QCOMPARE(form->Label2->buddy(), form->NewName);
        QVERIFY(form->BitBtn1->isDefault());
        // The old name comes last in the tab order.
        QCOMPARE(form->BitBtn2->nextInFocusChain(), form->OldName);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(QApplication::focusWidget(), form->NewName);
        // expandedTo accepts a larger size when the style's minimum size hint exceeds the designed
        // 266 x 132.
        QCOMPARE(form->size(), QSize(266, 132).expandedTo(form->minimumSizeHint()));
    } else {
        auto *form = new TNewFolderForm;
        dialog.reset(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("New Folder"));
        QCOMPARE(form->Label1->text(), QStringLiteral("Enter &new folder name"));
        QCOMPARE(form->Label1->buddy(), form->NewFolder);
        QVERIFY(form->BitBtn1->isDefault());
        QCOMPARE(form->BitBtn2->text(), QStringLiteral("Cancel"));
        QCOMPARE(form->size(), QSize(263, 99).expandedTo(form->minimumSizeHint()));
    }
    QCOMPARE(dialog->property("helpContext").toInt(), 2);
    // Equal minimum and maximum sizes mean the user cannot resize it.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize()); // fixed size
    checkAccessible(*dialog);
}

// Enter presses OK; Escape and the close box leave the dialog rejected.
void TestBrowserDialogs::smallFormsAcceptOnlyThroughOk()
{
    TRenameForm enter;
    enter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&enter));
    QTest::keyClick(enter.NewName, Qt::Key_Return);
    QCOMPARE(enter.result(), int(QDialog::Accepted));

    TNewFolderForm escape;
    escape.show();
    QVERIFY(QTest::qWaitForWindowExposed(&escape));
    QTest::keyClick(escape.NewFolder, Qt::Key_Escape);
    QCOMPARE(escape.result(), int(QDialog::Rejected));

    TRenameForm closed;
    closed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&closed));
    closed.close();
    QCOMPARE(closed.result(), int(QDialog::Rejected));
}

void TestBrowserDialogs::targetFormControls()
{
    // The form reads the target history when it is built, so the store is cleared for a known
    // start.
    test::clearSettings();
    TTargetForm form;
    QCOMPARE(form.Label1->text(), QStringLiteral("Enter target &directory"));
    QCOMPARE(form.Label1->buddy(), form.TargetDir);
    QCOMPARE(form.Label2->text(), QStringLiteral("Pick directory from &bookmark list"));
    QCOMPARE(form.Label2->buddy(), form.DirCombo);
    QVERIFY(form.TargetDir->isEditable());
    QVERIFY(!form.DirCombo->isEditable());
    QCOMPARE(form.TargetDir->maxVisibleItems(), 10);
    QCOMPARE(form.DirCombo->maxVisibleItems(), 10);
    QCOMPARE(form.Button1->text(), QStringLiteral("OK"));
    QVERIFY(form.Button1->isDefault());
    QCOMPARE(form.Button2->text(), QStringLiteral("Cancel"));
    QCOMPARE(form.property("helpContext").toInt(), 105);
    QCOMPARE(form.size(), QSize(338, 152).expandedTo(form.minimumSizeHint()));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    checkAccessible(form);

    // The bookmarks fill the pick list last first; an empty list keeps it.
    form.prepare(QStringLiteral("/cur/"), {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")});
    QCOMPARE(form.DirCombo->count(), 3);
    QCOMPARE(form.DirCombo->itemText(0), QStringLiteral("/c"));
    QCOMPARE(form.DirCombo->itemText(2), QStringLiteral("/a"));
    form.prepare(QStringLiteral("/cur/"), {});
    QCOMPARE(form.DirCombo->count(), 3);
    // Item 1 of /c, /b, /a is /b. Picking it copies it into the text, and targetFolder adds the
    // trailing slash.
    emit form.DirCombo->activated(1);
    QCOMPARE(form.TargetDir->currentText(), QStringLiteral("/b"));
    QCOMPARE(form.targetFolder(), QStringLiteral("/b/"));
    form.TargetDir->setEditText(QStringLiteral("rel/x/"));
    // Relative text is resolved against the current folder: "rel/x/" under /cur/ gives
    // /cur/rel/x/.
    QCOMPARE(form.targetFolder(), QStringLiteral("/cur/rel/x/"));
}

void TestBrowserDialogs::targetFormOk_data()
{
    // A result of -1 means the dialog was neither accepted nor rejected and is still open.
    QTest::addColumn<QString>("typed"); // "@" is a temp folder
    QTest::addColumn<QList<int>>("answers"); // to the boxes, in order
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("created");
    QTest::newRow("existing") << "@" << QList<int>{} << int(QDialog::Accepted) << QStringList{} << false;
    QTest::newRow("blank") << "   " << QList<int>{} << int(QDialog::Rejected) << QStringList{} << false;
    QTest::newRow("missing, Yes") << "@/n/m" << QList<int>{MbYes} << int(QDialog::Accepted)
                                  << QStringList{"Directory not found!\nCreate @/n/m?"} << true;
    QTest::newRow("missing, No") << "@/n/m" << QList<int>{MbNo} << -1
                                 << QStringList{"Directory not found!\nCreate @/n/m?"} << false;
    // "file" is a plain file, so creating file/m fails. The first box asks to create it and gets
    // Yes; the second reports the failure and gets OK.
    QTest::newRow("cannot create") << "@/file/m" << QList<int>{MbYes, MbOk} << -1
                                   << QStringList{"Directory not found!\nCreate @/file/m?", "Cannot create @/file/m!"}
                                   << false;
}

void TestBrowserDialogs::targetFormOk()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, answers);
    QFETCH(int, result);
    QFETCH(QStringList, boxes);
    QFETCH(bool, created);
    test::clearSettings();
    QTemporaryDir dir;
    test::writeFile(dir.path() + "/file");
    typed.replace('@', dir.path());
    boxes.replaceInStrings("@", dir.path());
    ScriptedDialogProvider provider;
    ScopedDialogProvider scope(&provider);
    provider.messageAnswers = answers;
    TTargetForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.TargetDir->setEditText(typed);
    // The result is set to -1 first, so a click that neither accepts nor rejects leaves -1.
    form.setResult(-1);
    form.Button1->click();
    QCOMPARE(form.result(), result);
    QCOMPARE(form.isVisible(), result == -1); // stays open unless closed
    QStringList shown;
    for (const auto &m : provider.messages)
        shown << m.text;
    QCOMPARE(shown, boxes);
    // n/m exists only in the row where Yes was answered and the folder could be created.
    QCOMPARE(QFileInfo(dir.path() + "/n/m").isDir(), created);
}

// Every close with a text puts it on top, once (exact case), and the store
// keeps the newest 25 as "0" to "24" in one write.
void TestBrowserDialogs::targetHistory()
{
    test::clearSettings();
    test::writeValue("\\Target History", "0", "/old");
    test::writeValue("\\Target History", "1", "/older");
    test::writeValue("\\Target History", "3", "/unreachable"); // after a gap: not read
    {
        TTargetForm form;
        // Keys are read from "0" upward and reading stops at the first missing key, so "3" is
        // never read and only two items load.
        QCOMPARE(form.TargetDir->count(), 2);
        QCOMPARE(form.TargetDir->currentText(), QString()); // starts empty
        // Cancel after typing still records the text.
        form.TargetDir->setEditText("/New");
        form.Button2->click();
        QCOMPARE(form.TargetDir->itemText(0), QStringLiteral("/New"));
        QCOMPARE(form.TargetDir->currentText(), QStringLiteral("/New"));
        // Another letter case is another folder here.
        form.TargetDir->setEditText("/new");
        form.reject();
        form.TargetDir->setEditText("/old");
        form.reject();
        // Re-entering /old moves it to the top instead of repeating it; /new and /New stay as two
        // items.
        QCOMPARE(test::snapshot("\\Target History"), (QStringList{"0=/old", "1=/new", "2=/New", "3=/older"}));
        // Thirty more texts push the list past the limit. Newest first, the kept 25 run from /t29
        // down to /t5, because 29 - 24 = 5.
        for (int i = 0; i < 30; ++i) {
            form.TargetDir->setEditText(QStringLiteral("/t%1").arg(i));
            form.reject();
        }
    }
    // The form is destroyed at the end of the block above, and the store is read only after that.
    const QStringList stored = test::snapshot("\\Target History");
    QCOMPARE(stored.size(), 25);
    QCOMPARE(stored.first(), QStringLiteral("0=/t29"));
    QCOMPARE(stored.last(), QStringLiteral("24=/t5"));
    // Read back once when the dialog is made: at most 25.
    TTargetForm again;
    QCOMPARE(again.TargetDir->count(), 25);
    QCOMPARE(again.TargetDir->itemText(0), QStringLiteral("/t29"));
}

// F3 in the text and the folder button open the picker at the typed folder.
void TestBrowserDialogs::targetPickers()
{
    QTemporaryDir dir;
    ScriptedDialogProvider provider;
    ScopedDialogProvider scope(&provider);
    provider.fileAnswers = {{dir.path() + "/picked"}};
    TTargetForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.TargetDir->setEditText(dir.path());
    QTest::keyClick(form.TargetDir->lineEdit(), Qt::Key_F3);
    QCOMPARE(provider.fileRequests.size(), 1);
    QCOMPARE(provider.fileRequests.first().mode, FileRequest::Folder);
    QCOMPARE(provider.fileRequests.first().title, QStringLiteral("Select directory"));
    // The path is cleaned before the compare, so a trailing slash or "." in the request makes no
    // difference.
    QCOMPARE(QDir::cleanPath(provider.fileRequests.first().directory), dir.path());
    QCOMPARE(form.TargetDir->currentText(), dir.path() + "/picked");
    // Cancel in the picker keeps the text.
    form.Button3->click();
    QCOMPARE(provider.fileRequests.size(), 2);
    QCOMPARE(form.TargetDir->currentText(), dir.path() + "/picked");
}

// The public entry other commands use: one dialog for the whole run, its
// text kept from one use to the next.
void TestBrowserDialogs::chooseFolderEntry()
{
    test::clearSettings();
    QTemporaryDir dir;
    ScriptedDialogProvider provider;
    ScopedDialogProvider scope(&provider);
    QString caption, shownText;
    provider.dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TTargetForm *>(dialog);
        caption = form->windowTitle();
        shownText = form->TargetDir->currentText();
        form->TargetDir->setEditText(dir.path());
        form->Button1->click();
        return form->result();
    };
    // chooseFolder returns the accepted folder with a trailing slash and shows the caption it is
    // given.
    QCOMPARE(TTargetForm::chooseFolder("Run Explorer", "/", {}, nullptr), std::optional<QString>(dir.path() + '/'));
    QCOMPARE(caption, QStringLiteral("Run Explorer"));
    provider.dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TTargetForm *>(dialog);
        caption = form->windowTitle();
        shownText = form->TargetDir->currentText();
        form->Button2->click();
        return form->result();
    };
    QCOMPARE(TTargetForm::chooseFolder("Copy Files", "/", {}, nullptr), std::nullopt);
    QCOMPARE(caption, QStringLiteral("Copy Files"));
    // The second call reuses the same dialog, so it opens with the text typed in the first call.
    QCOMPARE(shownText, dir.path());

    // Run Explorer borrows it with its own label and the current folder,
    // then gives both back.
    QString label;
    provider.dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TTargetForm *>(dialog);
        label = form->Label1->text();
        shownText = form->TargetDir->currentText();
        form->Button1->click();
        return form->result();
    };
    // The extra arguments set the label and the starting text for this call only.
    QCOMPARE(TTargetForm::chooseFolder("Run Explorer", "/", {}, nullptr, "Explore directory", QStringLiteral("/")),
             std::optional<QString>("/"));
    QCOMPARE(label, QStringLiteral("Explore directory"));
    QCOMPARE(shownText, QStringLiteral("/"));
    // shared() returns the one dialog that chooseFolder used; its label and text are back to what
    // they were, and the folder accepted in the last call is now first in the history.
    TTargetForm *form = TTargetForm::shared(nullptr);
    QCOMPARE(form->Label1->text(), QStringLiteral("Enter target &directory"));
    QCOMPARE(form->TargetDir->currentText(), dir.path());
    QCOMPARE(form->TargetDir->itemText(0), QStringLiteral("/")); // the history saw it
    delete form;
}

QTEST_MAIN(TestBrowserDialogs)
#include "tst_browser_dialogs.moc"
