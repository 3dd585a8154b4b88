/*
 * Exercises the conversion dialog and the command that shows it, with every message box, file
 * picker and modal dialog answered by a scripted provider so that no test waits for a user. init
 * clears the stored settings and builds a fresh temporary folder and provider for each test.
 * cleanup deletes them in reverse order of creation. Tests drive the form through its public
 * controls and click handlers. They then check the stored "\Conversion" values, the settings
 * object the form produces, and the provider's records of messages, file requests and dialog names
 * shown.
 */
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/batch/ConvertImagesCommand.h"
#include "cvnview/batch/TConvertForm.h"
#include "cvnview/batch/TReportForm.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

// Stores a value for each of the seven settings the form reads, so a form built afterwards meets
// no missing key; tests that need other values overwrite single keys after this call.
void writeDefaults()
{
    WriteIntegerSetting("\\Conversion", "ConvertTo", 0);
    WriteIntegerSetting("\\Conversion", "SaveRes", 0);
    WriteIntegerSetting("\\Conversion", "JPGSaveQuality", 80);
    WriteIntegerSetting("\\Conversion", "JPGSmoothQuality", 0);
    WriteIntegerSetting("\\Conversion", "TIFFCompression", 0);
    WriteBoolSetting("\\Conversion", "SavePNGInterlaced", false);
    WriteBoolSetting("\\Conversion", "PromptOverwrite", false);
}

// Reads back an integer the form stored under the conversion key, for checking what a close wrote.
int readInt(const char *name)
{
    return test::readInt(QStringLiteral("\\Conversion"), QLatin1String(name));
}

} // namespace

class TestConvertForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void missingSettingShowsErrorAndCarriesOn();
    void settingsReadAndWrittenOnEveryClose();
    void modesSetCaptions();
    void extensionSelectsFormat_data();
    void extensionSelectsFormat();
    void resizeBoxesExcludeEachOther();
    void controlsMapToSettings();
    void convertModeChecks_data();
    void convertModeChecks();
    void saveModeNeedsAName();
    void browseButton();
    void commandNeedsFiles();
    void cancelledDialogIsReused();
    void releaseDuringRunWaitsForItsEnd();
    void confirmedRunRefreshesOnlyShownFolder_data();
    void confirmedRunRefreshesOnlyShownFolder();

private:
    // Made anew for each test; deleting it in cleanup removes the folder and everything the test
    // put in it.
    QTemporaryDir *m_dir = nullptr;
    // Holds the scripted answers and records every message, file request and dialog name the code
    // under test produced.
    ScriptedDialogProvider *m_dialogs = nullptr;
    // Keeps m_dialogs in use as the provider while the test runs; it is deleted before m_dialogs
    // in cleanup.
    ScopedDialogProvider *m_scope = nullptr;
};

void TestConvertForm::init()
{
    // Without this, settings left by a previous test would leak into the next form's starting
    // state.
    test::clearSettings();
    m_dir = new QTemporaryDir;
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestConvertForm::cleanup()
{
    delete m_scope;
    delete m_dialogs;
    delete m_dir;
}

// The error is shown and the dialog is made with the values read so far.
void TestConvertForm::missingSettingShowsErrorAndCarriesOn()
{
    // init cleared every key, yet only one error appears, naming ConvertTo, so reading stops at
    // the first missing value and the controls keep their built-in values, index 0 and quality 80.
    TConvertForm form;
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages[0].text, QString("Failed to get data for 'ConvertTo'"));
    QCOMPARE(form.RadioGroup1->currentIndex(), 0);
    QCOMPARE(form.JPGSaveQuality->value(), 80);

    // Every key is present except TIFFCompression, which is removed through the registry wrapper
    // so that a key later in the read order is the one that fails.
    writeDefaults();
    WriteIntegerSetting("\\Conversion", "JPGSaveQuality", 33);
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(QString(kRootKey) + "\\Conversion", false));
        QVERIFY(reg.DeleteValue("TIFFCompression"));
    }
    // The second error names TIFFCompression, while the quality of 33 still reaches its spin box,
    // so values read before the failure are kept.
    TConvertForm partly;
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages[1].text, QString("Failed to get data for 'TIFFCompression'"));
    QCOMPARE(partly.JPGSaveQuality->value(), 33);
}

