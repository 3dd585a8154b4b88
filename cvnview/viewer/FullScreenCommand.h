#pragma once
// The full-screen view of the current image. Later work fills it in; until
// then it reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class FullScreenCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void FullScreen1Click();
};

} // namespace corvina
