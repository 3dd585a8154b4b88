/*
 * Lets one running copy of the program own a per-user Unix socket, so later copies hand their
 * request to it instead of starting. claim() takes a file lock and first tries the socket as a
 * client. Only when nobody listens does it remove a stale socket file and start a ChannelWorker on
 * its own thread. Messages are frames: a 4-byte big-endian length that counts the type byte plus
 * the body, then the type, then the body. Each connection carries one request frame and at most
 * one answer. Received macros travel back to the InstanceServer's thread and wait in m_pending
 * until setHandler supplies a handler.
 */
#include "common/InstanceChannel.h"

#include "common/Logging.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvina {

namespace {

struct CommandName {
    ShellCommand command;
    const char *name;
};
// The one table mapping ShellCommand values to macro words, used both to build and to parse
// macros. parseSystemMacro lower-cases the word before comparing, so the names here must stay
// lower case.
constexpr CommandName kCommands[] = {
    {ShellCommand::Open, "open"},
    {ShellCommand::FastOpen, "fastopen"},
    {ShellCommand::Edit, "edit"},
    {ShellCommand::Print, "print"},
};

// A monotonic clock, so deadlines do not jump when the wall clock is changed.
qint64 nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits until fd is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, qint64 deadline)
{
    for (;;) {
        // The time left is recomputed on each pass, so a retry after EINTR waits only for the
        // remainder, not for the full timeout again.
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

QByteArray programFileBytes()
{
    char buffer[4096];
    // readlink adds no terminating NUL, so the returned count sets the length; a failure (-1)
    // gives an empty array.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

quint32 readLength(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    // Big-endian, matching frame(): the bytes 00 00 00 05 read as 5.
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// The lock around the connect-or-listen step.
class ClaimLock {
public:
    explicit ClaimLock(const QString &path)
    {
        // O_NOFOLLOW makes open fail when the lock path is a symbolic link; the lock is then
        // simply not held.
        m_fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        // Bounded: a copy stopped while holding it must not hang the others.
        const qint64 deadline = nowMs() + 5000;
        // Polls every 5 ms instead of blocking, and gives up after about 5 s or on any error other
        // than contention or interruption. A lock not taken leaves m_fd at -1, so held() is false.
        while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || nowMs() > deadline) {
                close(m_fd);
                m_fd = -1;
                return;
            }
            usleep(5000);
        }
    }
    ~ClaimLock()
    {
        if (m_fd >= 0)
            close(m_fd); // releases the lock
    }
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace

// Example: Open with /tmp/a.txt gives open("/tmp/a.txt"). The path goes in as it is, and a command
// missing from kCommands gives an empty macro.
QByteArray systemMacro(ShellCommand command, const QByteArray &path)
{
    for (const CommandName &c : kCommands) {
        if (c.command == command)
            return QByteArray(c.name) + "(\"" + path + "\")";
    }
    return QByteArray();
}

std::optional<ShellRequest> parseSystemMacro(const QByteArray &macro)
{
    if (macro.size() >= channel::MaxRequestSize)
        return std::nullopt;
    const qsizetype open = macro.indexOf("(\"");
    // The opening and closing marks must not share a quote: open(") is nothing.
    if (open <= 0 || !macro.endsWith("\")") || macro.size() < open + 4)
        return std::nullopt;
    const QByteArray word = macro.left(open).toLower();
    const QByteArray path = macro.mid(open + 2, macro.size() - open - 4);
    // Only absolute paths with no embedded NUL byte are accepted; the word match ignores case
    // because word was lower-cased.
    if (path.isEmpty() || path.front() != '/' || path.contains('\0'))
        return std::nullopt;
    for (const CommandName &c : kCommands) {
        if (word == c.name)
            return ShellRequest{c.command, path};
    }
    return std::nullopt;
}

namespace channel {

QByteArray frame(char type, const QByteArray &body)
{
    // The length counts the type byte too: a 3-byte body gives length 4 and an 8-byte frame.
    const quint32 length = quint32(body.size() + 1);
    QByteArray out;
    out.reserve(body.size() + 5);
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    out.append(type).append(body);
    return out;
}

QString Place::socketPath() const
{
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/cvnview-System");
}

QString Place::lockPath() const
{
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/cvnview-System.lock");
}

// Uses lstat, so a symbolic link counts as not a folder. With makePrivate it first creates the
// folder with mode 0700 (an existing one is accepted), then clears any group or other permission
// bits. Without makePrivate the folder is only checked.
bool checkOwnFolder(const QByteArray &path, bool makePrivate, QString *error)
{
    const QString shown = QFile::decodeName(path);
    if (makePrivate && mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot create %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st { };
    if (lstat(path.constData(), &st) != 0) {
        *error = QStringLiteral("cannot reach %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(shown);
        return false;
    }
    if (st.st_uid != geteuid()) {
        *error = QStringLiteral("%1 belongs to another user").arg(shown);
        return false;
    }
    if (makePrivate && (st.st_mode & 077) && chmod(path.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot make %1 private").arg(shown);
        return false;
    }
    return true;
}

Place place()
{
    Place p;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // An absolute XDG_RUNTIME_DIR is used as it is or not at all: if it fails the checks, p.folder
    // stays empty and the temp folder is not tried.
    if (runtime.startsWith('/')) {
        if (checkOwnFolder(runtime, false, &p.error))
            p.folder = QFile::decodeName(runtime);
        return p;
    }
    // For effective uid 1000 and temp path /tmp this gives /tmp/cvnview-1000.
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/cvnview-" + QByteArray::number(geteuid());
    if (checkOwnFolder(own, true, &p.error))
        p.folder = QFile::decodeName(own);
    return p;
}

bool peerIsSameUser(int socketFd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    // SO_PEERCRED reports the credentials of the connecting process. A failed call or a short
    // answer counts as another user.
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return false;
    return cred.uid == geteuid();
}

// Returns NoServer when no connection can be made for a reason other than a busy backlog. Returns
// Failed when a listener exists but sending or answering misses the deadline, or when the answer
// frame is malformed. Returns Answered with the answer's type byte and body in *answer.
SendResult request(const QString &socketPath, char type, const QByteArray &body, int timeoutMs, QByteArray *answer)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep room for the terminating NUL that the zeroed address supplies, hence >=.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return SendResult::NoServer;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The socket is non-blocking, so every wait goes through waitFor and one deadline covers
    // connect, send and receive together.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return SendResult::NoServer;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    const qint64 deadline = nowMs() + timeoutMs;

    // A full backlog says EAGAIN: the server is alive but busy, so retry.
    while (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return SendResult::NoServer;
        if (nowMs() > deadline)
            return SendResult::Failed;
        usleep(2000);
    }

    const QByteArray out = frame(type, body);
    qsizetype sent = 0;
    while (sent < out.size()) {
        // MSG_NOSIGNAL turns a peer that closed early into an EPIPE failure instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = send(fd, out.constData() + sent, size_t(out.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return SendResult::Failed;
        } else {
            return SendResult::Failed;
        }
    }

    QByteArray in;
    for (;;) {
        // Only the first frame is taken and any bytes after it are ignored. *answer gets the type
        // byte followed by the body, which is why callers test its first byte.
        if (in.size() >= 4) {
            const quint32 length = readLength(in.constData());
            if (length == 0 || length > quint32(MaxRequestSize))
                return SendResult::Failed;
            if (in.size() >= qsizetype(4 + length)) {
                if (answer)
                    *answer = in.mid(4, length);
                return SendResult::Answered;
            }
        }
        if (!waitFor(fd, POLLIN, deadline))
            return SendResult::Failed;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            in.append(buffer, n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            return SendResult::Failed;
    }
}

} // namespace channel

channel::SendResult handOverMacro(const QByteArray &macro, int timeoutMs)
{
    const channel::Place p = channel::place();
    if (p.folder.isEmpty())
        return channel::SendResult::NoServer;
    QByteArray answer;
    const auto r = channel::request(p.socketPath(), channel::ExecuteMacro, macro, timeoutMs, &answer);
    // An answer of any other type means the listener did not take the macro, so it counts as
    // Failed.
    if (r == channel::SendResult::Answered && !answer.startsWith(channel::Acknowledged))
        return channel::SendResult::Failed;
    return r;
}

std::optional<QByteArray> runningProgramPath(int timeoutMs)
{
    const channel::Place p = channel::place();
    if (p.folder.isEmpty())
        return std::nullopt;
    QByteArray answer;
    if (channel::request(p.socketPath(), channel::AskProgramPath, QByteArray(), timeoutMs, &answer)
            != channel::SendResult::Answered
        || !answer.startsWith(channel::ProgramPath))
        return std::nullopt;
    // Drops the type byte, leaving the listener's program path bytes.
    return answer.mid(1);
}

void holdProgramFileLock()
{
    // Once the program file is open, later calls do nothing. The shared lock lasts for the life of
    // the process because fd is never closed; programFileInUse() in another process sees it by
    // failing to take an exclusive lock.
    static int fd = -1;
    if (fd >= 0)
        return;
    fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) != 0)
        qCWarning(lcCommon) << "no lock on the program file:" << std::strerror(errno);
}

bool programFileInUse(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK counts as in use; a file that cannot be opened, or a lock that fails for
    // another reason, reads as not in use. Closing fd releases the exclusive lock if it was taken.
    const bool inUse = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return inUse;
}

// ---- the listening side -------------------------------------------------

// Lives in the channel's thread: accepts, reads one frame per connection,
// answers and passes macros on.
class ChannelWorker : public QObject {
public:
    ChannelWorker(int silenceMs, QByteArray programPath, std::function<void(const QByteArray &)> deliver)
        : m_silenceMs(silenceMs)
        , m_programPath(std::move(programPath))
        , m_deliver(std::move(deliver))
    {
    }

    bool listen(const QString &path, QString *error)
    {
        m_server = new QLocalServer(this);
        // UserAccessOption limits the socket to its owner.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(path)) {
            *error = m_server->errorString();
            return false;
        }
        // The folder is private already; the socket is made private too.
        chmod(QFile::encodeName(path).constData(), 0600);
        connect(m_server, &QLocalServer::newConnection, this, &ChannelWorker::accept);
        return true;
    }

    void stop()
    {
        if (m_server)
            m_server->close(); // removes the socket file
        delete m_server;
        m_server = nullptr;
    }

private:
    void accept()
    {
        // Drains every pending connection for each signal; a connection from another uid is
        // dropped before any byte is read.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            if (!channel::peerIsSameUser(int(socket->socketDescriptor()))) {
                qCWarning(lcCommon) << "channel: refused a connection of another user";
                socket->abort();
                socket->deleteLater();
                continue;
            }
            serve(socket);
        }
    }

    void serve(QLocalSocket *socket)
    {
        // A single-shot timer aborts a connection that has not sent a whole frame within
        // m_silenceMs. Because it is a child of the socket, it goes away with it.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] {
            qCWarning(lcCommon) << "channel: closed a silent connection";
            socket->abort();
        });
        timer->start(m_silenceMs);
        // Shared by the readyRead lambda across calls, because a frame may arrive over several
        // readyRead signals.
        auto data = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, timer, data, done] {
            if (*done) {
                socket->readAll();
                return;
            }
            // Read no further than the frame: its header says how far.
            qsizetype want = 4;
            if (data->size() >= 4)
                want = 4 + qsizetype(readLength(data->constData()));
            while (data->size() < want && socket->bytesAvailable() > 0) {
                data->append(socket->read(want - data->size()));
                // The length is checked as soon as the header is complete, so a zero or oversized
                // length is refused before any body byte is read.
                if (data->size() == 4) {
                    const quint32 length = readLength(data->constData());
                    if (length == 0 || length > quint32(channel::MaxRequestSize)) {
                        qCWarning(lcCommon) << "channel: refused a request of" << length << "bytes";
                        *done = true;
                        socket->abort();
                        return;
                    }
                    want = 4 + qsizetype(length);
                }
            }
            if (data->size() < 4 || data->size() < want)
                return;
            *done = true;
            timer->stop();
            // Here size >= want >= 5, because the length is at least 1, so the type byte exists.
            const char type = data->at(4);
            const QByteArray body = data->mid(5);
            if (type == channel::ExecuteMacro) {
                m_deliver(body);
                socket->write(channel::frame(channel::Acknowledged, QByteArray()));
            } else if (type == channel::AskProgramPath) {
                socket->write(channel::frame(channel::ProgramPath, m_programPath));
            }
            socket->disconnectFromServer();
        });
    }

    QLocalServer *m_server = nullptr;
    int m_silenceMs;
    QByteArray m_programPath;
    std::function<void(const QByteArray &)> m_deliver;
};

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
{
}

