// Command handlers. Commands whose own work lives in a window or engine of
// a later build report themselves as unavailable.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/OptForm.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QStatusBar>
#include <QToolBar>

namespace corvina {

// File list and folder.
void TMainForm::SmallIcons1Click() { setViewStyle(static_cast<int>(ViewStyle::SmallIcons)); }
void TMainForm::LargeIcons1Click() { setViewStyle(static_cast<int>(ViewStyle::LargeIcons)); }
void TMainForm::FilesList1Click() { setViewStyle(static_cast<int>(ViewStyle::List)); }
void TMainForm::DetailList1Click() { setViewStyle(static_cast<int>(ViewStyle::Details)); }



// Options.
void TMainForm::Generaloptions1Click()
{
    if (m_optForm)
        m_optForm->openFromMenu();
}

void TMainForm::Options2Click()
{
    if (m_optForm)
        m_optForm->openOnPage(TOptForm::ImagePage);
}

void TMainForm::rebuildBookmarkMenu()
{
    for (QAction *a : std::as_const(m_bookmarkEntries))
        delete a;
    m_bookmarkEntries.clear();
    if (!m_bookmarkMenu)
        return;
    if (!m_bookmarks.isEmpty())
        m_bookmarkEntries.append(m_bookmarkMenu->addSeparator());
    // Newest first, numbered for their access keys.
    for (int i = m_bookmarks.size() - 1, n = 1; i >= 0; --i, ++n) {
        const QString folder = m_bookmarks.at(i);
        QAction *a = m_bookmarkMenu->addAction(n <= 9 ? QStringLiteral("&%1 %2").arg(n).arg(folder) : folder);
        a->setStatusTip(folder);
        connect(a, &QAction::triggered, this, [this, folder] { PathComboBox1->setPath(folder); });
        m_bookmarkEntries.append(a);
    }
}

// Commands of later builds.
#define CORVINA_LATER(handler) \
    void TMainForm::handler() { notYetAvailable(#handler); }

CORVINA_LATER(NewFolder1Click)
CORVINA_LATER(N3FloppyA1Click)
CORVINA_LATER(N3FloppyA2Click)
CORVINA_LATER(N3FloppyA5Click)
CORVINA_LATER(N3FloppyA6Click)
CORVINA_LATER(Copy1Click)
CORVINA_LATER(Move1Click)
CORVINA_LATER(Delete1Click)
CORVINA_LATER(Rename1Click)
CORVINA_LATER(CompressToZIPClick)
CORVINA_LATER(CompressToZIP1Click)
CORVINA_LATER(ExtractZIPClick)
CORVINA_LATER(ExtractZIP1Click)
CORVINA_LATER(ViewZIP1Click)
CORVINA_LATER(Send1Click)
CORVINA_LATER(SendAsAttachments2Click)
CORVINA_LATER(Defaultprogram1Click)
CORVINA_LATER(Otherprogram1Click)
CORVINA_LATER(CopytoClipboard1Click)
CORVINA_LATER(PasteFromClipboard1Click)
CORVINA_LATER(ClearClipboard1Click)
CORVINA_LATER(AddBookmark1Click)
CORVINA_LATER(GotoBookmark1Click)
CORVINA_LATER(AssociateFileTypes1Click)
CORVINA_LATER(ConnectNetworkDrive1Click)
CORVINA_LATER(DisconnectNetworkDrive1Click)
CORVINA_LATER(FormatDisk1Click)
CORVINA_LATER(Explo1Click)
CORVINA_LATER(ExploreFolderClick)
CORVINA_LATER(Explorefromhere1Click)
CORVINA_LATER(ChangeDesktopWallpaper1Click)
CORVINA_LATER(SetAsDesktopWallpaper1Click)
CORVINA_LATER(SlideShow1Click)
CORVINA_LATER(SlideShow2Click)
CORVINA_LATER(MSDOSPrompt1Click)
CORVINA_LATER(HelpTopics1Click)
CORVINA_LATER(SearchHelpOn1Click)
CORVINA_LATER(Overview1Click)
CORVINA_LATER(GettingStarted1Click)
CORVINA_LATER(KeyboardShortcuts1Click)
CORVINA_LATER(VisitMyWebSite1Click)
CORVINA_LATER(EmailMe1Click)
CORVINA_LATER(About1Click)
CORVINA_LATER(SaveChanges1Click)
CORVINA_LATER(SaveAs1Click)
CORVINA_LATER(StretchImage1Click)
CORVINA_LATER(TileImage1Click)
CORVINA_LATER(CenterImage1Click)
CORVINA_LATER(AnimatedGIF1Click)
CORVINA_LATER(FlipImage1Click)
CORVINA_LATER(RotateImage1Click)
CORVINA_LATER(IncreaseBrightness1Click)
CORVINA_LATER(ReduceBrightness1Click)
CORVINA_LATER(MoreEffects1Click)
CORVINA_LATER(PrintImage1Click)
CORVINA_LATER(ScanImage1Click)
CORVINA_LATER(SelectScanner1Click)
CORVINA_LATER(ZoomIn1Click)
CORVINA_LATER(ZoomOut1Click)
CORVINA_LATER(ZoomArea1Click)
CORVINA_LATER(FullScreen1Click)
CORVINA_LATER(LCopyClick)
CORVINA_LATER(LMoveClick)
CORVINA_LATER(LDeleteClick)
CORVINA_LATER(ExtractSelectedFiles1Click)
CORVINA_LATER(DeleteSelectedFiles1Click)
CORVINA_LATER(SelectAll3Click)
CORVINA_LATER(SelectFiles3Click)

#undef CORVINA_LATER

} // namespace corvina
