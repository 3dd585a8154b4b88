// The file list's context menu rule and the status panes.

#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/FittedLabels.h"

#include "common/AppState.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FileListStatus.h"
#include "cvnview/browser/FilePopupRules.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace corvina {

// Fills a FilePopupInput from the focused item, the selection count and the current file, then
// asks filePopupVisibility which items to show. When that returns no value, the function leaves
// the menu as it was; otherwise it sets each named item's visibility from the answer.
void TMainForm::FileListPopup1Popup()
{
    FilePopupInput input;
    input.hasFocusedItem = FileList1->focusedIndex() >= 0;
    input.focusedIsDir = FileList1->focusedIsDir();
    // A folder is always passed as FileKind::Other, so its path is never classified by file type.
    input.currentKind = input.focusedIsDir ? FileKind::Other : FileKindOf(FileList1->focusedPath());
    input.selectedCount = FileList1->selectedCount();
    input.currentFile = m_state->currentFile();
    const std::optional<FilePopupVisibility> v = filePopupVisibility(input);
    if (!v)
        return;
    action(QStringLiteral("ExploreFolder"))->setVisible(v->exploreFolder);
    action(QStringLiteral("SetAsDesktopWallpaper1"))->setVisible(v->setAsWallpaper);
    // The popup's actions are walked in order so that a separator can be shown or hidden together
    // with the item that follows it. A separator is found only by its position, since it is
    // matched by no name here.
    const QList<QAction *> items = popup(QStringLiteral("FileListPopup1"))->actions();
    for (int i = 0; i < items.size(); ++i) {
        const QString name = items.at(i)->objectName();
        const bool separatorBefore = i > 0 && items.at(i - 1)->isSeparator();
        if (name == QLatin1String("ViewAsText") || name == QLatin1String("ViewAsBinary"))
            items.at(i)->setVisible(v->viewAsTextOrBinary);
        // The separator just before ExploreFolder follows viewAsTextOrBinary.
        if (name == QLatin1String("ExploreFolder") && separatorBefore)
            items.at(i - 1)->setVisible(v->viewAsTextOrBinary);
        // The separator just before ViewAsText follows compressAndSend instead.
        if (name == QLatin1String("ViewAsText") && separatorBefore)
            items.at(i - 1)->setVisible(v->compressAndSend);
    }
    action(QStringLiteral("CompressToZIP"))->setVisible(v->compressAndSend);
    action(QStringLiteral("Send1"))->setVisible(v->compressAndSend);
    action(QStringLiteral("ExtractZIP"))->setVisible(v->zipItems);
    action(QStringLiteral("ViewZIP1"))->setVisible(v->zipItems);
}

void TMainForm::UpdateFileLabels()
{
    // Returns quietly when called before the file list and labels exist.
    if (!FileList1 || !LabelFilename)
        return;
    // FileListStatus works out both texts from the list and the current file; the labels elide
    // them to fit.
    const FileLabelTexts texts = FileListStatus::fileLabels(*FileList1, m_state->currentFile());
    LabelFilename->setFullText(texts.fileName);
    LabelFilename->setToolTip(texts.fileName.trimmed());
    LabelFileType->setFullText(texts.fileType);
}

// Refreshes the file labels first, then lets FileListStatus compute the pane texts. Image header
// details come through queryImageInfo, and whether they are read depends on the LoadImageInfo
// option.
void TMainForm::UpdateStatusBar()
{
    if (!FileList1 || !StatPanel1)
        return;
    UpdateFileLabels();
    FileListStatus status;
    status.setHeaderQuery(&queryImageInfo);
    FileListStatus::CurrentState current;
    current.currentFile = m_state->currentFile();
    current.currentKind = m_state->currentKind();
    current.loadImageInfo = option("LoadImageInfo");
    current.playerVisible = m_player && m_player->isVisible();
    current.playerInUse = m_state->playerInUse();
    const StatusTexts texts = status.update(*FileList1, current);
    StatPanel1->setText(texts.selection);
    StatPanel2->setText(texts.size);
    // The image pane changes only when update supplies image text; otherwise it keeps what it
    // showed before.
    if (texts.image)
        StatPanel3->setText(*texts.image);
}

} // namespace corvina
