#include "common/Application.h"
#include "common/InstanceChannel.h"
#include "cvnview/shell/CommandLine.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/Startup.h"
#include "cvnview/viewer/imaging/ImagingCli.h"
#include "cvnview/viewer/player/MidiSoundFont.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // setup asks this lock whether a copy runs from the program file.
    corvina::holdProgramFileLock();

    // The imaging command line runs headless, before any window exists.
    if (corvina::isImagingCommand(argc, argv))
        return corvina::runImagingCommand(argc, argv);

    // A file or folder for a copy that already runs is handed over before
    // anything heavy is made.
    const std::optional<corvina::ShellRequest> request = corvina::launchRequest(argc, argv);
    const QByteArray macro = request ? corvina::systemMacro(request->command, request->path) : QByteArray();
    using corvina::channel::SendResult;
    const SendResult handOver = request ? corvina::handOverMacro(macro) : SendResult::NoServer;
    if (handOver == SendResult::Answered)
        return 0;

    corvina::useQuickMidiSoundFont();
    corvina::CorvinaApplication app(argc, argv);
    corvina::CorvinaApplication::setApplicationName(QStringLiteral("Corvina"));
    corvina::CorvinaApplication::setOrganizationName(QStringLiteral("Corvina"));

    // Copies started at once: one of them serves, the others hand over here.
    // A copy that took the connection but never answered keeps its socket;
    // this one opens the file itself.
    corvina::InstanceServer server;
    if (handOver == SendResult::Failed) {
        std::fprintf(stderr, "cvnview: the running Corvina does not answer; opening the file here\n");
    } else {
        const auto claim = server.claim(macro);
        if (claim == corvina::InstanceServer::Claim::HandedOver)
            return 0;
        if (claim == corvina::InstanceServer::Claim::Unavailable)
            std::fprintf(stderr, "cvnview: runs without the single-instance channel: %s\n",
                         qPrintable(server.errorString()));
    }

    corvina::Startup startup(corvina::CorvinaApplication::arguments());
    startup.mainForm()->show();
    startup.serveInstanceChannel(server);
    return corvina::CorvinaApplication::exec();
}
