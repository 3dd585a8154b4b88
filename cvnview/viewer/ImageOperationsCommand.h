#pragma once
// Image operations on the shown picture: clipboard, save, display modes,
// flip, rotate, brightness, effects, print, scan and zoom. Later work fills
// them in; until then each reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class ImageOperationsCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void CopytoClipboard1Click();
    void PasteFromClipboard1Click();
    void ClearClipboard1Click();
    void SaveChanges1Click();
    void SaveAs1Click();
    void StretchImage1Click();
    void TileImage1Click();
    void CenterImage1Click();
    void AnimatedGIF1Click();
    void FlipImage1Click();
    void RotateImage1Click();
    void IncreaseBrightness1Click();
    void ReduceBrightness1Click();
    void MoreEffects1Click();
    void PrintImage1Click();
    void ScanImage1Click();
    void SelectScanner1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void ZoomArea1Click();
};

} // namespace corvina
