// The single-instance channel: the strict macro parser, and the real server
// on a real local socket, spoken to with the real client and with raw
// sockets that misbehave.

#include "common/InstanceChannel.h"
#include "tests/support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvina;

// Tests the single-instance channel in two layers: parseSystemMacro and systemMacro are checked as
// pure functions over byte strings, and InstanceServer is run listening on a real Unix socket in a
// temporary folder. Each server test builds a Served, which claims the socket, installs a handler
// that appends every delivered macro to a list, and talks to it through channel::request.
// Misbehaving clients are raw sockets from rawConnect that write frames built by hand with
// header(), and closedWithin watches them to see the server drop them. Handler results are awaited
// with QTRY_* rather than read at once. The macro below lets QTest carry
// std::optional<ShellRequest> as a data column.
Q_DECLARE_METATYPE(std::optional<ShellRequest>)

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

// A raw connection to the socket, for clients that break the rules.
int rawConnect(const QString &path)
{
    // Returns -1 when connect fails, so callers must check before using the descriptor; the
    // zero-initialised sockaddr_un supplies the terminating NUL after the copied path as long as
    // the path is shorter than sun_path.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the peer closed the connection within the time.
bool closedWithin(int fd, int ms)
{
    // poll reports the socket ready both when data arrives and when the peer hangs up, so a
    // single-byte recv tells the two apart: 0 means end of stream, -1 an error, and 1 means the
    // peer sent data and is still open. A timeout or poll error counts as not closed.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return false;
    char c;
    return recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

QByteArray header(quint32 length)
{
    // Builds the four-byte big-endian length prefix of a frame by hand, so tests can announce any
    // length without a body; header(40) gives the bytes 00 00 00 28.
    return QByteArray(1, char(length >> 24)) + char(length >> 16) + char(length >> 8) + char(length);
}

// A listening server in a private folder that records the macros it gets.
struct Served {
    // The member order matters here: folder is declared before server, so it already exists when
    // the socket path is set and is only removed after the server has been destroyed.
    Served()
    {
        server.setSocketPath(folder.filePath(QStringLiteral("sock")));
        // Kept short, in milliseconds, so the timeout test sees idle connections closed within its
        // three-second wait.
        server.setSilenceTimeout(300);
    }
    bool listen()
    {
        // Anything but Listening (handed over, served elsewhere, unavailable) makes the fixture
        // unusable, and the handler is only installed once this process owns the socket.
        if (server.claim() != InstanceServer::Claim::Listening)
            return false;
        server.setHandler([this](const QByteArray &macro) { received << macro; });
        return true;
    }
    channel::SendResult send(const QByteArray &macro, QByteArray *answer = nullptr)
    {
        QByteArray a;
        // Uses the real client with a three-second timeout; the answer is copied out only when the
        // caller asked for it.
        const auto r = channel::request(server.socketPath(), channel::ExecuteMacro, macro, 3000, &a);
        if (answer)
            *answer = a;
        return r;
    }

    QTemporaryDir folder;
    InstanceServer server;
    QList<QByteArray> received;
};

} // namespace

class TestInstanceChannel : public QObject {
    Q_OBJECT
private slots:
    void parser_data();
    void parser();
    void macroRoundTrip();

    void handsOverAndAcknowledges();
    void macrosWaitForTheHandler();
    void answersProgramPath();
    void requestSizeLimit();
    void silentConnectionTimesOut();
    void randomLines();
    void staleSocketReplaced();
    void secondClaimHandsOver();
    void otherUsersPeerRefused();

    void folderChecks();
    void unsafeFolderLeavesChannelOff();
    void programFileLock();
};

void TestInstanceChannel::parser_data()
{
    QTest::addColumn<QByteArray>("macro");
    QTest::addColumn<std::optional<ShellRequest>>("expected");
    const auto req = [](ShellCommand c, const char *path) {
        return std::optional<ShellRequest>(ShellRequest{c, QByteArray(path)});
    };
    const std::optional<ShellRequest> none;

    // Command words match in any letter case and map to their ShellCommand; the path between the
    // quotes is returned as raw bytes.
    QTest::newRow("open") << QByteArray("open(\"/p/a.jpg\")") << req(ShellCommand::Open, "/p/a.jpg");
    QTest::newRow("FASTOPEN upper") << QByteArray("FASTOPEN(\"/p/a.jpg\")") << req(ShellCommand::FastOpen, "/p/a.jpg");
    QTest::newRow("Edit mixed") << QByteArray("Edit(\"/p/a.jpg\")") << req(ShellCommand::Edit, "/p/a.jpg");
    QTest::newRow("print") << QByteArray("print(\"/p/a.jpg\")") << req(ShellCommand::Print, "/p/a.jpg");
    // The path is never upper-cased or otherwise touched.
    QTest::newRow("path case kept") << QByteArray("OPEN(\"/Pics/cat.Jpg\")")
                                    << req(ShellCommand::Open, "/Pics/cat.Jpg");
    // The path ends at the last quote before the final parenthesis, so quotes and ")" inside the
    // name are part of it.
    QTest::newRow("quotes inside") << QByteArray("open(\"/p/say \"hi\").jpg\")")
                                   << req(ShellCommand::Open, "/p/say \"hi\").jpg");
    QTest::newRow("spaces and comma") << QByteArray("open(\"/p/a b, c.png\")")
                                      << req(ShellCommand::Open, "/p/a b, c.png");
    QTest::newRow("not UTF-8") << QByteArray("open(\"/p/\xff\xfe.png\")") << req(ShellCommand::Open, "/p/\xff\xfe.png");
    QTest::newRow("newline in name") << QByteArray("open(\"/p/a\nb\")") << req(ShellCommand::Open, "/p/a\nb");

    // Every row from here on must be refused: anything but an exact command, "(", a quoted
    // absolute path and ")" with nothing around it gives no request.
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("skip") << QByteArray("skip") << none;
    QTest::newRow("unknown command") << QByteArray("delete(\"/p/a.jpg\")") << none;
    QTest::newRow("command prefix") << QByteArray("opened(\"/p/a.jpg\")") << none;
    QTest::newRow("no command") << QByteArray("(\"/p/a.jpg\")") << none;
    QTest::newRow("no quotes") << QByteArray("open(/p/a.jpg)") << none;
    QTest::newRow("no closing") << QByteArray("open(\"/p/a.jpg\"") << none;
    QTest::newRow("no closing quote") << QByteArray("open(\"/p/a.jpg)") << none;
    QTest::newRow("one quote only") << QByteArray("open(\")") << none;
    QTest::newRow("empty path") << QByteArray("open(\"\")") << none;
    QTest::newRow("relative path") << QByteArray("open(\"a.jpg\")") << none;
    QTest::newRow("space before paren") << QByteArray("open (\"/p/a.jpg\")") << none;
    QTest::newRow("leading space") << QByteArray(" open(\"/p/a.jpg\")") << none;
    QTest::newRow("trailing newline") << QByteArray("open(\"/p/a.jpg\")\n") << none;
    QTest::newRow("trailing text") << QByteArray("open(\"/p/a.jpg\") x") << none;
    QTest::newRow("NUL in path") << QByteArray("open(\"/p/a\0b\")", 13) << none;
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\xff(\"\x80\")", 8) << none;
    QTest::newRow("command not ASCII") << QByteArray("\xd6pen(\"/p/a.jpg\")") << none;
    // Seven bytes of prefix, MaxRequestSize bytes of name and two closing bytes make the macro
    // nine bytes longer than the channel allows, so it is rejected even though its form is right.
    QTest::newRow("overlong") << QByteArray("open(\"/") + QByteArray(channel::MaxRequestSize, 'a') + "\")" << none;
}

void TestInstanceChannel::parser()
{
    QFETCH(QByteArray, macro);
    QFETCH(std::optional<ShellRequest>, expected);
    const std::optional<ShellRequest> got = parseSystemMacro(macro);
    // Compare presence first so a wrong refusal or acceptance is reported before the fields are
    // dereferenced.
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(int(got->command), int(expected->command));
        QCOMPARE(got->path, expected->path);
    }
}

