// The installer's speed, run through tests/run-isolated.sh so it works in
// private folders:
//   bench_setup window        time from process start to the window's first paint
//   bench_setup run DIST      install and uninstall of DIST (e.g. build/dist),
//                             answers aside, and the running check
#include "setup/AssociationRemover.h"
#include "setup/Installer.h"
#include "setup/RunningCheck.h"
#include "setup/SetupForm.h"
#include "setup/SetupPaths.h"

#include "bench/FirstPaint.h"
#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/InstanceChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvina;
using namespace corvina::setup;

namespace {

// Answers Yes to the questions (No to "Run Corvina now?") and OK to boxes.
class Answers : public DialogProvider {
public:
    // Answers No to the run-now question, so the bench never starts the installed program. Any
    // other message gets Yes when it offers Yes, and OK otherwise.
    int message(QWidget *, const MessageRequest &r) override
    {
        return r.text.contains(QStringLiteral("Run Corvina now?")) ? MbNo : (r.buttons & MbYes) ? MbYes : MbOk;
    }
    // No files are picked, and every dialog returns 0 at once, so nothing waits for input inside
    // the timed loops.
    QStringList pickFiles(QWidget *, const FileRequest &) override { return {}; }
    int execDialog(QDialog *) override { return 0; }
};

// Same upper-middle median as elsewhere: of 5 values it returns the third smallest.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

int runBench(const QString &dist)
{
    Answers answers;
    // Answers handles every dialog raised until runBench returns, when the scope ends.
    ScopedDialogProvider scope(&answers);
    LockProbeRunningCheck running;
    auto associations = makeAssociationRemover();
    Installer installer(dist, &running, associations.get());
    // The launcher reports success without starting anything.
    installer.setLauncher([](const QString &, const QString &, QString *) { return true; });
    const QString target = defaultTargetDir();
    QList<double> installs, reinstalls, uninstalls;
    // Each of the 5 rounds installs, installs again over that copy, then uninstalls. Every round
    // therefore ends where it began, and the rounds can be compared.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        installer.install(target, ShortcutChoice{});
        installs.append(t.nsecsElapsed() / 1e6);
        t.start();
        installer.install(target, ShortcutChoice{});
        reinstalls.append(t.nsecsElapsed() / 1e6);
        t.start();
        installer.uninstall();
        uninstalls.append(t.nsecsElapsed() / 1e6);
    }
    std::printf("install   median %.1f ms (5 runs)\n", median(installs));
    std::printf("reinstall median %.1f ms\n", median(reinstalls));
    std::printf("uninstall median %.1f ms\n", median(uninstalls));

    // A fresh install gives the running checks a real program file to probe. The uninstall at the
    // end removes it.
    installer.install(target, ShortcutChoice{});
    const QString program = target + QStringLiteral("/cvnview");
    QList<double> idle, busy;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        running.check(program);
        idle.append(t.nsecsElapsed() / 1e6);
    }
    // The busy case needs the flock tool. Without it only the idle figure is printed.
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (!flock.isEmpty()) {
        QProcess holder;
        // flock takes a shared lock on the program file and holds it while sleep runs for 10
        // seconds, standing in for a running copy. The 200 ms pause lets it take the lock before
        // the timing starts.
        holder.start(
            flock,
            {QStringLiteral("-s"), QStringLiteral("-o"), program, QStringLiteral("sleep"), QStringLiteral("10")});
        holder.waitForStarted();
        QThread::msleep(200);
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            running.check(program);
            busy.append(t.nsecsElapsed() / 1e6);
        }
        // Killed after the 20 checks, long before its 10-second sleep would end.
        holder.kill();
        holder.waitForFinished();
        std::printf("running check, copy running: median %.3f ms\n", median(busy));
    }
    std::printf("running check, none running: median %.3f ms\n", median(idle));

    // The whole check as setup runs it: the lock probe, then the channel.
    auto whole = makeRunningCheck();
    QList<double> wholeIdle;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        whole->check(program);
        wholeIdle.append(t.nsecsElapsed() / 1e6);
    }
    std::printf("whole check, none running: median %.3f ms\n", median(wholeIdle));
    // A copy that owns the channel but hangs: it accepts and never answers.
    const channel::Place place = channel::place();
    // The socket folder may not exist yet in a private config, so it is made before the bind.
    QDir().mkpath(place.folder);
    // A socket that is bound and listening but never accepts: connections wait in the backlog and
    // no reply ever comes. The time printed below is how long the whole check waits on such a
    // copy.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(place.socketPath());
    // The path must fit in sun_path with room for a terminating zero. The address was zeroed when
    // declared, so copying only size() bytes leaves the path terminated.
    if (listener >= 0 && socketPath.size() < qsizetype(sizeof address.sun_path)) {
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        ::unlink(socketPath.constData());
        // Any old socket file at the path was unlinked just before this, because bind fails on a
        // path that already exists.
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(listener, 8) == 0) {
            QElapsedTimer t;
            t.start();
            // The printed state shows whether the hung copy counted as active.
            const RunState state = whole->check(program);
            std::printf("whole check, hung copy: %.1f ms (%s)\n", t.nsecsElapsed() / 1e6,
                        state == RunState::Active ? "active" : "not active");
            ::unlink(socketPath.constData());
        }
    }
    // The listener is closed whether or not bind and listen succeeded.
    if (listener >= 0)
        ::close(listener);
    // The target is uninstalled, so the bench leaves no installed copy behind.
    installer.uninstall();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    CorvinaApplication app(argc, argv);
    const QStringList args = CorvinaApplication::arguments();
    // "run" needs a DIST argument, and its path is made absolute before use.
    if (args.value(1) == QLatin1String("run") && args.size() > 2)
        return runBench(QFileInfo(args.at(2)).absoluteFilePath());
    // Anything other than "window" or a complete "run DIST" prints the usage and exits with 2.
    if (args.value(1) != QLatin1String("window")) {
        std::fprintf(stderr, "usage: bench_setup window | run DIST\n");
        return 2;
    }
    auto running = makeRunningCheck();
    auto associations = makeAssociationRemover();
    // Here the form is only shown and painted, so the installer gets no distribution folder.
    Installer installer(QString(), running.get(), associations.get());
    TSetupForm form(&installer);
    // The probe watches the form's events and reports the time from process start to the first
    // paint.
    bench::FirstPaint probe("window painted, ms from process start:");
    form.installEventFilter(&probe);
    form.show();
    return CorvinaApplication::exec();
}
