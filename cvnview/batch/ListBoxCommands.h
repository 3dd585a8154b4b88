#pragma once
// The list box's commands: collect files from the file list, remove, clear,
// the collection files, and the batch conversion over the selection or the
// list box's entries.

#include "common/CommandHost.h"

#include <QPointer>
#include <QStringList>

namespace corvina {

class ConvertImagesCommand;
class ListBoxModel;

class ListBoxCommands : public HostedCommand {
public:
    ListBoxCommands(CommandHost &host, ListBoxModel &model);
    ~ListBoxCommands() override;

    void SpeedButton7Click(); // add the selected files
    void SpeedButton11Click(); // add every file
    void SpeedButton8Click(); // remove the selected entries
    void SpeedButton12Click(); // clear
    void removePaths(const QStringList &paths);
    void SaveToFile2Click();
    void LoadFromFile1Click();
    void AppendFromFile1Click();

    // Conversion over the operation files; LConvertClick over every entry.
    // A RegistryError from the dialog's stored settings ends the command
    // at the caller's guard.
    void ConvertImage1Click();
    void LConvertClick();
    ConvertImagesCommand *convertCommand() const;

private:
    void addFiles(bool selectedOnly);
    void convertImages();

    ListBoxModel &m_model;
    QPointer<ConvertImagesCommand> m_convert;
};

} // namespace corvina
