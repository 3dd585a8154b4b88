#pragma once
// The main window: the hub from which every other window and command is
// reached. Its implementation is split by concern over several files:
// MainForm.cpp (creation and state), MainFormLayout.cpp (component tree),
// MainFormMenus.cpp (menus and keys), MainFormView.cpp (panels, toolbars,
// hints, resizing), MainFormSettings.cpp (window settings, closing),
// MainFormPreview.cpp (the preview of the current file) and
// MainFormCommands.cpp (the handlers). The commands' own work
// lives in command objects of the libraries of their concern; a handler
// forwards to its object in one line.

#include "common/AppState.h"
#include "cvnview/shell/KeyDispatch.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QMimeData;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace corvina {

class AppState;
enum class SortOrder;
class TFileList;
class TPathComboBox;
class TOptForm;
class ElidedLabel;
class TPlayer;
class TPMultiImage;
class ListBoxView;
class ListBoxModel;
class PlayerBridge;
class TGIFImage;
struct CommandLineResult;
struct LoadResult;
class MainFormHost;
class FolderCommands;
class FileOperationsCommand;
class BookmarkCommand;
class FileDropCommand;
class LaunchCommand;
class AssociationCommand;
class ShellRequestCommand;
class ImageOperationsCommand;
class FullScreenCommand;
class WallpaperCommand;
class SlideShowCommand;
class ZipCommand;
class ZipListingPane;
class MailCommand;
class ListBoxCommands;
class HelpCommand;
class TextViewCommand;
class PreviewDispatch;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const QStringList &arguments, QWidget *parent = nullptr);
    ~TMainForm() override;

    AppState &state() const { return *m_state; }
    QAction *action(const QString &name) const;
    QMenu *popup(const QString &name) const;
    QWidget *component(const QString &name) const; // any named control

    void setPlayer(TPlayer *player);
    TPlayer *player() const { return m_player; }
    void setOptForm(TOptForm *form) { m_optForm = form; }
    TOptForm *optForm() const { return m_optForm; }
    BookmarkCommand &bookmarkCommand() const { return *m_bookmarks; }
    // The receiver of the requests a later cvnview hands this copy.
    ShellRequestCommand &shellRequests() const { return *m_shellRequests; }

    // Operations other windows use.
    void ApplyOptionsToMain();
    void ApplyPanelVisibility();
    void SelectToolbarOption(QAction *item);
    void UpdateFileLabels();
    void UpdateStatusBar();
    void ShowHintInStatusBar(const QString &hint);
    // Preview of the current file.
    void ClosePreview();
    void OpenFile(const QString &path);
    // Shows a still or animated image; a failed load comes back as the
    // result, for the handler to report.
    LoadResult ShowImage(const QString &path);
    // The beep or the error box for a failed load, by the BeepOnError option.
    void ReportLoadFailure(FileKind kind, const LoadResult &result);
    void ApplyDisplayOptions();
    void ResetImageDisplay();
    void CloseSpecialView();
    void ClosePlayer();
    bool StepToFile(int direction, const QList<FileKind> &kinds);
    void SmartImage1IlibError(const QString &message);
    void SmartImage1Progress(int percent, bool &cancel);
    void FileList1KeyUp();
    void FileList1DblClick();
    void FileList1RightClick();
    void FolderChanged();
    // Ends a cursor preview and any busy pointer.
    void restoreDefaultPointer();
    TPMultiImage *imageView() const;
    TGIFImage *gifView() const { return GIFImage1; }
    bool option(const char *name) const;
    void SaveWindowSettings();
    void LoadWindowSettings();
    void FileList1Click();

    // List box toolbar placement: -1 left, 0 hidden, 1 right.
    int listBoxPanelState() const { return m_listBoxPanelState; }

    TFileList *fileList() const { return FileList1; }
    TPathComboBox *pathComboBox() const { return PathComboBox1; }
    ListBoxView *listBox() const { return ListBox1; }
    ListBoxModel *listBoxModel() const { return m_listBoxModel; }
    QToolBar *imageToolbar() const { return ImageToolbar; }
    QStatusBar *statusBarWidget() const { return StatusBar; }

    // Menu opening handlers.
    void File1Click();
    void Edit1Click();
    void Tools1Click();
    void FileListPopup1Popup();
    void ListPopupPopup();
    void ImagePopupPopup();
    void ZIPPopupPopup();
    // Mouse on the preview's image views.
    void SmartImage1MouseDown(Qt::MouseButton button, QPoint pos);
    void GIFImage1MouseDown(Qt::MouseButton button, QPoint pos);
    void SmartImage1Rubberband(const QRect &pictureRect);
    // The main menu's opening rules, also run before a shortcut is tried.
    void applyMenuRules();
    // A drop on the preview area previews the first dropped file.
    void DragFilesTrgDWDrop(const QStringList &paths);
    // A drop on the file list (folderItem: the path bytes of the folder item
    // under the point); the copy itself goes into `later`.
    bool DragFilesTrgFLDrop(const QMimeData *data, const QByteArray &folderItem, std::function<void()> &later);

    // Key handling before the focused control.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    KeyContext keyContext() const;
    void runKeyCommand(KeyCommand command);

    // Command handlers, named after their controls.
    void NewFolder1Click();
    void CloseFile1Click();
    void SpeedButton1Click();
    void SpeedButton16Click();
    void N3FloppyA1Click();
    void N3FloppyA2Click();
    void N3FloppyA5Click();
    void N3FloppyA6Click();
    void Copy1Click();
    void Move1Click();
    void Delete1Click();
    void Rename1Click();
    void ConvertImage1Click();
    void CompressToZIPClick();
    void CompressToZIP1Click();
    void ExtractZIPClick();
    void ExtractZIP1Click();
    void ViewZIP1Click();
    void Send1Click();
    void SendAsAttachments2Click();
    void ViewAsTextClick();
    void ViewAsBinaryClick();
    void Defaultprogram1Click();
    void Otherprogram1Click();
    void eXit1Click();
    void CopytoClipboard1Click();
    void PasteFromClipboard1Click();
    void ClearClipboard1Click();
    void SelectFiles1Click();
    void SelectAll1Click();
    void InvertSelection1Click();
    void ShowToolbar1Click();
    void ShowListBox1Click();
    void ShowStatusBar1Click();
    void SmallIcons1Click();
    void LargeIcons1Click();
    void FilesList1Click();
    void DetailList1Click();
    void SortName1Click();
    void SortSize1Click();
    void SortDate1Click();
    void SortType1Click();
    void RefreshDirectory1Click();
    void ChangeFilter1Click();
    void Generaloptions1Click();
    void Options2Click();
    void AddBookmark1Click();
    void GotoBookmark1Click();
    void AssociateFileTypes1Click();
    void ConnectNetworkDrive1Click();
    void DisconnectNetworkDrive1Click();
    void FormatDisk1Click();
    void Explo1Click();
    void ExploreFolderClick();
    void Explorefromhere1Click();
    void ChangeDesktopWallpaper1Click();
    void SetAsDesktopWallpaper1Click();
    void SlideShow1Click();
    void SlideShow2Click();
    void MSDOSPrompt1Click();
    void HelpTopics1Click();
    void SearchHelpOn1Click();
    void Overview1Click();
    void GettingStarted1Click();
    void KeyboardShortcuts1Click();
    void VisitMyWebSite1Click();
    void EmailMe1Click();
    void About1Click();
    void Reload1Click();
    void Nextimage1Click();
    void PrevImage1Click();
    void SaveChanges1Click();
    void SaveAs1Click();
    void StretchImage1Click();
    void TileImage1Click();
    void CenterImage1Click();
    void AnimatedGIF1Click();
    void FlipImage1Click();
    void RotateImage1Click();
    void IncreaseBrightness1Click();
    void ReduceBrightness1Click();
    void MoreEffects1Click();
    void PrintImage1Click();
    void ScanImage1Click();
    void SelectScanner1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void ZoomArea1Click();
    void FullScreen1Click();
    void ShowImageToolbarClick();
    void LCopyClick();
    void LMoveClick();
    void LDeleteClick();
    void LConvertClick();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton11Click();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SaveToFile2Click();
    void LoadFromFile1Click();
    void AppendFromFile1Click();
    void ShowListboxPanel1Click();
    void ToolbarBtnClick();
    void StandardtoolbarClick();
    void AdvancedToolbarClick();
    void Left1Click();
    void Right1Click();
    void Top1Click();
    void Bottom1Click();
    void Hide1Click();
    void ExtractSelectedFiles1Click();
    void DeleteSelectedFiles1Click();
    void SelectAll3Click();
    void SelectFiles3Click();

    // Closing: FormClose runs from closeEvent.
    void FormClose();
    bool closed() const { return m_closed; }

