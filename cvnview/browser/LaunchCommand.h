#pragma once
// Launching and shell commands: open with the associated or another
// program, explorer, terminal, network drives and disk formatting. Later
// work fills them in; until then each reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class LaunchCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void Defaultprogram1Click();
    void Otherprogram1Click();
    void ConnectNetworkDrive1Click();
    void DisconnectNetworkDrive1Click();
    void FormatDisk1Click();
    void Explo1Click();
    void ExploreFolderClick();
    void Explorefromhere1Click();
    void MSDOSPrompt1Click();
};

} // namespace corvina
