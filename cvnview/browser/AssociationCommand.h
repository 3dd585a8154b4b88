#pragma once
// File type associations: image and sound types opened by cvnview. Later
// work fills it in; until then it reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class AssociationCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void AssociateFileTypes1Click();
};

} // namespace corvina
