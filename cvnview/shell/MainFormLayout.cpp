// The component tree of the main window.

#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/FittedLabels.h"

#include "common/Application.h"
#include "common/Icons.h"
#include "cvnview/archive/ZipListingPane.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/batch/ListBoxView.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/PreviewArea.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace corvina {

namespace {

// Makes a named frame with the given border; the object name is what name lookups and the
// component map in buildComponents find it by.
QFrame *panel(QWidget *parent, const char *name, QFrame::Shape shape = QFrame::NoFrame,
              QFrame::Shadow shadow = QFrame::Plain)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(shape);
    f->setFrameShadow(shadow);
    return f;
}

QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback, const QPalette &palette)
{
    // Drawn in the button's text colour so a working button never looks greyed.
    return actionIcon(name, fallback, palette);
}

// One image toolbar button: object name, tooltip text (passed through tr when built), theme icon
// name, the slot a click calls, and layout flags.
struct ImageButtonSpec {
    const char *name;
    const char *tooltip;
    const char *icon;
    void (TMainForm::*handler)();
    // Copied onto the button as its standardSet property.
    bool standard;
    // Puts an 8 x 8 blank widget after the button, which starts a new visual group.
    bool spacerAfter;
    bool large; // 25 x 25
    bool repeats; // repeats while held
};

// Toolbar order follows this table. Zoom in and zoom out are the only repeating buttons, and they,
// Print and Scan are the only large ones; for example ZoomInBtn becomes a 25 x 25 button that,
// when held, fires after 400 ms and then every 100 ms.
const ImageButtonSpec kImageButtons[] = {
    {"ToolbarBtn", "Change toolbar position", "view-more", &TMainForm::ToolbarBtnClick, true, false, false, false},
    {"StretchBtn", "Stretch image", "zoom-fit-best", &TMainForm::StretchImage1Click, true, false, false, false},
    {"TileBtn", "Tile image", "view-grid", &TMainForm::TileImage1Click, true, false, false, false},
    {"ZoomInBtn", "Zoom in", "zoom-in", &TMainForm::ZoomIn1Click, true, false, true, true},
    {"ZoomOutBtn", "Zoom out", "zoom-out", &TMainForm::ZoomOut1Click, true, false, true, true},
    {"FullScreenBtn", "Display image in full screen", "view-fullscreen", &TMainForm::FullScreen1Click, true, false,
     false, false},
    {"ReloadBtn", "Reload image", "view-refresh", &TMainForm::Reload1Click, true, true, false, false},
    {"PrevBtn", "Display previous image", "go-previous", &TMainForm::PrevImage1Click, true, false, false, false},
    {"NextBtn", "Display next image", "go-next", &TMainForm::Nextimage1Click, true, false, false, false},
    {"SaveAsBtn", "Save image", "document-save-as", &TMainForm::SaveAs1Click, true, false, false, false},
    {"CopyClipBtn", "Copy image to clipboard", "edit-copy", &TMainForm::CopytoClipboard1Click, false, false, false,
     false},
    {"PastClipBtn", "Paste image from clipboard", "edit-paste", &TMainForm::PasteFromClipboard1Click, false, true,
     false, false},
    {"FlipBtn", "Flip image", "object-flip-horizontal", &TMainForm::FlipImage1Click, false, false, false, false},
    {"RotateBtn", "Rotate image", "object-rotate-right", &TMainForm::RotateImage1Click, false, false, false, false},
    {"EffectsBtn", "Add filters and special effects to image", "applications-graphics", &TMainForm::MoreEffects1Click,
     false, true, false, false},
    {"PrintBtn", "Print image", "document-print", &TMainForm::PrintImage1Click, false, false, true, false},
    {"ScanBtn", "Scan image", "scanner", &TMainForm::ScanImage1Click, false, false, true, false},
};

} // namespace

