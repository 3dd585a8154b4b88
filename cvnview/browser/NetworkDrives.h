#pragma once
// Network locations (smb://, sftp://, ...) mounted, listed and unmounted
// through the desktop's `gio mount`. The password goes to gio's standard
// input when it asks, never into its arguments, where any user could read
// it in the process list.

#include <QList>
#include <QString>
#include <optional>

namespace corvina {

struct MountRequest {
    QString location;
    QString user;
    QString domain;
    QString password;
    bool anonymous = false;
};

struct NetworkMount {
    QString name;
    QString uri;

    bool operator==(const NetworkMount &) const = default;
};

// What gio did: nothing in error when it succeeded, else its own message.
struct GioResult {
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class GioMounts {
public:
    // A gio that neither finishes nor asks within timeoutMs is stopped.
    explicit GioMounts(int timeoutMs = 120000);

    // The gio program on PATH; empty when it is not installed.
    static QString program();
    // Why location cannot be mounted as it is ("server/share" lacks its
    // scheme); nothing when it can be tried.
    static std::optional<QString> locationError(const QString &location);

    GioResult mount(const MountRequest &request) const;
    // The mounted network locations (local disks left out).
    QList<NetworkMount> list(QString *error) const;
    GioResult unmount(const QString &uri) const;

    // Lines of `gio mount -l`.
    static QList<NetworkMount> parseList(const QString &output);

private:
    int m_timeoutMs;
};

} // namespace corvina
