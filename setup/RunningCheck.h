#pragma once
// Is a copy of the installed cvnview running? Linux lets a running
// program's file be deleted, so setup asks instead of trying to delete.
#include <QString>
#include <memory>

namespace corvina::setup {

enum class RunState { NotActive, Active };

class RunningCheck {
public:
    virtual ~RunningCheck() = default;
    // programPath: the cvnview of the install folder. Must answer within
    // about a second; a copy that does not answer counts as active.
    virtual RunState check(const QString &programPath) = 0;
};

// Every running cvnview holds a shared flock() on its own program file;
// an exclusive probe that fails means a copy of that file runs.
class LockProbeRunningCheck : public RunningCheck {
public:
    RunState check(const QString &programPath) override;
};

// The check setup uses.
std::unique_ptr<RunningCheck> makeRunningCheck();

} // namespace corvina::setup