signals:
    // A command whose own work is not part of this build yet was invoked.
    void commandUnavailable(const QString &handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // MainForm.cpp
    void MainFormCreate(const QStringList &arguments);
    void initialiseState(const CommandLineResult &commandLine);
    void createCommands();
    // MainFormLayout.cpp
    void buildComponents();
    void buildToolbarPanel();
    void buildBrowsingColumn();
    void buildPreviewArea();
    void buildStatusBar();
    QToolButton *speedButton(QWidget *parent, const char *name, const QString &tooltip, const QString &icon,
                             void (TMainForm::*handler)(), int width = 24, int height = 24);
    void setListBoxPanelState(int state);
    // MainFormMenus.cpp
    void buildMenus();
    QMenu *menuFor(const char *menuName);
    void connectPopups();
    void checkSortItems(SortOrder order);
    // MainFormView.cpp
    void toggleStored(const char *itemName, const char *valueName);
    void setViewStyle(int style);
    void setSortOrder(int order);
    void scrollFocusedIntoView();
    void Splitter1Moved();
    void FormResize();

    AppState *m_state = nullptr;
    TPlayer *m_player = nullptr;
    TOptForm *m_optForm = nullptr;
    bool m_closed = false;
    // The command objects, one per concern, and what they see of the window.
    std::unique_ptr<MainFormHost> m_host;
    std::unique_ptr<FolderCommands> m_folder;
    std::unique_ptr<FileOperationsCommand> m_fileOperations;
    std::unique_ptr<BookmarkCommand> m_bookmarks;
    std::unique_ptr<FileDropCommand> m_fileDrop;
    std::unique_ptr<LaunchCommand> m_launch;
    std::unique_ptr<AssociationCommand> m_associations;
    std::unique_ptr<ShellRequestCommand> m_shellRequests;
    std::unique_ptr<ImageOperationsCommand> m_imageOperations;
    std::unique_ptr<FullScreenCommand> m_fullScreen;
    std::unique_ptr<WallpaperCommand> m_wallpaper;
    std::unique_ptr<SlideShowCommand> m_slideShow;
    std::unique_ptr<ZipCommand> m_zip;
    std::unique_ptr<MailCommand> m_mail;
    std::unique_ptr<ListBoxCommands> m_listBoxCommands;
    std::unique_ptr<HelpCommand> m_help;
    std::unique_ptr<TextViewCommand> m_textView;
    std::unique_ptr<PreviewDispatch> m_preview;
    std::unique_ptr<PlayerBridge> m_playerBridge;
    QMetaObject::Connection m_progressConnection;
    bool m_closing = false;
    int m_listBoxPanelState = -1;

    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QWidget *> m_components;

    // Component tree; the names are the ones stored settings and tests use.
    QMenuBar *MainMenu1 = nullptr;
    QFrame *ToolbarPanel = nullptr;
    QFrame *Panel3 = nullptr;
    QFrame *Panel2 = nullptr;
    ElidedLabel *LabelFilename = nullptr;
    ElidedLabel *LabelFileType = nullptr;
    QSplitter *Splitter1 = nullptr;
    QFrame *Panel1 = nullptr;
    QFrame *Panel5 = nullptr;
    QFrame *Panel6 = nullptr;
    QFrame *Panel4 = nullptr;
    TPathComboBox *PathComboBox1 = nullptr;
    QToolButton *SpeedButton16 = nullptr;
    QFrame *RxSplitter1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    QFrame *FileListPanel = nullptr;
    TFileList *FileList1 = nullptr;
    QFrame *ListPanel = nullptr;
    QFrame *ListBoxPanel = nullptr;
    ListBoxView *ListBox1 = nullptr;
    ListBoxModel *m_listBoxModel = nullptr;
    QMainWindow *Panel7 = nullptr;
    QWidget *SmartImage1 = nullptr;
    TGIFImage *GIFImage1 = nullptr;
    QLabel *TempGIF = nullptr;
    // The archive listing: its table and summary line.
    ZipListingPane *ZipListing1 = nullptr;
    QTreeView *TempList = nullptr;
    QStatusBar *TempStat = nullptr;
    QToolBar *ImageToolbar = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatPanel1 = nullptr;
    QLabel *StatPanel2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *StatPanel3 = nullptr;
};

} // namespace corvina