InstanceServer::~InstanceServer()
{
    // The server must be closed on its own thread, so this blocks until stop() has run there. The
    // worker has no Qt parent and is deleted only after the thread has finished.
    if (m_thread) {
        QMetaObject::invokeMethod(
            m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
    }
}

void InstanceServer::setSocketPath(const QString &path)
{
    // Takes effect only when called before claim(), which otherwise looks up the place itself.
    m_socketPath = path;
    m_lockPath = path + QStringLiteral(".lock");
}

void InstanceServer::setSilenceTimeout(int ms)
{
    m_silenceMs = ms;
}

InstanceServer::Claim InstanceServer::claim(const QByteArray &macro)
{
    if (m_socketPath.isEmpty()) {
        const channel::Place p = channel::place();
        if (p.folder.isEmpty()) {
            m_error = p.error;
            qCWarning(lcCommon) << "channel unavailable:" << m_error;
            return Claim::Unavailable;
        }
        m_socketPath = p.socketPath();
        m_lockPath = p.lockPath();
    }
    // The lock spans the probe and the start of listening, so two copies started together cannot
    // both find no server and both listen. It is released when claim() returns.
    const ClaimLock lock(m_lockPath);
    if (!lock.held())
        qCWarning(lcCommon) << "channel: no claim lock; going on without";

    QByteArray answer;
    // With no macro, the probe only asks for the program path and allows 3 s; a macro is sent for
    // execution and allowed 10 s.
    const auto live = macro.isEmpty()
        ? channel::request(m_socketPath, channel::AskProgramPath, QByteArray(), 3000, &answer)
        : channel::request(m_socketPath, channel::ExecuteMacro, macro, 10000, &answer);
    if (live == channel::SendResult::Answered)
        return macro.isEmpty() ? Claim::ServedElsewhere : Claim::HandedOver;
    if (live == channel::SendResult::Failed) {
        // Something listens but does not answer: leave its socket alone.
        m_error = QStringLiteral("the running copy does not answer");
        return Claim::Unavailable;
    }

    // Nobody listens: a socket file left by a crash goes.
    QLocalServer::removeServer(m_socketPath);
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("cvnview channel"));
    // The worker stops before this object goes, so `this` outlives every call.
    m_worker = new ChannelWorker(m_silenceMs, programFileBytes(), [this](const QByteArray &received) {
        QMetaObject::invokeMethod(
            this, [this, received] { deliver(received); }, Qt::QueuedConnection);
    });
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    // Blocking until listen() has run on the worker thread guarantees that m_listening and m_error
    // are set before they are read below.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_listening = m_worker->listen(m_socketPath, &m_error); }, Qt::BlockingQueuedConnection);
    if (!m_listening) {
        qCWarning(lcCommon) << "channel: cannot listen on" << m_socketPath << m_error;
        return Claim::Unavailable;
    }
    return Claim::Listening;
}

bool InstanceServer::isListening() const
{
    return m_listening;
}

void InstanceServer::setHandler(std::function<void(const QByteArray &)> handler)
{
    // A new handler first replays every macro queued while none existed, in arrival order. Setting
    // a null handler makes later macros queue again.
    m_handler = std::move(handler);
    if (!m_handler)
        return;
    const QList<QByteArray> pending = std::exchange(m_pending, {});
    for (const QByteArray &macro : pending)
        m_handler(macro);
}

void InstanceServer::deliver(const QByteArray &macro)
{
    if (m_handler)
        m_handler(macro);
    else
        m_pending.append(macro);
}

} // namespace corvina
