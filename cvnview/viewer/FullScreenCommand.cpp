#include "cvnview/viewer/FullScreenCommand.h"

namespace corvina {

void FullScreenCommand::FullScreen1Click()
{
    unavailable("FullScreen1Click");
}

} // namespace corvina
