#include "cvnview/shell/HelpCommand.h"

namespace corvina {

void HelpCommand::HelpTopics1Click()
{
    unavailable("HelpTopics1Click");
}
void HelpCommand::SearchHelpOn1Click()
{
    unavailable("SearchHelpOn1Click");
}
void HelpCommand::Overview1Click()
{
    unavailable("Overview1Click");
}
void HelpCommand::GettingStarted1Click()
{
    unavailable("GettingStarted1Click");
}
void HelpCommand::KeyboardShortcuts1Click()
{
    unavailable("KeyboardShortcuts1Click");
}
void HelpCommand::VisitMyWebSite1Click()
{
    unavailable("VisitMyWebSite1Click");
}
void HelpCommand::EmailMe1Click()
{
    unavailable("EmailMe1Click");
}
void HelpCommand::About1Click()
{
    unavailable("About1Click");
}

} // namespace corvina
