/*
 * Runs the gio command line tool synchronously and turns its outcome into a GioResult. runGio
 * starts gio with English messages and spins a local event loop until gio ends or a timer kills
 * it. Meanwhile it answers each prompt that gio writes to its standard output through a callback.
 * mount builds that callback from a MountRequest, list runs `gio mount -l` and parses its lines,
 * and unmount runs `gio mount -u`.
 */
#include "cvnview/browser/NetworkDrives.h"

#include "cvnview/browser/BrowserLog.h"

#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace corvina {

namespace {

// The line to write for a prompt of gio's, or nothing to close its input
// (gio then gives up instead of waiting for an answer).
using Answer = std::function<std::optional<QByteArray>(const QString &prompt)>;

// The error is empty only for exit code 0. Otherwise it is a timeout message, gio's trimmed
// standard error, or, when that is empty, the exit code. When output is given, it receives all
// standard output, even on failure.
GioResult runGio(const QStringList &arguments, int timeoutMs, const Answer &answer = {}, QString *output = nullptr)
{
    const QString program = GioMounts::program();
    if (program.isEmpty())
        return {QObject::tr("The program gio is not installed.")};
    QProcess gio;
    gio.setProgram(program);
    gio.setArguments(arguments);
    // Its prompts are recognised in English; texts keep the user's encoding.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL would override LC_MESSAGES, so it is dropped, and its value moves to LC_CTYPE unless
    // that is already set. For example, LC_ALL=de_DE.UTF-8 becomes LC_CTYPE=de_DE.UTF-8 with
    // LC_MESSAGES=C.
    if (env.contains(QStringLiteral("LC_ALL"))) {
        if (!env.contains(QStringLiteral("LC_CTYPE")))
            env.insert(QStringLiteral("LC_CTYPE"), env.value(QStringLiteral("LC_ALL")));
        env.remove(QStringLiteral("LC_ALL"));
    }
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    gio.setProcessEnvironment(env);

    // out keeps everything for the caller. sinceAnswer holds only what came after the last prompt,
    // so an answered prompt is not seen again in the tail.
    QByteArray out, sinceAnswer;
    QEventLoop loop;
    bool timedOut = false;
    QObject::connect(&gio, &QProcess::readyReadStandardOutput, &loop, [&] {
        const QByteArray chunk = gio.readAllStandardOutput();
        out += chunk;
        sinceAnswer += chunk;
        // A prompt is the unfinished last line, "Password: ".
        const QByteArray tail = sinceAnswer.mid(sinceAnswer.lastIndexOf('\n') + 1);
        if (!tail.endsWith(": "))
            return;
        sinceAnswer.clear();
        // With no callback, or when it returns nothing, standard input is closed and gio gives up
        // instead of hanging until the timeout.
        const std::optional<QByteArray> line = answer ? answer(QString::fromUtf8(tail)) : std::nullopt;
        if (line)
            gio.write(*line + '\n');
        else
            gio.closeWriteChannel();
    });
    // Quitting on finished also covers the timeout, since the killed process then finishes as
    // well.
    QObject::connect(&gio, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        gio.kill();
    });
    gio.start();
    // If gio fails to start, no timer or loop is used.
    if (!gio.waitForStarted())
        return {QObject::tr("gio could not be started: %1").arg(gio.errorString())};
    // Without a callback, input is closed at once, so any prompt makes gio fail.
    if (!answer)
        gio.closeWriteChannel();
    // The timer runs once over the whole call, prompts included.
    timer.start(timeoutMs);
    // The window is kept drawn, but takes no commands meanwhile.
    if (gio.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // This collects the exit status and any output that arrived after the last readyRead signal.
    gio.waitForFinished(1000);
    out += gio.readAllStandardOutput();
    if (output)
        *output = QString::fromUtf8(out);
    // This is checked before the exit status, because a killed gio has no usable exit code. The
    // message uses whole seconds, so 120000 ms gives 120.
    if (timedOut)
        return {QObject::tr("gio did not finish within %1 seconds.").arg(timeoutMs / 1000)};
    if (gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0)
        return {};
    QString message = QString::fromUtf8(gio.readAllStandardError()).trimmed();
    // The first two arguments are logged, e.g. "mount" and the location, or "mount" "--anonymous".
    // The password never appears, because it is never an argument.
    qCWarning(lcBrowser) << "gio" << arguments.first() << arguments.value(1) << "failed:" << message;
    if (message.isEmpty())
        message = QObject::tr("gio ended with code %1.").arg(gio.exitCode());
    return {message};
}

} // namespace

GioMounts::GioMounts(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

QString GioMounts::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("gio"));
}

// The check requires a strict parse, a scheme of at least two letters, a host, and a scheme other
// than file. "server/share" has no scheme or host, and "c:/x" has a one-letter scheme, so both are
// rejected.
std::optional<QString> GioMounts::locationError(const QString &location)
{
    const QUrl url(location.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().size() < 2 || url.host().isEmpty() || url.scheme() == QLatin1String("file"))
        return QObject::tr("\"%1\" is not a network location. Type it as smb://server/share or sftp://server/folder.")
            .arg(location);
    return std::nullopt;
}

// A password, user or domain is sent only when gio prompts for it, never on the command line.
GioResult GioMounts::mount(const MountRequest &request) const
{
    QStringList arguments{QStringLiteral("mount")};
    if (request.anonymous)
        arguments << QStringLiteral("--anonymous");
    arguments << request.location.trimmed();
    // Each question is answered once: asked again, the answer was wrong.
    QSet<QString> answered;
    const Answer answer = [&](const QString &prompt) -> std::optional<QByteArray> {
        static const struct {
            const char *word;
            QString MountRequest::*field;
        } fields[] = {
            {"Password", &MountRequest::password}, {"User", &MountRequest::user}, {"Domain", &MountRequest::domain}};
        // A prompt is matched by the word it starts with. Any prompt that matches no word, or was
        // already answered, gets nothing.
        for (const auto &f : fields) {
            const QString word = QLatin1String(f.word);
            if (prompt.startsWith(word) && !answered.contains(word)) {
                answered.insert(word);
                // An empty field is sent as an empty line.
                return (request.*(f.field)).toUtf8();
            }
        }
        return std::nullopt;
    };
    return runGio(arguments, m_timeoutMs, answer);
}

// On success the error is set empty. A failed run yields an empty list, even if gio printed
// something.
QList<NetworkMount> GioMounts::list(QString *error) const
{
    QString output;
    const GioResult result = runGio({QStringLiteral("mount"), QStringLiteral("-l")}, m_timeoutMs, {}, &output);
    if (error)
        *error = result.error;
    return result.ok() ? parseList(output) : QList<NetworkMount>();
}

GioResult GioMounts::unmount(const QString &uri) const
{
    return runGio({QStringLiteral("mount"), QStringLiteral("-u"), uri}, m_timeoutMs);
}

QList<NetworkMount> GioMounts::parseList(const QString &output)
{
    static const QRegularExpression line(QStringLiteral(R"(^\s*Mount\(\d+\):\s*(.*)\s->\s(\S.*)$)"));
    QList<NetworkMount> mounts;
    for (const QString &text : output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        const NetworkMount mount{match.captured(1).trimmed(), match.captured(2).trimmed()};
        // file: URIs are local disks and are dropped. The same name and URI listed twice is kept
        // once.
        if (!mount.uri.startsWith(QLatin1String("file:")) && !mounts.contains(mount))
            mounts << mount;
    }
    return mounts;
}

} // namespace corvina
