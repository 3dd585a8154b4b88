#include "setup/RunningCheck.h"

#include "common/InstanceChannel.h"

#include <QFile>
#include <QFileInfo>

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

namespace {

// The lock probe sees every running copy of the file, also one that hangs
// or does not own the channel; the channel names the running copy's file,
// which also finds one started through another path to the same file.
class ChannelAndLockRunningCheck : public RunningCheck {
public:
    RunState check(const QString &programPath) override
    {
        if (LockProbeRunningCheck().check(programPath) == RunState::Active)
            return RunState::Active;
        const channel::Place place = channel::place();
        if (place.folder.isEmpty())
            return RunState::NotActive;
        QByteArray answer;
        const channel::SendResult sent =
            channel::request(place.socketPath(), channel::AskProgramPath, QByteArray(), 1000, &answer);
        // A copy that owns the channel but does not answer in time may be
        // this one, hanging: count it.
        if (sent == channel::SendResult::Failed)
            return RunState::Active;
        if (sent != channel::SendResult::Answered || !answer.startsWith(channel::ProgramPath))
            return RunState::NotActive;
        const QFileInfo target(programPath), answered(QFile::decodeName(answer.mid(1)));
        const bool same =
            target.exists() && answered.exists() && target.canonicalFilePath() == answered.canonicalFilePath();
        return same ? RunState::Active : RunState::NotActive;
    }
};

} // namespace

std::unique_ptr<RunningCheck> makeRunningCheck()
{
    return std::make_unique<ChannelAndLockRunningCheck>();
}

} // namespace corvina::setup
