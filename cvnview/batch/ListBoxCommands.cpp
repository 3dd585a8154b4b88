/*
 * Routes the list box's buttons and menu items to the list box model, to a helper built per click
 * for collection files, and to one conversion command created on first use that outlives each
 * click. Collecting and converting set the host's operation source through a scoped guard for the
 * duration of the call, so the host answers with the matching files.
 */
#include "cvnview/batch/ListBoxCommands.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "cvnview/batch/ConvertImagesCommand.h"
#include "cvnview/batch/ListBoxFileCommands.h"
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/batch/TConvertForm.h"
#include "cvnview/batch/TReportForm.h"

#include <QObject>

namespace corvina {

ListBoxCommands::ListBoxCommands(CommandHost &host, ListBoxModel &model)
    : HostedCommand(host)
    , m_model(model)
{
}

ListBoxCommands::~ListBoxCommands() = default;

ConvertImagesCommand *ListBoxCommands::convertCommand() const
{
    return m_convert;
}

void ListBoxCommands::addFiles(bool selectedOnly)
{
    const ScopedOperationSource source(m_host.appState(), OperationSource::FileListSelection);
    // Folders are collected too, with size 0, as they are listed.
    QList<ListBoxEntry> entries;
    // Each listed file keeps its exact path and the size already known, so the model does no stat
    // of its own; repeats are dropped by addEntries.
    for (const ListedFile &file : m_host.listedFiles(selectedOnly))
        entries.append({file.exactPath(), file.size});
    m_model.addEntries(entries);
}

void ListBoxCommands::SpeedButton7Click()
{
    addFiles(true);
}
void ListBoxCommands::SpeedButton11Click()
{
    addFiles(false);
}
void ListBoxCommands::SpeedButton8Click()
{
    m_model.removeSelected();
}
void ListBoxCommands::SpeedButton12Click()
{
    m_model.ClearListBox();
}
void ListBoxCommands::removePaths(const QStringList &paths)
{
    m_model.removePaths(paths);
}

void ListBoxCommands::SaveToFile2Click()
{
    // A fresh helper per click; it holds only the model and the dialog parent.
    ListBoxFileCommands(m_model, m_host.dialogParent()).SaveToFile2Click();
}

void ListBoxCommands::LoadFromFile1Click()
{
    ListBoxFileCommands(m_model, m_host.dialogParent()).LoadFromFile1Click();
}

void ListBoxCommands::AppendFromFile1Click()
{
    ListBoxFileCommands(m_model, m_host.dialogParent()).AppendFromFile1Click();
}

void ListBoxCommands::convertImages()
{
    // The dialog and the report window live with the main window.
    if (!m_convert)
        m_convert = new ConvertImagesCommand(m_host.dialogParent());
    // A second request while a run is going is ignored without a message, since the command and
    // its dialog are shared.
    if (m_convert->isRunning())
        return;
    ConvertImagesCommand::Context context;
    context.sources = m_host.operationFiles();
    context.currentFolder = m_host.currentFolder();
    context.refreshFileList = [host = &m_host] { host->refreshFileList(); };
    // Checked after the context is filled because the sources come from the host; an empty set
    // ends here, before the player is moved aside.
    if (context.sources.isEmpty()) {
        Dialogs::information(QObject::tr("Please select file(s) first"), m_host.dialogParent());
        return;
    }
    // The player returns to the top however the run ends.
    const PlayerAside aside(m_host);
    m_convert->ConvertImage1Click(context);
}

void ListBoxCommands::ConvertImage1Click()
{
    convertImages();
}

void ListBoxCommands::LConvertClick()
{
    // The list box entries are the operation source while convertImages runs; ConvertImage1Click
    // leaves the host's current source as it is.
    const ScopedOperationSource source(m_host.appState(), OperationSource::ListBoxEntries);
    convertImages();
}

} // namespace corvina
