#include "cvnview/shell/HelpCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/ProjectInfo.h"
#include "cvnview/shell/AboutForm.h"
#include "cvnview/shell/DesktopLinks.h"

#include <QUrl>

namespace corvina {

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