void TestConvertForm::settingsReadAndWrittenOnEveryClose()
{
    writeDefaults();
    // Index 5 of the target format list is shown as "TIF".
    WriteIntegerSetting("\\Conversion", "ConvertTo", 5);
    WriteIntegerSetting("\\Conversion", "JPGSaveQuality", 33);
    WriteBoolSetting("\\Conversion", "PromptOverwrite", true);
    TConvertForm form;
    QCOMPARE(form.RadioGroup1->currentText(), QString("TIF"));
    QCOMPARE(form.JPGSaveQuality->value(), 33);
    QVERIFY(form.PromptOverwrite->isChecked());
    // The ratio boxes start at 100; writeDefaults stores nothing for them.
    QCOMPARE(form.WidthRatio->value(), 100);
    QCOMPARE(form.HeightRatio->value(), 100);

    // Index 6 of the colour list reads back as "JPEG grayscale" in the second form below.
    form.RadioGroup2->setCurrentIndex(6);
    form.TIFFCompression->setCurrentIndex(4);
    form.JPGSmoothQuality->setValue(12);
    form.SavePNGInterlaced->setChecked(true);
    form.BitBtn2Click(); // Cancel stores too
    QCOMPARE(readInt("SaveRes"), 6);
    QCOMPARE(readInt("TIFFCompression"), 4);
    QCOMPARE(readInt("JPGSmoothQuality"), 12);
    // ConvertTo was not touched, so closing writes back the same 5 it read.
    QCOMPARE(readInt("ConvertTo"), 5);
    // A second form reads the values the first one stored on cancel.
    TConvertForm again;
    QVERIFY(again.SavePNGInterlaced->isChecked());
    QCOMPARE(again.RadioGroup2->currentText(), QString("JPEG grayscale"));
}

void TestConvertForm::modesSetCaptions()
{
    writeDefaults();
    // A new form starts in Convert mode.
    TConvertForm form;
    QCOMPARE(form.windowTitle(), QString("Convert Images"));
    QCOMPARE(form.TargetDirLabel->text(), QString("Target &directory"));
    QCOMPARE(form.BitBtn1->text(), QString("&Convert"));
    form.setMode(TConvertForm::Mode::Save);
    QCOMPARE(form.windowTitle(), QString("Save As"));
    QCOMPARE(form.TargetDirLabel->text(), QString("File &name"));
    QCOMPARE(form.BitBtn1->text(), QString("&Save"));
    // Cancel keeps its caption in both modes.
    QCOMPARE(form.BitBtn2->text(), QString("Cancel"));
}

void TestConvertForm::extensionSelectsFormat_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    // Each extension row runs in both modes, since typing a name switches the format in either.
    for (int mode : {0, 1}) {
        const QString m = mode ? " (save)" : " (convert)";
        QTest::newRow(qPrintable(".GIF" + m)) << mode << "/x/a.GIF"
                                              << "GIF";
        QTest::newRow(qPrintable(".gif" + m)) << mode << "/x/a.gif"
                                              << "GIF";
        // A bare file name with no folder and a mixed-case extension still matches.
        QTest::newRow(qPrintable(".Tga" + m)) << mode << "b.Tga"
                                              << "TGA";
    }
    // ".jpeg" is not one of the listed extensions, so the format stays at the index 3 the test
    // sets, shown as "PNG".
    QTest::newRow("JPEG is not listed") << 1 << "/x/a.jpeg"
                                        << "PNG";
    // Only a dot in the last path part counts as an extension; "a" has none, so index 3 stays.
    QTest::newRow("dot in folder only") << 0 << "/x.gif/a"
                                        << "PNG";
}

