/*
 * Runs Convert Images. The dialog is reset and shown modally, and on confirmation its settings
 * drive a ConvertRun whose log lines and stop checks go through the report window. m_running marks
 * the run: a releaseForms call during it only sets m_releasePending, and the end of the run then
 * deletes the forms and skips the final report. The file counts are reset on entry and filled from
 * the run afterwards.
 */
#include "cvnview/batch/ConvertImagesCommand.h"

#include "common/Dialogs.h"
#include "common/Paths.h"
#include "cvnview/batch/ConvertRun.h"
#include "cvnview/batch/TConvertForm.h"
#include "cvnview/batch/TReportForm.h"

#include <QDir>
#include <QLineEdit>
#include <QCheckBox>
#include <QSpinBox>

namespace corvina {

ConvertImagesCommand::ConvertImagesCommand(QWidget *parent)
    : QObject(parent)
    , m_parent(parent)
{
}

ConvertImagesCommand::~ConvertImagesCommand()
{
    releaseForms();
}

void ConvertImagesCommand::releaseForms()
{
    if (m_running) {
        m_releasePending = true;
        return;
    }
    // Deleting through a null QPointer does nothing, so either form may already be gone.
    delete m_convertForm.data();
    delete m_reportForm.data();
}

void ConvertImagesCommand::ConvertImage1Click(const Context &context)
{
    // The counts are reset first, so an early return or a cancelled dialog reports zero files.
    m_filesRead = m_filesWritten = 0;
    if (context.sources.isEmpty()) {
        Dialogs::information(QStringLiteral("Please select file(s) first"), m_parent);
        return;
    }
    if (!m_convertForm)
        m_convertForm = new TConvertForm(m_parent);
    if (!m_reportForm)
        m_reportForm = new TReportForm(m_parent);
    TConvertForm &form = *m_convertForm;
    TReportForm &report = *m_reportForm;
    form.setMode(TConvertForm::Mode::Convert);
    report.clearStopRequest();
    form.setCurrentFolder(context.currentFolder);
    form.TargetDir->setText(context.currentFolder);
    form.Width->setValue(100);
    form.Height->setValue(100);

    Dialogs::exec(&form);
    if (!form.confirmed())
        return;

    ConvertRun::Params params;
    params.sources = context.sources;
    params.targetFolder = includeTrailingSlash(form.TargetDir->text().trimmed());
    params.settings = form.settings();
    params.promptOverwrite = form.PromptOverwrite->isChecked();
    ConvertRun run(params);
    run.setLog([&report](const QString &line) { report.addLine(line); });
    run.setStopRequest([&report] { return report.stopRequested(); });

    report.clearLog();
    report.showRunning();
    m_running = true;
    emit runStarted();
    run.run();
    m_running = false;
    m_filesRead = run.filesRead();
    m_filesWritten = run.filesWritten();
    // A release asked for during the run may have left the forms unusable, so the report window is
    // not touched again.
    if (m_releasePending) {
        m_releasePending = false;
        releaseForms();
        return;
    }
    report.showFinal();

    // The list is refreshed only when files were written into the folder it shows; both paths are
    // cleaned first, so a trailing slash does not spoil the match.
    if (m_filesWritten > 0 && context.refreshFileList
        && QDir::cleanPath(run.targetFolder()) == QDir::cleanPath(context.currentFolder))
        context.refreshFileList();
    releaseForms();
}

} // namespace corvina
