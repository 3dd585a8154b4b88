// Window settings: reading at start-up, saving on close, and closing.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "common/Application.h"
#include "common/Paths.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/browser/BookmarkCommand.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/DefaultSettings.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/ShellLog.h"
#include "cvnview/viewer/Player.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QSplitter>
#include <QToolBar>

namespace corvina {

namespace {

// Computed once, during static initialisation, and shared by both loading and saving.
const QString kRoot = settingsKey();

} // namespace

// A missing General subkey means no settings exist yet, so defaults are written first and then
// read back like stored values. The root key is opened with create set; if that fails, nothing is
// read and the window keeps its initial layout.
void TMainForm::LoadWindowSettings()
{
    TRegistry reg;
    if (!reg.KeyExists(kRoot + QStringLiteral("\\General")))
        WriteDefaultSettings();
    if (!reg.OpenKey(kRoot, true))
        return;
    qApp->setProperty("helpFile", programFolder() + QStringLiteral("cvnview.html"));
    // The first missing or mistyped value ends the reading silently; what
    // was not read keeps its initial state.
    try {
        // An absent counter starts at 1; saving stores the value plus one.
        m_state->usageCounter =
            reg.ValueExists(QStringLiteral("Counter")) ? reg.ReadInteger(QStringLiteral("Counter")) : 1;
        const int splitLeft = reg.ReadInteger(QStringLiteral("SplitLeft"));
        // The right pane gets the rest of the window width, never less than 1. For example, width
        // 800 with SplitLeft 250 gives {250, 550}, and SplitLeft 900 gives {900, 1}.
        Splitter1->setSizes({splitLeft, qMax(1, width() - splitLeft)});
        const int listHeight = reg.ReadInteger(QStringLiteral("ListPanelHeight"));
        const QList<int> sizes = Splitter2->sizes();
        // The current total of both panes is kept, the list gets the stored height, and the upper
        // pane gets the remainder with a floor of 75. For example, sizes {400, 200} with
        // ListPanelHeight 150 give {450, 150}, and with 580 they give {75, 580}.
        Splitter2->setSizes({qMax(75, sizes.value(0) + sizes.value(1) - listHeight), listHeight});
        // Only -1, 0 and 1 are understood, matching what SaveWindowSettings writes; any other
        // number leaves the state as it is.
        switch (reg.ReadInteger(QStringLiteral("WindowState"))) {
        case -1: setWindowState(Qt::WindowMinimized); break;
        case 0: setWindowState(Qt::WindowNoState); break;
        case 1: setWindowState(Qt::WindowMaximized); break;
        default: break;
        }
        // Position and size are read only for a normal window, because saving writes them only in
        // that case. Each side is held to at least 100.
        if (windowState() == Qt::WindowNoState) {
            const int left = reg.ReadInteger(QStringLiteral("Left"));
            const int top = reg.ReadInteger(QStringLiteral("Top"));
            const int w = reg.ReadInteger(QStringLiteral("Width"));
            const int h = reg.ReadInteger(QStringLiteral("Height"));
            move(left, top);
            resize(qMax(w, 100), qMax(h, 100));
        }
        ListBoxPanel->setVisible(true);
        // Values outside -1..1 are ignored, leaving the panel visible in its current place.
        const int panelState = reg.ReadInteger(QStringLiteral("ListboxPanel"));
        if (panelState >= -1 && panelState <= 1)
            setListBoxPanelState(panelState);
        setViewStyle(reg.ReadInteger(QStringLiteral("ViewStyle")));
        setSortOrder(reg.ReadInteger(QStringLiteral("SortBy")));
        reg.CloseKey();

        // The result of opening is not checked; a failed open surfaces as a RegistryError on the
        // next read.
        reg.OpenKey(kRoot + QStringLiteral("\\Image"), true);
        action(QStringLiteral("ShowImageToolbar"))->setChecked(reg.ReadBool(QStringLiteral("ShowImageToolbar")));
        switch (reg.ReadInteger(QStringLiteral("ToolbarKind"))) {
        case 1: SelectToolbarOption(action(QStringLiteral("Standardtoolbar"))); break;
        case 2: SelectToolbarOption(action(QStringLiteral("AdvancedToolbar"))); break;
        default: break;
        }
        // The toolbar side is not read from the registry. The side the toolbar already occupies is
        // checked through SelectToolbarOption, and any area that is not left, right or bottom
        // counts as Top1.
        const Qt::ToolBarArea area = Panel7->toolBarArea(ImageToolbar);
        SelectToolbarOption(action(area == Qt::LeftToolBarArea         ? QStringLiteral("Left1")
                                       : area == Qt::RightToolBarArea  ? QStringLiteral("Right1")
                                       : area == Qt::BottomToolBarArea ? QStringLiteral("Bottom1")
                                                                       : QStringLiteral("Top1")));
    } catch (const RegistryError &e) {
        qCWarning(lcShell) << "window settings read up to a missing value:" << e.message();
    }
    // Reached both after a full read and after an exception, so the key is closed either way.
    reg.CloseKey();
}

// Nothing is saved unless the root key already exists. Root values are written through a
// RegistryBatch and committed before the LastDir and Image values are written.
void TMainForm::SaveWindowSettings()
{
    TRegistry reg;
    if (!reg.KeyExists(kRoot))
        return;
    RegistryBatch root(RegRoot::CurrentUser, kRoot);
    root.writeString(QStringLiteral("Version"), QStringLiteral("2.0b"));
    root.writeString(QStringLiteral("InstallDir"), programFolder());
    root.writeInteger(QStringLiteral("Counter"), m_state->usageCounter + 1);
    root.writeInteger(QStringLiteral("SplitLeft"), Splitter1->sizes().value(0));
    if (m_player) {
        root.writeInteger(QStringLiteral("PlayerLeft"), m_player->x());
        root.writeInteger(QStringLiteral("PlayerTop"), m_player->y());
    }
    root.writeInteger(QStringLiteral("ListPanelHeight"), ListPanel->height());
    const Qt::WindowStates state = windowState();
    // Minimised wins when both flags are set, so the stored values are the same -1, 0 and 1 that
    // LoadWindowSettings decodes.
    const int stateValue = (state & Qt::WindowMinimized) ? -1 : (state & Qt::WindowMaximized) ? 1 : 0;
    root.writeInteger(QStringLiteral("WindowState"), stateValue);
    if (stateValue == 0) {
        root.writeInteger(QStringLiteral("Left"), x());
        root.writeInteger(QStringLiteral("Top"), y());
        root.writeInteger(QStringLiteral("Width"), width());
        root.writeInteger(QStringLiteral("Height"), height());
    }
    root.writeInteger(QStringLiteral("ListboxPanel"), m_listBoxPanelState);
    root.writeInteger(QStringLiteral("ViewStyle"), static_cast<int>(FileList1->viewStyle()));
    root.writeInteger(QStringLiteral("SortBy"), static_cast<int>(FileList1->sortOrder()));
    root.commit();

    WriteStringSetting(QStringLiteral("\\General"), QStringLiteral("LastDir"), PathComboBox1->path());
    RegistryBatch image(RegRoot::CurrentUser, kRoot + QStringLiteral("\\Image"));
    image.writeBool(QStringLiteral("ShowImageToolbar"), action(QStringLiteral("ShowImageToolbar"))->isChecked());
    // Stores 1 when the standard set is checked and 2 otherwise, the two values LoadWindowSettings
    // maps back.
    image.writeInteger(QStringLiteral("ToolbarKind"), action(QStringLiteral("Standardtoolbar"))->isChecked() ? 1 : 2);
    image.commit();
    // Bookmarks are saved only when the bookmark command has a form.
    if (m_bookmarks->form())
        SaveBookmarks(m_bookmarks->bookmarks());
}

// m_closed makes this run once, even though closeEvent and eXit1Click can both reach it. Settings
// are saved only when the SaveSettings option is checked, and runGuarded wraps that save.
void TMainForm::FormClose()
{
    if (m_closed)
        return;
    if (m_optForm && m_optForm->checked("SaveSettings"))
        runGuarded([this] { SaveWindowSettings(); });
    ClosePreview();
    // The long-lived windows and any dialog still alive go with the main window.
    static const char *const windows[] = {"TargetForm", "BookmarkForm",  "About",         "ConvertForm",
                                          "ReportForm", "NewFolderForm", "OptForm",       "Player",
                                          "FilterForm", "SelectForm",    "WallpaperForm", "SlideForm"};
    // Each top-level widget whose object name is in the list, other than the main window, is
    // scheduled for deletion with deleteLater rather than deleted at once.
    for (const char *name : windows) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != this && w->objectName() == QLatin1String(name))
                w->deleteLater();
        }
    }
    m_closed = true;
}

// FormClose runs before the event is accepted, so saving and cleanup happen on every close path.
void TMainForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
    QMainWindow::closeEvent(event);
}

// close() triggers closeEvent and so FormClose; quit() then ends the event loop.
void TMainForm::eXit1Click()
{
    close();
    QApplication::quit();
}

} // namespace corvina