void TestConvertForm::extensionSelectsFormat()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, format);
    writeDefaults();
    TConvertForm form;
    form.setMode(mode ? TConvertForm::Mode::Save : TConvertForm::Mode::Convert);
    // Index 3 is preset before typing, so rows whose text names no listed format expect it
    // unchanged.
    form.RadioGroup1->setCurrentIndex(3);
    form.TargetDir->setText(text);
    QCOMPARE(form.RadioGroup1->currentText(), format);
}

void TestConvertForm::resizeBoxesExcludeEachOther()
{
    writeDefaults();
    TConvertForm form;
    // With neither resize box checked, both size groups stay hidden.
    QVERIFY(form.SizeGroup->isHidden());
    QVERIFY(form.RatioGroup->isHidden());
    form.Resize->click();
    QVERIFY(form.Resize->isChecked());
    QVERIFY(!form.SizeGroup->isHidden());
    // Checking the ratio box unchecks Resize, so at most one of the two is on and only its group
    // is shown.
    form.ResizeWithRatio->click();
    QVERIFY(!form.Resize->isChecked());
    QVERIFY(form.SizeGroup->isHidden());
    QVERIFY(!form.RatioGroup->isHidden());
    form.Resize->click();
    QVERIFY(!form.ResizeWithRatio->isChecked());
    QVERIFY(form.RatioGroup->isHidden());
    // Clicking the checked box again turns it off and hides both groups.
    form.Resize->click();
    QVERIFY(form.SizeGroup->isHidden() && form.RatioGroup->isHidden());
}

void TestConvertForm::controlsMapToSettings()
{
    writeDefaults();
    TConvertForm form;
    // Index 1 is JPG, with extension ".jpg".
    form.RadioGroup1->setCurrentIndex(1);
    form.RadioGroup2->setCurrentIndex(3);
    // TIFF compression index 5 maps to sPACKBITS and colour index 3 to sColor256.
    form.TIFFCompression->setCurrentIndex(5);
    form.JPGSaveQuality->setValue(55);
    form.JPGSmoothQuality->setValue(7);
    form.SavePNGInterlaced->setChecked(true);
    // Ratio mode makes settings() report ByPercent, with width and height percentages kept
    // separately.
    form.ResizeWithRatio->click();
    form.WidthRatio->setValue(40);
    form.HeightRatio->setValue(60);
    ConvertSettings s = form.settings();
    QCOMPARE(s.formatName(), QString("JPG"));
    QCOMPARE(s.extension(), QString(".jpg"));
    QCOMPARE(s.write.imageWriteRes, int(sColor256));
    QCOMPARE(s.write.tifSaveCompress, int(sPACKBITS));
    QCOMPARE(s.write.jpegQuality, 55);
    QCOMPARE(s.write.jpegSmooth, 7);
    QVERIFY(s.write.pngInterlaced);
    QCOMPARE(s.resize, ConvertSettings::ResizeMode::ByPercent);
    QCOMPARE(s.percent, QSize(40, 60));
    // Switching to Resize unchecks the ratio box, so settings() now reports ToSize.
    form.Resize->click();
    // The width box accepts 99999 and settings() passes it through unchanged.
    form.Width->setValue(99999);
    QCOMPARE(form.settings().resize, ConvertSettings::ResizeMode::ToSize);
    QCOMPARE(form.settings().size.width(), 99999);
}

