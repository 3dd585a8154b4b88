/*
 * Asks the desktop's file manager over the session bus to show folders, without blocking.
 * showFolders sends a single ShowFolders call carrying the URIs. The answer reaches done from the
 * event loop: an empty text on success, or the bus's error text on failure. A missing session bus
 * is reported through done at once, before showFolders returns.
 */
#include "cvnview/browser/FileManagerBus.h"

#include "cvnview/browser/BrowserLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace corvina {

DBusFileManager::DBusFileManager(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

void DBusFileManager::showFolders(const QStringList &uris, std::function<void(const QString &error)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // A fixed text stands in when the connection carries no error of its own.
        done(bus.lastError().isValid() ? bus.lastError().message() : QObject::tr("There is no session bus."));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << uris << QString(); // no startup notification id
    // Parenting the watcher to m_pending ties it to this object: destroying the object deletes any
    // watcher still pending. Because m_pending is also the connection's context, done is not
    // called after that.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, m_timeoutMs), &m_pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_pending,
                     [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         // The watcher is emitting this very signal, so it is deleted later rather
                         // than here.
                         finished->deleteLater();
                         if (!finished->isError()) {
                             done({});
                             return;
                         }
                         const QDBusError error = finished->error();
                         qCInfo(lcBrowser) << "file manager over D-Bus:" << error.name() << error.message();
                         // An error without a message is reported by its name instead.
                         done(error.message().isEmpty() ? error.name() : error.message());
                     });
}

} // namespace corvina
