// Time from process start to the first paint of the main window, with the
// real start-up sequence. Run it several times (it starts a new process
// each time) from an empty folder:
//   for i in 1 2 3 4 5; do (cd "$(mktemp -d)" && bench_startup .); done

#include "common/Application.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/Startup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Seconds since the process started, from /proc (start time in clock ticks
// since boot) and the boot-relative clock.
double secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the whole line is the 20th after the command name.
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec / 1e9 - startTicks / sysconf(_SC_CLK_TCK);
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("first paint after %.1f ms from process start\n", secondsSinceProcessStart() * 1000);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    corvina::CorvinaApplication app(argc, argv);
    corvina::Startup startup(corvina::CorvinaApplication::arguments());
    FirstPaint probe;
    startup.mainForm()->installEventFilter(&probe);
    startup.mainForm()->show();
    const int rc = corvina::CorvinaApplication::exec();
    startup.mainForm()->removeEventFilter(&probe);
    return rc;
}
