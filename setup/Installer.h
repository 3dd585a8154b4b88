#pragma once
// The installer's work without windows: detection, install, uninstall and
// the recovery of a run that was killed. Questions and messages go through
// Dialogs, so tests answer them.
#include "setup/AssociationRemover.h"
#include "setup/Manifest.h"
#include "setup/RunningCheck.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace corvina::setup {

struct Detection {
    bool keyExists = false;
    QString version;
    QString installDir; // without its trailing '/'
    bool installed = false; // key, both values and cvnview in installDir
};

struct ShortcutChoice {
    bool desktop = true;
    bool startMenu = false;
    bool programs = true;
};

enum class InstallOutcome {
    StayOpen, // the target could not be used; the install window stays
    Closed, // done or failed; back to the main window
    ProgramStarted, // the user started Corvina: setup ends
};

// Starts program detached in workDir; false with the reason on failure.
using ProgramLauncher = std::function<bool(const QString &program, const QString &workDir, QString *error)>;

class Installer {
public:
    Installer(const QString &sourceFolder, RunningCheck *running, AssociationRemover *associations);

    Detection detect() const;

    // The main window's Install: asks about an existing install; false when
    // the user declines. Otherwise *targetDir gets the folder to propose.
    bool prepareInstall(QString *targetDir);
    // The install window's Install, with every message of the run.
    InstallOutcome install(const QString &typedTarget, const ShortcutChoice &shortcuts);
    // The main window's Uninstall, with every message of the run.
    void uninstall();
    // A run that was killed: offers to finish or undo it. Call first.
    void resumeInterruptedRun();

    void setLauncher(ProgramLauncher launcher) { m_launcher = std::move(launcher); }

    // The settings keys uninstall deletes, in order.
    static QStringList settingsKeysToRemove();

private:
    bool copyStep(const QString &target, const ShortcutChoice &shortcuts, QStringList *warnings);
    bool waitUntilNotRunning(const QString &installDir);
    bool placeFiles(Manifest &manifest);
    void undoPlacing(Manifest &manifest);
    bool finishInstall(Manifest &manifest, QStringList *warnings);
    void makeShortcuts(Manifest &manifest, QStringList *warnings);
    bool writeSettings(Manifest &manifest, const QString &target, QStringList *warnings);
    bool removal(const QString &installDir);
    bool removeSettings();
    QStringList expandedNames() const;

    QString m_source;
    RunningCheck *m_running;
    AssociationRemover *m_associations;
    ProgramLauncher m_launcher;
};

// Test hook: with CORVINA_SETUP_KILL_AT set to a step's name, setup kills
// itself there, as a crash or power cut would.
void checkpoint(const char *step);

} // namespace corvina::setup
