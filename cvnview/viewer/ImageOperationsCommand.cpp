#include "cvnview/viewer/ImageOperationsCommand.h"

namespace corvina {

void ImageOperationsCommand::CopytoClipboard1Click()
{
    unavailable("CopytoClipboard1Click");
}
void ImageOperationsCommand::PasteFromClipboard1Click()
{
    unavailable("PasteFromClipboard1Click");
}
void ImageOperationsCommand::ClearClipboard1Click()
{
    unavailable("ClearClipboard1Click");
}
void ImageOperationsCommand::SaveChanges1Click()
{
    unavailable("SaveChanges1Click");
}
void ImageOperationsCommand::SaveAs1Click()
{
    unavailable("SaveAs1Click");
}
void ImageOperationsCommand::StretchImage1Click()
{
    unavailable("StretchImage1Click");
}
void ImageOperationsCommand::TileImage1Click()
{
    unavailable("TileImage1Click");
}
void ImageOperationsCommand::CenterImage1Click()
{
    unavailable("CenterImage1Click");
}
void ImageOperationsCommand::AnimatedGIF1Click()
{
    unavailable("AnimatedGIF1Click");
}
void ImageOperationsCommand::FlipImage1Click()
{
    unavailable("FlipImage1Click");
}
void ImageOperationsCommand::RotateImage1Click()
{
    unavailable("RotateImage1Click");
}
void ImageOperationsCommand::IncreaseBrightness1Click()
{
    unavailable("IncreaseBrightness1Click");
}
void ImageOperationsCommand::ReduceBrightness1Click()
{
    unavailable("ReduceBrightness1Click");
}
void ImageOperationsCommand::MoreEffects1Click()
{
    unavailable("MoreEffects1Click");
}
void ImageOperationsCommand::PrintImage1Click()
{
    unavailable("PrintImage1Click");
}
void ImageOperationsCommand::ScanImage1Click()
{
    unavailable("ScanImage1Click");
}
void ImageOperationsCommand::SelectScanner1Click()
{
    unavailable("SelectScanner1Click");
}
void ImageOperationsCommand::ZoomIn1Click()
{
    unavailable("ZoomIn1Click");
}
void ImageOperationsCommand::ZoomOut1Click()
{
    unavailable("ZoomOut1Click");
}
void ImageOperationsCommand::ZoomArea1Click()
{
    unavailable("ZoomArea1Click");
}

} // namespace corvina
