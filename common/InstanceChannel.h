#pragma once
// The single-instance channel of cvnview: the "cvnview" service, topic
// "System". The first copy listens on a per-user local socket; a later
// `cvnview FILE` hands the running copy one macro line such as
// open("/path/file") and exits. setup asks the same socket for the running
// program's path, and every copy holds a shared lock on its program file.
//
// Wire format: each request and answer is one frame, a 4-byte big-endian
// length and that many bytes: a type byte and its body. One request per
// connection.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace corvina {

enum class ShellCommand { Open, FastOpen, Edit, Print };

struct ShellRequest {
    ShellCommand command = ShellCommand::Open;
    QByteArray path; // the path's own bytes, absolute
    bool operator==(const ShellRequest &) const = default;
};

// The macro line of a request: command("path"), the path's bytes unchanged.
QByteArray systemMacro(ShellCommand command, const QByteArray &path);
// Accepts exactly command("path"): one of open, fastopen, edit, print in
// any letter case, an absolute path without NUL bytes, nothing before or
// after. Everything else is nothing.
std::optional<ShellRequest> parseSystemMacro(const QByteArray &macro);

namespace channel {

// The largest frame body a server reads; a longer one is refused and the
// connection closed.
constexpr int MaxRequestSize = 64 * 1024;
// A connection that has not sent its whole request by then is closed.
constexpr int DefaultSilenceTimeoutMs = 5000;

// Frame types.
constexpr char ExecuteMacro = 'X';
constexpr char AskProgramPath = 'P';
constexpr char Acknowledged = 'A';
constexpr char ProgramPath = 'P';

QByteArray frame(char type, const QByteArray &body);

// Where the socket and its lock file live: $XDG_RUNTIME_DIR when set, else
// a private folder "cvnview-UID" in the temporary folder. Empty (with the
// reason) when the folder is another user's or not a plain folder.
struct Place {
    QString folder;
    QString error;
    QString socketPath() const;
    QString lockPath() const;
};
Place place();

// True when the folder exists as a real folder (not a link) owned by us.
// With `makePrivate` it is created when missing and set to mode 0700.
bool checkOwnFolder(const QByteArray &path, bool makePrivate, QString *error);
// The peer of a connected local socket runs as our own user.
bool peerIsSameUser(int socketFd);

enum class SendResult {
    Answered,
    NoServer, // no socket, or nobody listening on it
    Failed, // connected, but no answer in time
};
// Sends one request frame to the socket at `socketPath` and reads the
// answer frame. Plain POSIX calls: this runs before any Qt application
// object exists, and setup uses it too.
SendResult request(const QString &socketPath, char type, const QByteArray &body, int timeoutMs, QByteArray *answer);

} // namespace channel

// Hands the macro to the running copy; Answered once it acknowledged.
channel::SendResult handOverMacro(const QByteArray &macro, int timeoutMs = 10000);
// The program file of the running copy, when one answers.
std::optional<QByteArray> runningProgramPath(int timeoutMs = 2000);

// Takes a shared lock on the running program's file and keeps it open (not
// inherited by programs it starts) until the process ends.
void holdProgramFileLock();
// True while some process holds a lock on that program file, i.e. a copy of
// it runs.
bool programFileInUse(const QString &path);

class ChannelWorker;

// The listening side. Connections are served in a thread of their own, so
// an acknowledgement never waits for the windows; the macros reach the
// handler in the thread that made the server, in arrival order.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Listening, // this copy serves the channel
        HandedOver, // a running copy took the macro
        ServedElsewhere, // a running copy serves and there was no macro to hand
        Unavailable, // no safe place, or the socket could not be made
    };

    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // For tests: where to listen instead of the usual place, and how long a
    // silent connection may stay. Call before claim().
    void setSocketPath(const QString &path);
    void setSilenceTimeout(int ms);

    // Under the lock file: a live server gets `macro` (when not empty);
    // else a stale socket is removed and this copy listens. Copies started
    // at once thus end with exactly one server.
    Claim claim(const QByteArray &macro = QByteArray());
    bool isListening() const;
    QString socketPath() const { return m_socketPath; }
    QString errorString() const { return m_error; }

    // Macros received before a handler is set wait for it.
    void setHandler(std::function<void(const QByteArray &macro)> handler);

private:
    void deliver(const QByteArray &macro);

    QString m_socketPath;
    QString m_lockPath;
    QString m_error;
    int m_silenceMs = channel::DefaultSilenceTimeoutMs;
    bool m_listening = false;
    std::unique_ptr<QThread> m_thread;
    ChannelWorker *m_worker = nullptr;
    std::function<void(const QByteArray &)> m_handler;
    QList<QByteArray> m_pending;
};

} // namespace corvina
