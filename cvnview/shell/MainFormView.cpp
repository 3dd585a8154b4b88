// Panels, toolbars, hints and resizing.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "common/Settings.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace corvina {

// The named action must exist, since it is dereferenced. Its check is flipped, the panels follow,
// and the new state is stored under General using valueName as the value name.
void TMainForm::toggleStored(const char *itemName, const char *valueName)
{
    QAction *item = action(QLatin1String(itemName));
    item->setChecked(!item->isChecked());
    ApplyPanelVisibility();
    WriteBoolSetting(QStringLiteral("\\General"), QLatin1String(valueName), item->isChecked());
}

void TMainForm::ShowToolbar1Click()
{
    toggleStored("ShowToolbar1", "ShowToolbar");
}
// Stored under the second spelling; names compare without case.
void TMainForm::ShowListBox1Click()
{
    toggleStored("ShowListBox1", "ShowListbox");
}
void TMainForm::ShowStatusBar1Click()
{
    toggleStored("ShowStatusBar1", "ShowStatusbar");
}

// Each of the three panes follows its own menu check, so the order of the three calls does not
// matter.
void TMainForm::ApplyPanelVisibility()
{
    const bool list = action(QStringLiteral("ShowListBox1"))->isChecked();
    ListPanel->setVisible(list);
    // Hiding the lower pane hides the divider with it.
    ToolbarPanel->setVisible(action(QStringLiteral("ShowToolbar1"))->isChecked());
    StatusBar->setVisible(action(QStringLiteral("ShowStatusBar1"))->isChecked());
}

// Does nothing until the options form exists. The option checks are copied onto the matching menu
// actions, so the menus reflect the options.
void TMainForm::ApplyOptionsToMain()
{
    TOptForm *opt = m_optForm;
    if (!opt)
        return;
    action(QStringLiteral("ShowListBox1"))->setChecked(opt->checked("ShowListbox"));
    action(QStringLiteral("ShowToolbar1"))->setChecked(opt->checked("ShowToolbar"));
    action(QStringLiteral("ShowStatusBar1"))->setChecked(opt->checked("ShowStatusbar"));
    action(QStringLiteral("StretchImage1"))->setChecked(opt->checked("StretchImage"));
    action(QStringLiteral("TileImage1"))->setChecked(opt->checked("TileImage"));
    action(QStringLiteral("CenterImage1"))->setChecked(opt->checked("CenterImage"));
    action(QStringLiteral("AnimatedGIF1"))->setChecked(opt->checked("AnimatedGIF"));
    fileList()->setShowThumbnails(opt->showThumbnails());
    // Loading progress reaches the bar only while the option is on.
    disconnect(m_progressConnection);
    if (opt->checked("ShowProgressBar"))
        m_progressConnection = connect(imageView(), &TPMultiImage::OnProgress, this, &TMainForm::SmartImage1Progress);
    if (m_player)
        m_player->ShowPlayerWindow(); // shows only for a current sound or video in use
    ApplyPanelVisibility();
    // Display options are reapplied only when a still image, bitmap or animated GIF is shown.
    if (m_state->displayedKind() == FileKind::StillImage || m_state->displayedKind() == FileKind::Bitmap
        || m_state->displayedKind() == FileKind::AnimatedGif)
        ApplyDisplayOptions();
}

// A null item is ignored. A side name moves the toolbar and restores its earlier visibility,
// returning before any setting is written. Any other name chooses a button set: the advanced set
// shows every button that carries standardSet, the standard set shows only those where it is true,
// and buttons without the property are left alone.
void TMainForm::SelectToolbarOption(QAction *item)
{
    if (!item)
        return;
    item->setChecked(true);
    const QString name = item->objectName();
    if (name == QLatin1String("Left1") || name == QLatin1String("Right1") || name == QLatin1String("Top1")
        || name == QLatin1String("Bottom1")) {
        const Qt::ToolBarArea area = name == QLatin1String("Left1") ? Qt::LeftToolBarArea
            : name == QLatin1String("Right1")                       ? Qt::RightToolBarArea
            : name == QLatin1String("Top1")                         ? Qt::TopToolBarArea
                                                                    : Qt::BottomToolBarArea;
        const bool visible = ImageToolbar->isVisible();
        Panel7->addToolBar(area, ImageToolbar);
        ImageToolbar->setVisible(visible);
        return;
    }
    const bool advanced = name == QLatin1String("AdvancedToolbar");
    for (QAction *holder : ImageToolbar->actions()) {
        auto *button = qobject_cast<QToolButton *>(ImageToolbar->widgetForAction(holder));
        if (button && button->property("standardSet").isValid())
            holder->setVisible(advanced || button->property("standardSet").toBool());
    }
    // The same 1 and 2 codes that SaveWindowSettings writes for ToolbarKind.
    WriteIntegerSetting(QStringLiteral("\\Image"), QStringLiteral("ToolbarKind"), advanced ? 2 : 1);
}

