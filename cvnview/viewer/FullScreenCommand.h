#pragma once
// The full-screen view of the current image: made for each use on the main
// window's screen, shown modally, freed when it closes.

#include "common/CommandHost.h"

namespace corvina {

class ImageViewHost;

class FullScreenCommand : public HostedCommand {
public:
    FullScreenCommand(CommandHost &host, ImageViewHost &images);

    // The steps after the image menu's common entry.
    void FullScreen1Click();

private:
    ImageViewHost &m_images;
};

} // namespace corvina
