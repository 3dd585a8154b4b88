// The preview of the current file: the designed operations of the window,
// each forwarding to the preview dispatch, and the player hand-over.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/PlayerBridge.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/PreviewDispatch.h"
#include "cvnview/viewer/TextViewCommand.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

namespace corvina {

bool TMainForm::option(const char *name) const
{
    return m_optForm && m_optForm->checked(name);
}
TPMultiImage *TMainForm::imageView() const
{
    return static_cast<TPMultiImage *>(SmartImage1);
}

void TMainForm::setPlayer(TPlayer *player)
{
    m_player = player;
    if (!m_playerBridge)
        m_playerBridge = std::make_unique<PlayerBridge>(this);
    player->setHost(m_playerBridge.get());
    player->setOptions(m_playerBridge.get());
    connect(player, &TPlayer::playerInUseChanged, m_state, &AppState::setPlayerInUse);
    m_preview->setPlayer(player);
}

void TMainForm::FileList1Click()
{
    m_preview->FileListClick();
}
void TMainForm::FileList1KeyUp()
{
    m_preview->FileListKeyUp();
}
void TMainForm::FileList1DblClick()
{
    m_preview->FileListDblClick();
}
void TMainForm::FileList1RightClick()
{
    m_preview->FileListRightClick();
}
void TMainForm::FolderChanged()
{
    m_preview->FolderChanged();
}
void TMainForm::OpenFile(const QString &path)
{
    m_preview->OpenFile(path);
}
LoadResult TMainForm::ShowImage(const QString &path)
{
    return m_preview->ShowImage(path);
}
void TMainForm::ReportLoadFailure(FileKind kind, const LoadResult &result)
{
    m_preview->ReportLoadFailure(kind, result);
}
void TMainForm::SmartImage1IlibError(const QString &message)
{
    m_preview->ImageError(message);
}
void TMainForm::ApplyDisplayOptions()
{
    m_preview->ApplyDisplayOptions();
}
void TMainForm::ResetImageDisplay()
{
    m_preview->ResetImageDisplay();
}
void TMainForm::ClosePreview()
{
    m_preview->ClosePreview();
}
void TMainForm::CloseSpecialView()
{
    m_preview->CloseSpecialView();
}
void TMainForm::ClosePlayer()
{
    m_preview->ClosePlayer();
}
void TMainForm::restoreDefaultPointer()
{
    m_preview->restoreDefaultPointer();
}
bool TMainForm::StepToFile(int direction, const QList<FileKind> &kinds)
{
    return m_preview->StepToFile(direction, kinds);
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
    m_preview->Reload();
}
void TMainForm::DragFilesTrgDWDrop(const QStringList &paths)
{
    m_preview->Drop(paths);
}
void TMainForm::CloseFile1Click()
{
    ClosePreview();
}
void TMainForm::ViewAsTextClick()
{
    m_textView->ViewAsTextClick();
}
void TMainForm::ViewAsBinaryClick()
{
    m_textView->ViewAsBinaryClick();
}

} // namespace corvina
