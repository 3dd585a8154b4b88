// Menus, their opening rules and the window's own keys.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "common/Application.h"
#include "common/Paths.h"
#include "cvnview/archive/ZipCommand.h"
#include "cvnview/archive/ZipListingPane.h"
#include "cvnview/batch/ListBoxCommands.h"
#include "cvnview/batch/ListPopupRules.h"
#include "cvnview/browser/BookmarkCommand.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FileOperationsCommand.h"
#include "cvnview/browser/FilePopupRules.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/HelpCommand.h"
#include "cvnview/shell/MainFormHost.h"
#include "cvnview/shell/MenuTables.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/PreviewArea.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/preview/TGIFImage.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include "cvnview/batch/ListBoxModel.h"
#include "cvnview/batch/ListBoxView.h"
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QToolBar>

namespace corvina {

// Returns the popup menu of that name and makes it, as a child of the form, on first use; later
// calls with the same name get the same menu.
QMenu *TMainForm::menuFor(const char *menuName)
{
    const QString name = QLatin1String(menuName);
    if (QMenu *m = m_menus.value(name))
        return m;
    auto *m = new QMenu(this);
    m->setObjectName(name);
    m->setToolTipsVisible(false);
    m_menus.insert(name, m);
    return m;
}

// Builds the menu bar and every popup from menuTable() in a single pass: title rows start a new
// bar menu, and other rows go into the current menu, their named popup or the last submenu. It
// then sets up the image menu separator, the bookmark menu, the popup shortcut contexts and the
// starting checks, and finally wires up the popups.
void TMainForm::buildMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    QMenu *current = nullptr; // menu that plain items go into
    QMenu *submenu = nullptr; // submenu opened by the last plain item without handler
    // One exclusive group for each menu and radio flag, made on first use.
    QHash<QString, QActionGroup *> groups;

