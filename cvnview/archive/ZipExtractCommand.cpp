/*
 * Runs an archive extraction behind the extraction dialog: start checks the dialog's values,
 * resolves the archive and target names against the current folder, builds a ZipExtractRequest and
 * hands it to the engine with itself as the event sink. extract returns only when the run is over,
 * and while it runs UnZipStart answers the engine's callbacks for progress, entry names, abort
 * polls, replace questions and passwords with view updates and dialogs. Pending events are handled
 * at most every 30 ms so Abort and repainting still work. m_running refuses a second Start and
 * gates abortClick, and m_lastRun holds the result that ZipCommand's menu handlers read after the
 * dialog closes.
 */
#include "cvnview/archive/ZipExtractCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/FileMask.h"
#include "cvnview/archive/PswdForm.h"
#include "cvnview/archive/UnZIPForm.h"
#include "cvnview/archive/ZipCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

namespace corvina {

namespace {

// Damaged names listed in the result box; more would not fit a screen.
constexpr int kDamagedListed = 10;
// Waiting input is handled at most this often (ms) while extracting.
constexpr int kPumpInterval = 30;

// An absolute name, or any name when folder is empty, goes through QFileInfo, which resolves a
// relative one against the process's working directory; otherwise the name is taken inside folder,
// e.g. "/home/a/" and "x.zip" give "/home/a/x.zip".
QString absoluteIn(const QString &folder, const QString &name)
{
    if (QDir::isAbsolutePath(name) || folder.isEmpty())
        return QFileInfo(name).absoluteFilePath();
    return QDir(folder).absoluteFilePath(name);
}

// The return after the switch covers a value outside the enum, which is then shown as an error.
MsgKind kindOf(ZipResultMessage::Kind kind)
{
    switch (kind) {
    case ZipResultMessage::Information: return MsgKind::Information;
    case ZipResultMessage::Warning: return MsgKind::Warning;
    case ZipResultMessage::Error: return MsgKind::Error;
    }
    return MsgKind::Error;
}

// Any action other than 1 or 2, including out-of-range values, extracts everything.
ZipExtractMode modeOf(int action)
{
    switch (action) {
    case 1: return ZipExtractMode::Update;
    case 2: return ZipExtractMode::Freshen;
    default: return ZipExtractMode::All;
    }
}

} // namespace

// Masks are lower-cased before sorting so that "*.TXT;*.txt" collapses to one "*.txt"; std::unique
// drops only adjacent duplicates, which is why the sort must come first.
QStringList selFilesMasks(const QString &text)
{
    QStringList masks = FileMask::completeSelectPatterns(text);
    for (QString &mask : masks)
        mask = mask.toLower();
    std::sort(masks.begin(), masks.end());
    masks.erase(std::unique(masks.begin(), masks.end()), masks.end());
    return masks;
}

// At most ten damaged names are listed; e.g. 13 damaged entries give ten names followed by "...
// and 3 more".
ZipResultMessage extractionResultMessage(const ZipRunResult &result)
{
    ZipResultMessage message =
        zipResultMessage(QStringLiteral("Extraction"), result.code, result.processed, result.skipped);
    if (!result.damaged.isEmpty()) {
        message.text += QStringLiteral("\nDamaged files (not extracted):");
        for (const QString &name : result.damaged.mid(0, kDamagedListed))
            message.text += QStringLiteral("\n") + name;
        if (result.damaged.size() > kDamagedListed)
            message.text += QStringLiteral("\n... and %1 more").arg(result.damaged.size() - kDamagedListed);
    }
    return message;
}

// Only references are kept, so the engine and view must outlive this object.
UnZipStart::UnZipStart(ZipEngine &engine, UnZipView &view, QWidget *parent)
    : m_engine(engine)
    , m_view(view)
    , m_parent(parent)
{
}

UnZipStart::Outcome UnZipStart::start(UnZipValues &values, const QString &currentFolder,
                                      const std::optional<ZipExtractSelection> &selection)
{
    // processEvents during a run can deliver a second Start click; this guard refuses it without
    // disturbing the run in progress.
    if (m_running)
        return Outcome::StayOpen;
    // Cleared before any check so every early return leaves lastRun empty, which runExtraction
    // reads as "nothing ran".
    m_lastRun.reset();
    if (values.filename.trimmed().isEmpty()) {
        Dialogs::error(QStringLiteral("No ZIP file name specified!"), m_parent);
        return Outcome::StayOpen;
    }
    if (values.targetDir.trimmed().isEmpty()) {
        const int answer =
            Dialogs::ask(MsgKind::Confirmation,
                         QStringLiteral("Files will be extracted to \r\n") + currentFolder + QStringLiteral("?"),
                         MbOk | MbCancel, MbOk, m_parent);
        if (answer != MbOk)
            return Outcome::StayOpen;
        // Written back into values, so the caller sees the folder that was used.
        values.targetDir = currentFolder;
    }
    const QString target = absoluteIn(currentFolder, values.targetDir);
    // A missing target is created only after confirmation, and success is judged by checking the
    // directory again after mkpath.
    if (!QFileInfo(target).isDir()) {
        if (!Dialogs::confirm(
                QStringLiteral("Directory not found!\r\nCreate ") + values.targetDir + QStringLiteral("?"), m_parent))
            return Outcome::StayOpen;
        QDir().mkpath(target);
        if (!QFileInfo(target).isDir()) {
            Dialogs::error(QStringLiteral("Fail to create directory!"), m_parent);
            return Outcome::StayOpen;
        }
    }

    ZipExtractRequest request;
    request.archive = absoluteIn(currentFolder, values.filename);
    request.targetDir = target;
    // With a selection the request carries rows and the listing's stamp and no masks; without one
    // the masks come from the selected-files text, or "*.*" when that option is off.
    if (selection) {
        request.selected = selection->rows;
        request.expected = selection->stamp;
    } else {
        request.masks = values.extractSelFiles ? selFilesMasks(values.selFiles) : QStringList{QStringLiteral("*.*")};
    }
    // With overwrite unchecked, existing files are put to the user through replace.
    request.overwrite = values.overwrite ? ZipOverwrite::Always : ZipOverwrite::Ask;
    request.password = values.password;
    request.useFolderNames = values.useFolderNames;
    request.mode = modeOf(values.action);

    // The abort flag is cleared and m_running set before the run so abortClick can act, and the
    // pump timer starts here so the first processEvents comes after 30 ms.
    m_abort = false;
    m_running = true;
    m_view.showProgress(0);
    m_view.showStatus(QString());
    m_view.setRunning(true);
    m_pumped.start();
    m_lastRun = m_engine.extract(request, *this);
    // The run is over before its report: Abort no longer looks as if it worked.
    m_running = false;
    m_view.setRunning(false);

    // Close is returned whenever a run happened, whatever its result code; only refused starts
    // keep the dialog open.
    const ZipResultMessage message = extractionResultMessage(*m_lastRun);
    Dialogs::message({kindOf(message.kind), QString(), message.text, MbOk, MbOk}, m_parent);
    return Outcome::Close;
}

// Only sets a flag that the engine reads through abortRequested; the confirm box itself opens from
// inside a processEvents call made by a callback.
void UnZipStart::abortClick()
{
    if (m_running && Dialogs::confirm(QStringLiteral("Abort extracting?"), m_parent))
        m_abort = true;
}

// The progress bar is updated on every report, but events are handled at most once per 30 ms so
// frequent reports do not spend the run on event handling.
void UnZipStart::globalStatus(int percent, int processed)
{
    Q_UNUSED(processed);
    // Abort and repainting work only while waiting input is handled.
    if (m_pumped.elapsed() >= kPumpInterval) {
        QCoreApplication::processEvents();
        m_pumped.restart();
    }
    m_view.showProgress(percent);
}

void UnZipStart::status(const QString &path)
{
    // Trailing slashes go first so a folder entry "docs/sub/" shows "sub"; a name without '/'
    // gives lastIndexOf -1, so mid(0) keeps the whole name.
    QString name = path;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    m_view.showStatus(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1));
    // Empty entries report no bytes: keep the window alive through them too.
    if (m_pumped.elapsed() >= kPumpInterval) {
        QCoreApplication::processEvents();
        m_pumped.restart();
    }
}

