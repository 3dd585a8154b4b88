/*
 * Carries out the image menu's commands on the preview's picture view and GIF view: display modes,
 * zoom, stepping between images, edits, clipboard, printing, saving and scanning. Before a menu
 * command acts, ImageCommand recomputes which items are visible and enabled for the current file's
 * type and refuses any that are hidden or disabled. The display-mode handlers then store their
 * check marks under the "\Image" settings key. Slow scanner calls run on a worker thread behind a
 * progress window that shares a WorkerProgress with them. Saving goes through a convert dialog and
 * tries a lossless JPEG turn before a normal encode.
 */
#include "cvnview/viewer/ImageOperationsCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "cvnview/batch/TConvertForm.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/FullScreenCommand.h"
#include "cvnview/viewer/ImageViewHost.h"
#include "cvnview/viewer/Scanner.h"
#include "cvnview/viewer/imaging/JpegTransform.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageConvertEngine.h"
#include "cvnview/viewer/imaging/ImageOps.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace corvina {

namespace {

// Next and Previous stop only at files of these kinds, so sounds, videos, cursors and other files
// are skipped.
const QList<FileKind> kImageKinds{FileKind::StillImage, FileKind::Bitmap, FileKind::AnimatedGif};
// The settings key under which every display-mode check mark is written.
const QString kImageKey = QStringLiteral("\\Image");

const QString kNoScanner = QStringLiteral("No scanner was found.");

// What a worker and the progress window share.
struct WorkerProgress {
    // Set by the GUI thread's refresh when Cancel is pressed, and read by the worker through the
    // scan call.
    std::atomic_bool cancel{false};
    // done and total are written from the worker's progress callback and read by refresh on each
    // tick; total starts at -1 until the worker reports one.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{-1};
};

// Runs work on a worker thread behind a progress window whose Cancel sets
// the flag; the window stays live meanwhile, as scanners can take seconds
// even to be listed.
void runWithProgress(const QString &title, const QString &text, WorkerProgress &shared,
                     const std::function<void()> &work, QWidget *parent)
{
    // A receiver that lives on this thread: the timer's lambda and the worker's queued quit both
    // run in this thread's loop, and their connections end when context is destroyed on return.
    QObject context;
    QEventLoop loop;
    std::unique_ptr<ProgressWindow> progress = Dialogs::progress(title, parent);
    // Copies the atomic counts into a ProgressState. Cancel is checked only here, so it reaches
    // the shared flag at most one tick, 40 ms, after the press.
    const auto refresh = [&] {
        ProgressState state;
        state.text = text;
        state.done = shared.done;
        state.total = shared.total;
        progress->update(state);
        if (progress->cancelRequested())
            shared.cancel = true;
    };
    refresh();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &context, refresh);
    tick.start(40);
    // The worker captures locals by reference; join() after the loop keeps them alive until the
    // worker has ended.
    std::thread worker([&] {
        work();
        // Queued so the quit runs in this thread's loop. If the work ends before exec() starts,
        // the call waits in the queue and stops the loop as soon as it runs.
        QMetaObject::invokeMethod(
            &context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // While the worker runs, this loop keeps the progress window and the rest of the GUI
    // responsive.
    loop.exec();
    worker.join();
}

} // namespace

// Each case sets only the fields it names, and the rest keep their ImagePopupState defaults. For
// example, FtJpeg with TileImage1 checked gets advanced, stretch, tile, center and saveAs, but
// zoom is false because zoom is off while tiling. An animated GIF or WebP gets the four display
// modes and Save As but never zoom.
ImagePopupState imagePopupState(int fileType, bool tileChecked)
{
    ImagePopupState s;
    switch (fileType) {
    case FtGifAnimated:
    case FtWebpAnimated:
        s.stretch = s.tile = s.center = s.animatedGif = true;
        s.saveAs = true;
        break;
    case FtWmf:
        // A metafile has no display modes, no zoom and no saving.
        s.separatorN3 = false;
        break;
    case FtIco:
        s.center = true;
        s.saveAs = true;
        break;
    default:
        s.advanced = s.stretch = s.tile = s.center = true;
        s.saveAs = true;
        s.zoom = !tileChecked;
        break;
    }
    return s;
}

ImageOperationsCommand::ImageOperationsCommand(CommandHost &host, ImageViewHost &images, FullScreenCommand &fullScreen)
    : HostedCommand(host)
    , m_images(images)
    , m_fullScreen(fullScreen)
{
}

bool ImageOperationsCommand::checked(const char *item)
{
    // A menu item that is missing counts as unchecked.
    const QAction *a = m_images.imageMenuItem(item);
    return a && a->isChecked();
}

void ImageOperationsCommand::ImagePopupPopup()
{
    const ImagePopupState s = imagePopupState(FileTypeOf(m_host.appState().currentFile()), checked("TileImage1"));
    const auto show = [this](const char *name, bool on) {
        if (QAction *a = m_images.imageMenuItem(name))
            a->setVisible(on);
    };
    const auto enable = [this](const char *name, bool on) {
        if (QAction *a = m_images.imageMenuItem(name))
            a->setEnabled(on);
    };
    show("Advanced1", s.advanced);
    show("AnimatedGIF1", s.animatedGif);
    show("StretchImage1", s.stretch);
    show("CenterImage1", s.center);
    show("TileImage1", s.tile);
    // SaveChanges1 is hidden on every refresh, whatever the file type.
    show("SaveChanges1", false);
    show("N3", s.separatorN3);
    enable("Zoom1", s.zoom);
    enable("ZoomArea1", s.zoom);
    enable("SaveAs1", s.saveAs);
}

// Refreshes the menu first, so a command given by its key is checked against the same rules as the
// popup. Returns false and toggles nothing when the item is missing, hidden or disabled; for
// example, ZoomIn1 while TileImage1 is checked never zooms.
bool ImageOperationsCommand::ImageCommand(const char *item)
{
    ImagePopupPopup();
    QAction *a = m_images.imageMenuItem(item);
    if (!a || !a->isEnabled() || !a->isVisible())
        return false;
    // The toggle comes before the handlers read checked(), so StretchImage1Click and the others
    // see the new state.
    a->setChecked(!a->isChecked());
    // Only the four display modes keep a check mark.
    for (const char *name : {"FullScreen1", "Nextimage1", "PrevImage1", "ZoomIn1", "ZoomOut1"})
        if (QAction *other = m_images.imageMenuItem(name))
            other->setChecked(false);
    return true;
}

void ImageOperationsCommand::Nextimage1Click()
{
    if (ImageCommand("Nextimage1"))
        m_images.stepToFile(1, kImageKinds);
}

void ImageOperationsCommand::PrevImage1Click()
{
    if (ImageCommand("PrevImage1"))
        m_images.stepToFile(-1, kImageKinds);
}

// Applies the views' modes, then writes both keys, because one click can change both check marks.
void ImageOperationsCommand::writeStretchAndTile()
{
    m_images.applyDisplayOptions();
    WriteBoolSetting(kImageKey, QStringLiteral("StretchImage"), checked("StretchImage1"));
    WriteBoolSetting(kImageKey, QStringLiteral("TileImage"), checked("TileImage1"));
}

void ImageOperationsCommand::StretchImage1Click()
{
    if (!ImageCommand("StretchImage1"))
        return;
    // Stretch and tile exclude each other: checking Stretch unchecks Tile, while unchecking
    // Stretch leaves Tile as it is.
    if (checked("StretchImage1"))
        m_images.imageMenuItem("TileImage1")->setChecked(false);
    writeStretchAndTile();
}

void ImageOperationsCommand::TileImage1Click()
{
    if (!ImageCommand("TileImage1"))
        return;
    if (checked("TileImage1"))
        m_images.imageMenuItem("StretchImage1")->setChecked(false);
    writeStretchAndTile();
}

void ImageOperationsCommand::CenterImage1Click()
{
    if (!ImageCommand("CenterImage1"))
        return;
    const bool on = checked("CenterImage1");
    m_images.imageView().setCenter(on);
    m_images.gifView().setCenter(on);
    // For an icon the center flag is still set on both views and stored, but the display options
    // are not applied again.
    if (FileTypeOf(m_host.appState().currentFile()) != FtIco)
        m_images.applyDisplayOptions();
    WriteBoolSetting(kImageKey, QStringLiteral("CenterImage"), on);
}

void ImageOperationsCommand::AnimatedGIF1Click()
{
    if (!ImageCommand("AnimatedGIF1"))
        return;
    const bool on = checked("AnimatedGIF1");
    // The animation flag reaches the GIF view only when an animated file is current; the setting
    // is stored either way.
    if (m_host.appState().currentKind() == FileKind::AnimatedGif)
        m_images.gifView().setAnimate(on);
    m_images.applyDisplayOptions();
    WriteBoolSetting(kImageKey, QStringLiteral("AnimatedGIF"), on);
}

void ImageOperationsCommand::zoom(double factor)
{
    TPMultiImage &view = m_images.imageView();
    // Tiling from the options dialog turns the zoom keys off.
    if (!m_host.option("TileImage"))
        view.zoomBy(factor);
    view.setScrolling(true);
}

void ImageOperationsCommand::ZoomIn1Click()
{
    if (ImageCommand("ZoomIn1"))
        zoom(ImageOps::kZoomInFactor);
}

void ImageOperationsCommand::ZoomOut1Click()
{
    if (ImageCommand("ZoomOut1"))
        zoom(ImageOps::kZoomOutFactor);
}

void ImageOperationsCommand::FullScreen1Click()
{
    if (ImageCommand("FullScreen1"))
        m_fullScreen.FullScreen1Click();
}

void ImageOperationsCommand::ZoomArea1Click()
{
    // The view shows the cross pointer while the band is allowed.
    m_images.imageView().setAllowRubberBand(true);
}

void ImageOperationsCommand::SmartImage1Rubberband(const QRect &pictureRect)
{
    TPMultiImage &view = m_images.imageView();
    // A band is ignored unless ZoomArea1 armed it. One zoom disarms it again, so each click of
    // that item allows one band.
    if (!view.allowRubberBand())
        return;
    view.zoomToRect(pictureRect);
    view.setAllowRubberBand(false);
    view.setScrolling(true);
}

bool ImageOperationsCommand::stillImageShown() const
{
    const FileKind kind = m_host.appState().currentKind();
    // The still view also carries video; only a still kind is a picture.
    return (kind == FileKind::StillImage || kind == FileKind::Bitmap) && m_images.imageView().hasPicture();
}

void ImageOperationsCommand::FlipImage1Click()
{
    if (stillImageShown())
        m_images.imageView().mirror();
}

void ImageOperationsCommand::RotateImage1Click()
{
    // Each click turns the picture by 90 degrees; the brightness items step by +10 and -10.
    if (stillImageShown())
        m_images.imageView().rotate(90);
}

void ImageOperationsCommand::IncreaseBrightness1Click()
{
    if (stillImageShown())
        m_images.imageView().changeBrightness(10);
}

void ImageOperationsCommand::ReduceBrightness1Click()
{
    if (stillImageShown())
        m_images.imageView().changeBrightness(-10);
}

void ImageOperationsCommand::MoreEffects1Click()
{
    if (!stillImageShown())
        return;
    // The player is taken off the top only while the effects dialog is open.
    m_host.playerNotOnTop();
    m_images.imageView().showEffectsDialog();
    m_host.playerOnTop();
}

void ImageOperationsCommand::CopytoClipboard1Click()
{
    // A still picture copies the whole view, an animated file copies its shown frame, and any
    // other kind copies nothing.
    switch (m_host.appState().currentKind()) {
    case FileKind::StillImage:
    case FileKind::Bitmap:
        if (m_images.imageView().hasPicture())
            m_images.imageView().copyToClipboard();
        break;
    case FileKind::AnimatedGif:
        // The frame on screen now.
        ImageOps::copyToClipboard(m_images.gifView().currentFrame());
        break;
    default: break;
    }
}

void ImageOperationsCommand::PasteFromClipboard1Click()
{
    const FileKind kind = m_host.appState().currentKind();
    // Pasting is ignored unless a still or bitmap file is current.
    if (kind == FileKind::StillImage || kind == FileKind::Bitmap)
        m_images.imageView().pasteFromClipboard();
}

void ImageOperationsCommand::ClearClipboard1Click()
{
    ImageOps::clearClipboard();
}

void ImageOperationsCommand::SmartImage1MouseDown(Qt::MouseButton button, QPoint globalPos)
{
    const FileKind kind = m_host.appState().currentKind();
    if (button == Qt::RightButton && (kind == FileKind::StillImage || kind == FileKind::Bitmap))
        m_images.popupImageMenu(globalPos);
}

void ImageOperationsCommand::GIFImage1MouseDown(Qt::MouseButton button, QPoint globalPos)
{
    // A right press opens the menu only when the GIF view holds an animation.
    if (button == Qt::RightButton && !m_images.gifView().isEmpty())
        m_images.popupImageMenu(globalPos);
}

void ImageOperationsCommand::SaveChanges1Click()
{
    // The item is always hidden: edits are kept in memory only, and Save As
    // is the one way to write the picture.
}

// A null result with *error left empty means there is nothing to save; SaveAs1Click turns that
// into the "select file(s)" message. Only the animated-file branch fills *error.
QImage ImageOperationsCommand::pictureToSave(QString *error)
{
    const QString shown = m_host.appState().currentFile();
    switch (m_host.appState().currentKind()) {
    case FileKind::StillImage:
    case FileKind::Bitmap: {
        TPMultiImage &view = m_images.imageView();
        // Edits and pastes live only in the view; a reduced copy is decoded
        // again at full size first.
        return view.hasPicture() ? view.picture() : QImage();
    }
    case FileKind::AnimatedGif: {
        if (m_images.gifView().isEmpty() || shown.isEmpty())
            return {};
        // The file shown, read again: its first frame is what gets saved.
        const LoadResult loaded = loadImage(shown);
        if (!loaded.ok() && error)
            *error = loaded.error.isEmpty() ? QStringLiteral("Cannot read ") + shown : loaded.error;
        return loaded.image;
    }
    default: return {};
    }
}

void ImageOperationsCommand::SaveAs1Click()
{
    // The same visibility and enable check as ImageCommand, without toggling a check mark.
    ImagePopupPopup();
    const QAction *item = m_images.imageMenuItem("SaveAs1");
    const FileKind kind = m_host.appState().currentKind();
    if (!item || !item->isEnabled() || !item->isVisible()
        || (kind != FileKind::StillImage && kind != FileKind::Bitmap && kind != FileKind::AnimatedGif))
        return;
    QWidget *parent = m_host.dialogParent();
    QString error;
    const QImage picture = pictureToSave(&error);
    if (picture.isNull()) {
        if (error.isEmpty())
            Dialogs::information(QStringLiteral("Please select file(s) first"), parent);
        else
            Dialogs::error(error, parent);
        return;
    }
    m_host.playerNotOnTop();
    saveWithDialog(picture, m_host.appState().currentFile());
    m_host.playerOnTop();
}

// The target text starts as the source's path, and the size fields start as the picture's own
// size.
void ImageOperationsCommand::saveWithDialog(const QImage &picture, const QString &source)
{
    QWidget *parent = m_host.dialogParent();
    const QString folder = m_host.currentFolder();
    // Made per use and freed on every way out.
    TConvertForm form(parent);
    form.setMode(TConvertForm::Mode::Save);
    form.setCurrentFolder(folder);
    form.TargetDir->setText(source);
    // The picture's own size, so a kept "Resize" matches a rotated picture.
    form.Width->setValue(picture.width());
    form.Height->setValue(picture.height());
    Dialogs::exec(&form);
    if (!form.confirmed())
        return;

    const ConvertSettings settings = form.settings();
    const QString text = form.TargetDir->text().trimmed();
    // For example, a blank entry or one that ends in a folder separator has no file name and is
    // refused.
    if (nameOf(text).isEmpty()) {
        Dialogs::error(QStringLiteral("Please enter a file name"), parent);
        return;
    }
    QString target = ImageConvertEngine::saveModeTarget(text, settings.extension(), folder);
    // A relative result such as "copy.jpg" is placed in the current folder.
    if (QDir::isRelativePath(target))
        target = includeTrailingSlash(folder) + target;
    const QFileInfo info(target);
    if (info.isDir()) {
        Dialogs::error(QStringLiteral("Cannot save ") + target + QStringLiteral(": it is a folder"), parent);
        return;
    }
    // The old file is replaced only once the new one is written in full.
    if ((info.exists() || info.isSymLink()) && form.PromptOverwrite->isChecked()
        && !Dialogs::confirm(QStringLiteral("Overwrite ") + target + QStringLiteral("?"), parent))
        return;
    QString error;
    // Any result other than Written with no error text falls through to the normal encode below;
    // an error from the lossless try stops the save.
    if (saveTurnedJpeg(picture, settings, target, &error) == JpegTurnResult::Written) {
        // cleanPath on both sides makes "/a/b/" and "/a/b" compare equal; the list is reloaded
        // only when the file lands in the folder shown.
        if (QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(folder))
            m_host.refreshFileList();
        else
            m_host.updateStatus();
        return;
    }
    if (!error.isEmpty()) {
        Dialogs::error(error, parent);
        m_host.updateStatus();
        return;
    }
    if (!ImageConvertEngine::saveAs(picture, ImageConvertEngine::isIcon(source), target, settings, &error)) {
        Dialogs::error(error.isEmpty() ? QStringLiteral("Cannot save ") + target : error, parent);
        m_host.updateStatus();
        return;
    }
    if (QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(folder))
        m_host.refreshFileList();
    else
        m_host.updateStatus();
}
// A JPEG only flipped and turned since it was loaded, saved as a JPEG of
// its own size and colours, is turned in the file itself without loss.
// NotPerfect (or no such picture): the caller encodes the picture as usual.
JpegTurnResult ImageOperationsCommand::saveTurnedJpeg(const QImage &picture, const ConvertSettings &settings,
                                                      const QString &target, QString *error)
{
    const FileKind kind = m_host.appState().currentKind();
    if (kind != FileKind::StillImage && kind != FileKind::Bitmap)
        return JpegTurnResult::NotPerfect;
    const auto lossless = m_images.imageView().losslessTurn();
    // The picture is already turned, so a 90° turn of an 800x600 JPEG needs ToSize 600x800, or
    // ByPercent 100x100, or no resize at all.
    const bool sameSize = settings.resize == ConvertSettings::ResizeMode::None
        || (settings.resize == ConvertSettings::ResizeMode::ToSize && settings.size == picture.size())
        || (settings.resize == ConvertSettings::ResizeMode::ByPercent && settings.percent == QSize(100, 100));
    const int res = settings.write.imageWriteRes;
    // Only automatic or true-colour output keeps the JPEG's colours; any other depth needs a
    // re-encode.
    const bool sameColours = res == sAutoMatic || res == sColorTrue;
    if (!lossless || settings.formatName() != u"JPG" || !sameSize || !sameColours)
        return JpegTurnResult::NotPerfect;
    return turnJpegFile(lossless->file, lossless->turn, target, error);
}

void ImageOperationsCommand::PrintImage1Click()
{
    QImage picture;
    switch (m_host.appState().currentKind()) {
    case FileKind::StillImage:
    case FileKind::Bitmap:
        if (m_images.imageView().hasPicture())
            picture = m_images.imageView().picture();
        break;
    case FileKind::AnimatedGif: picture = m_images.gifView().currentFrame(); break;
    default: break;
    }
    // With nothing to print the call returns before the dialog and leaves the player's state
    // untouched.
    if (picture.isNull())
        return;
    QWidget *parent = m_host.dialogParent();
    m_host.playerNotOnTop();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    dialog.setAccessibleName(QStringLiteral("Print image"));
    if (Dialogs::exec(&dialog) == QDialog::Accepted) {
        // One printer pixel per picture pixel from the printable area's
        // top-left corner; only a picture larger than that area shrinks.
        const QSize area = printer.pageLayout().paintRectPixels(printer.resolution()).size();
        if (!ImageOps::printImage(printer, picture, QPoint(0, 0), ImageOps::fitWithin(picture.size(), area))) {
            // When printing to a file, the message names that file; otherwise it names the
            // printer.
            const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
            Dialogs::error(QStringLiteral("Cannot print the picture on ") + where, parent);
        }
    }
    m_host.playerOnTop();
}
void ImageOperationsCommand::setScanner(std::shared_ptr<Scanner> scanner)
{
    m_scanner = std::move(scanner);
}

Scanner &ImageOperationsCommand::scanner()
{
    // Made on first use only. A scanner given earlier through setScanner is used instead and is
    // never replaced.
    if (!m_scanner)
        m_scanner = makeSystemScanner();
    return *m_scanner;
}

// Returns false quietly after Cancel, or after an error box on failure. It returns true even when
// the list is empty. devices() gets no cancel flag, so Cancel only discards the result after the
// listing ends.
bool ImageOperationsCommand::listScanners(QList<ScannerDevice> *devices)
{
    QWidget *parent = m_host.dialogParent();
    WorkerProgress shared;
    bool ok = false;
    QString error;
    Scanner &source = scanner();
    runWithProgress(
        QStringLiteral("Select Scanner"), QStringLiteral("Looking for scanners..."), shared,
        [&] {
            try {
                ok = source.devices(devices, &error);
            } catch (const std::exception &e) {
                // The exception is caught inside the worker and turned into error text, so it is
                // not thrown on the worker thread.
                error = QString::fromLocal8Bit(e.what());
            }
        },
        parent);
    if (shared.cancel)
        return false;
    if (!ok) {
        Dialogs::error(error.isEmpty() ? QStringLiteral("Cannot list the scanners") : error, parent);
        return false;
    }
    return true;
}

void ImageOperationsCommand::ScanImage1Click()
{
    QWidget *parent = m_host.dialogParent();
    // With no device remembered, the first device listed is used for this scan only and is not
    // stored.
    QString device = m_scannerDevice;
    if (device.isEmpty()) {
        QList<ScannerDevice> devices;
        if (!listScanners(&devices))
            return;
        if (devices.isEmpty()) {
            Dialogs::information(kNoScanner, parent);
            return;
        }
        device = devices.first().name;
    }
    WorkerProgress shared;
    QImage picture;
    QString error;
    Scanner &source = scanner();
    runWithProgress(
        QStringLiteral("Scan Image"), QStringLiteral("Scanning from ") + device, shared,
        [&] {
            try {
                // The scan receives the shared cancel flag and reports its progress into the
                // shared counters that refresh shows.
                picture = source.scan(
                    device, shared.cancel,
                    [&shared](qint64 done, qint64 total) {
                        shared.done = done;
                        shared.total = total;
                    },
                    &error);
            } catch (const std::exception &e) {
                picture = QImage();
                error = QString::fromLocal8Bit(e.what());
            }
        },
        parent);
    if (picture.isNull()) {
        // Cancel is the user's own choice and needs no box.
        if (!shared.cancel || !error.isEmpty())
            Dialogs::error(error.isEmpty() ? QStringLiteral("Cannot scan from ") + device : error, parent);
        return;
    }
    // The scan replaces what the image view shows; the current file stays,
    // so only Save As stores it. A clip, listing or GIF in the preview gives
    // way first, and the picture is then what the image commands act on.
    AppState &state = m_host.appState();
    if (state.currentKind() != FileKind::StillImage && state.currentKind() != FileKind::Bitmap) {
        m_host.closePreview();
        state.setCurrentKind(FileKind::StillImage);
        state.setDisplayedKind(FileKind::StillImage);
    }
    TPMultiImage &view = m_images.imageView();
    // raise() puts the still view above its sibling widgets, so the scan is what is seen.
    view.setPicture(picture);
    view.show();
    view.raise();
    m_host.updateStatus();
}

void ImageOperationsCommand::SelectScanner1Click()
{
    QWidget *parent = m_host.dialogParent();
    QList<ScannerDevice> devices;
    if (!listScanners(&devices))
        return;
    if (devices.isEmpty()) {
        Dialogs::information(kNoScanner, parent);
        return;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SelectScannerForm"));
    dialog.setWindowTitle(QStringLiteral("Select Scanner"));
    dialog.setAccessibleName(QStringLiteral("Select scanner"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ScannerList"));
    list->setAccessibleName(QStringLiteral("Scanners"));
    // The remembered device's row is preselected; if that device is not listed, row 0 is.
    int current = 0;
    for (int i = 0; i < devices.size(); ++i) {
        const ScannerDevice &d = devices.at(i);
        auto *item =
            new QListWidgetItem(d.label.isEmpty() ? d.name : d.label + QStringLiteral(" (") + d.name + u')', list);
        // The device name is kept in the item's data, because the text shown can be "label
        // (name)".
        item->setData(Qt::UserRole, d.name);
        if (d.name == m_scannerDevice)
            current = i;
    }
    list->setCurrentRow(current);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("ScannerButtons"));
    buttons->setAccessibleName(QStringLiteral("Select scanner buttons"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    m_host.playerNotOnTop();
    const int result = Dialogs::exec(&dialog);
    m_host.playerOnTop();
    // Only OK, or a double-click, with a current row changes the remembered device; Cancel keeps
    // the previous one.
    if (result == QDialog::Accepted && list->currentItem())
        m_scannerDevice = list->currentItem()->data(Qt::UserRole).toString();
}

} // namespace corvina
