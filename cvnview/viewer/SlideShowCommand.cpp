#include "cvnview/viewer/SlideShowCommand.h"

namespace corvina {

void SlideShowCommand::SlideShow1Click()
{
    unavailable("SlideShow1Click");
}
void SlideShowCommand::SlideShow2Click()
{
    unavailable("SlideShow2Click");
}

} // namespace corvina