    for (const MenuItemSpec &spec : menuTable()) {
        const QString menu = QLatin1String(spec.menu);
        const QString name = QLatin1String(spec.name);
        const QString hint = QString::fromUtf8(spec.hint);
        // The part after "|" is what the status bar shows.
        const qsizetype bar = hint.indexOf(QLatin1Char('|'));
        // Example: the hint "Open|Opens a file" gives the status text "Opens a file"; a hint with
        // no bar is used whole.
        const QString statusText = bar < 0 ? hint : hint.mid(bar + 1);

        // A title row opens a new top-level menu. Its handler, if it has one, runs each time the
        // menu is about to show, and that is where the menu's enabling rules are applied.
        if (spec.flags & MfTitle) {
            auto *title = new QMenu(QString::fromUtf8(spec.caption), MainMenu1);
            title->setObjectName(name + QStringLiteral("Menu"));
            QAction *a = MainMenu1->addMenu(title);
            a->setObjectName(name);
            a->setStatusTip(statusText);
            m_actions.insert(name, a);
            m_menus.insert(name, title);
            if (spec.handler)
                connectGuarded(title, &QMenu::aboutToShow, this,
                               [this, handler = spec.handler] { (this->*handler)(); });
            current = title;
            submenu = nullptr;
            continue;
        }
        QMenu *target = nullptr;
        // Rows of MainMenu1 follow the last title. A row of a named popup makes that popup the
        // current menu, unless it is a submenu row, which always goes into the last submenu.
        if (menu == QLatin1String("MainMenu1")) {
            target = (spec.flags & MfSub) ? submenu : current;
        } else {
            if (!(spec.flags & MfSub))
                current = menuFor(spec.menu);
            target = (spec.flags & MfSub) ? submenu : menuFor(spec.menu);
        }
        // A submenu row with no open submenu before it leaves target null.
        Q_ASSERT(target);
        if (spec.flags & MfSepBefore) {
            QAction *sep = target->addSeparator();
            // Separators carry a status tip of one space, so the status text shown over them is
            // blank.
            sep->setStatusTip(QStringLiteral(" "));
        }
        QAction *a = nullptr;
        // A row that has no handler and is not itself a submenu row becomes a submenu; the MfSub
        // rows that follow fill it.
        if (!spec.handler && !(spec.flags & MfSub)) {
            submenu = target->addMenu(QString::fromUtf8(spec.caption));
            submenu->setObjectName(name + QStringLiteral("Menu"));
            a = submenu->menuAction();
            m_menus.insert(name, submenu);
        } else {
            a = target->addAction(QString::fromUtf8(spec.caption));
            // Any other plain item ends the previous submenu, until another row without a handler
            // opens a new one.
            if (!(spec.flags & MfSub))
                submenu = nullptr;
        }
        a->setObjectName(name);
        a->setStatusTip(statusText);
        if (*spec.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
        if (spec.flags & (MfCheck | MfRadio1 | MfRadio2))
            a->setCheckable(true);
        if (spec.flags & (MfRadio1 | MfRadio2)) {
            // The key joins the menu name and the group digit, so "X:1" and "X:2" are separate
            // groups, and the same digit in another menu is yet another group.
            const QString key = menu + QLatin1Char(':') + ((spec.flags & MfRadio1) ? u'1' : u'2');
            QActionGroup *&g = groups[key];
            if (!g)
                g = new QActionGroup(this);
            g->addAction(a);
        }
        if (spec.handler && (spec.flags & MfCheck)) {
            // Check items invert their own mark in their handler, so the
            // toggle Qt already made is undone first.
            connectGuarded(a, &QAction::triggered, this, [this, a, handler = spec.handler] {
                {
                    const QSignalBlocker block(a);
                    a->setChecked(!a->isChecked());
                }
                (this->*handler)();
            });
        } else if (spec.handler) {
            connectGuarded(a, &QAction::triggered, this, [this, handler = spec.handler] { (this->*handler)(); });
        }
        m_actions.insert(name, a);
    }

    // The separator before the display modes is the one the image menu hides
    // for a metafile.
    const QList<QAction *> imageItems = popup(QStringLiteral("ImagePopup"))->actions();
    // Looks for the separator directly above StretchImage1 in ImagePopup and registers it as N3;
    // if no separator sits there, N3 is never registered.
    for (int i = 1; i < imageItems.size(); ++i)
        if (imageItems.at(i)->objectName() == QLatin1String("StretchImage1") && imageItems.at(i - 1)->isSeparator()) {
            imageItems.at(i - 1)->setObjectName(QStringLiteral("N3"));
            m_actions.insert(QStringLiteral("N3"), imageItems.at(i - 1));
        }

    // Bookmarks follow the two fixed items.
    m_bookmarks->setMenu(m_menus.value(QStringLiteral("Bookmark1")));

    // Popup shortcuts are shown but only act through the main menu's items.
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it) {
        // Only menus made by menuFor have the form as parent. Bar menus belong to MainMenu1 and
        // submenus to their own menu, so their items keep the normal shortcut context.
        if (it.value()->parent() == this)
            for (QAction *a : it.value()->actions())
                a->setShortcutContext(Qt::WidgetShortcut);
    }

    // Design state of the checks.
    for (const char *checked :
         {"ShowToolbar1", "ShowListBox1", "ShowStatusBar1", "DetailList1", "PDetailList", "SortName1", "PSortName",
          "Standardtoolbar", "Top1", "CenterImage1", "AnimatedGIF1", "ShowImageToolbar"})
        action(QLatin1String(checked))->setChecked(true);

    connectPopups();
}