void TestConvertForm::convertModeChecks_data()
{
    QTest::addColumn<QString>("target"); // "@" = the temporary folder
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("finalTarget");
    const QString cur = "@/current/";
    // Text of only spaces counts as empty: the form asks whether to save in the current folder,
    // and OK writes that folder into the text and accepts.
    QTest::newRow("empty, OK") << "  " << QList<int>{MbOk} << QStringList{"Images will be saved in \r\n" + cur + "?"}
                               << true << cur;
    // Cancel leaves the text empty and the dialog not accepted.
    QTest::newRow("empty, Cancel") << "" << QList<int>{MbCancel}
                                   << QStringList{"Images will be saved in \r\n" + cur + "?"} << false << "";
    // An existing folder is accepted with no question.
    QTest::newRow("existing") << "@/current" << QList<int>{} << QStringList{} << true << "@/current";
    // Yes creates the whole missing path, here two levels deep.
    QTest::newRow("missing, create") << "@/new/deep" << QList<int>{MbYes}
                                     << QStringList{"Directory not found!\r\nCreate @/new/deep?"} << true
                                     << "@/new/deep";
    // No rejects and leaves the typed path in place.
    QTest::newRow("missing, No") << "@/new/deep" << QList<int>{MbNo}
                                 << QStringList{"Directory not found!\r\nCreate @/new/deep?"} << false << "@/new/deep";
    // "@/file" is a regular file made by the test, so no folder can be created below it and a
    // second message follows the Yes.
    QTest::newRow("cannot create") << "@/file/sub" << QList<int>{MbYes}
                                   << QStringList{"Directory not found!\r\nCreate @/file/sub?",
                                                  "Fail to create directory!"}
                                   << false << "@/file/sub";
}

void TestConvertForm::convertModeChecks()
{
    QFETCH(QString, target);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, messages);
    QFETCH(bool, accepted);
    QFETCH(QString, finalTarget);
    const QString root = m_dir->path();
    // The current folder and a plain file named "file" exist before the form is built, for the
    // "existing" and "cannot create" rows.
    QDir().mkpath(root + "/current");
    QFile file(root + "/file");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    writeDefaults();
    TConvertForm form;
    // The trailing slash shows up unchanged in the "Images will be saved in" question.
    form.setCurrentFolder(root + "/current/");
    form.TargetDir->setText(target.replace("@", root));
    m_dialogs->messageAnswers = answers;
    // -1 differs from both Accepted and Rejected, so a result that BitBtn1Click did not set is
    // still visible afterwards.
    form.setResult(-1);
    form.BitBtn1Click();
    QStringList shown;
    for (const auto &m : m_dialogs->messages)
        shown << m.text;
    QCOMPARE(shown, messages.replaceInStrings("@", root));
    QCOMPARE(form.result() == QDialog::Accepted, accepted);
    QCOMPARE(form.TargetDir->text().trimmed(), finalTarget.replace("@", root));
    // An accepted convert run leaves the target as an existing folder, whether it was there before
    // or was just created.
    if (accepted)
        QVERIFY(QFileInfo(form.TargetDir->text().trimmed()).isDir());
}

void TestConvertForm::saveModeNeedsAName()
{
    writeDefaults();
    TConvertForm form;
    form.setMode(TConvertForm::Mode::Save);
    form.setResult(-1);
    // A blank name in Save mode is refused silently: no message, and the result stays -1.
    form.TargetDir->setText("   ");
    form.BitBtn1Click();
    QCOMPARE(form.result(), -1);
    QVERIFY(m_dialogs->messages.isEmpty());
    form.TargetDir->setText("/no/such/folder/x.png"); // save mode does not check folders
    form.BitBtn1Click();
    QVERIFY(form.confirmed());
}