// Creates a flat glyph button of fixed size whose click calls the given member on this form
// through connectGuarded. The icon is tinted from the button's own palette, which is why the
// button has to exist before its icon is made.
QToolButton *TMainForm::speedButton(QWidget *parent, const char *name, const QString &tooltip, const QString &icon,
                                    void (TMainForm::*handler)(), int width, int height)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true); // flat until the mouse is over it
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip); // glyph only: the tooltip names it
    b->setIcon(themeIcon(icon, QStyle::SP_FileIcon, b->palette()));
    b->setFixedSize(width, height);
    // Reachable with Tab but not taken by a click, so pressing a button leaves the keyboard focus
    // where it was.
    b->setFocusPolicy(Qt::TabFocus);
    // The member pointer is captured by value, and each click calls it on this form.
    connectGuarded(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
}

// Builds the window from top to bottom: toolbar row, a horizontal splitter holding the browsing
// column and the preview, then the status bar. Every builder has to run before the name map is
// filled, because the map only sees widgets that already exist.
void TMainForm::buildComponents()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainClient"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    buildToolbarPanel();
    column->addWidget(ToolbarPanel);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    // Neither side can be dragged down to zero; each keeps its 120-pixel minimum.
    Splitter1->setChildrenCollapsible(false);
    column->addWidget(Splitter1, 1);

    // Panel1 and Panel7 are made as children of the form, and addWidget then moves them into the
    // splitter.
    buildBrowsingColumn();
    buildPreviewArea();
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Panel7);
    // The browsing column keeps its width when the window resizes, and all extra width goes to the
    // preview. The 201 and 468 sizes set the first split, and Qt scales them in proportion if the
    // splitter has a different width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({201, 468});

    buildStatusBar();

    // Every named control, for lookups by name; Qt's own parts are left out.
    for (QWidget *w : findChildren<QWidget *>()) {
        // On a duplicate name, the widget that comes later in findChildren order replaces the
        // earlier one in the map.
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            m_components.insert(w->objectName(), w);
    }

    // Tab moves from the path box to the up-level button, then the file list, then the list box;
    // the file list takes the first focus.
    setTabOrder(PathComboBox1, SpeedButton16);
    setTabOrder(SpeedButton16, FileList1);
    setTabOrder(FileList1, ListBox1);
    FileList1->setFocus();
}

