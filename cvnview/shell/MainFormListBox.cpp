// The list box commands and the batch conversion.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "common/Application.h"
#include "common/Dialogs.h"
#include "cvnview/batch/ConvertImagesCommand.h"
#include "cvnview/batch/TConvertForm.h"
#include "cvnview/batch/TReportForm.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/batch/ListBoxFileCommands.h"
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/batch/ListBoxView.h"
#include "cvnview/batch/ListPopupRules.h"
#include "cvnview/browser/FileList.h"

#include <QAction>

namespace corvina {

namespace {

// Collects the list's rows that are not folders, with their sizes: all of them, or only the
// selected ones. Folders are always skipped, so a selection made up only of folders gives an empty
// list.
QList<ListBoxEntry> filesOf(const TFileList &list, bool selectedOnly)
{
    QList<ListBoxEntry> entries;
    for (int row = 0; row < list.count(); ++row) {
        if (list.isDir(row) || (selectedOnly && !list.isSelected(row)))
            continue;
        entries.append({list.path(row), list.size(row)});
    }
    return entries;
}

} // namespace

// The files a command acts on: the list box paths when the operation source says so, otherwise the
// selected rows of the file list that are not folders, in row order.
QStringList TMainForm::operationFiles() const
{
    if (m_state->operationSource() == OperationSource::ListBoxEntries)
        return m_listBoxModel->paths();
    QStringList files;
    for (int row = 0; row < FileList1->count(); ++row)
        if (FileList1->isSelected(row) && !FileList1->isDir(row))
            files << FileList1->path(row);
    return files;
}

void TMainForm::ListPopupPopup()
{
    const QHash<QString, bool> enabled =
        ListPopupRules::enabledItems(m_listBoxModel->count(), m_listBoxModel->selectedCount());
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it) {
        if (QAction *item = action(it.key()))
            item->setEnabled(it.value());
    }
}

void TMainForm::SpeedButton7Click()
{
    // Sets FileListSelection as the operation source for this call, through a scoped guard object.
    const ScopedOperationSource source(*m_state, OperationSource::FileListSelection);
    m_listBoxModel->addEntries(filesOf(*FileList1, true));
}

void TMainForm::SpeedButton11Click()
{
    const ScopedOperationSource source(*m_state, OperationSource::FileListSelection);
    m_listBoxModel->addEntries(filesOf(*FileList1, false));
}

void TMainForm::SpeedButton8Click()
{
    m_listBoxModel->removeSelected();
}

void TMainForm::SpeedButton12Click()
{
    m_listBoxModel->ClearListBox();
}

void TMainForm::SaveToFile2Click()
{
    ListBoxFileCommands(*m_listBoxModel, this).SaveToFile2Click();
}

void TMainForm::LoadFromFile1Click()
{
    ListBoxFileCommands(*m_listBoxModel, this).LoadFromFile1Click();
}

void TMainForm::AppendFromFile1Click()
{
    ListBoxFileCommands(*m_listBoxModel, this).AppendFromFile1Click();
}

// Runs one conversion at a time: a call made while the command is running does nothing. The
// command object is made on first use and then kept.
void TMainForm::convertImages()
{
    if (!m_convert)
        m_convert = new ConvertImagesCommand(this);
    if (m_convert->isRunning())
        return;
    ConvertImagesCommand::Context context;
    context.sources = operationFiles();
    context.currentFolder = FileList1->directory();
    context.refreshFileList = [this] { RefreshDirectory1Click(); };
    // With nothing to convert, the user is told so and no conversion runs.
    if (context.sources.isEmpty()) {
        Dialogs::information(tr("Please select file(s) first"), this);
        return;
    }
    // The player is taken off the top before the conversion starts and put back on top afterwards,
    // whether or not the run succeeded.
    if (m_player)
        m_player->PlayerNotOnTop();
    const bool ok = runGuarded([&] { m_convert->ConvertImage1Click(context); });
    if (m_player)
        m_player->PlayerOnTop();
    Q_UNUSED(ok);
}

void TMainForm::ConvertImage1Click()
{
    convertImages();
}

void TMainForm::LConvertClick()
{
    // Switching the source to ListBoxEntries makes operationFiles return the list box paths, so
    // the same conversion works on them.
    const ScopedOperationSource source(*m_state, OperationSource::ListBoxEntries);
    convertImages();
}

} // namespace corvina
