// The folder and file list commands of the main window.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FileListStatus.h"
#include "cvnview/browser/FilePopupRules.h"
#include "cvnview/browser/FilterForm.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/browser/SelectFilesCommand.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace corvina {

void TMainForm::SpeedButton1Click()
{
    QString start = PathComboBox1->path();
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString dir = Dialogs::folder(tr("Select directory"), start, this);
    if (!dir.isEmpty())
        PathComboBox1->setPath(includeTrailingSlash(dir));
}

void TMainForm::SpeedButton16Click()
{
    PathComboBox1->upOneLevel();
}

void TMainForm::RefreshDirectory1Click()
{
    ClosePreview();
    const int focused = FileList1->focusedIndex();
    FileList1->refresh();
    if (focused >= 0 && focused < FileList1->count()) {
        FileList1->setFocusedIndex(focused);
        FileList1->scrollToFocused();
    }
    UpdateStatusBar();
}

void TMainForm::SortName1Click() { setSortOrder(static_cast<int>(SortOrder::Name)); RefreshDirectory1Click(); }
void TMainForm::SortSize1Click() { setSortOrder(static_cast<int>(SortOrder::Size)); RefreshDirectory1Click(); }
void TMainForm::SortDate1Click() { setSortOrder(static_cast<int>(SortOrder::Date)); RefreshDirectory1Click(); }
void TMainForm::SortType1Click() { setSortOrder(static_cast<int>(SortOrder::Type)); RefreshDirectory1Click(); }

void TMainForm::SelectAll1Click()
{
    FileList1->selectAll();
}

void TMainForm::InvertSelection1Click()
{
    FileList1->invertSelection();
}

void TMainForm::FileListPopup1Popup()
{
    FilePopupInput input;
    input.hasFocusedItem = FileList1->focusedIndex() >= 0;
    input.focusedIsDir = FileList1->focusedIsDir();
    input.currentKind = input.focusedIsDir ? int(KindOther) : FileKindOf(FileList1->focusedPath());
    input.selectedCount = FileList1->selectedCount();
    input.currentFile = m_state->currentFile();
    const std::optional<FilePopupVisibility> v = filePopupVisibility(input);
    if (!v)
        return;
    action(QStringLiteral("ExploreFolder"))->setVisible(v->exploreFolder);
    action(QStringLiteral("SetAsDesktopWallpaper1"))->setVisible(v->setAsWallpaper);
    const QList<QAction *> items = popup(QStringLiteral("FileListPopup1"))->actions();
    for (int i = 0; i < items.size(); ++i) {
        const QString name = items.at(i)->objectName();
        const bool separatorBefore = i > 0 && items.at(i - 1)->isSeparator();
        if (name == QLatin1String("ViewAsText") || name == QLatin1String("ViewAsBinary"))
            items.at(i)->setVisible(v->viewAsTextOrBinary);
        if (name == QLatin1String("ExploreFolder") && separatorBefore)
            items.at(i - 1)->setVisible(v->viewAsTextOrBinary);
        if (name == QLatin1String("ViewAsText") && separatorBefore)
            items.at(i - 1)->setVisible(v->compressAndSend);
    }
    action(QStringLiteral("CompressToZIP"))->setVisible(v->compressAndSend);
    action(QStringLiteral("Send1"))->setVisible(v->compressAndSend);
    action(QStringLiteral("ExtractZIP"))->setVisible(v->zipItems);
    action(QStringLiteral("ViewZIP1"))->setVisible(v->zipItems);
}

void TMainForm::ChangeFilter1Click()
{
    const std::optional<QString> mask = TFilterForm::askMask(FileList1->mask(), this);
    if (!mask)
        return;
    ClosePreview();
    FileList1->setMask(*mask);
    WriteStringSetting(QStringLiteral("\\Files"), QStringLiteral("Filter"), *mask);
    UpdateStatusBar();
}

void TMainForm::SelectFiles1Click()
{
    if (!m_selectFiles)
        m_selectFiles = std::make_unique<SelectFilesCommand>();
    if (m_selectFiles->run(*FileList1, this))
        UpdateStatusBar();
    m_state->setLastSelectMask(m_selectFiles->lastSelectMask());
}

void TMainForm::UpdateFileLabels()
{
    if (!FileList1 || !LabelFilename)
        return;
    const FileLabelTexts texts = FileListStatus::fileLabels(*FileList1, m_state->currentFile());
    const QFontMetrics fm(LabelFilename->font());
    LabelFilename->setText(fm.elidedText(texts.fileName, Qt::ElideMiddle, qMax(40, LabelFilename->width())));
    LabelFilename->setToolTip(texts.fileName.trimmed());
    LabelFileType->setText(fm.elidedText(texts.fileType, Qt::ElideRight, qMax(40, LabelFileType->width())));
}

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
    if (texts.image)
        StatPanel3->setText(*texts.image);
}

} // namespace corvina
