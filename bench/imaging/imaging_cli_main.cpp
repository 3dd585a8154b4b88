// The imaging command line on its own: cvn_imaging_cli --convert ... or --info ...
#include "cvnview/viewer/imaging/ImagingCli.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (!corvina::isImagingCommand(argc, argv)) {
        std::fputs("usage: cvn_imaging_cli --info|--convert|--help ...\n", stderr);
        return 2;
    }
    return corvina::runImagingCommand(argc, argv);
}
