#pragma once
// The desktop's file manager, asked over the session bus to show folders.
// An interface so the commands can be tested without a desktop.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace corvina {

class FileManagerBus {
public:
    virtual ~FileManagerBus() = default;
    // Asks for windows on the folders (file: URIs). done runs later on this
    // thread with an empty text, or the reason the request failed.
    virtual void showFolders(const QStringList &uris, std::function<void(const QString &error)> done) = 0;
};

// org.freedesktop.FileManager1 on the session bus, asked without waiting.
class DBusFileManager : public FileManagerBus {
public:
    // A file manager that does not answer within timeoutMs counts as none.
    explicit DBusFileManager(int timeoutMs = 3000);
    void showFolders(const QStringList &uris, std::function<void(const QString &error)> done) override;

private:
    int m_timeoutMs;
    QObject m_pending; // owns the calls in flight; they end with it
};

} // namespace corvina
