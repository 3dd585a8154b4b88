#include "cvnview/browser/LaunchCommand.h"

namespace corvina {

void LaunchCommand::Defaultprogram1Click()
{
    unavailable("Defaultprogram1Click");
}
void LaunchCommand::Otherprogram1Click()
{
    unavailable("Otherprogram1Click");
}
void LaunchCommand::ConnectNetworkDrive1Click()
{
    unavailable("ConnectNetworkDrive1Click");
}
void LaunchCommand::DisconnectNetworkDrive1Click()
{
    unavailable("DisconnectNetworkDrive1Click");
}
void LaunchCommand::FormatDisk1Click()
{
    unavailable("FormatDisk1Click");
}
void LaunchCommand::Explo1Click()
{
    unavailable("Explo1Click");
}
void LaunchCommand::ExploreFolderClick()
{
    unavailable("ExploreFolderClick");
}
void LaunchCommand::Explorefromhere1Click()
{
    unavailable("Explorefromhere1Click");
}
void LaunchCommand::MSDOSPrompt1Click()
{
    unavailable("MSDOSPrompt1Click");
}

} // namespace corvina
