#pragma once
// Sending files as mail attachments, from the selection or the list box:
// the mail dialog's opening and the work of its buttons. The message goes
// to the user's mail program through a MailTransport.

#include "common/CommandHost.h"

#include <memory>

namespace corvina {

class MailTransport;
class TMailForm;

class MailCommand : public HostedCommand {
public:
    explicit MailCommand(CommandHost &host);
    ~MailCommand() override;
    void setTransport(std::unique_ptr<MailTransport> transport);

    // Opens the dialog with the files of the operation source.
    void Send1Click();
    // The same over every list box entry.
    void SendAsAttachments2Click();

    // The dialog's buttons and keys.
    void BtnBrowseClick(TMailForm &form);
    // Also Delete in the attachment list.
    void BtnRemoveClick(TMailForm &form);
    // Hands the message over; the fields empty once the mail program has
    // it and stay as they are on any failure.
    void BtnSendClick(TMailForm &form);

private:
    std::unique_ptr<MailTransport> m_transport;
};

} // namespace corvina
