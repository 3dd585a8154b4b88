#include "cvnview/shell/Startup.h"

#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/InstanceChannel.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/browser/BookmarkCommand.h"
#include "cvnview/browser/BookmarkForm.h"
#include "cvnview/browser/ShellRequestCommand.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/viewer/Player.h"

#include <QIcon>

namespace corvina {

namespace {

void tellAboutDamagedHive(const QString &hive, const QString &keptAs)
{
    Dialogs::warning(QObject::tr("The settings file %1 was damaged and could not be read completely.\n"
                                 "What could be read was kept; the damaged file was saved as %2.")
                         .arg(hive, keptAs));
}

} // namespace

Startup::Startup(const QStringList &arguments)
{
    // The application title captions message boxes; it is not the display
    // name, which the platform would append to every window title.
    Dialogs::setApplicationTitle(QLatin1String(BusyTitle));
    // Outside a desktop session no icon theme is chosen; take the one we install.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    setHiveDamageHandler(&tellAboutDamagedHive);

    m_main = std::make_unique<TMainForm>(arguments);
    Dialogs::setDefaultParent(m_main.get());

    auto *player = new TPlayer(m_main.get());
    m_main->setPlayer(player);
    Dialogs::setModalHooks([player] { player->PlayerNotOnTop(); }, [player] { player->PlayerOnTop(); });

    // The bookmark dialog holds the list; loading it builds the Bookmark menu's entries.
    auto *bookmarks = new TBookmarkForm(m_main->bookmarkCommand(), m_main.get());
    runGuarded([this, bookmarks] { m_main->bookmarkCommand().FormCreate(bookmarks); });

    new TOptForm(m_main.get(), 0);

    Dialogs::setApplicationTitle(QLatin1String(Title));
}

void Startup::serveInstanceChannel(InstanceServer &server)
{
    m_server = &server;
    ShellRequestCommand &requests = m_main->shellRequests();
    server.setHandler([&requests](const QByteArray &macro) { requests.SystemExecuteMacro(macro); });
    requests.setReady();
}

Startup::~Startup()
{
    if (m_server)
        m_server->setHandler({});
    // The hooks and the parent point into the windows that end here.
    Dialogs::setModalHooks({}, {});
    Dialogs::setDefaultParent(nullptr);
}

} // namespace corvina
