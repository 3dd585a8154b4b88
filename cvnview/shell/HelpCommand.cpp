#include "cvnview/shell/HelpCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/ProjectInfo.h"
#include "cvnview/shell/AboutForm.h"
#include "cvnview/shell/DesktopLinks.h"

#include <QUrl>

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
    openDesktopLink(QUrl(projectWebSite()), m_host.dialogParent());
}
void HelpCommand::EmailMe1Click()
{
    openDesktopLink(QUrl(projectMailUrl()), m_host.dialogParent());
}
void HelpCommand::About1Click()
{
    // A fresh box each time; the player steps aside while it is open.
    TAbout about(m_host.dialogParent());
    about.FormCreate();
    about.setUsageCount(m_host.appState().usageCounter);
    Dialogs::exec(&about);
}

} // namespace corvina
