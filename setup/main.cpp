/*
 * Entry point of the setup program. It creates the application, titles its dialogs and installs a
 * handler that warns the user when a settings hive was damaged and a copy kept. It then takes a
 * single-instance lock and builds an Installer for the program folder, wired to a running-program
 * check and an association remover. Finally it shows the setup form and queues the resumption of
 * an interrupted run before entering the event loop.
 */
#include "setup/AssociationRemover.h"
#include "setup/Installer.h"
#include "setup/Manifest.h"
#include "setup/RunningCheck.h"
#include "setup/SetupForm.h"

#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "common/Registry.h"

int main(int argc, char **argv)
{
    corvina::CorvinaApplication app(argc, argv);
    corvina::Dialogs::setApplicationTitle(QStringLiteral("Corvina Setup"));
    // Registered before the lock and installer exist, so any damage reported from this point on
    // reaches the user as a warning naming both files.
    corvina::setHiveDamageHandler([](const QString &hive, const QString &keptAs) {
        corvina::Dialogs::warning(QStringLiteral("The settings file %1 was damaged and could not be read completely.\n"
                                                 "What could be read was kept; the damaged file was saved as %2.")
                                      .arg(hive, keptAs));
    });

    // The lock lives until main returns; a second instance gets the error and exits with status 1
    // without showing the form.
    corvina::setup::SetupLock lock;
    if (!lock.acquire()) {
        corvina::Dialogs::error(QStringLiteral("Corvina Setup is already running."));
        return 1;
    }
    // The installer only receives raw pointers from these two owners; they are declared first, so
    // they are destroyed after it.
    auto running = corvina::setup::makeRunningCheck();
    auto associations = corvina::setup::makeAssociationRemover();
    corvina::setup::Installer installer(corvina::programFolder(), running.get(), associations.get());

    corvina::setup::TSetupForm form(&installer);
    // Later dialogs use the form as their parent; cleared again after the event loop because the
    // form is destroyed when main returns.
    corvina::Dialogs::setDefaultParent(&form);
    form.show();
    // Offered once the window is up, before anything else can be done.
    QMetaObject::invokeMethod(
        &form, [&installer] { corvina::runGuarded([&] { installer.resumeInterruptedRun(); }); }, Qt::QueuedConnection);
    // The queued call runs on the first pass of this loop, after the window is shown.
    const int rc = app.exec();
    // Cleared before the form goes out of scope so no dialog can be parented to a destroyed
    // window.
    corvina::Dialogs::setDefaultParent(nullptr);
    return rc;
}
