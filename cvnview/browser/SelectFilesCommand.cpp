/*
 * Runs the Select Files dialog and applies its mask, either to the file list or to archive rows
 * through a callback the caller gives. ask() keeps the last accepted mask, so the next dialog
 * starts with it.
 */
#include "cvnview/browser/SelectFilesCommand.h"

#include "common/Dialogs.h"
#include "cvnview/browser/FileList.h"
#include "common/FileMask.h"
#include "cvnview/browser/SelectForm.h"

#include <QLineEdit>

namespace corvina {

bool SelectFilesCommand::ask(QWidget *parent, QString *mask, bool *mark)
{
    TSelectForm form(parent);
    form.SelectMask->setText(m_lastSelectMask);
    if (Dialogs::exec(&form) != QDialog::Accepted)
        return false;
    // The mask is remembered only when the dialog is accepted.
    m_lastSelectMask = form.SelectMask->text();
    *mask = m_lastSelectMask;
    *mark = form.actionIndex() == 0;
    return true;
}

bool SelectFilesCommand::run(TFileList &list, QWidget *parent)
{
    QString mask;
    bool mark = true;
    if (!ask(parent, &mask, &mark))
        return false;
    list.selectByMask(mask, mark);
    return true;
}

bool SelectFilesCommand::runForArchive(const RowMarker &markRows, QWidget *parent)
{
    QString mask;
    bool mark = true;
    if (!ask(parent, &mask, &mark))
        return false;
    // An empty marker still counts as a run once the dialog was accepted.
    if (markRows)
        markRows(FileMask::fromPatterns(FileMask::completeSelectPatterns(mask)), mark);
    return true;
}

bool SelectFilesCommand::archiveRowMatches(const FileMask &mask, const QString &storedName)
{
    const QString upper = storedName.toUpper();
    // lastIndexOf gives -1 when there is no separator, so mid(0) tests the whole name twice.
    // "DIR/A.TXT" tries "A.TXT", then "DIR/A.TXT".
    const qsizetype slash = std::max(upper.lastIndexOf(u'/'), upper.lastIndexOf(u'\\'));
    return mask.matchesUpper(QStringView(upper).mid(slash + 1)) || mask.matchesUpper(upper);
}

} // namespace corvina