void TestConvertForm::browseButton()
{
    writeDefaults();
    TConvertForm form;
    form.setCurrentFolder(m_dir->path() + "/");
    // The text names a folder that does not exist, so the picker starts at the current folder
    // instead.
    form.TargetDir->setText("/not/there");
    // Answers are consumed in order: the folder request takes "picked", the save request takes
    // "x.gif", and a third request finds none left and counts as cancelled.
    m_dialogs->fileAnswers = {{m_dir->filePath("picked")}, {m_dir->filePath("x.gif")}};
    // F3 in the target box opens the same browse request as the button.
    QTest::keyClick(form.TargetDir, Qt::Key_F3);
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    QCOMPARE(m_dialogs->fileRequests.last().mode, FileRequest::Folder);
    QCOMPARE(m_dialogs->fileRequests.last().title, QString("Please select target directory"));
    QCOMPARE(m_dialogs->fileRequests.last().directory, m_dir->path() + "/"); // missing folder: start at current
    QCOMPARE(form.TargetDir->text(), m_dir->filePath("picked"));
    // In Save mode the button asks for a file to save instead of a folder.
    form.setMode(TConvertForm::Mode::Save);
    form.SpeedButton1Click();
    QCOMPARE(m_dialogs->fileRequests.last().mode, FileRequest::SaveFile);
    QCOMPARE(form.TargetDir->text(), m_dir->filePath("x.gif"));
    // A name picked through the dialog switches the format by its extension, just as typing does.
    QCOMPARE(form.RadioGroup1->currentText(), QString("GIF"));
    form.SpeedButton1Click(); // cancelled: text kept
    QCOMPARE(form.TargetDir->text(), m_dir->filePath("x.gif"));
}

void TestConvertForm::commandNeedsFiles()
{
    ConvertImagesCommand command;
    // The empty argument carries no files, so the command warns and builds no form.
    command.ConvertImage1Click({});
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QString("Please select file(s) first"));
    QVERIFY(!command.convertForm());
}

void TestConvertForm::cancelledDialogIsReused()
{
    writeDefaults();
    ConvertImagesCommand command;
    TConvertForm *first = nullptr;
    // Called for each modal dialog the command shows; the first call turns resizing on with width
    // 640 so the reuse checks below can see it.
    m_dialogs->dialogHandler = [&](QDialog *d) -> int {
        auto *form = qobject_cast<TConvertForm *>(d);
        if (!first) {
            first = form;
            form->Resize->click();
            form->Width->setValue(640);
        }
        form->BitBtn2Click();
        return int(QDialog::Rejected);
    };
    // The argument holds the selected files, the folder shown and an empty refresh callback.
    command.ConvertImage1Click({{m_dir->filePath("a.png")}, m_dir->path() + "/", {}});
    // Both forms survive a cancelled dialog.
    QVERIFY(command.convertForm() && command.reportForm());
    WriteIntegerSetting("\\Conversion", "ConvertTo", 6); // not re-read
    command.ConvertImage1Click({{m_dir->filePath("a.png")}, m_dir->path() + "/", {}});
    QCOMPARE(command.convertForm(), first);
    // Resize stays checked because the same form object is shown again.
    QVERIFY(first->Resize->isChecked());
    QCOMPARE(first->Width->value(), 100); // the command resets the sizes
    QCOMPARE(first->RadioGroup1->currentIndex(), 0);
    // A cancelled dialog never leads to the report window being shown.
    QCOMPARE(m_dialogs->dialogsShown, QStringList({"ConvertForm", "ConvertForm"}));
}