// Connects the browsing widgets, the preview and the popups to the form's handlers. It runs at the
// end of buildMenus because several of these handlers look up popups made there.
void TMainForm::connectPopups()
{
    // The folder changes only through the path box.
    FileList1->setPathComboBox(PathComboBox1);
    // The list's folder is set before FolderChanged runs, so that handler sees the new folder; the
    // list box is cleared only when the ClearListAlways option is on.
    connectGuarded(PathComboBox1, &TPathComboBox::pathChanged, this, [this](const QString &path) {
        FileList1->setDirectory(path);
        FolderChanged();
        if (option("ClearListAlways"))
            SpeedButton12Click();
        UpdateFileLabels();
    });
    FileList1->setDropHandler(
        [this](const QMimeData *data, const QByteArray &folderItem, std::function<void()> &later) {
            return DragFilesTrgFLDrop(data, folderItem, later);
        });
    connectGuarded(FileList1, &TFileList::clicked, this, [this] { FileList1Click(); });
    connectGuarded(FileList1, &TFileList::keyReleased, this, [this] { FileList1KeyUp(); });
    connectGuarded(FileList1, &TFileList::doubleClicked, this, [this] { FileList1DblClick(); });
    // Return acts like a double-click on the focused entry.
    connectGuarded(FileList1, &TFileList::returnPressed, this, [this] { FileList1DblClick(); });
    connectGuarded(FileList1, &TFileList::selectionChanged, this, [this] { UpdateStatusBar(); });
    // A click on a column header sorts too: the sort items follow. Menu-made
    // changes come back here as well and only set the same marks again.
    connectGuarded(FileList1, &TFileList::sortOrderChanged, this, [this](SortOrder order) { checkSortItems(order); });
    // Insert adds the selected files to the list box, and Ctrl+Insert removes them from it.
    connectGuarded(FileList1, &TFileList::insertPressed, this, [this](bool ctrl) {
        if (ctrl) {
            // By the names' own bytes, as the list box keeps them.
            QStringList paths;
            for (const ListedFile &file : m_host->listedFiles(true))
                paths << file.exactPath();
            m_listBoxCommands->removePaths(paths);
        } else
            SpeedButton7Click();
    });
    connect(imageView(), &TPMultiImage::OnIlibError, this, &TMainForm::SmartImage1IlibError);
    connectGuarded(static_cast<PreviewArea *>(Panel7->centralWidget()), &PreviewArea::filesDropped, this,
                   [this](const QStringList &paths) { DragFilesTrgDWDrop(paths); });
    connectGuarded(imageView(), &TPMultiImage::OnMouseDown, this,
                   [this](Qt::MouseButton button, QPoint pos) { SmartImage1MouseDown(button, pos); });
    connectGuarded(imageView(), &TPMultiImage::OnRubberband, this,
                   [this](const QRect &pictureRect) { SmartImage1Rubberband(pictureRect); });
    // The image menu opens from the mouse-down above, not from the platform's request.
    imageView()->setContextMenuPolicy(Qt::PreventContextMenu);
    connectGuarded(GIFImage1, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint &pos) { GIFImage1MouseDown(Qt::RightButton, pos); });
    connectGuarded(popup(QStringLiteral("ImagePopup")), &QMenu::aboutToShow, this, [this] { ImagePopupPopup(); });
    connectGuarded(ImageToolbar, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popup(QStringLiteral("ImagePopup"))->popup(ImageToolbar->mapToGlobal(pos));
    });
    // The opening rules run whenever Qt shows the menu, however it was opened.
    connectGuarded(popup(QStringLiteral("FileListPopup1")), &QMenu::aboutToShow, this,
                   [this] { FileListPopup1Popup(); });
    connectGuarded(popup(QStringLiteral("ListPopup")), &QMenu::aboutToShow, this, [this] { ListPopupPopup(); });
    connectGuarded(popup(QStringLiteral("ZIPPopup")), &QMenu::aboutToShow, this, [this] { ZIPPopupPopup(); });
    connectGuarded(ZipListing1, &ZipListingPane::contextMenuRequested, this,
                   [this](const QPoint &globalPos) { popup(QStringLiteral("ZIPPopup"))->popup(globalPos); });
    connectGuarded(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popup(QStringLiteral("ListPopup"))->popup(ListBox1->viewport()->mapToGlobal(pos));
    });
    // FileList1RightClick runs before the popup is chosen: FileListPopup1 when something is
    // selected, FileListPopup2 otherwise.
    connectGuarded(
        FileList1, &TFileList::contextMenuRequested, this, [this](const QPoint &globalPos, bool hasSelection) {
            FileList1RightClick();
            popup(hasSelection ? QStringLiteral("FileListPopup1") : QStringLiteral("FileListPopup2"))->popup(globalPos);
        });
}

