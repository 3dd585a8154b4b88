// Previewing the current file: the file list's reactions, OpenFile,
// ShowImage and ClosePreview, and stepping through files of given kinds.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/FittedLabels.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/ShellLog.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/PreviewStep.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QToolBar>

namespace corvina {

namespace {

bool failed(const LoadResult &result)
{
    return !result.error.isEmpty();
}

// The hourglass while a file opens, gone however the open ends.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace

bool TMainForm::option(const char *name) const
{
    return m_optForm && m_optForm->checked(name);
}

TPMultiImage *TMainForm::imageView() const
{
    return static_cast<TPMultiImage *>(SmartImage1);
}

void TMainForm::FileList1Click()
{
    if (FileList1->focusedIndex() < 0)
        return;
    // A folder is a current entry like a file, of no preview kind.
    const QString path = FileList1->focusedPath();
    if (option("AutoOpen") && FileList1->selectedCount() > 0) {
        if (!FileList1->focusedIsDir() && isDatOrMpg(path)) {
            if (option("AutoOpenDAT"))
                OpenFile(path);
            return;   // the current file stays what it was
        }
        OpenFile(path);
    } else {
        ClosePlayer();
        m_state->setCurrentFile(path);
        m_state->setCurrentKind(kindOf(path));
        UpdateStatusBar();
    }
    UpdateFileLabels();
}

FileKind TMainForm::kindOf(const QString &path)
{
    if (QFileInfo(path).isDir())
        return FileKind::Other;
    // A GIF is read to count its frames, and that closes a special view.
    if (m_state->specialView() && upperExtension(path) == QLatin1String(".GIF"))
        CloseSpecialView();
    return FileKindOf(path);
}

void TMainForm::FileList1KeyUp()
{
    if (FileList1->focusedIndex() < 0)
        return;
    if (FileList1->focusedPath() != m_state->currentFile())
        FileList1Click();
    else
        UpdateStatusBar();
}

void TMainForm::FileList1DblClick()
{
    if (FileList1->focusedIndex() < 0)
        return;
    if (FileList1->focusedIsDir())
        FileList1->enterFolder(FileList1->focusedPath());
    else
        OpenFile(FileList1->focusedPath());
}

void TMainForm::FileList1RightClick()
{
    if (FileList1->selectedCount() > 0 && FileList1->focusedIndex() >= 0) {
        m_state->setCurrentFile(FileList1->focusedPath());
        if (kindOf(m_state->currentFile()) != m_state->displayedKind())
            ClosePreview();
    }
    UpdateFileLabels();
    UpdateStatusBar();
}

void TMainForm::FolderChanged()
{
    ResetImageDisplay();
    ClosePlayer();
    restoreDefaultPointer();
    m_state->setCurrentFile(QString());
    m_state->setCurrentKind(FileKind::Other);
    m_state->setDisplayedKind(FileKind::NothingShown);
    UpdateStatusBar();
}

void TMainForm::OpenFile(const QString &path)
{
    const FileKind kind = kindOf(path);
    if (kind != m_state->displayedKind())
        ClosePreview();
    if (m_state->specialView())
        CloseSpecialView();
    m_state->setCurrentKind(kind);
    m_state->setCurrentFile(path);
    UpdateStatusBar();
    if (kind == FileKind::Other) {
        ClosePreview();
        m_state->setCurrentKind(kind);
        return;
    }
    LoadResult loaded;
    {
        const BusyPointer busy;
        if (isImageKind(kind))
            loaded = ShowImage(path);
        else if (kind == FileKind::Sound && m_player)
            m_player->PlaySound(path);
        else if (kind == FileKind::Video && m_player) {
            m_player->setImageRect(SmartImage1->rect());
            m_player->PlayVideo(path);
        }
    }
    if (failed(loaded))
        ReportLoadFailure(kind, loaded);
    if (kind == FileKind::Cursor)
        openCursor(path);
    m_state->setDisplayedKind(kind);
}

LoadResult TMainForm::ShowImage(const QString &path)
{
    LoadResult result;
    ImageToolbar->setVisible(action(QStringLiteral("ShowImageToolbar"))->isChecked());
    if (m_state->currentKind() == FileKind::AnimatedGif) {
        if (!GIFImage1->setFileName(path))
            result.error = tr("Cannot open this file!");
        ApplyDisplayOptions();
        GIFImage1->show();
        return result;
    }
    // The kit's error event during this load only records its message.
    m_loadError.clear();
    m_collectingLoadError = true;
    TPMultiImage *image = imageView();
    image->setAllowRubberBand(false);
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
    case FtIco:
        image->setAutoSize(false);
        image->setTileWindow(false);
        image->setScrolling(false);
        image->setStretchRatio(true);
        image->setImageName(path);
        image->setCenter(action(QStringLiteral("CenterImage1"))->isChecked());
        image->show();
        result.error = m_loadError;
        break;
    default:
        image->show();
        image->setImageName(path);
        result.error = m_loadError;
        if (type == FtBmp && failed(result)) {
            // The platform's own reader gets a second chance at a damaged bitmap.
            QImage fallback(path, "BMP");
            if (fallback.isNull()) {
                result.error = tr("Cannot open this file!");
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

void TMainForm::ReportLoadFailure(FileKind kind, const LoadResult &result)
{
    qCWarning(lcShell) << "preview not loaded:" << m_state->currentFile() << result.error;
    const bool beep = option("BeepOnError");
    if (kind == FileKind::AnimatedGif) {
        // The GIF view only beeps, and the pointer returns to the default.
        if (beep)
            QApplication::beep();
        restoreDefaultPointer();
        return;
    }
    if (beep)
        QApplication::beep();
    else
        Dialogs::error(result.error, this);
    ProgressBar1->setValue(0);
    imageView()->unsetCursor();
    m_state->setDisplayedKind(FileKind::NothingShown);
}

void TMainForm::SmartImage1IlibError(const QString &message)
{
    if (m_collectingLoadError) {
        if (m_loadError.isEmpty())
            m_loadError = message.isEmpty() ? tr("Cannot open this file!") : message;
        return;
    }
    // A failure after the load (a later full decode) is reported at once.
    LoadResult result;
    result.error = message;
    ReportLoadFailure(m_state->currentKind(), result);
}

void TMainForm::ApplyDisplayOptions()
{
    const FileKind kind = m_state->currentKind();
    const bool stretch = action(QStringLiteral("StretchImage1"))->isChecked();
    const bool tile = action(QStringLiteral("TileImage1"))->isChecked();
    const bool center = action(QStringLiteral("CenterImage1"))->isChecked();
    if (kind == FileKind::StillImage || kind == FileKind::Bitmap) {
        TPMultiImage *image = imageView();
        image->setImageDither(option("DitherImage"));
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
        GIFImage1->setStretchRatio(stretch);
        GIFImage1->setTile(tile);
        GIFImage1->setCenter(center);
        GIFImage1->setAnimate(action(QStringLiteral("AnimatedGIF1"))->isChecked());
        GIFImage1->show();
    }
}

void TMainForm::ResetImageDisplay()
{
    imageView()->setImageName(QString());
    // Back to the view's design state: scrolling, no stretch, size or tile.
    ImageDisplayFlags design;
    design.scrolling = true;
    imageView()->setDisplayFlags(design);
    GIFImage1->setAnimate(false);
    GIFImage1->setLoop(false);
    GIFImage1->clear();
    GIFImage1->hide();
    SmartImage1->hide();
    ImageToolbar->hide();
    ProgressBar1->setValue(0);
    m_state->setDisplayedKind(FileKind::NothingShown);
}

void TMainForm::ClosePreview()
{
    // Hiding the focused picture or video would leave the keys nowhere.
    QWidget *focus = QApplication::focusWidget();
    const bool previewHadKeys = !focus || Panel7->isAncestorOf(focus)
                                || (m_player && (focus == m_player || m_player->isAncestorOf(focus)));
    ResetImageDisplay();
    ClosePlayer();
    if (m_state->specialView())
        CloseSpecialView();
    m_state->setCurrentKind(FileKind::Other);
    m_state->setDisplayedKind(FileKind::NothingShown);
    restoreDefaultPointer();
    if (previewHadKeys)
        FileList1->setFocus();
}

void TMainForm::restoreDefaultPointer()
{
    closeCursor();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool TMainForm::StepToFile(int direction, const QList<FileKind> &kinds)
{
    const int count = FileList1->count();
    if (count == 0)
        return false;
    auto kindAt = [this](int row) { return FileList1->isDir(row) ? FileKind::Other : FileKindOf(FileList1->path(row)); };
    int cur = FileList1->focusedIndex();
    const bool nothingFocused = cur < 0;
    if (nothingFocused) {
        for (int i = 0; i < count; ++i)
            FileList1->setSelected(i, false);
        FileList1->setSelected(0, true);
        FileList1->setFocusedIndex(0);
        cur = 0;
    }
    const int target = stepTarget(count, cur, direction, nothingFocused, kindAt, kinds);
    if (target < 0)
        return false;
    const QString path = FileList1->path(target);
    m_state->setCurrentFile(path);
    const FileKind kind = FileKindOf(path);
    m_state->setCurrentKind(kind);
    for (int i = 0; i < count; ++i)
        FileList1->setSelected(i, false);
    FileList1->setSelected(target, true);
    FileList1->setFocusedIndex(target);
    FileList1->scrollToFocused();
    UpdateStatusBar();
    if (!option("AutoOpen"))
        ClosePreview();
    else if (kind != FileKind::Video || !isDatOrMpg(path) || option("AutoOpenDAT"))
        OpenFile(path);
    else
        ClosePreview();
    UpdateFileLabels();
    return true;
}

void TMainForm::Nextimage1Click()
{
    StepToFile(1, {FileKind::StillImage, FileKind::Bitmap, FileKind::AnimatedGif});
}

void TMainForm::PrevImage1Click()
{
    StepToFile(-1, {FileKind::StillImage, FileKind::Bitmap, FileKind::AnimatedGif});
}

void TMainForm::Reload1Click()
{
    const FileKind kind = m_state->currentKind();
    if (!isImageKind(kind) || m_state->currentFile().isEmpty())
        return;
    const LoadResult loaded = ShowImage(m_state->currentFile());
    if (failed(loaded))
        ReportLoadFailure(kind, loaded);
}

void TMainForm::DragFilesTrgDWDrop(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    OpenFile(first);
    LabelFilename->setFullText(first + QLatin1Char(' '));
    LabelFileType->setFullText(QMimeDatabase().mimeTypeForFile(first).comment() + QLatin1Char(' '));
}

void TMainForm::CloseFile1Click()
{
    ClosePreview();
}

} // namespace corvina
