// Runs the imaging command line as cvnview's main() does, for tests.
#include "cvnview/viewer/imaging/ImagingCli.h"

int main(int argc, char **argv)
{
    if (!corvina::isImagingCommand(argc, argv))
        return 64;
    return corvina::runImagingCommand(argc, argv);
}
