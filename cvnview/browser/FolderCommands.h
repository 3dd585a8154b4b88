#pragma once
// The folder and file list commands: change folder with the picker, up one
// level, refresh, change the filter, select files, select all and invert.
// The folder changes only through the path box.

#include "common/CommandHost.h"

#include <memory>

namespace corvina {

class SelectFilesCommand;
class TFileList;
class TPathComboBox;

class FolderCommands : public HostedCommand {
public:
    FolderCommands(CommandHost &host, TFileList &list, TPathComboBox &path);
    ~FolderCommands() override;

    void SpeedButton1Click(); // folder picker
    void SpeedButton16Click(); // up one level
    void RefreshDirectory1Click();
    void ChangeFilter1Click();
    void SelectFiles1Click();
    void SelectAll1Click();
    void InvertSelection1Click();
    // The select dialog with its last mask, also run on the archive listing.
    SelectFilesCommand &selectFiles();

private:
    TFileList &m_list;
    TPathComboBox &m_path;
    std::unique_ptr<SelectFilesCommand> m_selectFiles;
};

} // namespace corvina
