#pragma once
// The desktop wallpaper: configure it, or set the current image as it.
// Later work fills them in; until then each reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class WallpaperCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void ChangeDesktopWallpaper1Click();
    void SetAsDesktopWallpaper1Click();
};

} // namespace corvina
