// Every test program starts in private, empty folders: HOME, the XDG folders
// (and with them the settings hives) live under a fresh temporary folder that
// is removed at exit. This runs before main and before any static object of
// the test, so a suite started by hand or from a debugger never reaches the
// developer's own files. Only the C library is used: nothing else is set up
// this early.
//
// It also gets a session bus of its own (a dbus-daemon that activates no
// services and dies with the test), and no desktop session or display, so
// nothing a test starts can reach or show on the developer's desktop.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Plain storage: a std::string would be destroyed before the exit handler runs.
char g_root[PATH_MAX];
pid_t g_owner = 0;
pid_t g_bus = 0;
char g_busAddress[PATH_MAX + 64];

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
    if (g_bus > 0) {
        kill(g_bus, SIGTERM);
        waitpid(g_bus, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

void setVariable(const char *name, const char *value)
{
    if (setenv(name, value, 1) != 0)
        refuse("setenv", name);
}

// Starts dbus-daemon on a socket in the private runtime folder and puts its
// address in g_busAddress; false when it could not be started.
bool startBus()
{
    char config[PATH_MAX + 32], socket[PATH_MAX + 32];
    std::snprintf(config, sizeof config, "%s/session-bus.conf", g_root);
    std::snprintf(socket, sizeof socket, "%s/runtime/bus", g_root);
    FILE *f = std::fopen(config, "w");
    if (!f)
        return false;
    // No service folders: nothing of the machine's is started on demand.
    std::fprintf(f,
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig>\n  <type>session</type>\n  <listen>unix:path=%s</listen>\n"
                 "  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
                 "    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n",
                 socket);
    std::fclose(f);

    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (child == 0) {
        // Ends with the test, also when it crashes or is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        if (ready[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(ready[1], 3); // the copy is not closed on exec
        // Its complaints (no raised file limit in a container) are noise
        // in every suite's output; a bus that fails shows as none.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        char configArg[PATH_MAX + 64];
        std::snprintf(configArg, sizeof configArg, "--config-file=%s", config);
        execlp("dbus-daemon", "dbus-daemon", configArg, "--nofork", "--nopidfile", "--nosyslog", "--print-address=3",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    g_bus = child;
    size_t length = 0;
    char c;
    while (length + 1 < sizeof g_busAddress && read(ready[0], &c, 1) == 1 && c != '\n')
        g_busAddress[length++] = c;
    g_busAddress[length] = 0;
    close(ready[0]);
    if (length == 0) {
        waitpid(child, nullptr, 0);
        g_bus = 0;
    }
    return length > 0;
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
    // A suite run on a real X server (under xvfb-run) keeps that display
    // for itself, under another name, so the programs it starts still see none.
    if (const char *platform = getenv("CORVINA_TEST_PLATFORM"); platform && strcmp(platform, "xcb") == 0)
        if (const char *display = getenv("DISPLAY"))
            setVariable("CORVINA_TEST_DISPLAY", display);
    // No desktop: programs a test starts see no session, display or
    // desktop name, and every D-Bus call goes to the private bus.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                             "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID",
                             "XDG_MENU_PREFIX", "DBUS_SESSION_BUS_ADDRESS"})
        unsetenv(name);
    if (!startBus()) {
        std::fprintf(stderr, "tests: no private session bus (dbus-daemon missing?); D-Bus calls will fail\n");
        char nowhere[PATH_MAX + 32];
        std::snprintf(nowhere, sizeof nowhere, "unix:path=%s/runtime/no-bus", g_root);
        setVariable("DBUS_SESSION_BUS_ADDRESS", nowhere);
    } else {
        setVariable("DBUS_SESSION_BUS_ADDRESS", g_busAddress);
    }
    setVariable("QT_QPA_PLATFORM", "offscreen");
    setVariable("QT_MEDIA_BACKEND", "gstreamer");
    setVariable("CORVINA_TEST_ROOT", g_root);
}

} // namespace
