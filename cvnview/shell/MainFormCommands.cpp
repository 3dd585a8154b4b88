// The handlers of the main window's menus, buttons and keys. Each forwards
// to the command object of its concern; the window's own handlers (panels,
// toolbars, preview) are in the other MainForm*.cpp files.

#include "cvnview/shell/MainForm.h"

#include "cvnview/archive/MailCommand.h"
#include "cvnview/archive/ZipCommand.h"
#include "cvnview/batch/ListBoxCommands.h"
#include "cvnview/browser/AssociationCommand.h"
#include "cvnview/browser/BookmarkCommand.h"
#include "cvnview/browser/FileDropCommand.h"
#include "cvnview/browser/FileOperationsCommand.h"
#include "cvnview/browser/FolderCommands.h"
#include "cvnview/browser/LaunchCommand.h"
#include "cvnview/browser/SelectFilesCommand.h"
#include "cvnview/shell/HelpCommand.h"
#include "cvnview/viewer/FullScreenCommand.h"
#include "cvnview/viewer/ImageOperationsCommand.h"
#include "cvnview/viewer/SlideShowCommand.h"
#include "cvnview/viewer/WallpaperCommand.h"
#include "cvnview/browser/FileListTypes.h"
#include "cvnview/shell/OptForm.h"

namespace corvina {

// Folder navigation, refresh, filter and selection commands all go to m_folder.
void TMainForm::SpeedButton1Click()
{
    m_folder->SpeedButton1Click();
}
void TMainForm::SpeedButton16Click()
{
    m_folder->SpeedButton16Click();
}
void TMainForm::RefreshDirectory1Click()
{
    m_folder->RefreshDirectory1Click();
}
void TMainForm::ChangeFilter1Click()
{
    m_folder->ChangeFilter1Click();
}
void TMainForm::SelectFiles1Click()
{
    m_folder->SelectFiles1Click();
}
void TMainForm::SelectAll1Click()
{
    m_folder->SelectAll1Click();
}
void TMainForm::InvertSelection1Click()
{
    m_folder->InvertSelection1Click();
}

// File operations go to m_fileOperations. This covers the menu versions and the L-prefixed
// handlers that sit beside them.
void TMainForm::NewFolder1Click()
{
    m_fileOperations->NewFolder1Click();
}
void TMainForm::N3FloppyA1Click()
{
    m_fileOperations->N3FloppyA1Click();
}
void TMainForm::N3FloppyA2Click()
{
    m_fileOperations->N3FloppyA2Click();
}
void TMainForm::N3FloppyA5Click()
{
    m_fileOperations->N3FloppyA5Click();
}
void TMainForm::N3FloppyA6Click()
{
    m_fileOperations->N3FloppyA6Click();
}
void TMainForm::Copy1Click()
{
    m_fileOperations->Copy1Click();
}
void TMainForm::Move1Click()
{
    m_fileOperations->Move1Click();
}
void TMainForm::Delete1Click()
{
    m_fileOperations->Delete1Click();
}
void TMainForm::Rename1Click()
{
    m_fileOperations->Rename1Click();
}
void TMainForm::LCopyClick()
{
    m_fileOperations->LCopyClick();
}
void TMainForm::LMoveClick()
{
    m_fileOperations->LMoveClick();
}
void TMainForm::LDeleteClick()
{
    m_fileOperations->LDeleteClick();
}

// Bookmarks are held by m_bookmarks, which the window also exposes through bookmarkCommand().
void TMainForm::AddBookmark1Click()
{
    m_bookmarks->AddBookmark1Click();
}
void TMainForm::GotoBookmark1Click()
{
    m_bookmarks->GotoBookmark1Click();
}
// Returns the drop command's answer unchanged. Per the header, the copy itself is placed in
// `later` for the caller to run, not performed inside this call.
bool TMainForm::DragFilesTrgFLDrop(const QMimeData *data, const QByteArray &folderItem, std::function<void()> &later)
{
    return m_fileDrop->DragFilesTrgFLDrop(data, folderItem, later);
}

// Starting other programs, network drive and disk commands, and the folder explorer commands go to
// m_launch.
void TMainForm::Defaultprogram1Click()
{
    m_launch->Defaultprogram1Click();
}
void TMainForm::Otherprogram1Click()
{
    m_launch->Otherprogram1Click();
}
void TMainForm::ConnectNetworkDrive1Click()
{
    m_launch->ConnectNetworkDrive1Click();
}
void TMainForm::DisconnectNetworkDrive1Click()
{
    m_launch->DisconnectNetworkDrive1Click();
}
void TMainForm::FormatDisk1Click()
{
    m_launch->FormatDisk1Click();
}
void TMainForm::Explo1Click()
{
    m_launch->Explo1Click();
}
void TMainForm::ExploreFolderClick()
{
    m_launch->ExploreFolderClick();
}
void TMainForm::Explorefromhere1Click()
{
    m_launch->Explorefromhere1Click();
}
void TMainForm::MSDOSPrompt1Click()
{
    m_launch->MSDOSPrompt1Click();
}

void TMainForm::AssociateFileTypes1Click()
{
    m_associations->AssociateFileTypes1Click();
}

// Clipboard, saving, display mode, effect, printing, scanning and zoom commands go to
// m_imageOperations.
void TMainForm::CopytoClipboard1Click()
{
    m_imageOperations->CopytoClipboard1Click();
}
void TMainForm::PasteFromClipboard1Click()
{
    m_imageOperations->PasteFromClipboard1Click();
}
void TMainForm::ClearClipboard1Click()
{
    m_imageOperations->ClearClipboard1Click();
}
void TMainForm::SaveChanges1Click()
{
    m_imageOperations->SaveChanges1Click();
}
void TMainForm::SaveAs1Click()
{
    m_imageOperations->SaveAs1Click();
}
void TMainForm::StretchImage1Click()
{
    m_imageOperations->StretchImage1Click();
}
void TMainForm::TileImage1Click()
{
    m_imageOperations->TileImage1Click();
}
void TMainForm::CenterImage1Click()
{
    m_imageOperations->CenterImage1Click();
}
void TMainForm::AnimatedGIF1Click()
{
    m_imageOperations->AnimatedGIF1Click();
}
void TMainForm::FlipImage1Click()
{
    m_imageOperations->FlipImage1Click();
}
void TMainForm::RotateImage1Click()
{
    m_imageOperations->RotateImage1Click();
}
void TMainForm::IncreaseBrightness1Click()
{
    m_imageOperations->IncreaseBrightness1Click();
}
void TMainForm::ReduceBrightness1Click()
{
    m_imageOperations->ReduceBrightness1Click();
}
void TMainForm::MoreEffects1Click()
{
    m_imageOperations->MoreEffects1Click();
}
void TMainForm::PrintImage1Click()
{
    m_imageOperations->PrintImage1Click();
}
void TMainForm::ScanImage1Click()
{
    m_imageOperations->ScanImage1Click();
}
void TMainForm::SelectScanner1Click()
{
    m_imageOperations->SelectScanner1Click();
}
void TMainForm::ZoomIn1Click()
{
    m_imageOperations->ZoomIn1Click();
}
void TMainForm::ZoomOut1Click()
{
    m_imageOperations->ZoomOut1Click();
}
void TMainForm::ZoomArea1Click()
{
    m_imageOperations->ZoomArea1Click();
}

// Full screen is also forwarded to m_imageOperations, the same object as the zoom commands above.
void TMainForm::FullScreen1Click()
{
    m_imageOperations->FullScreen1Click();
}

// Both wallpaper commands go to m_wallpaper.
void TMainForm::ChangeDesktopWallpaper1Click()
{
    m_wallpaper->ChangeDesktopWallpaper1Click();
}
void TMainForm::SetAsDesktopWallpaper1Click()
{
    m_wallpaper->SetAsDesktopWallpaper1Click();
}

// Both slide show entries go to m_slideShow.
void TMainForm::SlideShow1Click()
{
    m_slideShow->SlideShow1Click();
}
void TMainForm::SlideShow2Click()
{
    m_slideShow->SlideShow2Click();
}

// Compressing, extracting, viewing the archive and the archive listing's own selection commands go
// to m_zip.
void TMainForm::CompressToZIPClick()
{
    m_zip->CompressToZIPClick();
}
void TMainForm::CompressToZIP1Click()
{
    m_zip->CompressToZIP1Click();
}
void TMainForm::ExtractZIPClick()
{
    m_zip->ExtractZIPClick();
}
void TMainForm::ExtractZIP1Click()
{
    m_zip->ExtractZIP1Click();
}
void TMainForm::ViewZIP1Click()
{
    m_zip->ViewZIP1Click();
}
void TMainForm::ExtractSelectedFiles1Click()
{
    m_zip->ExtractSelectedFiles1Click();
}
void TMainForm::DeleteSelectedFiles1Click()
{
    m_zip->DeleteSelectedFiles1Click();
}
void TMainForm::SelectAll3Click()
{
    m_zip->SelectAll3Click();
}
// Reuses the browser's select dialog, but the marks it produces land on the archive listing's
// rows.
void TMainForm::SelectFiles3Click()
{
    // The select dialog marks the listing's rows; the archive library
    // never sees the browser's.
    SelectFilesCommand &select = m_folder->selectFiles();
    // The callback runs with the mask the user entered and whether matching rows are to be marked
    // or unmarked.
    select.runForArchive(
        [this](const FileMask &mask, bool mark) {
            // markRows asks the predicate once per row name, and archiveRowMatches decides each
            // match against the mask.
            m_zip->listing().markRows(
                [&mask](const QString &name) { return SelectFilesCommand::archiveRowMatches(mask, name); }, mark);
        },
        this);
    // Copies the dialog's last mask into AppState, where it outlives this call.
    m_state->setLastSelectMask(select.lastSelectMask());
}

// Mail commands go to m_mail.
void TMainForm::Send1Click()
{
    m_mail->Send1Click();
}
void TMainForm::SendAsAttachments2Click()
{
    m_mail->SendAsAttachments2Click();
}

// The list box toolbar buttons, its file save and load commands, and both image conversion
// handlers go to m_listBoxCommands.
void TMainForm::SpeedButton7Click()
{
    m_listBoxCommands->SpeedButton7Click();
}
void TMainForm::SpeedButton11Click()
{
    m_listBoxCommands->SpeedButton11Click();
}
void TMainForm::SpeedButton8Click()
{
    m_listBoxCommands->SpeedButton8Click();
}
void TMainForm::SpeedButton12Click()
{
    m_listBoxCommands->SpeedButton12Click();
}
void TMainForm::SaveToFile2Click()
{
    m_listBoxCommands->SaveToFile2Click();
}
void TMainForm::LoadFromFile1Click()
{
    m_listBoxCommands->LoadFromFile1Click();
}
void TMainForm::AppendFromFile1Click()
{
    m_listBoxCommands->AppendFromFile1Click();
}
// Image conversion goes to the list box commands, not to m_imageOperations.
void TMainForm::ConvertImage1Click()
{
    m_listBoxCommands->ConvertImage1Click();
}
void TMainForm::LConvertClick()
{
    m_listBoxCommands->LConvertClick();
}

// Help, web, mail-to and about entries go to m_help.
void TMainForm::HelpTopics1Click()
{
    m_help->HelpTopics1Click();
}
void TMainForm::SearchHelpOn1Click()
{
    m_help->SearchHelpOn1Click();
}
void TMainForm::Overview1Click()
{
    m_help->Overview1Click();
}
void TMainForm::GettingStarted1Click()
{
    m_help->GettingStarted1Click();
}
void TMainForm::KeyboardShortcuts1Click()
{
    m_help->KeyboardShortcuts1Click();
}
void TMainForm::VisitMyWebSite1Click()
{
    m_help->VisitMyWebSite1Click();
}
void TMainForm::EmailMe1Click()
{
    m_help->EmailMe1Click();
}
void TMainForm::About1Click()
{
    m_help->About1Click();
}

// Does nothing until an options form has been handed over through setOptForm.
void TMainForm::Generaloptions1Click()
{
    if (m_optForm)
        m_optForm->openFromMenu();
}

// Same guard as above; this one opens the options form directly on its image page.
void TMainForm::Options2Click()
{
    if (m_optForm)
        m_optForm->openOnPage(TOptForm::ImagePage);
}

// The view style is passed to setViewStyle as the ViewStyle enumerator's integer value.
void TMainForm::SmallIcons1Click()
{
    setViewStyle(static_cast<int>(ViewStyle::SmallIcons));
}
void TMainForm::LargeIcons1Click()
{
    setViewStyle(static_cast<int>(ViewStyle::LargeIcons));
}
void TMainForm::FilesList1Click()
{
    setViewStyle(static_cast<int>(ViewStyle::List));
}
void TMainForm::DetailList1Click()
{
    setViewStyle(static_cast<int>(ViewStyle::Details));
}

// Each sort handler stores the new order and then refreshes the directory through m_folder, so the
// listing is rebuilt under that order.
void TMainForm::SortName1Click()
{
    setSortOrder(static_cast<int>(SortOrder::Name));
    RefreshDirectory1Click();
}
void TMainForm::SortSize1Click()
{
    setSortOrder(static_cast<int>(SortOrder::Size));
    RefreshDirectory1Click();
}
void TMainForm::SortDate1Click()
{
    setSortOrder(static_cast<int>(SortOrder::Date));
    RefreshDirectory1Click();
}
void TMainForm::SortType1Click()
{
    setSortOrder(static_cast<int>(SortOrder::Type));
    RefreshDirectory1Click();
}

} // namespace corvina
