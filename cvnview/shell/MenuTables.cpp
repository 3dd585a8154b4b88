/*
 * A single constant table lists the rows of the main menu and of six context menus, in display
 * order, each row naming its menu, item, caption, shortcut, hint, handler and flags. Rows of one
 * menu are contiguous, and order matters: a row flagged as a submenu item belongs to the nearest
 * earlier plain row, which has a null handler. Several handlers are shared between menus, such as
 * Copy1Click, which is reached from both the main menu and the file list menu. menuTable hands the
 * array out read-only.
 */
#include "cvnview/shell/MenuTables.h"

#include "cvnview/shell/MainForm.h"

namespace corvina {

namespace {

using M = TMainForm;
// These short aliases keep each row on one line, and flags combine by OR. For example,
// StretchImage1 uses SB | C, that is 0x20 | 0x04 = 0x24, for a checkable item with a separator
// above it. The View Style entries use S | R1, which makes them submenu items in the first radio
// group. Copy1 has a null handler and is followed by two S rows, which form its submenu; the plain
// Move1 row then closes that run.
constexpr int T = MfTitle, S = MfSub, C = MfCheck, R1 = MfRadio1, R2 = MfRadio2, SB = MfSepBefore;

// One row per item, one line per row.
// clang-format off
const MenuItemSpec kItems[] = {
    // Main menu
    {"MainMenu1", "File1", "&File", "", "File commands", &M::File1Click, T},
    {"MainMenu1", "NewFolder1", "&New Folder", "Ctrl+N", "Create new folder", &M::NewFolder1Click, 0},
    {"MainMenu1", "CloseFile1", "C&lose File", "Ctrl+X", "Close current display window or player panel", &M::CloseFile1Click, 0},
    {"MainMenu1", "ChangeDirectory2", "Chan&ge &Directory", "F3", "Change directory", &M::SpeedButton1Click, SB},
    {"MainMenu1", "Copy1", "&Copy To", "", "Copy selected files", nullptr, SB},
    {"MainMenu1", "N3FloppyA3", "Floppy Disk (&A)", "", "Copy selected files to 3\u00bd floppy (A)", &M::N3FloppyA1Click, S},
    {"MainMenu1", "AnyFolder3", "Any &Folder...", "F8", "Copy selected files to another folder", &M::Copy1Click, S},
    {"MainMenu1", "Move1", "&Move To", "", "Move selected files", nullptr, 0},
    {"MainMenu1", "N3FloppyA4", "Floppy Disk (&A)", "", "Move selected files to 3\u00bd floppy (A)", &M::N3FloppyA2Click, S},
    {"MainMenu1", "AnyFolder4", "Any &Folder...", "F7", "Move selected files to another folder", &M::Move1Click, S},
    {"MainMenu1", "Delete1", "&Delete", "", "Delete selected files", &M::Delete1Click, 0},
    {"MainMenu1", "Rename1", "&Rename", "F2", "Rename file", &M::Rename1Click, 0},
    {"MainMenu1", "ConvertImage1", "C&onvert Images", "F6", "Convert selected files", &M::ConvertImage1Click, SB},
    {"MainMenu1", "CompressToZIP2", "Compress To &ZIP", "", "Compress the selected file(s) to ZIP", &M::CompressToZIPClick, 0},
    {"MainMenu1", "ExtractZIP2", "Extract &ZIP", "", "Extract this ZIP file", &M::ExtractZIPClick, 0},
    {"MainMenu1", "ViewZIP2", "&View ZIP", "", "View ZIP contents", &M::ViewZIP1Click, 0},
    {"MainMenu1", "SendAsAttachments1", "Se&nd As Attachments", "", "Send these files as email attachments", &M::Send1Click, 0},
    {"MainMenu1", "ViewAsText1", "View As &Text", "", "View file as text", &M::ViewAsTextClick, SB},
    {"MainMenu1", "ViewAsBinary1", "View As &Binary", "", "View file as binary", &M::ViewAsBinaryClick, 0},
    {"MainMenu1", "Run1", "O&pen With . . .", "", "Open file", nullptr, SB},
    {"MainMenu1", "Defaultprogram1", "&Associated Program", "F9", "Open file with default associated program", &M::Defaultprogram1Click, S},
    {"MainMenu1", "Otherprogram1", "&Other Program", "", "Open file with other program", &M::Otherprogram1Click, S},
    {"MainMenu1", "eXit1", "E&xit", "", "Exit Corvina", &M::eXit1Click, SB},

    {"MainMenu1", "Edit1", "&Edit", "", "Edit commands for images and to select or deselect files", &M::Edit1Click, T},
    {"MainMenu1", "CopytoClipboard1", "&Copy To Clipboard", "Ctrl+C", "Copy current image to clipboard", &M::CopytoClipboard1Click, 0},
    {"MainMenu1", "PasteFromClipboard1", "&Paste From Clipboard", "", "Paste current image from clipboard", &M::PasteFromClipboard1Click, 0},
    {"MainMenu1", "ClearClipboard1", "C&lear Clipboard", "", "Clear clipboard", &M::ClearClipboard1Click, 0},
    {"MainMenu1", "SelectFiles1", "&Select Files", "Ctrl+S", "Select or deselect files with filters", &M::SelectFiles1Click, SB},
    {"MainMenu1", "SelectAll2", "Select &All", "Ctrl+A", "Select all files in file list box", &M::SelectAll1Click, 0},
    {"MainMenu1", "InvertSelection2", "&Invert Selection", "Ctrl+I", "Invert selection in file list box", &M::InvertSelection1Click, 0},

    {"MainMenu1", "View1", "&View", "", "View commands to change appearance and program options", nullptr, T},
    {"MainMenu1", "ShowToolbar1", "Show &Toolbar", "", "Show or hide toolbar on top side", &M::ShowToolbar1Click, C},
    {"MainMenu1", "ShowListBox1", "Show &List Box", "", "Show or hide list box below file list box", &M::ShowListBox1Click, C},
    {"MainMenu1", "ShowStatusBar1", "Show Status &Bar", "", "Show or hide status bar on bottom side", &M::ShowStatusBar1Click, C},
    {"MainMenu1", "ViewStyle1", "&View Style", "", "Change view style of file list box", nullptr, SB},
    {"MainMenu1", "SmallIcons1", "&Small Icons", "", "View files as small icons", &M::SmallIcons1Click, S | R1},
    {"MainMenu1", "LargeIcons1", "&Large Icons", "", "View files as large icons", &M::LargeIcons1Click, S | R1},
    {"MainMenu1", "FilesList1", "&Files List", "", "View files as list", &M::FilesList1Click, S | R1},
    {"MainMenu1", "DetailList1", "&Detail List", "", "View files as list with detail information", &M::DetailList1Click, S | R1},
    {"MainMenu1", "Sortby1", "&Sort by", "", "Change sort style of file list box", nullptr, 0},
    {"MainMenu1", "SortName1", "&Name", "", "Sort by name", &M::SortName1Click, S | R2},
    {"MainMenu1", "SortSize1", "&Size", "", "Sort by size", &M::SortSize1Click, S | R2},
    {"MainMenu1", "SortDate1", "&Date", "", "Sort by date", &M::SortDate1Click, S | R2},
    {"MainMenu1", "SortType1", "&Type", "", "Sort by type", &M::SortType1Click, S | R2},
    {"MainMenu1", "RefreshDirectory1", "&Refresh Directory", "F5", "Refresh directory (rescan files)", &M::RefreshDirectory1Click, SB},
    {"MainMenu1", "ChangeFilter2", "Change &Filter", "Ctrl+F", "Change files filter", &M::ChangeFilter1Click, 0},
    {"MainMenu1", "Options1", "&Options", "Ctrl+O", "Configure program", &M::Generaloptions1Click, SB},

    {"MainMenu1", "Bookmark1", "&Bookmark", "", "Bookmark commands to jump quickly to another directory", nullptr, T},
    {"MainMenu1", "AddBookmark1", "&Add Bookmark", "Ctrl+D", "Add current directory to the bookmark list", &M::AddBookmark1Click, 0},
    {"MainMenu1", "GotoBookmark1", "&Go To Bookmark", "Ctrl+B", "View all bookmarks", &M::GotoBookmark1Click, 0},

    {"MainMenu1", "Tools1", "&Tools", "", "Tools commands", &M::Tools1Click, T},
    {"MainMenu1", "AssociateFileTypes1", "&Associate File Types", "", "Associate certain file types with Corvina", &M::AssociateFileTypes1Click, 0},
    {"MainMenu1", "ConnectNetworkDrive1", "Map &Network Drive", "", "Map a network drive", &M::ConnectNetworkDrive1Click, SB},
    {"MainMenu1", "DisconnectNetworkDrive1", "&Disconnect Network Drive", "", "Disconnect a network drive", &M::DisconnectNetworkDrive1Click, 0},
    {"MainMenu1", "ExtractZIP1", "Extract &ZIP", "", "Extract ZIP file", &M::ExtractZIP1Click, SB},
    {"MainMenu1", "FormatDisk1", "&Format Disk", "", "Format floppy disk", &M::FormatDisk1Click, 0},
    {"MainMenu1", "Explo1", "Run &Explorer", "Ctrl+E", "Run Windows explorer", &M::Explo1Click, SB},
    {"MainMenu1", "ChangeDesktopWallpaper1", "Configure Desktop &Wallpaper", "Ctrl+W", "Configure current desktop wallpaper", &M::ChangeDesktopWallpaper1Click, 0},
    {"MainMenu1", "SlideShow1", "&Slide Show", "Ctrl+L", "Run slide show on images in current directory", &M::SlideShow1Click, 0},
    {"MainMenu1", "MSDOSPrompt1", "&MS-DOS Prompt", "Ctrl+M", "Go to MS-DOS Prompt", &M::MSDOSPrompt1Click, 0},

    {"MainMenu1", "Help1", "&Help", "", "Help commands", nullptr, T},
    {"MainMenu1", "HelpTopics1", "&Help Topics", "", "Show help topics", &M::HelpTopics1Click, 0},
    {"MainMenu1", "SearchHelpOn1", "Help &Index", "", "Search help using certain keywords", &M::SearchHelpOn1Click, 0},
    {"MainMenu1", "Overview1", "&Overview", "", "Overview", &M::Overview1Click, SB},
    {"MainMenu1", "GettingStarted1", "&Getting Started", "", "Getting started with Corvina", &M::GettingStarted1Click, 0},
    {"MainMenu1", "KeyboardShortcuts1", "&Keyboard Shortcuts", "", "Keyboard shortcuts", &M::KeyboardShortcuts1Click, 0},
    {"MainMenu1", "VisitMyWebSite1", "&Visit My Web Site", "", "Visit the Corvina web page for the latest version", &M::VisitMyWebSite1Click, SB},
    {"MainMenu1", "EmailMe1", "&Email Me", "", "Send me email", &M::EmailMe1Click, 0},
    {"MainMenu1", "About1", "&About", "", "About Corvina", &M::About1Click, SB},

    // File list context menu
    {"FileListPopup1", "PCopy", "&Copy To", "", "Copy selected files", nullptr, 0},
    {"FileListPopup1", "N3FloppyA1", "Floppy Disk (&A)", "", "Copy selected files to 3\u00bd floppy (A)", &M::N3FloppyA1Click, S},
    {"FileListPopup1", "Anyfolder1", "Any &Folder...", "F8", "Copy selected files to another folder", &M::Copy1Click, S},
    {"FileListPopup1", "PMove", "&Move To", "", "Move selected files", nullptr, 0},
    {"FileListPopup1", "N3FloppyA2", "Floppy Disk (&A)", "", "Move selected files to 3\u00bd floppy (A)", &M::N3FloppyA2Click, S},
    {"FileListPopup1", "AnyFolder2", "Any &Folder...", "F7", "Move selected files to another folder", &M::Move1Click, S},
    {"FileListPopup1", "PDelete", "&Delete", "", "Delete selected files", &M::Delete1Click, 0},
    {"FileListPopup1", "PRename", "&Rename", "F2", "Rename file", &M::Rename1Click, 0},
    {"FileListPopup1", "PConvertImage", "C&onvert Images", "F6", "Convert multiple images", &M::ConvertImage1Click, SB},
    {"FileListPopup1", "SetAsDesktopWallpaper1", "Set As Desktop &Wallpaper", "", "Set this file as desktop wallpaper", &M::SetAsDesktopWallpaper1Click, 0},
    {"FileListPopup1", "CompressToZIP", "Compress To &ZIP", "", "Compress the selected file(s) to ZIP", &M::CompressToZIPClick, SB},
    {"FileListPopup1", "ExtractZIP", "Extract &ZIP", "", "Extract this ZIP file", &M::ExtractZIPClick, 0},
    {"FileListPopup1", "ViewZIP1", "&View ZIP", "", "View ZIP contents", &M::ViewZIP1Click, 0},
    {"FileListPopup1", "Send1", "Se&nd As Attachments", "", "Send these files as email attachments", &M::Send1Click, 0},
    {"FileListPopup1", "ViewAsText", "View As &Text", "", "View file as text", &M::ViewAsTextClick, SB},
    {"FileListPopup1", "ViewAsBinary", "View As &Binary", "", "View file as binary", &M::ViewAsBinaryClick, 0},
    {"FileListPopup1", "ExploreFolder", "E&xplore Folder", "", "Explore this folder", &M::ExploreFolderClick, SB},
    {"FileListPopup1", "OpenWith1", "Op&en With . . .", "", "Open file", nullptr, 0},
    {"FileListPopup1", "AssociatedProgram1", "&Associated Program", "F9", "Open file with default associated program", &M::Defaultprogram1Click, S},
    {"FileListPopup1", "OtherProgram2", "&Other Program", "", "Open file with other program", &M::Otherprogram1Click, S},
    {"FileListPopup1", "SelectFiles2", "&Select Files", "", "Select or deselect files with filters", &M::SelectFiles1Click, SB},
    {"FileListPopup1", "SelectAll1", "Select &All", "", "Select all files", &M::SelectAll1Click, 0},
    {"FileListPopup1", "InvertSelection1", "&Invert Selection", "", "Invert selection", &M::InvertSelection1Click, 0},
    {"FileListPopup1", "Addtolistbox1", "Add To &List Box", "", "Add selected files to list box", &M::SpeedButton7Click, SB},
    {"FileListPopup1", "AddAllFilesToListBox1", "Add All Files To List Box", "", "Add all files to list box", &M::SpeedButton11Click, 0},

    // Folder context menu
    {"FileListPopup2", "PViewStyle", "&View Style", "", "Change view style", nullptr, 0},
    {"FileListPopup2", "PSmallIcons", "&Small Icons", "", "View as small icons", &M::SmallIcons1Click, S | R1},
    {"FileListPopup2", "PLargeIcons", "&Large Icons", "", "View as large icons", &M::LargeIcons1Click, S | R1},
    {"FileListPopup2", "PFilesList", "&Files List", "", "View as list", &M::FilesList1Click, S | R1},
    {"FileListPopup2", "PDetailList", "&Detail List", "", "View as list with detail information", &M::DetailList1Click, S | R1},
    {"FileListPopup2", "PSortby", "&Sort by", "", "Change sort style", nullptr, 0},
    {"FileListPopup2", "PSortName", "&Name", "", "Sort by name", &M::SortName1Click, S | R2},
    {"FileListPopup2", "PSortSize", "&Size", "", "Sort by size", &M::SortSize1Click, S | R2},
    {"FileListPopup2", "PSortDate", "&Date", "", "Sort by date", &M::SortDate1Click, S | R2},
    {"FileListPopup2", "PSortType", "&Type", "", "Sort by type", &M::SortType1Click, S | R2},
    {"FileListPopup2", "PNewFolder", "&New Folder", "Ctrl+N", "Create new folder", &M::NewFolder1Click, SB},
    {"FileListPopup2", "RefreshDirectory2", "&Refresh Directory", "F5", "Refresh directory (rescan files)", &M::RefreshDirectory1Click, 0},
    {"FileListPopup2", "ChangeDirectory1", "&Change Directory", "F3", "Change directory", &M::SpeedButton1Click, 0},
    {"FileListPopup2", "ChangeFilter1", "Change Filter", "Ctrl+F", "Change files filter", &M::ChangeFilter1Click, 0},
    {"FileListPopup2", "Explorefromhere1", "E&xplore From Here", "", "Explore from this directory", &M::Explorefromhere1Click, SB},

    // Image context menu
    {"ImagePopup", "Reload1", "&Reload", "", "Reload image", &M::Reload1Click, 0},
    {"ImagePopup", "Nextimage1", "&Next Image", "", "Show next image", &M::Nextimage1Click, 0},
    {"ImagePopup", "PrevImage1", "&Previous Image", "", "Show previous image", &M::PrevImage1Click, 0},
    {"ImagePopup", "SaveChanges1", "Save Changes", "", "Save changes", &M::SaveChanges1Click, SB},
    {"ImagePopup", "SaveAs1", "Sa&ve As ...", "", "Save this image as different file name or other format", &M::SaveAs1Click, 0},
    {"ImagePopup", "Closefile2", "&Close File", "", "Close current image", &M::CloseFile1Click, 0},
    {"ImagePopup", "StretchImage1", "&Stretch Image", "", "Fit image in display window", &M::StretchImage1Click, SB | C},
    {"ImagePopup", "TileImage1", "&Tile Image", "", "Tile image to display window", &M::TileImage1Click, C},
    {"ImagePopup", "CenterImage1", "C&enter Image", "", "Center image in display window", &M::CenterImage1Click, C},
    {"ImagePopup", "AnimatedGIF1", "Animated &GIF", "", "Show animated GIF with animation or not", &M::AnimatedGIF1Click, C},
    {"ImagePopup", "Advanced1", "Ad&vanced", "", "Advanced commands|Advanced commands", nullptr, SB},
    {"ImagePopup", "SetAsDesktopWallpaper2", "Set As Desktop &Wallpaper", "", "Set this image as desktop wallpaper", &M::SetAsDesktopWallpaper1Click, S},
    {"ImagePopup", "FlipImage1", "&Flip Image", "", "Flip image", &M::FlipImage1Click, S},
    {"ImagePopup", "RotateImage1", "Rotate &90 degrees", "", "Rotate image 90 degrees", &M::RotateImage1Click, S},
    {"ImagePopup", "IncreaseBrightness1", "&Increase Brightness", "", "Increase image brightness", &M::IncreaseBrightness1Click, S},
    {"ImagePopup", "ReduceBrightness1", "&Reduce Brightness", "", "Reduce image brightness", &M::ReduceBrightness1Click, S},
    {"ImagePopup", "MoreEffects1", "Filters And &Effects . . .", "", "Add filters and special effects to manipulate image", &M::MoreEffects1Click, S},
    {"ImagePopup", "PrintImage1", "&Print Image", "", "Print this image", &M::PrintImage1Click, S},
    {"ImagePopup", "ScanImage1", "&Scan Image", "", "Scan image", &M::ScanImage1Click, S},
    {"ImagePopup", "SelectScanner1", "Select Sca&nner", "", "Select scanner", &M::SelectScanner1Click, S},
    {"ImagePopup", "Zoom1", "&Zoom", "", "Zoom image", nullptr, 0},
    {"ImagePopup", "ZoomIn1", "Zoom &In", "", "Zoom in image", &M::ZoomIn1Click, S},
    {"ImagePopup", "ZoomOut1", "Zoom &Out", "", "Zoom out image", &M::ZoomOut1Click, S},
    {"ImagePopup", "ZoomArea1", "Zoom &Area", "", "Zoom area", &M::ZoomArea1Click, 0},
    {"ImagePopup", "FullScreen1", "&Full Screen", "", "Display image in full screen", &M::FullScreen1Click, SB},
    {"ImagePopup", "Options2", "&Options", "", "Change image options", &M::Options2Click, 0},
    {"ImagePopup", "ShowImageToolbar", "Show Image Toolbar", "", "Show or hide the image toolbar", &M::ShowImageToolbarClick, C},

    // List box context menu
    {"ListPopup", "LCopy", "&Copy To", "", "Copy files in list box|Copy files in list box", nullptr, 0},
    {"ListPopup", "N3FloppyA5", "Floppy Disk (&A)", "", "Copy files in list box to 3\u00bd floppy (A)", &M::N3FloppyA5Click, S},
    {"ListPopup", "AnyFolder5", "Any &Folder...", "", "Copy files in list box to another folder", &M::LCopyClick, S},
    {"ListPopup", "LMove", "&Move To", "", "Move files in list box", nullptr, 0},
    {"ListPopup", "N3FloppyA6", "Floppy Disk (&A)", "", "Move files in list box to 3\u00bd floppy (A)", &M::N3FloppyA6Click, S},
    {"ListPopup", "AnyFolder6", "Any &Folder...", "", "Move files in list box to another folder", &M::LMoveClick, S},
    {"ListPopup", "LDelete", "&Delete", "", "Delete files in list box", &M::LDeleteClick, 0},
    {"ListPopup", "LConvert", "C&onvert Images", "", "Convert images in list box", &M::LConvertClick, SB},
    {"ListPopup", "SlideShow2", "&Slide Show", "", "View images in list box as slide show", &M::SlideShow2Click, 0},
    {"ListPopup", "CompressToZIP1", "Compress To &ZIP", "", "Compress files in the list box to a ZIP file", &M::CompressToZIP1Click, SB},
    {"ListPopup", "SendAsAttachments2", "Se&nd As Attachments", "", "Send these files as email attachments", &M::SendAsAttachments2Click, 0},
    {"ListPopup", "Removefromlistbox1", "&Remove From List Box", "", "Remove selected files from list box", &M::SpeedButton8Click, SB},
    {"ListPopup", "ClearList1", "C&lear List Box", "", "Clear list box contents", &M::SpeedButton12Click, 0},
    {"ListPopup", "FilesCommand1", "Files", "", "", nullptr, SB},
    {"ListPopup", "SaveToFile2", "&Save To File", "", "Save list box contents to file", &M::SaveToFile2Click, S},
    {"ListPopup", "LoadFromFile1", "&Load From File", "", "Load list box contents from file", &M::LoadFromFile1Click, S},
    {"ListPopup", "AppendFromFile1", "&Append From File", "", "Append list box contents from file", &M::AppendFromFile1Click, S},
    {"ListPopup", "ShowListboxPanel1", "Show &Toolbar (Left)", "", "Show or hide toolbar", &M::ShowListboxPanel1Click, SB},

    // Image toolbar menu
    {"ToolbarPopup", "Standardtoolbar", "&Standard", "", "Standard toolbar", &M::StandardtoolbarClick, R1},
    {"ToolbarPopup", "AdvancedToolbar", "&Advanced", "", "Advanced toolbar (best used in maximized window)", &M::AdvancedToolbarClick, R1},
    {"ToolbarPopup", "Left1", "&Left", "", "Align image toolbar to the left", &M::Left1Click, SB | R2},
    {"ToolbarPopup", "Right1", "&Right", "", "Align image toolbar to the right", &M::Right1Click, R2},
    {"ToolbarPopup", "Top1", "&Top", "", "Align image toolbar to the top", &M::Top1Click, R2},
    {"ToolbarPopup", "Bottom1", "&Bottom", "", "Align image toolbar to the bottom", &M::Bottom1Click, R2},
    {"ToolbarPopup", "Hide1", "&Hide Toolbar", "", "Hide image toolbar", &M::Hide1Click, SB},

    // Archive listing context menu
    {"ZIPPopup", "ExtractSelectedFiles1", "&Extract Selected Files", "", "Extract selected files from archive", &M::ExtractSelectedFiles1Click, 0},
    {"ZIPPopup", "DeleteSelectedFiles1", "&Delete Selected Files", "", "Delete selected files from archive", &M::DeleteSelectedFiles1Click, 0},
    {"ZIPPopup", "SelectAll3", "&Select All", "", "Select all files in the archive", &M::SelectAll3Click, SB},
    {"ZIPPopup", "SelectFiles3", "Select &Files", "", "Select certain files in the archive", &M::SelectFiles3Click, 0},
};
// clang-format on

} // namespace

// The span's length comes from the array itself, so adding or removing a row needs no count to be
// updated.
std::span<const MenuItemSpec> menuTable()
{
    // The array has static storage, so the returned span stays valid for the whole run of the
    // program.
    return kItems;
}

} // namespace corvina