// Sets the File menu's items from what fileMenuState works out: the selection count, whether a
// preview or special view is shown, whether the focused row is a file, and the current file.
void TMainForm::File1Click()
{
    FileMenuInput input;
    input.selectedCount = FileList1->selectedCount();
    input.previewShown =
        m_state->displayedKind() != FileKind::NothingShown || m_state->specialView() != SpecialView::None;
    // False for an empty list, for no focused row (index -1) and for a focused folder.
    input.focusedIsFile = FileList1->count() > 0 && FileList1->focusedIndex() >= 0 && !FileList1->focusedIsDir();
    input.currentFile = m_state->currentFile();
    const FileMenuState menu = fileMenuState(input);
    for (const char *name : {"Copy1", "Move1", "Delete1", "Rename1", "ConvertImage1"})
        action(QLatin1String(name))->setEnabled(menu.selectionCommands);
    for (const char *name : {"CompressToZIP2", "SendAsAttachments1"})
        action(QLatin1String(name))->setVisible(menu.compressAndSend);
    action(QStringLiteral("CloseFile1"))->setEnabled(menu.closeFile);

    // Separators sit just before the items that carry the flag.
    const QList<QAction *> items = popup(QStringLiteral("File1"))->actions();
    // Searched by name in menu order, because these separators have no names to find them by.
    for (int i = 0; i < items.size(); ++i) {
        const QString name = items.at(i)->objectName();
        if (name == QLatin1String("ViewAsText1") || name == QLatin1String("ViewAsBinary1"))
            items.at(i)->setVisible(menu.viewItems);
        if (name == QLatin1String("ViewAsText1") && i > 0 && items.at(i - 1)->isSeparator())
            items.at(i - 1)->setVisible(menu.compressAndSend); // the separator above "View As Text"
        if (name == QLatin1String("Run1") && i > 0 && items.at(i - 1)->isSeparator())
            items.at(i - 1)->setVisible(menu.viewItems); // the separator below the two view items
    }
    action(QStringLiteral("ExtractZIP2"))->setVisible(menu.zipItems);
    action(QStringLiteral("ViewZIP2"))->setVisible(menu.zipItems);
}

void TMainForm::Edit1Click()
{
    const EditMenuState menu = editMenuState(m_state->currentKind(), FileList1->count() > 0);
    action(QStringLiteral("CopytoClipboard1"))->setEnabled(menu.copyToClipboard);
    action(QStringLiteral("PasteFromClipboard1"))->setEnabled(menu.pasteFromClipboard);
    for (const char *name : {"SelectFiles1", "SelectAll2", "InvertSelection2"})
        action(QLatin1String(name))->setEnabled(menu.selectionCommands);
}

// Enables or disables each item the rules name, based on the list box's entry count and selection
// count; a name with no matching action is skipped.
void TMainForm::ListPopupPopup()
{
    const QHash<QString, bool> enabled =
        ListPopupRules::enabledItems(m_listBoxModel->count(), m_listBoxModel->selectedCount());
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it) {
        if (QAction *item = action(it.key()))
            item->setEnabled(it.value());
    }
}

