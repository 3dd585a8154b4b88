#pragma once
// Start-up benchmarks: the time from the process's start (as the kernel
// recorded it) to the first paint of a window, printed, then quit.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace corvina::bench {

inline double secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Field 22 of the whole line is the 20th after the command name.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec / 1e9 - startTicks / sysconf(_SC_CLK_TCK);
}

// Installed as an event filter on the window: prints "<label> N" (milliseconds) at its
// first paint and ends the event loop.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const char *label)
        : m_label(label)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("%s %.1f\n", m_label, secondsSinceProcessStart() * 1000);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const char *m_label;
    bool m_done = false;
};

} // namespace corvina::bench