bool UnZipStart::abortRequested()
{
    return m_abort;
}

// ZipKitReplace
ZipReplaceAnswer UnZipStart::replace(const QString &path)
{
    // Yes replaces, No skips, All replaces this and later files, and Abort, Escape or any other
    // answer ends the run.
    MessageRequest request;
    request.kind = MsgKind::Confirmation;
    request.text =
        QStringLiteral("The file \"") + path + QStringLiteral("\" already exists. Do you want to replace this file?");
    request.buttons = MbYes | MbNo | MbAbort | MbAll;
    request.defaultButton = MbYes;
    request.escapeButton = MbAbort;
    switch (Dialogs::message(request, m_parent)) {
    case MbYes: return ZipReplaceAnswer::Replace;
    case MbNo: return ZipReplaceAnswer::Skip;
    case MbAll: return ZipReplaceAnswer::ReplaceAll;
    default: return ZipReplaceAnswer::Abort;
    }
}

// ZipKitPwdQuery
ZipPasswordAnswer UnZipStart::passwordQuery(const QString &entryName, QString &password)
{
    // The tag is preset to Closed so a form dismissed without a button keeps that value; the
    // password is written back only for Ok.
    TPswdForm form(m_parent);
    form.setTag(TPswdForm::Closed);
    form.setEntryName(entryName);
    Dialogs::exec(&form);
    switch (form.tag()) {
    case TPswdForm::Ok: password = form.password(); return ZipPasswordAnswer::Use;
    case TPswdForm::SkipAll: return ZipPasswordAnswer::SkipAll;
    case TPswdForm::Cancel: return ZipPasswordAnswer::Abort;
    // Closed without a button: nothing answered, so the entry is skipped.
    default: return ZipPasswordAnswer::Skip;
    }
}

// The menu commands of extraction.

void ZipCommand::ExtractZIPClick()
{
    // Opens the dialog with the currently chosen file as the archive name.
    runExtraction(m_host.appState().currentFile(), std::nullopt);
}

void ZipCommand::ExtractZIP1Click()
{
    // Opens the dialog with an empty archive name for the user to fill in.
    runExtraction(QString(), std::nullopt);
}

std::optional<int> ZipCommand::extractSelected(const ZipExtractSelection &selection)
{
    // Extracts exactly the listed rows of the selection's archive.
    return runExtraction(selection.archive, selection);
}

std::optional<int> ZipCommand::runExtraction(const QString &archive,
                                             const std::optional<ZipExtractSelection> &selection)
{
    // A new engine and form for every call; the form runs modally and its lastRun tells whether
    // anything was extracted.
    LibZipEngine engine;
    // Made fresh for each use; a missing stored value ends here in the error box.
    TUnZIPForm form(engine, m_host.dialogParent());
    form.setCurrentFolder(m_host.currentFolder());
    form.Filename->setText(archive);
    form.setSelection(selection);
    Dialogs::exec(&form);
    // nullopt when the dialog closed without a run, otherwise the run's result code.
    if (!form.lastRun())
        return std::nullopt;
    return form.lastRun()->code;
}

} // namespace corvina
