#include "common/Application.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/Startup.h"
#include "cvnview/viewer/imaging/ImagingCli.h"
#include "cvnview/viewer/player/MidiSoundFont.h"

int main(int argc, char **argv)
{
    // The imaging command line runs headless, before any window exists.
    if (corvina::isImagingCommand(argc, argv))
        return corvina::runImagingCommand(argc, argv);

    corvina::useQuickMidiSoundFont();
    corvina::CorvinaApplication app(argc, argv);
    corvina::CorvinaApplication::setApplicationName(QStringLiteral("Corvina"));
    corvina::CorvinaApplication::setOrganizationName(QStringLiteral("Corvina"));
    corvina::Startup startup(corvina::CorvinaApplication::arguments());
    startup.mainForm()->show();
    return corvina::CorvinaApplication::exec();
}
