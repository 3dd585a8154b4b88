#pragma once
// Launching and shell commands: open the current file with its default or
// another program, show folders in the desktop's file manager, start a
// terminal, connect and disconnect network locations and format a
// removable medium. Programs are started directly, never through a shell.

#include "common/CommandHost.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace corvina {

class FileManagerBus;
class Launcher;
class RemovableMedia;
struct LaunchRequest;

// What the commands reach outside the program; each left empty is the
// real one.
struct LaunchServices {
    Launcher *launcher = nullptr;
    FileManagerBus *fileManager = nullptr;
    RemovableMedia *media = nullptr;
};

class LaunchCommand : public HostedCommand {
public:
    explicit LaunchCommand(CommandHost &host, LaunchServices services = {});
    ~LaunchCommand() override;

    // Run Explorer asks for its folder through this (given the current
    // folder; nothing when cancelled). Until one is set it is the folder
    // picker.
    using FolderAsker = std::function<std::optional<QString>(const QString &currentFolder)>;
    void setFolderAsker(FolderAsker asker) { m_askFolder = std::move(asker); }

    void Defaultprogram1Click();
    void Otherprogram1Click();
    void ConnectNetworkDrive1Click();
    void DisconnectNetworkDrive1Click();
    void FormatDisk1Click();
    void Explo1Click();
    void ExploreFolderClick();
    void Explorefromhere1Click();
    void MSDOSPrompt1Click();

private:
    void explore(const QString &folder);
    void exploreWithDefaultApplication(const QString &folder);
    void start(const LaunchRequest &request, const QString &what);

    std::unique_ptr<Launcher> m_ownLauncher;
    std::unique_ptr<FileManagerBus> m_ownFileManager;
    std::unique_ptr<RemovableMedia> m_ownMedia;
    Launcher *m_launcher;
    FileManagerBus *m_fileManager;
    RemovableMedia *m_media;
    FolderAsker m_askFolder;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace corvina
