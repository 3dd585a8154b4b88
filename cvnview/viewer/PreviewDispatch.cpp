/*
 * Turns file-list events into what the preview area shows. OpenFile is the central path: it finds
 * the file's kind, closes a preview of another kind and any special view, then sends images to
 * ShowImage, sound and video to the player, and cursors to a CursorPreview made on first use.
 * ShowImage runs with m_collectingLoadError set, so ImageError only records the first message and
 * the caller reports it through ReportLoadFailure. AppState holds the current file, its kind and
 * the displayed kind, which ClosePreview sets back to Other and NothingShown.
 */
#include "cvnview/viewer/PreviewDispatch.h"

#include "common/BusyPointer.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/PreviewStep.h"
#include "cvnview/viewer/TextViewCommand.h"
#include "cvnview/viewer/ViewerLog.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/CursorPreview.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProgressBar>

namespace corvina {

namespace {

bool failed(const LoadResult &result)
{
    // Success is an empty error text, so a default LoadResult, as OpenFile keeps for sound, video
    // and cursors, is never reported.
    return !result.error.isEmpty();
}

QString cannotOpen()
{
    return QCoreApplication::translate("corvina::TMainForm", "Cannot open this file!");
}

} // namespace

PreviewDispatch::PreviewDispatch(PreviewHost &host, const PreviewWidgets &widgets, TextViewCommand &textView)
    : m_host(host)
    , m_state(host.appState())
    , m_widgets(widgets)
    , m_textView(textView)
{
}

PreviewDispatch::~PreviewDispatch() = default;

FileKind PreviewDispatch::kindOf(const QString &path)
{
    // A folder is of kind Other, so OpenFile on one only closes the preview.
    if (QFileInfo(path).isDir())
        return FileKind::Other;
    // A GIF is read to count its frames, and that closes a special view.
    if (m_state.specialView() != SpecialView::None && upperExtension(path) == QLatin1String(".GIF"))
        CloseSpecialView();
    return FileKindOf(path);
}

void PreviewDispatch::FileListClick()
{
    const int row = m_host.focusedRow();
    if (row < 0)
        return;
    // A folder is a current entry like a file, of no preview kind.
    const QString path = m_host.listPath(row);
    // With AutoOpen and a selection the file opens; otherwise only the current file and its kind
    // change and the player stops, while a shown picture stays.
    if (m_host.option("AutoOpen") && m_host.selectedCount() > 0) {
        if (!m_host.listIsFolder(row) && isDatOrMpg(path)) {
            if (m_host.option("AutoOpenDAT"))
                OpenFile(path);
            // This return also skips updateFileLabels.
            return; // the current file stays what it was
        }
        OpenFile(path);
    } else {
        ClosePlayer();
        m_state.setCurrentFile(path);
        m_state.setCurrentKind(kindOf(path));
        m_host.updateStatus();
    }
    m_host.updateFileLabels();
}

void PreviewDispatch::FileListKeyUp()
{
    const int row = m_host.focusedRow();
    if (row < 0)
        return;
    // A key release re-runs the click only when the focus reached another row, so key repeats on
    // the same row do not reopen its file.
    if (m_host.listPath(row) != m_state.currentFile())
        FileListClick();
    else
        m_host.updateStatus();
}

void PreviewDispatch::FileListDblClick()
{
    const int row = m_host.focusedRow();
    if (row < 0)
        return;
    if (m_host.listIsFolder(row))
        m_host.enterFolder(m_host.listPath(row));
    else
        OpenFile(m_host.listPath(row));
}

void PreviewDispatch::FileListRightClick()
{
    const int row = m_host.focusedRow();
    // A right-click makes the row current without opening it, closing a preview whose kind differs
    // from the new file's.
    if (m_host.selectedCount() > 0 && row >= 0) {
        m_state.setCurrentFile(m_host.listPath(row));
        if (kindOf(m_state.currentFile()) != m_state.displayedKind())
            ClosePreview();
    }
    m_host.updateFileLabels();
    m_host.updateStatus();
}

void PreviewDispatch::FolderChanged()
{
    // A new folder leaves nothing current: empty path, kind Other, nothing shown, no player and
    // the default pointer.
    ResetImageDisplay();
    ClosePlayer();
    restoreDefaultPointer();
    m_state.setCurrentFile(QString());
    m_state.setCurrentKind(FileKind::Other);
    m_state.setDisplayedKind(FileKind::NothingShown);
    m_host.updateStatus();
}

void PreviewDispatch::OpenFile(const QString &path)
{
    const FileKind kind = kindOf(path);
    // A file of the kind already shown replaces it without the views being hidden first.
    if (kind != m_state.displayedKind())
        ClosePreview();
    if (m_state.specialView() != SpecialView::None)
        CloseSpecialView();
    m_state.setCurrentKind(kind);
    m_state.setCurrentFile(path);
    m_host.updateStatus();
    // A file of no preview kind leaves the area empty; ClosePreview has already marked nothing
    // shown.
    if (kind == FileKind::Other) {
        ClosePreview();
        m_state.setCurrentKind(kind);
        return;
    }
    // Readers get the openable name, while the current file keeps the listed path.
    const QString source = m_host.openablePath(path);
    LoadResult loaded;
    {
        // The block limits the busy pointer to the load, so the beep or error box below comes
        // after it ends.
        const BusyPointer busy;
        // Sound or video without a player is skipped; loaded stays empty, so nothing is reported.
        if (isImageKind(kind))
            loaded = ShowImage(source);
        else if (kind == FileKind::Sound && m_player)
            m_player->PlaySound(source);
        else if (kind == FileKind::Video && m_player) {
            // The player gets the image view's rectangle before PlayVideo, as the video picture
            // goes into that widget.
            m_player->setImageRect(m_widgets.image->rect());
            m_player->PlayVideo(source);
        }
    }
    if (failed(loaded))
        ReportLoadFailure(kind, loaded);
    // A cursor failure is only logged and beeped inside openCursor, never shown in a box.
    if (kind == FileKind::Cursor)
        openCursor(source);
    m_state.setDisplayedKind(kind);
}

LoadResult PreviewDispatch::ShowImage(const QString &path)
{
    LoadResult result;
    m_widgets.imageToolbar->setVisible(m_host.displayMode(DisplayMode::ImageToolbar));
    // The branch follows the current kind in AppState, not the path, so callers set the kind
    // before calling.
    if (m_state.currentKind() == FileKind::AnimatedGif) {
        if (!m_widgets.gif->setFileName(path))
            result.error = cannotOpen();
        ApplyDisplayOptions();
        m_widgets.gif->show();
        return result;
    }
    // From here to the flag's reset, ImageError only records into m_loadError; the GIF path above
    // returns before the flag is set.
    m_loadError.clear();
    m_collectingLoadError = true;
    TPMultiImage *image = m_widgets.image;
    image->setAllowRubberBand(false);
    // The layout is chosen by the file's own type: metafiles and icons keep a fixed layout, the
    // rest follow the image menu.
    const int type = FileTypeOf(path);
    switch (type) {
    case FtWmf:
        // A metafile always fills the area keeping its proportions.
        image->setStretchRatio(true);
        image->setAutoSize(true);
        image->setStretch(true);
        image->setTileWindow(false);
        image->setScrolling(false);
        image->setImageName(path);
        image->show();
        result.error = m_loadError;
        break;
    // An icon keeps its natural size, scaled to its ratio and centred as the menu says.
    case FtIco:
        image->setAutoSize(false);
        image->setTileWindow(false);
        image->setScrolling(false);
        image->setStretchRatio(true);
        image->setImageName(path);
        image->setCenter(m_host.displayMode(DisplayMode::Center));
        image->show();
        result.error = m_loadError;
        break;
    default:
        // Only this branch applies the menu's display options afterwards.
        image->show();
        image->setImageName(path);
        result.error = m_loadError;
        if (type == FtBmp && failed(result)) {
            // The platform's own reader gets a second chance at a damaged bitmap.
            QImage fallback(path, "BMP");
            if (fallback.isNull()) {
                result.error = cannotOpen();
            } else {
                result.error.clear();
                image->setPicture(fallback, false);
            }
        }
        ApplyDisplayOptions();
        break;
    }
    m_collectingLoadError = false;
    return result;
}

void PreviewDispatch::ReportLoadFailure(FileKind kind, const LoadResult &result)
{
    // Every failure is logged, whether or not the user is told.
    qCWarning(lcViewer) << "preview not loaded:" << m_state.currentFile() << result.error;
    const bool beep = m_host.option("BeepOnError");
    if (kind == FileKind::AnimatedGif) {
        // The GIF view only beeps, and the pointer returns to the default.
        if (beep)
            QApplication::beep();
        restoreDefaultPointer();
        return;
    }
    // The beep replaces the error box; the user gets one or the other.
    if (beep)
        QApplication::beep();
    else
        Dialogs::error(result.error, m_host.dialogParent());
    // The progress bar, the view's hand cursor and the displayed kind go back to their empty
    // state.
    m_widgets.progress->setValue(0);
    m_widgets.image->unsetCursor();
    m_state.setDisplayedKind(FileKind::NothingShown);
}

void PreviewDispatch::ImageError(const QString &message)
{
    // During a load only the first message is kept; an empty message becomes the generic text so
    // failed() still sees an error. With two errors in one load, the first wins.
    if (m_collectingLoadError) {
        if (m_loadError.isEmpty())
            m_loadError = message.isEmpty() ? cannotOpen() : message;
        return;
    }
    // A failure after the load (a later full decode) is reported at once.
    LoadResult result;
    result.error = message;
    ReportLoadFailure(m_state.currentKind(), result);
}

void PreviewDispatch::ApplyDisplayOptions()
{
    const FileKind kind = m_state.currentKind();
    const bool stretch = m_host.displayMode(DisplayMode::Stretch);
    const bool tile = m_host.displayMode(DisplayMode::Tile);
    const bool center = m_host.displayMode(DisplayMode::Center);
    // Stretch drives both stretching and keeping the ratio, and the view scrolls only when neither
    // tile nor stretch is on: all three off gives scrolling, stretch on gives none.
    if (kind == FileKind::StillImage || kind == FileKind::Bitmap) {
        TPMultiImage *image = m_widgets.image;
        image->setImageDither(m_host.option("DitherImage"));
        // A metafile or icon before may have left the view sized to its picture.
        image->setAutoSize(false);
        image->setStretch(stretch);
        image->setStretchRatio(stretch);
        image->setTileWindow(tile);
        image->setCenter(center);
        image->setScrolling(!tile && !stretch);
        image->setCursor(Qt::OpenHandCursor);
        image->show();
    } else if (kind == FileKind::AnimatedGif) {
        TGIFImage *gif = m_widgets.gif;
        gif->setStretchRatio(stretch);
        gif->setTile(tile);
        gif->setCenter(center);
        gif->setAnimate(m_host.displayMode(DisplayMode::AnimatedGif));
        gif->show();
    }
}

void PreviewDispatch::ResetImageDisplay()
{
    TPMultiImage *image = m_widgets.image;
    image->setImageName(QString());
    // Back to the view's design state: scrolling, no stretch, size or tile.
    ImageDisplayFlags design;
    design.scrolling = true;
    image->setDisplayFlags(design);
    // The GIF view stops animating and is emptied before both views are hidden.
    m_widgets.gif->setAnimate(false);
    m_widgets.gif->setLoop(false);
    m_widgets.gif->clear();
    m_widgets.gif->hide();
    image->hide();
    m_widgets.imageToolbar->hide();
    m_widgets.progress->setValue(0);
    m_state.setDisplayedKind(FileKind::NothingShown);
}

void PreviewDispatch::ClosePreview()
{
    // Hiding the focused picture or video would leave the keys nowhere.
    QWidget *focus = QApplication::focusWidget();
    // The focus is read before the views are hidden, since hiding moves it; no focused widget also
    // counts, so the file list gets the keys.
    const bool previewHadKeys = !focus || m_widgets.area->isAncestorOf(focus)
        || (m_player && (focus == m_player || m_player->isAncestorOf(focus)));
    ResetImageDisplay();
    ClosePlayer();
    if (m_state.specialView() != SpecialView::None)
        CloseSpecialView();
    m_state.setCurrentKind(FileKind::Other);
    m_state.setDisplayedKind(FileKind::NothingShown);
    restoreDefaultPointer();
    if (previewHadKeys)
        m_host.focusFileList();
}

void PreviewDispatch::CloseSpecialView()
{
    switch (m_state.specialView()) {
    case SpecialView::FileViewer: m_textView.CloseSpecialView(); break;
    case SpecialView::ZipListing:
        // The closer is optional; the special view is marked None in every case.
        if (m_closeZipListing)
            m_closeZipListing();
        break;
    case SpecialView::None: break;
    }
    m_state.setSpecialView(SpecialView::None);
}

void PreviewDispatch::ClosePlayer()
{
    if (m_player)
        m_player->ClosePlayer();
    // The in-use flag is cleared even without a player.
    m_state.setPlayerInUse(false);
}

void PreviewDispatch::openCursor(const QString &path)
{
    // The cursor preview is made on first use as a child of the preview area and reused; the
    // previous one closes first.
    if (!m_cursor)
        m_cursor = new CursorPreview(m_widgets.area);
    m_cursor->close();
    if (m_cursor->open(path))
        return;
    qCWarning(lcViewer) << "cursor not loaded:" << path << m_cursor->errorString();
    if (m_host.option("BeepOnError"))
        QApplication::beep();
}

void PreviewDispatch::restoreDefaultPointer()
{
    if (m_cursor)
        m_cursor->close();
    // Override cursors stack, so all of them are popped, including ones pushed outside the
    // preview.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool PreviewDispatch::StepToFile(int direction, const QList<FileKind> &kinds)
{
    const int count = m_host.listCount();
    if (count == 0)
        return false;
    // The kind comes from FileKindOf, not kindOf, so passing a GIF never closes a special view;
    // folders count as Other.
    auto kindAt = [this](int row) {
        return m_host.listIsFolder(row) ? FileKind::Other : FileKindOf(m_host.listPath(row));
    };
    int cur = m_host.focusedRow();
    const bool nothingFocused = cur < 0;
    // With nothing focused, row 0 is selected without scrolling and tried first; it stays selected
    // even when no row fits.
    if (nothingFocused) {
        m_host.selectOnly(0, false);
        cur = 0;
    }
    const int target = stepTarget(count, cur, direction, nothingFocused, kindAt, kinds);
    if (target < 0)
        return false;
    const QString path = m_host.listPath(target);
    m_state.setCurrentFile(path);
    const FileKind kind = FileKindOf(path);
    m_state.setCurrentKind(kind);
    m_host.selectOnly(target, true);
    m_host.updateStatus();
    // Without AutoOpen the preview only closes; a DAT or MPG video opens only when AutoOpenDAT is
    // also on.
    if (!m_host.option("AutoOpen"))
        ClosePreview();
    else if (kind != FileKind::Video || !isDatOrMpg(path) || m_host.option("AutoOpenDAT"))
        OpenFile(path);
    else
        ClosePreview();
    m_host.updateFileLabels();
    return true;
}

void PreviewDispatch::Reload()
{
    const FileKind kind = m_state.currentKind();
    // Only image kinds with a current file are reloaded, through the same ShowImage path as
    // opening.
    if (!isImageKind(kind) || m_state.currentFile().isEmpty())
        return;
    const LoadResult loaded = ShowImage(m_host.openablePath(m_state.currentFile()));
    if (failed(loaded))
        ReportLoadFailure(kind, loaded);
}

void PreviewDispatch::Drop(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    OpenFile(first);
    // Both labels end in a space: the dropped path and its MIME type's description.
    m_host.setFileLabels(first + QLatin1Char(' '), QMimeDatabase().mimeTypeForFile(first).comment() + QLatin1Char(' '));
}

} // namespace corvina