void TestConvertForm::releaseDuringRunWaitsForItsEnd()
{
    // The main window closing while a run goes on must not pull the report
    // window from under it.
    writeDefaults();
    const QString source = m_dir->filePath("a.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(saveImage(image, source, "PNG", WriteSettings{}));
    ConvertImagesCommand command;
    bool stillThere = false;
    // Releases the forms while the run is under way; the report form must still be present
    // straight after.
    connect(&command, &ConvertImagesCommand::runStarted, this, [&] {
        QVERIFY(command.isRunning());
        command.releaseForms();
        stillThere = command.reportForm() != nullptr;
    });
    // Points the target at a folder "out" that does not exist, so the scripted Yes below answers
    // the create question.
    m_dialogs->dialogHandler = [](QDialog *d) -> int {
        if (auto *form = qobject_cast<TConvertForm *>(d)) {
            form->TargetDir->setText(form->currentFolder() + "out");
            form->BitBtn1Click();
            return form->result();
        }
        return int(QDialog::Rejected);
    };
    m_dialogs->messageAnswers = {MbYes};
    command.ConvertImage1Click({{source}, m_dir->path() + "/", {}});
    QVERIFY(stillThere);
    // After the run both forms are gone, so the release asked for during it was carried out at its
    // end.
    QVERIFY(!command.isRunning());
    QVERIFY(!command.reportForm());
    QVERIFY(!command.convertForm());
    QCOMPARE(command.lastFilesWritten(), 1);
    // Only the conversion dialog was shown; after the release the report window was not run as a
    // dialog.
    QCOMPARE(m_dialogs->dialogsShown, QStringList({"ConvertForm"}));
}

void TestConvertForm::confirmedRunRefreshesOnlyShownFolder_data()
{
    QTest::addColumn<bool>("intoShownFolder");
    QTest::newRow("shown folder") << true;
    QTest::newRow("elsewhere") << false;
}

void TestConvertForm::confirmedRunRefreshesOnlyShownFolder()
{
    QFETCH(bool, intoShownFolder);
    writeDefaults();
    const QString shown = m_dir->path() + "/";
    const QString source = m_dir->filePath("photo.jpeg");
    QImage image(10, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(saveImage(image, source, "JPG", WriteSettings{}));
    const QString other = m_dir->filePath("other");
    QStringList reportLines;
    bool runningStateSeen = false;
    ConvertImagesCommand command;
    // While the run is going, the report window is visible with Stop showing and Close hidden.
    connect(&command, &ConvertImagesCommand::runStarted, this, [&] {
        TReportForm *r = command.reportForm();
        runningStateSeen = r->isVisible() && !r->StopButton->isHidden() && r->CloseButton->isHidden();
    });
    m_dialogs->messageAnswers = {MbYes}; // create the other folder
    QString proposed;
    bool finalState = false;
    // Accepts the form with PNG (index 3) and either the proposed folder or the missing "other"
    // folder; for the report it records the lines and the final button state, then closes.
    m_dialogs->dialogHandler = [&](QDialog *d) -> int {
        if (auto *form = qobject_cast<TConvertForm *>(d)) {
            proposed = form->TargetDir->text();
            form->RadioGroup1->setCurrentIndex(3);
            if (!intoShownFolder)
                form->TargetDir->setText(other);
            form->BitBtn1Click();
            return form->result();
        }
        auto *report = qobject_cast<TReportForm *>(d);
        reportLines = report->lines();
        finalState = report->StopButton->isHidden() && !report->CloseButton->isHidden();
        report->CloseButtonClick();
        return report->result();
    };
    int refreshed = 0;
    // The callback counts how often the shown folder is refreshed.
    command.ConvertImage1Click({{source}, shown, [&] { ++refreshed; }});
    QVERIFY(runningStateSeen);
    QVERIFY(finalState);
    QCOMPARE(proposed, shown);
    QCOMPARE(m_dialogs->dialogsShown, QStringList({"ConvertForm", "ReportForm"}));
    // The source photo.jpeg becomes photo.png in whichever folder was chosen.
    const QString target = (intoShownFolder ? shown : other + "/") + "photo.png";
    QVERIFY(QFile::exists(target));
    QCOMPARE(reportLines.value(5), source + "....OK");
    QCOMPARE(reportLines.last(), QString("Files written: 1"));
    // The refresh happens only when the files were written into the folder being shown.
    QCOMPARE(refreshed, intoShownFolder ? 1 : 0);
    QVERIFY(!command.convertForm()); // released after a confirmed run
    QVERIFY(!command.reportForm());
    // The one source counts as read in both rows.
    QCOMPARE(command.lastFilesRead(), 1);
}

QTEST_MAIN(TestConvertForm)
#include "tst_convertform.moc"
