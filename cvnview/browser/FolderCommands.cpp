/*
 * Runs the folder and list commands against the file list and path box it was given, reporting
 * back through the command host by closing the preview and refreshing the status. The select-files
 * command is created on first use and kept, so its last mask carries over between runs.
 */
#include "cvnview/browser/FolderCommands.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FilterForm.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/browser/SelectFilesCommand.h"

#include <QDir>
#include <QFileInfo>

namespace corvina {

FolderCommands::FolderCommands(CommandHost &host, TFileList &list, TPathComboBox &path)
    : HostedCommand(host)
    , m_list(list)
    , m_path(path)
{
}

FolderCommands::~FolderCommands() = default;

void FolderCommands::SpeedButton1Click()
{
    QString start = m_path.path();
    // A path that is not an existing folder starts the picker at the home folder; an empty answer
    // means the user cancelled.
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString dir = Dialogs::folder(QObject::tr("Select directory"), start, m_host.dialogParent());
    if (!dir.isEmpty())
        m_path.setPath(includeTrailingSlash(dir));
}

void FolderCommands::SpeedButton16Click()
{
    m_path.upOneLevel();
}

void FolderCommands::RefreshDirectory1Click()
{
    m_host.closePreview();
    // The focused row is restored by position, not by name, and only if that row still exists
    // after the reread.
    const int focused = m_list.focusedIndex();
    m_list.refresh();
    if (focused >= 0 && focused < m_list.count()) {
        m_list.setFocusedIndex(focused);
        m_list.scrollToFocused();
    }
    m_host.updateStatus();
}

void FolderCommands::ChangeFilter1Click()
{
    const std::optional<QString> mask = TFilterForm::askMask(m_list.mask(), m_host.dialogParent());
    if (!mask)
        return;
    m_host.closePreview();
    m_list.setMask(*mask);
    // The accepted mask is saved even when it is empty.
    WriteStringSetting(QStringLiteral("\\Files"), QStringLiteral("Filter"), *mask);
    m_host.updateStatus();
}

SelectFilesCommand &FolderCommands::selectFiles()
{
    if (!m_selectFiles)
        m_selectFiles = std::make_unique<SelectFilesCommand>();
    return *m_selectFiles;
}

void FolderCommands::SelectFiles1Click()
{
    selectFiles();
    if (m_selectFiles->run(m_list, m_host.dialogParent()))
        m_host.updateStatus();
    // The last mask is copied to the app state even after a cancel.
    m_host.appState().setLastSelectMask(m_selectFiles->lastSelectMask());
}

void FolderCommands::SelectAll1Click()
{
    m_list.selectAll();
}

void FolderCommands::InvertSelection1Click()
{
    m_list.invertSelection();
}

} // namespace corvina