void TMainForm::ZIPPopupPopup()
{
    const ZipPopupState menu = m_zip->listing().popupState();
    action(QStringLiteral("ExtractSelectedFiles1"))->setEnabled(menu.extractSelected);
    action(QStringLiteral("DeleteSelectedFiles1"))->setEnabled(menu.deleteSelected);
    action(QStringLiteral("SelectAll3"))->setEnabled(menu.selectAll);
    action(QStringLiteral("SelectFiles3"))->setEnabled(menu.selectFiles);
}

// A slide show needs at least one row in the file list.
void TMainForm::Tools1Click()
{
    action(QStringLiteral("SlideShow1"))->setEnabled(FileList1->count() > 0);
}

// Maps a sort order to its main menu item and its popup item; the enum values 1 to 4 index the
// tables, so an order with value 2 checks SortSize1 and PSortSize. Any other value changes
// nothing.
void TMainForm::checkSortItems(SortOrder order)
{
    static const char *const mainItems[] = {"SortName1", "SortSize1", "SortDate1", "SortType1"};
    static const char *const popupItems[] = {"PSortName", "PSortSize", "PSortDate", "PSortType"};
    const int index = static_cast<int>(order) - 1;
    if (index < 0 || index > 3)
        return;
    action(QLatin1String(mainItems[index]))->setChecked(true);
    action(QLatin1String(popupItems[index]))->setChecked(true);
}

// Applies the opening rules of the three menus without opening them, so item states are current
// when a shortcut arrives.
void TMainForm::applyMenuRules()
{
    File1Click();
    Edit1Click();
    Tools1Click();
}

// Takes a snapshot of what dispatchKey needs to choose a command: the current file kind, where the
// focus is, and which image items are visible or enabled at this moment.
KeyContext TMainForm::keyContext() const
{
    KeyContext c;
    // The kind is taken afresh from the current file's name at each key.
    c.currentKind = m_state->currentFile().isEmpty() ? FileKind::Other : FileKindOf(m_state->currentFile());
    QWidget *focus = QApplication::focusWidget();
    // isAncestorOf also counts focus on any child of the list.
    c.fileListFocused = FileList1->hasFocus() || FileList1->isAncestorOf(focus);
    // An editable combo box (the path box) keeps the focus for its text field.
    const auto *combo = qobject_cast<QComboBox *>(focus);
    // Flags focus on any widget that takes typed text.
    c.textFieldFocused = qobject_cast<QLineEdit *>(focus) || (combo && combo->isEditable())
        || qobject_cast<QAbstractSpinBox *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QPlainTextEdit *>(focus);
    c.fileListEditing = FileList1->isEditing();
    c.playerInUse = m_state->playerInUse();
    c.stretchVisible = action(QStringLiteral("StretchImage1"))->isVisible();
    c.tileVisible = action(QStringLiteral("TileImage1"))->isVisible();
    c.centerVisible = action(QStringLiteral("CenterImage1"))->isVisible();
    c.saveAsEnabled = action(QStringLiteral("SaveAs1"))->isEnabled();
    c.fullScreenVisible = action(QStringLiteral("FullScreen1"))->isVisible();
    return c;
}

// Returns true only when dispatchKey chose a command and that command ran, which tells the event
// filter to consume the key.
bool TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const KeyCommand command = dispatchKey(key, modifiers, keyContext());
    if (command == KeyCommand::None)
        return false;
    runKeyCommand(command);
    return true;
}