void TestInstanceChannel::macroRoundTrip()
{
    // The path holds quotes, a space and UTF-8 bytes, so the round trip checks that systemMacro
    // writes nothing the parser would refuse or alter.
    const QByteArray path("/tmp/x \"y\" \xc3\xa9.png");
    for (ShellCommand c : {ShellCommand::Open, ShellCommand::FastOpen, ShellCommand::Edit, ShellCommand::Print}) {
        const auto back = parseSystemMacro(systemMacro(c, path));
        QVERIFY(back);
        QCOMPARE(*back, (ShellRequest{c, path}));
    }
}

void TestInstanceChannel::handsOverAndAcknowledges()
{
    Served s;
    QVERIFY(s.listen());
    struct stat st { };
    QCOMPARE(lstat(QFile::encodeName(s.server.socketPath()).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    // The socket file must be owner-only; with lstat a symlink in its place would fail the
    // S_ISSOCK check instead of being followed.
    QCOMPARE(st.st_mode & 0777, 0600u);

    QByteArray answer;
    QCOMPARE(s.send("open(\"/a/b.jpg\")", &answer), channel::SendResult::Answered);
    // An execute request is answered with a single Acknowledged byte and nothing more.
    QCOMPARE(answer, QByteArray(1, channel::Acknowledged));
    QCOMPARE(s.send("edit(\"/a/c.jpg\")"), channel::SendResult::Answered);
    // Delivered in the server's thread, in order.
    QTRY_COMPARE(s.received, (QList<QByteArray>{"open(\"/a/b.jpg\")", "edit(\"/a/c.jpg\")"}));
}

void TestInstanceChannel::macrosWaitForTheHandler()
{
    Served s;
    // claim() is called directly rather than through listen(), so no handler exists yet while the
    // two macros arrive.
    QCOMPARE(s.server.claim(), InstanceServer::Claim::Listening);
    QCOMPARE(s.send("open(\"/1\")"), channel::SendResult::Answered);
    QCOMPARE(s.send("open(\"/2\")"), channel::SendResult::Answered);
    QTest::qWait(100); // delivered meanwhile, kept for the handler
    QList<QByteArray> got;
    s.server.setHandler([&got](const QByteArray &m) { got << m; });
    // Compared without QTRY: installing the handler is expected to hand over the kept macros at
    // once and in arrival order.
    QCOMPARE(got, (QList<QByteArray>{"open(\"/1\")", "open(\"/2\")"}));
}

void TestInstanceChannel::answersProgramPath()
{
    Served s;
    QVERIFY(s.listen());
    QByteArray answer;
    QCOMPARE(channel::request(s.server.socketPath(), channel::AskProgramPath, {}, 3000, &answer),
             channel::SendResult::Answered);
    // The answer is a type byte followed by the server's own executable path; since the server
    // runs in this test process, that is the canonical target of /proc/self/exe.
    QCOMPARE(answer.left(1), QByteArray(1, channel::ProgramPath));
    QCOMPARE(QFile::decodeName(answer.mid(1)), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    // Asking for the program path must not reach the macro handler.
    QVERIFY(s.received.isEmpty());
}

void TestInstanceChannel::requestSizeLimit()
{
    Served s;
    QVERIFY(s.listen());
    // The largest body (type byte included) still passes.
    const QByteArray largest = "open(\"/" + QByteArray(channel::MaxRequestSize - 10, 'a') + "\")";
    QCOMPARE(s.send(largest), channel::SendResult::Answered);

    // One byte more: refused after the header, closed without an answer.
    const int fd = rawConnect(s.server.socketPath());
    QVERIFY(fd >= 0);
    // Only the header is sent: the server must refuse on the announced length alone, without
    // waiting for a body it would never get.
    const QByteArray big = header(channel::MaxRequestSize + 1);
    QCOMPARE(send(fd, big.constData(), size_t(big.size()), MSG_NOSIGNAL), ssize_t(big.size()));
    QVERIFY(closedWithin(fd, 2000));
    close(fd);
    // One more byte through the real client fails as well, since the body then exceeds the limit
    // by one.
    QCOMPARE(s.send(largest + "x"), channel::SendResult::Failed);

    // A zero length frame has no type: refused too.
    const int zero = rawConnect(s.server.socketPath());
    // A zero length means not even the type byte, which the server treats as malformed.
    QCOMPARE(send(zero, header(0).constData(), 4, MSG_NOSIGNAL), ssize_t(4));
    QVERIFY(closedWithin(zero, 2000));
    close(zero);

    // Only the largest macro was delivered; the refused frames left nothing in the list, and the
    // server still accepts new clients afterwards.
    QTRY_COMPARE(s.received.size(), 1);
    QCOMPARE(s.send("open(\"/still/there\")"), channel::SendResult::Answered);
}

void TestInstanceChannel::silentConnectionTimesOut()
{
    Served s;
    QVERIFY(s.listen());
    const int silent = rawConnect(s.server.socketPath());
    const int partial = rawConnect(s.server.socketPath());
    QVERIFY(silent >= 0 && partial >= 0);
    // Half a frame, then nothing.
    const QByteArray half = header(40) + "Xopen(";
    QCOMPARE(send(partial, half.constData(), size_t(half.size()), MSG_NOSIGNAL), ssize_t(half.size()));
    // Others are served while they hang.
    QCOMPARE(s.send("open(\"/meanwhile\")"), channel::SendResult::Answered);
    QVERIFY(closedWithin(silent, 3000));
    // Both are dropped by the 300 ms silence timeout, whether no byte or part of a frame has
    // arrived.
    QVERIFY(closedWithin(partial, 3000));
    close(silent);
    close(partial);
    QTRY_COMPARE(s.received, QList<QByteArray>{"open(\"/meanwhile\")"});
}

void TestInstanceChannel::randomLines()
{
    // Each refusal leaves a warning; thousands of them would bury the output.
    QLoggingCategory::setFilterRules(QStringLiteral("corvina.common.warning=false"));
    Served s;
    QVERIFY(s.listen());
    // A fixed seed makes every run send the same lines, so a failure can be replayed.
    QRandomGenerator random(20261214);
    const QByteArray words[] = {"open", "OPEN", "fastopen", "edit", "print", "skip", "(\"", "\")", "/", "\"", "(", ")"};
    int parsed = 0;
    for (int i = 0; i < 10000; ++i) {
        QByteArray line;
        // Zero to seven pieces, each either a token from the list or up to eleven random bytes;
        // zero pieces give an empty line.
        const int parts = int(random.bounded(8));
        for (int p = 0; p < parts; ++p) {
            if (random.bounded(2))
                line += words[random.bounded(int(std::size(words)))];
            else
                for (int b = int(random.bounded(12)); b > 0; --b)
                    line += char(random.bounded(256));
        }
        // Counted only for the report below; the server is expected to acknowledge every line,
        // well-formed or not.
        parsed += parseSystemMacro(line).has_value() ? 1 : 0;
        QCOMPARE(s.send(line), channel::SendResult::Answered);
    }
    // Raw garbage where the frame header should be.
    for (int i = 0; i < 200; ++i) {
        const int fd = rawConnect(s.server.socketPath());
        QByteArray junk;
        // At least one byte each; these are written with no valid header and the socket closed at
        // once, so nothing here should reach the handler.
        for (int b = int(random.bounded(1, 64)); b > 0; --b)
            junk += char(random.bounded(256));
        send(fd, junk.constData(), size_t(junk.size()), MSG_NOSIGNAL);
        close(fd);
    }
    // Every framed line is handed to the handler as raw bytes, including those the parser refuses,
    // so exactly 10000 are awaited, with a longer timeout for the volume.
    QTRY_COMPARE_WITH_TIMEOUT(s.received.size(), 10000, 20000);
    qInfo("%d of the random lines were well-formed", parsed);
    QCOMPARE(s.send("open(\"/after/the/storm\")"), channel::SendResult::Answered);
    QTRY_COMPARE(s.received.last(), QByteArray("open(\"/after/the/storm\")"));
    // Resets the filter rules so the silenced warnings do not stay off for later tests.
    QLoggingCategory::setFilterRules(QString());
}

void TestInstanceChannel::staleSocketReplaced()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sock"));
    // What a crash leaves: the socket file with nobody listening.
    {
        // Bound but never listened on, then closed: the file stays on disk while connecting to it
        // is refused.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, QFile::encodeName(path).constData());
        QCOMPARE(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        close(fd);
    }
    QVERIFY(QFileInfo::exists(path));
    // A leftover socket file reads as no server, not as a failed request, which is what lets a new
    // instance take over the path.
    QCOMPARE(channel::request(path, channel::ExecuteMacro, "open(\"/x\")", 1000, nullptr),
             channel::SendResult::NoServer);

    InstanceServer server;
    server.setSocketPath(path);
    // Claiming must replace the stale file and listen on the same path.
    QCOMPARE(server.claim(), InstanceServer::Claim::Listening);
    QList<QByteArray> got;
    server.setHandler([&got](const QByteArray &m) { got << m; });
    QCOMPARE(channel::request(path, channel::ExecuteMacro, "open(\"/x\")", 3000, nullptr),
             channel::SendResult::Answered);
    QTRY_COMPARE(got.size(), 1);
}

void TestInstanceChannel::secondClaimHandsOver()
{
    Served first;
    QVERIFY(first.listen());
    InstanceServer second;
    second.setSocketPath(first.server.socketPath());
    // When a server already listens, a claim with a macro sends it over and leaves this object
    // without a socket.
    QCOMPARE(second.claim("open(\"/from/second\")"), InstanceServer::Claim::HandedOver);
    QVERIFY(!second.isListening());
    InstanceServer third;
    third.setSocketPath(first.server.socketPath());
    // Without a macro there is nothing to send, and the claim reports the instance as served
    // elsewhere.
    QCOMPARE(third.claim(), InstanceServer::Claim::ServedElsewhere);
    QTRY_COMPARE(first.received, QList<QByteArray>{"open(\"/from/second\")"});
    // The first still owns the socket.
    QCOMPARE(first.send("open(\"/again\")"), channel::SendResult::Answered);
}

void TestInstanceChannel::otherUsersPeerRefused()
{
    // setuid to another account needs root, so ordinary runs skip.
    if (geteuid() != 0)
        QSKIP("needs root to connect as another user");
    // A folder and socket anyone may reach, so only the peer check stands
    // between another user and the server.
    char tmpl[] = "/tmp/channel-peer.XXXXXX";
    QVERIFY(mkdtemp(tmpl));
    const QString folder = QFile::decodeName(tmpl);
    // The folder lets others pass through and the socket is opened to everyone, so file
    // permissions alone would let the other user in.
    chmod(tmpl, 0711);
    InstanceServer server;
    server.setSocketPath(folder + QStringLiteral("/sock"));
    QCOMPARE(server.claim(), InstanceServer::Claim::Listening);
    QList<QByteArray> got;
    server.setHandler([&got](const QByteArray &m) { got << m; });
    const QByteArray socketPath = QFile::encodeName(server.socketPath());
    chmod(socketPath.constData(), 0666);
    // Built before fork so the child needs no allocation, only plain system calls.
    const QByteArray request = channel::frame(channel::ExecuteMacro, "open(\"/etc/passwd\")");

    const pid_t child = fork();
    // Exit codes tell the parent what happened: 3 when dropping to the other user failed, 2 when
    // connect failed, 1 when any answer byte arrived, 0 when connected but unanswered.
    if (child == 0) {
        // Only plain system calls between fork and exit.
        if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.constData());
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            _exit(2);
        send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        // Waits up to three seconds for an answer or hang-up; the non-blocking recv then returns 0
        // or -1 on a closed socket and a positive count only if the server replied.
        poll(&p, 1, 3000);
        char answer[16];
        _exit(recv(fd, answer, sizeof answer, MSG_DONTWAIT) > 0 ? 1 : 0);
    }
    int status = 0;
    // Keep the server's thread and this loop going while the child talks.
    bool ended = false;
    // WNOHANG plus qWait keeps this thread's event loop running between checks, for up to ten
    // seconds.
    for (QDeadlineTimer deadline(10000); !ended && !deadline.hasExpired(); QTest::qWait(20))
        ended = waitpid(child, &status, WNOHANG) == child;
    QVERIFY(ended);
    // The folder is removed before the status checks so a failing check does not leave it in /tmp.
    QDir(folder).removeRecursively();
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // connected, got no answer
    // Gives any delivery a moment to arrive before checking that the handler saw nothing.
    QTest::qWait(50);
    QVERIFY(got.isEmpty());
}

void TestInstanceChannel::folderChecks()
{
    QTemporaryDir root;
    const QByteArray base = QFile::encodeName(root.path());
    QString error;

    // Missing: made, private.
    const QByteArray made = base + "/made";
    // A missing folder is created with mode 0700.
    QVERIFY(channel::checkOwnFolder(made, true, &error));
    struct stat st { };
    QCOMPARE(stat(made.constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);

    // Ours but open to others: closed again.
    const QByteArray open = base + "/open";
    QCOMPARE(mkdir(open.constData(), 0777), 0);
    chmod(open.constData(), 0777);
    // An existing folder of ours that others can reach is accepted after its mode is narrowed to
    // 0700.
    QVERIFY(channel::checkOwnFolder(open, true, &error));
    QCOMPARE(stat(open.constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);

    // A link to a folder of ours is still refused: lstat sees the link.
    const QByteArray link = base + "/link";
    QCOMPARE(symlink(made.constData(), link.constData()), 0);
    // The link points at a valid folder, so only a check that does not follow links can refuse it.
    QVERIFY(!channel::checkOwnFolder(link, true, &error));
    QVERIFY2(error.contains(QLatin1String("not a folder")), qPrintable(error));

    // A plain file.
    const QByteArray file = base + "/file";
    test::writeFile(QFile::decodeName(file), "x");
    // A regular file is refused even with false as the second argument.
    QVERIFY(!channel::checkOwnFolder(file, false, &error));

    if (geteuid() == 0) {
        const QByteArray theirs = base + "/theirs";
        QCOMPARE(mkdir(theirs.constData(), 0700), 0);
        QCOMPARE(chown(theirs.constData(), kOtherUser, kOtherUser), 0);
        // A folder owned by someone else is refused, with a message naming the other user.
        QVERIFY(!channel::checkOwnFolder(theirs, true, &error));
        QVERIFY2(error.contains(QLatin1String("another user")), qPrintable(error));
        // Left as it was: not made ours or changed.
        QCOMPARE(stat(theirs.constData(), &st), 0);
        // Refusal must not take over the folder: its owner is unchanged.
        QCOMPARE(st.st_uid, kOtherUser);
    }
}

void TestInstanceChannel::unsafeFolderLeavesChannelOff()
{
    if (geteuid() != 0)
        QSKIP("needs root to make a folder of another user");
    // Both variables are saved so the environment can be restored before any check can return
    // early from the test.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    QTemporaryDir root;
    // Without XDG_RUNTIME_DIR the folder is "cvnview-UID" in TMPDIR; here
    // another user made it first.
    const QString taken = root.filePath(QStringLiteral("cvnview-%1").arg(geteuid()));
    QVERIFY(QDir().mkpath(taken));
    QCOMPARE(chown(QFile::encodeName(taken).constData(), kOtherUser, kOtherUser), 0);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(root.path()));

    const channel::Place place = channel::place();
    InstanceServer server;
    // claim and handOverMacro run while the folder is still foreign, and their results are only
    // checked after the environment is restored.
    const auto claim = server.claim("open(\"/x\")");
    const auto handOver = handOverMacro("open(\"/x\")", 500);
    // A folder of our own works.
    QDir(taken).removeRecursively();
    const channel::Place own = channel::place();

    // Restored before the QVERIFY/QCOMPARE lines because a failed check returns from the test at
    // once and would leave the changed environment to later tests.
    qputenv("XDG_RUNTIME_DIR", runtime);
    if (tmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);

    QVERIFY(place.folder.isEmpty());
    QVERIFY2(place.error.contains(QLatin1String("another user")), qPrintable(place.error));
    QCOMPARE(claim, InstanceServer::Claim::Unavailable);
    QCOMPARE(handOver, channel::SendResult::NoServer);
    QCOMPARE(own.folder, taken);
    // 0x0077 covers every group and other permission bit in Qt's flags, so none may be set on the
    // newly made folder.
    QCOMPARE(QFileInfo(taken).permissions() & 0x0077, QFile::Permissions());
}

void TestInstanceChannel::programFileLock()
{
    test::TempFolder folder;
    const QString program = folder.write(QStringLiteral("cvnview"), "#!");
    QVERIFY(!programFileInUse(program));
    const int fd = open(QFile::encodeName(program).constData(), O_RDONLY | O_CLOEXEC);
    // A shared flock held by anyone on the program file is what programFileInUse detects.
    QCOMPARE(flock(fd, LOCK_SH), 0);
    QVERIFY(programFileInUse(program));
    // Closing the only descriptor releases the flock, so the file reads as unused again.
    close(fd);
    QVERIFY(!programFileInUse(program));
    // A path that does not exist is reported as not in use rather than as an error.
    QVERIFY(!programFileInUse(folder.filePath(QStringLiteral("missing"))));

    // What every copy does at start-up.
    holdProgramFileLock();
    QVERIFY(programFileInUse(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()));
}

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
