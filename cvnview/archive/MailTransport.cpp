/*
 * Builds a mailto URI from a MailMessage, starts xdg-email on it with posix_spawn and turns the
 * outcome into a MailResult that carries Simple MAPI codes. mapiDescription and mapiErrorText turn
 * such codes into text, and attachmentProblem checks one file before a message is built. send runs
 * the child in its own session with stdin from /dev/null. It then polls waitpid from a local event
 * loop for up to handOverMs. A child that has ended has its exit status mapped; one still running
 * is passed to Reaper, which polls it once a second until it has been reaped.
 */
#include "cvnview/archive/MailTransport.h"

#include "cvnview/archive/ArchiveLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed unchanged to posix_spawn so xdg-email sees the same variables as
// this program.
extern char **environ;

namespace corvina {

// Looks the code up as an index into the table; a nullptr slot or an index outside it gives an
// empty string, e.g. 11 gives "Attachment Not Found" and 7 gives "".
QString mapiDescription(int code)
{
    static const char *const texts[] = {
        nullptr,
        nullptr,
        "General Failure",
        "Login Failure",
        "Disk Full",
        "Insufficient Memory",
        "Access Denied",
        nullptr,
        "Too Many Sessions",
        "Too Many Files",
        "Too Many Recipients",
        "Attachment Not Found",
        "Attachment Open Failure",
        "Attachment Write Failure",
        "Unknown Recipient",
        "Bad Recipient Type",
        "No Messages",
        "Invalid Message",
        "Text Too Large",
        "Invalid Session",
        "Type Not Supported",
        "Ambiguous Recipient",
        "Message In Use",
        "Network Failure",
        "Invalid Edit Fields",
        "Invalid Recipients",
        "Feature Not Supported",
    };
    if (code < 0 || code >= int(std::size(texts)) || !texts[code])
        return {};
    return QLatin1String(texts[code]);
}

QString mapiErrorText(int code)
{
    // For 11 this gives "MAPI: Attachment Not Found. ErrorCode = 11"; for a code with no text,
    // such as 7, the description part is empty: "MAPI: . ErrorCode = 7".
    return QStringLiteral("MAPI: %1. ErrorCode = %2").arg(mapiDescription(code)).arg(code);
}

int attachmentProblem(const QByteArray &path)
{
    struct stat st { };
    // A failing stat counts as an open failure only for EACCES; any other error, such as ENOENT,
    // counts as not found.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return errno == EACCES ? MapiAttachmentOpenFailure : MapiAttachmentNotFound;
    // A pipe or device is never opened: reading one could block or consume it.
    if (!S_ISREG(st.st_mode))
        return MapiAttachmentOpenFailure;
    // Opening read-only proves read permission; the descriptor is closed at once and nothing is
    // read, and O_CLOEXEC keeps it out of any child spawned meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return MapiAttachmentOpenFailure;
    ::close(fd);
    return MapiSuccess;
}

namespace {

// Percent-encodes everything but letters, digits, ".", "_", "~", "@" and
// "/": a "-" is encoded too, so no value can start like an option where a
// mail program's helper splits the URI again.
QByteArray encodeValue(const QByteArray &value)
{
    // Example: "a-b c" becomes "a%2Db%20c", while "x@y/z" is left as it is.
    return value.toPercentEncoding("@/", "-");
}

// Thunderbird's compose line quotes its attachment list in '...' and splits
// it at commas; a file URL carries both characters encoded.
QByteArray attachValue(const QByteArray &path)
{
    if (!path.contains(',') && !path.contains('\''))
        return path;
    return "file://" + path.toPercentEncoding("/");
}

QByteArray crlf(const QString &text)
{
    // The order matters: CRLF first becomes LF, then a lone CR becomes LF, then every LF becomes
    // CRLF. "a\r\nb\rc\nd" ends as "a\r\nb\r\nc\r\nd"; turning CR into LF first would have doubled
    // the CRLF line end.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toUtf8();
}

// Children that outlived the hand-over wait: reaped once they end, never
// stopped.
class Reaper : public QObject {
public:
    // One Reaper is made lazily and parented to the application when one exists; its timer starts
    // only when it is idle.
    static void adopt(pid_t pid)
    {
        static Reaper *reaper = nullptr;
        if (!reaper) {
            reaper = new Reaper;
            if (QCoreApplication::instance())
                reaper->setParent(QCoreApplication::instance());
        }
        reaper->m_pids.append(pid);
        if (!reaper->m_timer.isActive())
            reaper->m_timer.start();
    }

private:
    Reaper()
    {
        m_timer.setInterval(1000);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // With WNOHANG, waitpid returns 0 while the child still runs and non-zero once it has
            // been reaped or on error; either way that pid is dropped.
            m_pids.removeIf([](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
            if (m_pids.isEmpty())
                m_timer.stop();
        });
    }
    QTimer m_timer;
    QList<pid_t> m_pids;
};

// A signal gives a general failure; exit codes 2, 5 and 3 map to not found, open failure and no
// mail program, and any other non-zero code is a general failure.
MailResult fromExitStatus(int status)
{
    if (WIFSIGNALED(status))
        return MailResult::failed(MapiGeneralFailure,
                                  QStringLiteral("xdg-email ended by signal %1").arg(WTERMSIG(status)));
    const int code = WEXITSTATUS(status);
    switch (code) {
    case 0: return {};
    case 2: return MailResult::failed(MapiAttachmentNotFound, QStringLiteral("xdg-email: a file is missing"));
    case 5: return MailResult::failed(MapiAttachmentOpenFailure, QStringLiteral("xdg-email: a file cannot be read"));
    case 3: return {MailResult::NoMailProgram, 0, QStringLiteral("xdg-email: no method available")};
    default: return MailResult::failed(MapiGeneralFailure, QStringLiteral("xdg-email exited with %1").arg(code));
    }
}

} // namespace

QByteArray mailtoUri(const MailMessage &message)
{
    QList<QByteArray> fields;
    auto addLines = [&fields](const char *name, const QStringList &lines) {
        for (const QString &line : lines) {
            const QString address = line.trimmed();
            if (!address.isEmpty())
                fields.append(name + ('=' + encodeValue(address.toUtf8())));
        }
    };
    addLines("to", message.to);
    addLines("cc", message.cc);
    if (!message.subject.isEmpty())
        fields.append("subject=" + encodeValue(message.subject.toUtf8()));
    if (!message.body.isEmpty())
        fields.append("body=" + encodeValue(crlf(message.body)));
    for (const QByteArray &path : message.attachments)
        fields.append("attach=" + encodeValue(attachValue(path)));
    return "mailto:?" + fields.join('&');
}

XdgEmailTransport::XdgEmailTransport(int handOverMs)
    : m_handOverMs(handOverMs)
{
}

MailResult XdgEmailTransport::send(const MailMessage &message)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return {MailResult::NoMailProgram, 0, QStringLiteral("xdg-email not found")};
    const QByteArray path = QFile::encodeName(program);
    // These are mutable copies because argv needs char pointers; they must outlive the posix_spawn
    // call.
    QByteArray option("--utf8");
    QByteArray uri = mailtoUri(message);
    char *argv[] = {const_cast<char *>(path.constData()), option.data(), uri.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads /dev/null instead of this process's stdin.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session, default signal handling: closing us or our terminal
    // leaves a mail program that is still open alone.
    sigset_t none, all;
    // The child gets an empty signal mask, and every signal goes back to its default action
    // instead of any ignored disposition being inherited.
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The whole body travels in the one URI argument, so an overlong message shows up here as
    // E2BIG.
    if (error == E2BIG)
        return MailResult::failed(MapiTextTooLarge, QStringLiteral("the message is longer than one argument may be"));
    // A program that cannot be run counts as no mail program, not as a failure of this message.
    if (error == ENOENT || error == EACCES || error == ENOEXEC)
        return {MailResult::NoMailProgram, 0, QString::fromLocal8Bit(std::strerror(error))};
    if (error != 0)
        return MailResult::failed(MapiGeneralFailure, QString::fromLocal8Bit(std::strerror(error)));

    // Wait for the hand-over, painting but taking no input meanwhile.
    int status = 0;
    // An immediate check first; a child that has already ended skips the event loop.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) {
        // Polls every 20 ms until the child ends or handOverMs has passed; user input is held back
        // meanwhile so the dialog cannot be used again mid-send.
        QEventLoop loop;
        QTimer poll;
        const QDeadlineTimer deadline(m_handOverMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            done = ::waitpid(pid, &status, WNOHANG);
            if (done != 0 || deadline.hasExpired())
                loop.quit();
        });
        poll.start(20);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Still running at the deadline: the message counts as handed over, and the child is left to
    // Reaper so it does not stay a zombie.
    if (done == 0) {
        qCInfo(lcArchive) << "the mail program is still open; counted as handed over";
        Reaper::adopt(pid);
        return {};
    }
    if (done < 0)
        return MailResult::failed(MapiGeneralFailure, QString::fromLocal8Bit(std::strerror(errno)));
    const MailResult result = fromExitStatus(status);
    // Only results other than a handover are logged.
    if (result.kind != MailResult::HandedOver)
        qCWarning(lcArchive) << result.detail;
    return result;
}

} // namespace corvina
