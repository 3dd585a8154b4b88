// A second `cvnview FILE` with a copy running: time from starting it to its
// exit after the hand-over (goal: median under 150 ms, release build).
// Starts the first copy itself; run it headless in private folders:
//   tests/run-isolated.sh build/bench/bench_handover [ROUNDS] [CVNVIEW]

#include "common/InstanceChannel.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

pid_t start(const char *program, const char *argument)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execl(program, program, argument, static_cast<char *>(nullptr));
        _exit(127);
    }
    return child;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const char *cvnview = argc > 2 ? argv[2] : CORVINA_CVNVIEW;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr || corvina::runningProgramPath(500)) {
        std::fprintf(stderr, "run it through tests/run-isolated.sh, with no copy of cvnview running there\n");
        return 2;
    }

    char folder[] = "/tmp/bench_handover.XXXXXX";
    if (!mkdtemp(folder))
        return 2;
    const std::string file = std::string(folder) + "/picture.png";
    std::fclose(std::fopen(file.c_str(), "w"));

    const pid_t first = start(cvnview, folder);
    const double started = nowMs();
    while (!corvina::runningProgramPath(200)) {
        if (nowMs() - started > 60000 || waitpid(first, nullptr, WNOHANG) == first) {
            std::fprintf(stderr, "the first copy did not come up\n");
            kill(first, SIGKILL);
            return 1;
        }
        usleep(50000);
    }
    std::printf("first copy answers after %.0f ms\n", nowMs() - started);

    // Wall time counts waiting for the CPU on a loaded machine; the CPU time
    // the second copy spent (user + system) does not.
    std::vector<double> times, cpu;
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = nowMs();
        const pid_t second = start(cvnview, file.c_str());
        int status = 0;
        rusage usage{};
        wait4(second, &status, 0, &usage);
        times.push_back(nowMs() - t0);
        cpu.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
                      + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
        usleep(20000); // let the first copy settle between rounds
    }
    kill(first, SIGTERM);
    waitpid(first, nullptr, 0);
    unlink(file.c_str());
    rmdir(folder);

    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("hand-over, %d rounds: median %.1f ms, min %.1f ms, max %.1f ms (CPU time median %.1f ms)%s\n", rounds,
                times[times.size() / 2], times.front(), times.back(), cpu[cpu.size() / 2],
                failures ? ", SOME ROUNDS FAILED" : "");
    return failures ? 1 : 0;
}
