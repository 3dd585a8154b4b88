#pragma once
// Start-up of cvnview: the windows that live for the whole run, created in
// their fixed order while the application title says that files are read.

#include <QStringList>
#include <memory>

namespace corvina {

class InstanceServer;
class TMainForm;
class TOptForm;
class TPlayer;

class Startup {
public:
    static constexpr auto BusyTitle = "Reading files.... please wait";
    static constexpr auto Title = "Corvina";

    // Creates the main window, the player, the bookmark list and the options
    // dialog (which opens the start folder); the caller shows the main window.
    explicit Startup(const QStringList &arguments);
    ~Startup();

    TMainForm *mainForm() const { return m_main.get(); }
    // After the main window is shown: requests from the channel reach the
    // window, those that came during start-up first.
    void serveInstanceChannel(InstanceServer &server);

    // Hands the main window to the caller (which then owns it).
    TMainForm *release() { return m_main.release(); }

private:
    std::unique_ptr<TMainForm> m_main;
    InstanceServer *m_server = nullptr;
};

} // namespace corvina
