#pragma once
// The image menu and its commands on the shown picture: the menu's state by
// file type, the display modes with their check marks, next and previous
// image, zoom (also to a rubber band), flip, rotate, brightness, effects and
// the clipboard. Every edit stays in memory until the picture is loaded
// again; Save As writes the picture held with them. Scanning reads a picture
// into the image view without changing the current file.

#include "common/CommandHost.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <memory>

namespace corvina {

class FullScreenCommand;
struct ConvertSettings;
enum class JpegTurnResult;
class ImageViewHost;
class Scanner;
struct ScannerDevice;

// The image menu as its opening decides it from the current file's type.
struct ImagePopupState {
    bool advanced = false; // Advanced1 shown
    bool stretch = false; // StretchImage1 shown
    bool tile = false; // TileImage1 shown
    bool center = false; // CenterImage1 shown
    bool animatedGif = false; // AnimatedGIF1 shown
    bool zoom = false; // Zoom1 and ZoomArea1 enabled
    bool saveAs = false; // SaveAs1 enabled
    bool separatorN3 = true;
};

ImagePopupState imagePopupState(int fileType, bool tileChecked);

class ImageOperationsCommand : public HostedCommand {
public:
    ImageOperationsCommand(CommandHost &host, ImageViewHost &images, FullScreenCommand &fullScreen);

    // Runs when the image menu opens and before every display command.
    void ImagePopupPopup();

    void Nextimage1Click();
    void PrevImage1Click();
    void StretchImage1Click();
    void TileImage1Click();
    void CenterImage1Click();
    void AnimatedGIF1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void FullScreen1Click();
    void ZoomArea1Click();
    void SmartImage1Rubberband(const QRect &pictureRect);

    void FlipImage1Click();
    void RotateImage1Click();
    void IncreaseBrightness1Click();
    void ReduceBrightness1Click();
    void MoreEffects1Click();

    void CopytoClipboard1Click();
    void PasteFromClipboard1Click();
    void ClearClipboard1Click();

    // A right click on the still image view or on a filled GIF view opens
    // the image menu there.
    void SmartImage1MouseDown(Qt::MouseButton button, QPoint globalPos);
    void GIFImage1MouseDown(Qt::MouseButton button, QPoint globalPos);

    void SaveChanges1Click();
    void SaveAs1Click();
    void PrintImage1Click();
    void ScanImage1Click();
    void SelectScanner1Click();

    // The system's scanners unless set (tests give a double).
    void setScanner(std::shared_ptr<Scanner> scanner);
    // The device chosen in Select Scanner; empty: the first one found.
    QString selectedScanner() const { return m_scannerDevice; }

private:
    // The common entry of the nine display commands; false when the item
    // is hidden or disabled for the current file.
    bool ImageCommand(const char *item);
    bool stillImageShown() const;
    void zoom(double factor);
    void writeStretchAndTile();
    bool checked(const char *item);
    // The picture Save As writes: the view's, edits included, or an
    // animated GIF's first frame; null when nothing is shown (error set
    // when the file could not be read).
    QImage pictureToSave(QString *error);
    void saveWithDialog(const QImage &picture, const QString &source);
    JpegTurnResult saveTurnedJpeg(const QImage &picture, const ConvertSettings &settings, const QString &target,
                                  QString *error);

    Scanner &scanner();
    // The devices found, read in a worker; false when cancelled or failing
    // (the error shown).
    bool listScanners(QList<ScannerDevice> *devices);

    ImageViewHost &m_images;
    FullScreenCommand &m_fullScreen;
    std::shared_ptr<Scanner> m_scanner;
    QString m_scannerDevice;
};

} // namespace corvina
