#include "cvnview/viewer/WallpaperCommand.h"

namespace corvina {

void WallpaperCommand::ChangeDesktopWallpaper1Click()
{
    unavailable("ChangeDesktopWallpaper1Click");
}
void WallpaperCommand::SetAsDesktopWallpaper1Click()
{
    unavailable("SetAsDesktopWallpaper1Click");
}

} // namespace corvina
