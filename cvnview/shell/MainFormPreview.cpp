// The preview of the current file: the designed operations of the window,
// each forwarding to the preview dispatch, and the player hand-over.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/PlayerBridge.h"
#include "cvnview/viewer/ImageOperationsCommand.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/PreviewDispatch.h"
#include "cvnview/viewer/TextViewCommand.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"

namespace corvina {

// Returns false when no options form exists; otherwise it reports whether the named check on that
// form is set.
bool TMainForm::option(const char *name) const
{
    return m_optForm && m_optForm->checked(name);
}
// The static_cast does no type check, so SmartImage1 must actually be a TPMultiImage for the
// callers below to work.
TPMultiImage *TMainForm::imageView() const
{
    return static_cast<TPMultiImage *>(SmartImage1);
}

// The player must not be null, since it is dereferenced at once. The bridge is created on the
// first call and kept for later players. Each player gets that same bridge as both host and
// options source. Its in-use signal is tied to AppState, and the preview dispatch is told about it
// last.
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

// The file-list and folder events below add nothing of their own and pass straight to the preview
// dispatch.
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
// The load result comes back unchanged from the dispatch, so callers see exactly what the dispatch
// reported.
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
    m_imageOperations->Nextimage1Click();
}
void TMainForm::PrevImage1Click()
{
    m_imageOperations->PrevImage1Click();
}
void TMainForm::ImagePopupPopup()
{
    m_imageOperations->ImagePopupPopup();
}
// The operations command receives screen coordinates, mapped from the widget that raised the
// click, so the image view and the GIF view each map through themselves.
void TMainForm::SmartImage1MouseDown(Qt::MouseButton button, QPoint pos)
{
    m_imageOperations->SmartImage1MouseDown(button, imageView()->mapToGlobal(pos));
}
void TMainForm::GIFImage1MouseDown(Qt::MouseButton button, QPoint pos)
{
    m_imageOperations->GIFImage1MouseDown(button, GIFImage1->mapToGlobal(pos));
}
// The rectangle is passed on as given, with no mapping, unlike the mouse-down handlers above.
void TMainForm::SmartImage1Rubberband(const QRect &pictureRect)
{
    m_imageOperations->SmartImage1Rubberband(pictureRect);
}
void TMainForm::Reload1Click()
{
    m_preview->Reload();
}
void TMainForm::DragFilesTrgDWDrop(const QStringList &paths)
{
    m_preview->Drop(paths);
}
// Closing the file takes the same path as every other ClosePreview caller.
void TMainForm::CloseFile1Click()
{
    ClosePreview();
}
// The text and binary views go to the text-view command rather than to the preview dispatch.
void TMainForm::ViewAsTextClick()
{
    m_textView->ViewAsTextClick();
}
void TMainForm::ViewAsBinaryClick()
{
    m_textView->ViewAsBinaryClick();
}

} // namespace corvina
