#include "common/Dialogs.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FileMask.h"
#include "cvnview/browser/FilterForm.h"
#include "cvnview/browser/SelectFilesCommand.h"
#include "cvnview/browser/SelectForm.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

class TestBrowserDialogs : public QObject {
    Q_OBJECT
private slots:
    void filterFormControls();
    void filterFormButtons();
    void askMaskThroughTheSeam();
    void selectFormControls();
    void selectFilesMarksAndRemembers();
    void selectFilesForArchive();
};

void TestBrowserDialogs::filterFormControls()
{
    TFilterForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Customize Filter"));
    QCOMPARE(form.Label1->text(), QStringLiteral("&Filter"));
    QCOMPARE(form.Label1->buddy(), form.Filter);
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
    cancel.setTag(5);
    cancel.Filter->setText("*.png");
    cancel.BitBtn2->click();
    QCOMPARE(cancel.tag(), 0);
    QCOMPARE(cancel.Filter->text(), QString());

    TFilterForm enter;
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
        allSelected = form->Filter->selectedText() == shownText;
        form->Filter->setText("*.gif");
        form->BitBtn1->click();
        return dialog->result();
    };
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
    QVERIFY(command.run(list));
    QCOMPARE(shown, QStringLiteral("*.*"));
    QCOMPARE(list.selectedCount(), 2);
    QCOMPARE(command.lastSelectMask(), QStringLiteral("cat"));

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
    bool markValue = true;
    QVERIFY(command.runForArchive([&](const FileMask &mask, bool mark) {
        markValue = mark;
        for (const QString &r : rows)
            if (SelectFilesCommand::archiveRowMatches(mask, r))
                marked << r;
    }));
    QCOMPARE(marked, (QStringList{"docs/README.txt", "readme"}));
    QCOMPARE(markValue, false);
}

QTEST_MAIN(TestBrowserDialogs)
#include "tst_browser_dialogs.moc"
