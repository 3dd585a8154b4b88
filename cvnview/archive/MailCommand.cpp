#include "cvnview/archive/MailCommand.h"

namespace corvina {

void MailCommand::Send1Click()
{
    unavailable("Send1Click");
}
void MailCommand::SendAsAttachments2Click()
{
    unavailable("SendAsAttachments2Click");
}

} // namespace corvina