// Top row: a panel 233 pixels wide with folder buttons placed at fixed positions, then a
// stretching panel holding the file name and type labels.
void TMainForm::buildToolbarPanel()
{
    ToolbarPanel = panel(this, "ToolbarPanel");
    ToolbarPanel->setFixedHeight(34);
    auto *row = new QHBoxLayout(ToolbarPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    Panel3 = panel(ToolbarPanel, "Panel3", QFrame::Panel, QFrame::Raised);
    Panel3->setFixedWidth(233);
    row->addWidget(Panel3);
    // For each button: name, x offset inside Panel3, width, tooltip, icon and slot; the height is
    // left to speedButton's default.
    struct Btn {
        const char *name;
        int left;
        int width;
        const char *tip;
        const char *icon;
        void (TMainForm::*h)();
    };
    const Btn buttons[] = {
        {"SpeedButton1", 7, 24, "Change directory", "folder-open", &TMainForm::SpeedButton1Click},
        {"SpeedButton14", 34, 24, "Refresh directory", "view-refresh", &TMainForm::RefreshDirectory1Click},
        {"SpeedButton15", 62, 24, "Change files filter", "edit-find", &TMainForm::ChangeFilter1Click},
        {"SpeedButton2", 93, 24, "Create new folder", "folder-new", &TMainForm::NewFolder1Click},
        {"SpeedButton3", 120, 25, "Copy selected files", "edit-copy", &TMainForm::Copy1Click},
        {"SpeedButton4", 147, 24, "Move selected files", "edit-cut", &TMainForm::Move1Click},
        {"SpeedButton5", 174, 24, "Delete selected files", "edit-delete", &TMainForm::Delete1Click},
        {"SpeedButton6", 201, 25, "Rename file", "document-edit", &TMainForm::Rename1Click},
    };
    // No layout manages these buttons. Each is moved to its x at y 5, so Panel3's fixed width of
    // 233 has to cover the last one (201 + 25 = 226).
    for (const Btn &b : buttons)
        speedButton(Panel3, b.name, QLatin1String(b.tip), QLatin1String(b.icon), b.h, b.width)->move(b.left, 5);

    Panel2 = panel(ToolbarPanel, "Panel2", QFrame::Panel, QFrame::Raised);
    row->addWidget(Panel2, 1);
    auto *labels = new QVBoxLayout(Panel2);
    labels->setContentsMargins(4, 1, 4, 1);
    labels->setSpacing(0);
    QFont bold = font();
    bold.setBold(true);
    // The name is elided in the middle, so both ends of a long name stay visible; the type is
    // elided at its end.
    LabelFilename = new ElidedLabel(Qt::ElideMiddle, Panel2);
    LabelFilename->setObjectName(QStringLiteral("LabelFilename"));
    LabelFileType = new ElidedLabel(Qt::ElideRight, Panel2);
    LabelFileType->setObjectName(QStringLiteral("LabelFileType"));
    // Both labels share the bold font, a height of 15 pixels and right alignment. The minimum
    // width of 10 pixels lets the row shrink, and the eliding absorbs the lost space.
    for (QLabel *l : {LabelFilename, LabelFileType}) {
        l->setFont(bold);
        l->setFixedHeight(15);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(10);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        labels->addWidget(l);
    }
}

// Left column: the path box with its up-level button, a thin rule, then a vertical splitter
// between the file list and the list box with its button panel.
void TMainForm::buildBrowsingColumn()
{
    Panel1 = panel(this, "Panel1");
    Panel1->setMinimumWidth(120);
    auto *col = new QVBoxLayout(Panel1);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    Panel5 = panel(Panel1, "Panel5");
    Panel5->setFixedHeight(24);
    auto *row = new QHBoxLayout(Panel5);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Panel6 = panel(Panel5, "Panel6");
    auto *p6 = new QVBoxLayout(Panel6);
    p6->setContentsMargins(0, 0, 0, 0);
    PathComboBox1 = new TPathComboBox(Panel6);
    PathComboBox1->setObjectName(QStringLiteral("PathComboBox1"));
    PathComboBox1->setAccessibleName(tr("Current folder"));
    // Aligned to the bottom, so the combo sits flush with the lower edge of the 24-pixel row.
    p6->addWidget(PathComboBox1, 0, Qt::AlignBottom);
    row->addWidget(Panel6, 1);
    Panel4 = panel(Panel5, "Panel4");
    Panel4->setFixedWidth(24);
    SpeedButton16 = speedButton(Panel4, "SpeedButton16", tr("Up one level"), QStringLiteral("go-up"),
                                &TMainForm::SpeedButton16Click, 24, 22);
    row->addWidget(Panel4);
    col->addWidget(Panel5);

    // A 2-pixel sunken line used only as a divider; it is disabled so it takes no input.
    RxSplitter1 = panel(Panel1, "RxSplitter1", QFrame::HLine, QFrame::Sunken);
    RxSplitter1->setFixedHeight(2);
    RxSplitter1->setEnabled(false);
    col->addWidget(RxSplitter1);

    Splitter2 = new QSplitter(Qt::Vertical, Panel1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(3);
    Splitter2->setChildrenCollapsible(false);
    col->addWidget(Splitter2, 1);

    // 75 pixels is the smallest height the file list can be dragged down to.
    FileListPanel = panel(Splitter2, "FileListPanel", QFrame::Box);
    FileListPanel->setMinimumHeight(75);
    auto *fl = new QVBoxLayout(FileListPanel);
    fl->setContentsMargins(1, 1, 1, 1);
    FileList1 = new TFileList(FileListPanel);
    FileList1->setObjectName(QStringLiteral("FileList1"));
    FileList1->setAccessibleName(tr("Files"));
    fl->addWidget(FileList1);

    ListPanel = panel(Splitter2, "ListPanel");
    auto *lp = new QHBoxLayout(ListPanel);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);
    // 52 pixels holds two 20-pixel button columns with 3-pixel margins and 2-pixel spacing (3 + 20
    // + 2 + 20 + 3 = 48).
    ListBoxPanel = panel(ListPanel, "ListBoxPanel", QFrame::Panel, QFrame::Sunken);
    ListBoxPanel->setFixedWidth(52);
    auto *grid = new QGridLayout(ListBoxPanel);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(2);
    // Add, remove, add all and clear fill a 2 x 2 grid, with Actions alone on row 2; the stretch
    // on row 3 keeps the buttons packed at the top.
    grid->addWidget(speedButton(ListBoxPanel, "SpeedButton7", tr("Add selected files to list box"),
                                QStringLiteral("list-add"), &TMainForm::SpeedButton7Click, 20, 20),
                    0, 0);
    grid->addWidget(speedButton(ListBoxPanel, "SpeedButton8", tr("Remove selected files from list box"),
                                QStringLiteral("list-remove"), &TMainForm::SpeedButton8Click, 20, 20),
                    0, 1);
    grid->addWidget(speedButton(ListBoxPanel, "SpeedButton11", tr("Add all files to list box"),
                                QStringLiteral("edit-select-all"), &TMainForm::SpeedButton11Click, 20, 20),
                    1, 0);
    grid->addWidget(speedButton(ListBoxPanel, "SpeedButton12", tr("Clear list box"), QStringLiteral("edit-clear"),
                                &TMainForm::SpeedButton12Click, 20, 20),
                    1, 1);
    grid->addWidget(speedButton(ListBoxPanel, "SpeedButton13", tr("Actions"), QStringLiteral("open-menu"),
                                &TMainForm::SpeedButton13Click, 20, 20),
                    2, 0);
    grid->setRowStretch(3, 1);
    // The model is made before the view so the view can be given it, and both share m_state.
    m_listBoxModel = new ListBoxModel(m_state, this);
    ListBox1 = new ListBoxView(ListPanel);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(tr("List box"));
    ListBox1->setListBoxModel(m_listBoxModel);
    ListBox1->setAppState(m_state);
    // A callback rather than a fixed value, so the view reads the ShowListBoxStatus option as it
    // stands whenever it calls this.
    ListBox1->setShowStatusProvider([this] { return option("ShowListBoxStatus"); });
    // The menu is opened by the handler set up in connectPopups, not by Qt's default behaviour.
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    lp->addWidget(ListBoxPanel);
    lp->addWidget(ListBox1, 1);
    Splitter2->addWidget(FileListPanel);
    Splitter2->addWidget(ListPanel);
    // Only the file list grows in height; the list box area keeps its own height, starting at 79
    // pixels against 200.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({200, 79});
    connectGuarded(Splitter2, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
}

// Right column: one grid cell stacks the still-image view, the animated GIF view and the ZIP
// listing, and there is a movable image toolbar. The two alternatives start hidden, which leaves
// SmartImage1 showing.
void TMainForm::buildPreviewArea()
{
    // An inner main window gives the image toolbar its four docking sides.
    Panel7 = new QMainWindow(this, Qt::Widget);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setMinimumWidth(120);
    auto *area = new PreviewArea(Panel7);
    area->setObjectName(QStringLiteral("PreviewClient"));
    auto *stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *image = new TPMultiImage(area);
    image->setObjectName(QStringLiteral("SmartImage1"));
    SmartImage1 = image;
    SmartImage1->setAccessibleName(tr("Preview"));
    GIFImage1 = new TGIFImage(area);
    GIFImage1->setObjectName(QStringLiteral("GIFImage1"));
    GIFImage1->setLoop(true);
    GIFImage1->setContextMenuPolicy(Qt::CustomContextMenu);
    GIFImage1->hide();
    // SmartImage1, GIFImage1 and ZipListing1 all sit in cell (0, 0), so whichever is visible fills
    // the whole preview.
    stack->addWidget(SmartImage1, 0, 0);
    stack->addWidget(GIFImage1, 0, 0);
    // TempGIF is a child of the area but not part of its layout, and it starts hidden.
    TempGIF = new QLabel(area);
    TempGIF->setObjectName(QStringLiteral("TempGIF"));
    TempGIF->hide();
    ZipListing1 = new ZipListingPane(area);
    ZipListing1->hide();
    // TempList and TempStat are the listing pane's own list and status widgets, kept under their
    // own names.
    TempList = ZipListing1->list();
    TempStat = ZipListing1->status();
    stack->addWidget(ZipListing1, 0, 0);
    Panel7->setCentralWidget(area);

    ImageToolbar = new QToolBar(tr("Image Toolbar"), Panel7);
    ImageToolbar->setObjectName(QStringLiteral("ImageToolbar"));
    ImageToolbar->setMovable(true);
    ImageToolbar->setFloatable(true);
    ImageToolbar->setAllowedAreas(Qt::AllToolBarAreas);
    // A right-click on the toolbar shows the image menu, through connectPopups.
    ImageToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    Panel7->addToolBar(Qt::TopToolBarArea, ImageToolbar);
    for (const ImageButtonSpec &spec : kImageButtons) {
        const int size = spec.large ? 25 : 24;
        QToolButton *b =
            speedButton(ImageToolbar, spec.name, tr(spec.tooltip), QLatin1String(spec.icon), spec.handler, size, size);
        if (spec.repeats) {
            b->setAutoRepeat(true);
            // Lets a held zoom button keep stepping: first after 400 ms, then every 100 ms.
            b->setAutoRepeatDelay(400);
            b->setAutoRepeatInterval(100);
        }
        // Qt hides or shows a widget on a toolbar through this wrapping action, so the action is
        // named as well, for example ZoomInBtnAction.
        QAction *holder = ImageToolbar->addWidget(b);
        holder->setObjectName(QLatin1String(spec.name) + QStringLiteral("Action"));
        b->setProperty("standardSet", spec.standard);
        if (spec.spacerAfter) {
            auto *spacer = new QWidget(ImageToolbar);
            spacer->setFixedSize(8, 8);
            ImageToolbar->addWidget(spacer);
        }
    }
    ImageToolbar->hide();
}

// Status bar from left to right: two panes, the progress bar, and a third pane that stretches to
// take the rest.
void TMainForm::buildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(22);
    QFont bold = StatusBar->font();
    bold.setBold(true);
    StatusBar->setFont(bold);
    StatusBar->setSizeGripEnabled(true);
    StatPanel1 = new StatusPane(120, StatusBar);
    StatPanel1->setObjectName(QStringLiteral("StatPanel1"));
    StatPanel2 = new StatusPane(80, StatusBar);
    StatPanel2->setObjectName(QStringLiteral("StatPanel2"));
    ProgressBar1 = new QProgressBar(StatusBar);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(80);
    // Range 0 to 100 with no text, so progress shows only as a filled bar.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(tr("Loading progress"));
    StatPanel3 = new StatusPane(0, StatusBar);
    StatPanel3->setObjectName(QStringLiteral("StatPanel3"));
    for (QLabel *l : {StatPanel1, StatPanel2, StatPanel3}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
    }
    StatusBar->addWidget(StatPanel1);
    StatusBar->addWidget(StatPanel2);
    StatusBar->addWidget(ProgressBar1);
    // Stretch 1 makes StatPanel3 take all the width the others leave.
    StatusBar->addWidget(StatPanel3, 1);
    setStatusBar(StatusBar);
}

// Rearranges the list box row. A state of 1 puts the button panel to the right of the list, and
// any other value puts it to the left; 0 also hides it. The state is stored in
// m_listBoxPanelState, and the ShowListboxPanel1 caption is updated when that item exists.
void TMainForm::setListBoxPanelState(int state)
{
    // ListPanel's layout is the QHBoxLayout made in buildBrowsingColumn, so the cast holds.
    auto *layout = static_cast<QHBoxLayout *>(ListPanel->layout());
    // Both widgets are removed and added again, so their order changes and not just their
    // visibility; the list keeps stretch 1 either way.
    layout->removeWidget(ListBoxPanel);
    layout->removeWidget(ListBox1);
    if (state == 1) {
        layout->addWidget(ListBox1, 1);
        layout->addWidget(ListBoxPanel);
    } else {
        layout->addWidget(ListBoxPanel);
        layout->addWidget(ListBox1, 1);
    }
    ListBoxPanel->setVisible(state != 0);
    m_listBoxPanelState = state;
    QAction *item = action(QStringLiteral("ShowListboxPanel1"));
    // With no item of that name, only the layout changes.
    if (!item)
        return;
    // The caption names the current state.
    switch (state) {
    case -1: item->setText(tr("Show &Toolbar (Left)")); break;
    case 0: item->setText(tr("Hide &Toolbar")); break;
    case 1: item->setText(tr("Show &Toolbar (Right)")); break;
    }
}

} // namespace corvina
