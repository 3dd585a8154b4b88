// Helper process of tst_setup_process: the installer's real work in a
// process of its own, so the test can kill it at a chosen step
// (CORVINA_SETUP_KILL_AT) and run it again.
//   setup_driver install DIST TARGET | uninstall DIST | resume DIST
// Answers come from CORVINA_TEST_ANSWERS ("yes,no,ok,cancel"; Yes when
// none is left); every message shown is printed on standard output.
#include "setup/AssociationRemover.h"
#include "setup/Installer.h"
#include "setup/Manifest.h"
#include "setup/RunningCheck.h"

#include "common/Dialogs.h"

#include <QApplication>

#include <cstdio>

using namespace corvina;
using namespace corvina::setup;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: setup_driver install DIST TARGET | uninstall DIST | resume DIST\n");
        return 2;
    }
    ScriptedDialogProvider dialogs;
    dialogs.defaultMessageAnswer = MbYes;
    for (const QString &a :
         QString::fromLocal8Bit(qgetenv("CORVINA_TEST_ANSWERS")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        dialogs.messageAnswers.append(a == QLatin1String("no")           ? MbNo
                                          : a == QLatin1String("ok")     ? MbOk
                                          : a == QLatin1String("cancel") ? MbCancel
                                                                         : MbYes);
    ScopedDialogProvider scope(&dialogs);
    SetupLock lock;
    if (!lock.acquire()) {
        std::printf("Corvina Setup is already running.\n");
        return 3;
    }
    auto running = makeRunningCheck();
    auto associations = makeAssociationRemover();
    Installer installer(args.at(2), running.get(), associations.get());
    installer.setLauncher([](const QString &, const QString &, QString *) { return true; });
    installer.resumeInterruptedRun();
    if (args.at(1) == QLatin1String("install") && args.size() > 3)
        installer.install(args.at(3), ShortcutChoice{});
    else if (args.at(1) == QLatin1String("uninstall"))
        installer.uninstall();
    for (const auto &m : dialogs.messages)
        std::printf("%s\n--\n", m.text.toUtf8().constData());
    return 0;
}
