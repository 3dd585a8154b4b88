// Previewing the current file: the file list's reactions, OpenFile,
// ShowImage and ClosePreview, and stepping through files of given kinds.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QToolBar>

namespace corvina {

namespace {

bool isImageKind(int kind)
{
    return kind == KindStillImage || kind == KindBitmap || kind == KindAnimatedGif;
}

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
    if (FileList1->focusedIsDir()) {
        UpdateFileLabels();
        UpdateStatusBar();
        return;
    }
    const QString path = FileList1->focusedPath();
    if (option("AutoOpen") && FileList1->selectedCount() > 0) {
        if (isDatOrMpg(path)) {
            if (option("AutoOpenDAT"))
                OpenFile(path);
            return;   // the current file stays what it was
        }
        OpenFile(path);
    } else {
        ClosePlayer();
        m_state->setCurrentFile(path);
        m_state->setCurrentKind(FileKindOf(path));
        UpdateStatusBar();
    }
    UpdateFileLabels();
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
        if (FileKindOf(m_state->currentFile()) != m_state->displayedKind())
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
    m_state->setCurrentKind(KindOther);
    m_state->setDisplayedKind(KindNothingShown);
    UpdateStatusBar();
}

void TMainForm::OpenFile(const QString &path)
{
    const int kind = FileKindOf(path);
    if (kind != m_state->displayedKind())
        ClosePreview();
    if (m_state->specialView())
        CloseSpecialView();
    m_state->setCurrentKind(kind);
    m_state->setCurrentFile(path);
    UpdateStatusBar();
    if (kind == KindOther) {
        ClosePreview();
        m_state->setCurrentKind(kind);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (isImageKind(kind))
        ShowImage(path);
    else if (kind == KindSound && m_player)
        m_player->PlaySound(path);
    else if (kind == KindVideo && m_player) {
        m_player->setImageRect(SmartImage1->rect());
        m_player->PlayVideo(path);
    }
    QApplication::restoreOverrideCursor();
    if (kind == KindCursor)
        openCursor(path);
    m_state->setDisplayedKind(kind);
}

void TMainForm::ShowImage(const QString &path)
{
    ImageToolbar->setVisible(action(QStringLiteral("ShowImageToolbar"))->isChecked());
    if (m_state->currentKind() == KindAnimatedGif) {
        if (!GIFImage1->setFileName(path)) {
            if (option("BeepOnError"))
                QApplication::beep();
            QApplication::restoreOverrideCursor();
        }
        ApplyDisplayOptions();
        GIFImage1->show();
        return;
    }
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
        break;
    case FtIco:
        image->setAutoSize(false);
        image->setTileWindow(false);
        image->setScrolling(false);
        image->setStretchRatio(true);
        image->setImageName(path);
        image->setCenter(action(QStringLiteral("CenterImage1"))->isChecked());
        image->show();
        break;
    default:
        image->show();
        m_loadingBitmap = type == FtBmp;
        m_bitmapLoadFailed = false;
        image->setImageName(path);
        m_loadingBitmap = false;
        if (m_bitmapLoadFailed) {
            // The platform's own reader gets a second chance at a damaged bitmap.
            QImage fallback(path, "BMP");
            if (fallback.isNull())
                throw std::runtime_error(tr("Cannot open this file!").toStdString());
            image->setPicture(fallback, false);
        }
        ApplyDisplayOptions();
        break;
    }
}

void TMainForm::SmartImage1IlibError(const QString &message)
{
    if (m_loadingBitmap) {
        m_bitmapLoadFailed = true;
        return;
    }
    if (option("BeepOnError"))
        QApplication::beep();
    else
        Dialogs::error(message, this);
    ProgressBar1->setValue(0);
    imageView()->unsetCursor();
    m_state->setDisplayedKind(KindNothingShown);
}

void TMainForm::ApplyDisplayOptions()
{
    const int kind = m_state->currentKind();
    const bool stretch = action(QStringLiteral("StretchImage1"))->isChecked();
    const bool tile = action(QStringLiteral("TileImage1"))->isChecked();
    const bool center = action(QStringLiteral("CenterImage1"))->isChecked();
    if (kind == KindStillImage || kind == KindBitmap) {
        TPMultiImage *image = imageView();
        image->setImageDither(option("DitherImage"));
        image->setStretch(stretch);
        image->setStretchRatio(stretch);
        image->setTileWindow(tile);
        image->setCenter(center);
        image->setScrolling(!tile && !stretch);
        image->setCursor(Qt::OpenHandCursor);
        image->show();
    } else if (kind == KindAnimatedGif) {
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
    GIFImage1->setAnimate(false);
    GIFImage1->setLoop(false);
    GIFImage1->clear();
    GIFImage1->hide();
    SmartImage1->hide();
    ImageToolbar->hide();
    ProgressBar1->setValue(0);
    m_state->setDisplayedKind(KindNothingShown);
}

void TMainForm::ClosePreview()
{
    ResetImageDisplay();
    ClosePlayer();
    if (m_state->specialView())
        CloseSpecialView();
    m_state->setCurrentKind(KindOther);
    m_state->setDisplayedKind(KindNothingShown);
    restoreDefaultPointer();
}

void TMainForm::restoreDefaultPointer()
{
    closeCursor();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool TMainForm::StepToFile(int direction, const QList<int> &kinds)
{
    const int count = FileList1->count();
    if (count == 0)
        return false;
    auto kindAt = [this](int row) { return FileList1->isDir(row) ? int(KindOther) : FileKindOf(FileList1->path(row)); };
    int target = -1;
    int cur = FileList1->focusedIndex();
    if (cur < 0) {
        for (int i = 0; i < count; ++i)
            FileList1->setSelected(i, false);
        FileList1->setSelected(0, true);
        FileList1->setFocusedIndex(0);
        cur = 0;
        if (kinds.contains(kindAt(0)))
            target = 0;
    }
    for (int step = 1; target < 0 && step < count; ++step) {
        const int i = ((cur + direction * step) % count + count) % count;
        if (kinds.contains(kindAt(i)))
            target = i;
    }
    if (target < 0)
        return false;
    const QString path = FileList1->path(target);
    m_state->setCurrentFile(path);
    const int kind = FileKindOf(path);
    m_state->setCurrentKind(kind);
    for (int i = 0; i < count; ++i)
        FileList1->setSelected(i, false);
    FileList1->setSelected(target, true);
    FileList1->setFocusedIndex(target);
    FileList1->scrollToFocused();
    UpdateStatusBar();
    if (!option("AutoOpen"))
        ClosePreview();
    else if (kind != KindVideo || !isDatOrMpg(path) || option("AutoOpenDAT"))
        OpenFile(path);
    else
        ClosePreview();
    UpdateFileLabels();
    return true;
}

void TMainForm::Nextimage1Click()
{
    StepToFile(1, {KindStillImage, KindBitmap, KindAnimatedGif});
}

void TMainForm::PrevImage1Click()
{
    StepToFile(-1, {KindStillImage, KindBitmap, KindAnimatedGif});
}

void TMainForm::Reload1Click()
{
    if (isImageKind(m_state->currentKind()) && !m_state->currentFile().isEmpty())
        ShowImage(m_state->currentFile());
}

void TMainForm::DragFilesTrgDWDrop(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    OpenFile(first);
    LabelFilename->setText(first + QLatin1Char(' '));
    LabelFileType->setText(QMimeDatabase().mimeTypeForFile(first).comment() + QLatin1Char(' '));
}

void TMainForm::CloseFile1Click()
{
    ClosePreview();
}

} // namespace corvina