void TMainForm::runKeyCommand(KeyCommand command)
{
    switch (command) {
    case KeyCommand::None: break;
    case KeyCommand::CopyListBoxFiles: LCopyClick(); break;
    case KeyCommand::MoveListBoxFiles: LMoveClick(); break;
    case KeyCommand::ConvertListBoxImages: LConvertClick(); break;
    case KeyCommand::DeleteSelected: Delete1Click(); break;
    case KeyCommand::DeleteSelectedForGood: m_fileOperations->DeleteForGood(); break;
    case KeyCommand::DeleteListBoxFiles: LDeleteClick(); break;
    case KeyCommand::ClearListBox: SpeedButton12Click(); break;
    // The form is raised and activated even when there is no player.
    case KeyCommand::TogglePlayerWindow:
        if (m_player)
            m_player->TogglePlayerPanel();
        raise();
        activateWindow();
        break;
    case KeyCommand::PlayPause:
        if (m_player)
            m_player->PlayPause();
        break;
    // Steps to the previous or next file of the same kind as the current one.
    case KeyCommand::PreviousMediaFile: StepToFile(-1, {m_state->currentKind()}); break;
    case KeyCommand::NextMediaFile: StepToFile(1, {m_state->currentKind()}); break;
    case KeyCommand::PreviousImage: PrevImage1Click(); break;
    case KeyCommand::NextImage: Nextimage1Click(); break;
    case KeyCommand::ReloadImage: Reload1Click(); break;
    case KeyCommand::ZoomIn: ZoomIn1Click(); break;
    case KeyCommand::ZoomOut: ZoomOut1Click(); break;
    case KeyCommand::IncreaseBrightness: IncreaseBrightness1Click(); break;
    case KeyCommand::ReduceBrightness: ReduceBrightness1Click(); break;
    case KeyCommand::Stretch: StretchImage1Click(); break;
    case KeyCommand::Tile: TileImage1Click(); break;
    case KeyCommand::Center: CenterImage1Click(); break;
    case KeyCommand::SaveAs: SaveAs1Click(); break;
    case KeyCommand::FullScreen: FullScreen1Click(); break;
    }
}

// Handles four kinds of event for every object it watches. A shortcut override refreshes the menu
// rules, F1 opens context help, a key press meant for this window goes through FormKeyDown, and a
// status tip from this window, its child windows or a menu goes to the status bar. Anything not
// consumed passes on to QMainWindow's filter.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        // A shortcut acts on its item's enabled state: bring that up to date
        // first, as opening the menu would, so a key never meets a stale one.
        runGuarded([this] { applyMenuRules(); });
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()
               && isContextHelpKey(static_cast<QKeyEvent *>(event)->key(),
                                   static_cast<QKeyEvent *>(event)->modifiers())) {
        // F1 in any window of the program, once: at the open popup menu or
        // the focused control, where the key is first delivered.
        auto *w = static_cast<QWidget *>(watched);
        QWidget *popup = QApplication::activePopupWidget();
        QWidget *focus = QApplication::focusWidget();
        // The target is the open popup, otherwise the focused widget, otherwise the watched
        // widget's window.
        QWidget *target = popup ? popup : (focus ? focus : w->window());
        if (w == target) {
            if (popup)
                popup->close();
            runGuarded([&] { m_help->ContextHelp(target); });
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Only keys meant for this window, once (the event also travels up
        // the parent chain when the focused control ignores it).
        QWidget *focus = QApplication::focusWidget();
        // With no focused widget at all, the form itself takes the key.
        if (w->window() == this && (w == focus || (!focus && w == this))) {
            auto *ke = static_cast<QKeyEvent *>(event);
            bool handled = false;
            // Keys that are not handled fall through to QMainWindow's filter, so the control still
            // receives them.
            runGuarded([&] { handled = FormKeyDown(ke->key(), ke->modifiers()); });
            if (handled)
                return true;
        }
    } else if (event->type() == QEvent::StatusTip) {
        auto *tip = static_cast<QStatusTipEvent *>(event);
        if (watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            QWidget *owner = w->window();
            // The options dialog shows its hints in its own status line.
            const bool ownHintLine = owner == m_optForm;
            // Tips from windows whose parent is the form, and from any menu, also go to the main
            // status bar, but the options dialog is left out.
            if (!ownHintLine && (owner == this || owner->parentWidget() == this || qobject_cast<QMenu *>(owner))) {
                ShowHintInStatusBar(tip->tip());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace corvina
