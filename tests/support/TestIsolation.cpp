// Every test program starts in private, empty folders: HOME, the XDG folders
// (and with them the settings hives) live under a fresh temporary folder that
// is removed at exit. This runs before main and before any static object of
// the test, so a suite started by hand or from a debugger never reaches the
// developer's own files. Only the C library is used: nothing else is set up
// this early.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain storage: a std::string would be destroyed before the exit handler runs.
char g_root[PATH_MAX];
pid_t g_owner = 0;

[[noreturn]] void refuse(const char *what, const char *path)
{
    std::fprintf(stderr, "tests: cannot set up private folders (%s %s: %s); not running\n", what, path,
                 std::strerror(errno));
    std::_Exit(125);
}

void removeRoot()
{
    // A forked child that exits must not take the parent's folders with it.
    if (getpid() != g_owner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

void setVariable(const char *name, const char *value)
{
    if (setenv(name, value, 1) != 0)
        refuse("setenv", name);
}

__attribute__((constructor(101))) void isolate()
{
    const char *tmp = std::getenv("TMPDIR");
    if (!tmp || !*tmp)
        tmp = "/tmp";
    if (std::snprintf(g_root, sizeof g_root, "%s/corvina-test.XXXXXX", tmp) >= int(sizeof g_root))
        refuse("path too long", tmp);
    if (!mkdtemp(g_root))
        refuse("mkdtemp", g_root);
    g_owner = getpid();
    std::atexit(removeRoot);

    static const struct {
        const char *variable;
        const char *folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &f : folders) {
        char path[PATH_MAX];
        std::snprintf(path, sizeof path, "%s/%s", g_root, f.folder);
        if (mkdir(path, 0700) != 0)
            refuse("mkdir", path);
        setVariable(f.variable, path);
    }
    setVariable("QT_QPA_PLATFORM", "offscreen");
    setVariable("QT_MEDIA_BACKEND", "gstreamer");
    setVariable("CORVINA_TEST_ROOT", g_root);
}

} // namespace