void TMainForm::StandardtoolbarClick()
{
    SelectToolbarOption(action(QStringLiteral("Standardtoolbar")));
}
void TMainForm::AdvancedToolbarClick()
{
    SelectToolbarOption(action(QStringLiteral("AdvancedToolbar")));
}
void TMainForm::Left1Click()
{
    SelectToolbarOption(action(QStringLiteral("Left1")));
}
void TMainForm::Right1Click()
{
    SelectToolbarOption(action(QStringLiteral("Right1")));
}
void TMainForm::Top1Click()
{
    SelectToolbarOption(action(QStringLiteral("Top1")));
}
void TMainForm::Bottom1Click()
{
    SelectToolbarOption(action(QStringLiteral("Bottom1")));
}

void TMainForm::ToolbarBtnClick()
{
    popup(QStringLiteral("ToolbarPopup"))->popup(QCursor::pos());
}

// Unlike ShowImageToolbarClick, this always hides the toolbar and stores false.
void TMainForm::Hide1Click()
{
    ImageToolbar->hide();
    action(QStringLiteral("ShowImageToolbar"))->setChecked(false);
    WriteBoolSetting(QStringLiteral("\\Image"), QStringLiteral("ShowImageToolbar"), false);
}

void TMainForm::ShowImageToolbarClick()
{
    QAction *item = action(QStringLiteral("ShowImageToolbar"));
    item->setChecked(!item->isChecked());
    ImageToolbar->setVisible(item->isChecked());
    WriteBoolSetting(QStringLiteral("\\Image"), QStringLiteral("ShowImageToolbar"), item->isChecked());
}

// The states cycle -1, then 1, then 0, then back to -1; any other value restarts the cycle at -1.
void TMainForm::ShowListboxPanel1Click()
{
    // Left, right, hidden, and round again.
    switch (m_listBoxPanelState) {
    case -1: setListBoxPanelState(1); break;
    case 1: setListBoxPanelState(0); break;
    default: setListBoxPanelState(-1); break;
    }
}

void TMainForm::SpeedButton13Click()
{
    popup(QStringLiteral("ListPopup"))->popup(QCursor::pos());
}

// A non-empty hint takes the progress bar's place. An empty hint clears the message, brings the
// bar back and repaints at once.
void TMainForm::ShowHintInStatusBar(const QString &hint)
{
    if (!hint.isEmpty()) {
        ProgressBar1->hide();
        StatusBar->showMessage(hint);
    } else {
        StatusBar->clearMessage();
        ProgressBar1->show();
        StatusBar->repaint();
    }
}

// Only styles 1 to 4 are accepted, which also screens out stored values from LoadWindowSettings.
// The index is style minus one, so 2 checks SmallIcons1 and PSmallIcons.
void TMainForm::setViewStyle(int style)
{
    static const char *const mainItems[] = {"LargeIcons1", "SmallIcons1", "FilesList1", "DetailList1"};
    static const char *const popupItems[] = {"PLargeIcons", "PSmallIcons", "PFilesList", "PDetailList"};
    if (style < 1 || style > 4)
        return;
    FileList1->setViewStyle(static_cast<ViewStyle>(style));
    action(QLatin1String(mainItems[style - 1]))->setChecked(true);
    action(QLatin1String(popupItems[style - 1]))->setChecked(true);
}

void TMainForm::setSortOrder(int order)
{
    static const char *const mainItems[] = {"SortName1", "SortSize1", "SortDate1", "SortType1"};
    static const char *const popupItems[] = {"PSortName", "PSortSize", "PSortDate", "PSortType"};
    if (order < 1 || order > 4)
        return;
    FileList1->setSortOrder(static_cast<SortOrder>(order));
    action(QLatin1String(mainItems[order - 1]))->setChecked(true);
    action(QLatin1String(popupItems[order - 1]))->setChecked(true);
}

// A negative focused index means nothing is focused, so there is nothing to scroll to.
void TMainForm::scrollFocusedIntoView()
{
    if (FileList1->focusedIndex() >= 0)
        FileList1->scrollToFocused();
}

void TMainForm::Splitter1Moved()
{
    scrollFocusedIntoView();
}

void TMainForm::FormResize()
{
    // While a video is playing, the player's picture area follows the image view's new rectangle.
    if (m_state->currentKind() == FileKind::Video && m_player)
        m_player->setImageRect(SmartImage1->rect());
    scrollFocusedIntoView();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, so FormResize sees the new geometry.
    QMainWindow::resizeEvent(event);
    FormResize();
}

} // namespace corvina

namespace corvina {

void TMainForm::SmartImage1Progress(int percent, bool &cancel)
{
    // Loading is never cancelled from here. The percentage is clamped, so 130 shows as 100 and -5
    // as 0.
    cancel = false;
    ProgressBar1->setValue(qBound(0, percent, 100));
}

} // namespace corvina
