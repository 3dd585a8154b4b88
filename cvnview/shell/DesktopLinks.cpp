/*
 * Hands web and mail addresses to the desktop; when the desktop refuses one, the failure is logged
 * and an error box names the missing kind of program.
 */
#include "cvnview/shell/DesktopLinks.h"

#include "common/Dialogs.h"
#include "cvnview/shell/ShellLog.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace corvina {

bool openDesktopLink(const QUrl &url, QWidget *parent)
{
    if (QDesktopServices::openUrl(url))
        return true;
    qCWarning(lcShell) << "the desktop did not open" << url;
    const QString address = url.toDisplayString();
    // For mailto the message shows url.path(), the address without its scheme; other schemes show
    // the full display string.
    if (url.scheme() == QLatin1String("mailto"))
        Dialogs::error(QObject::tr("No mail program could be opened to write to %1.\nChoose your mail program as the "
                                   "default application for e-mail in your desktop's settings (Default "
                                   "Applications).")
                           .arg(url.path()),
                       parent);
    else
        Dialogs::error(QObject::tr("No web browser could be opened to show %1.\nChoose your web browser as the "
                                   "default application for the web in your desktop's settings (Default "
                                   "Applications).")
                           .arg(address),
                       parent);
    // False only after the user has been told, so callers need no message of their own.
    return false;
}

} // namespace corvina
