#pragma once
// Slide shows over the folder's images or the list box's entries. Later
// work fills them in; until then each reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class SlideShowCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void SlideShow1Click();
    void SlideShow2Click();
};

} // namespace corvina
