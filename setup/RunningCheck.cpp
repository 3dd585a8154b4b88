#include "setup/RunningCheck.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvina::setup {

RunState LockProbeRunningCheck::check(const QString &programPath)
{
    const int fd = ::open(QFile::encodeName(programPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return RunState::NotActive; // nothing there to run
    RunState state = RunState::Active; // an error other than "held" cannot tell: count it
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        ::flock(fd, LOCK_UN);
        state = RunState::NotActive;
    }
    ::close(fd);
    return state;
}

std::unique_ptr<RunningCheck> makeRunningCheck()
{
    return std::make_unique<LockProbeRunningCheck>();
}

} // namespace corvina::setup
