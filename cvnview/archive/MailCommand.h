#pragma once
// Sending files as mail attachments, from the selection or the list box.
// Later work fills them in; until then each reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class MailCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void Send1Click();
    void SendAsAttachments2Click();
};

} // namespace corvina
