/*
 * Sets up the main window: it builds the widgets, creates the command objects that act on them,
 * builds the menus, then runs the startup steps from the command line. Every command shares one
 * MainFormHost, and several take references to widgets such as FileList1 and PathComboBox1, so the
 * widgets must exist before createCommands runs. Startup resets the application state but keeps
 * the usage counter, queues any command given on the command line, and installs an
 * application-wide event filter so the window sees keys before the focused control; the destructor
 * removes it. Actions, menus and components can be looked up by name.
 */
#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "cvnview/archive/MailCommand.h"
#include "cvnview/archive/ZipCommand.h"
#include "cvnview/batch/ListBoxCommands.h"
#include "cvnview/browser/AssociationCommand.h"
#include "cvnview/browser/BookmarkCommand.h"
#include "cvnview/browser/FileDropCommand.h"
#include "cvnview/browser/FileOperationsCommand.h"
#include "cvnview/browser/TargetForm.h"
#include "cvnview/browser/FolderCommands.h"
#include "cvnview/browser/LaunchCommand.h"
#include "cvnview/browser/ShellRequestCommand.h"
#include "cvnview/shell/CommandLine.h"
#include "cvnview/shell/HelpCommand.h"
#include "cvnview/shell/MainFormHost.h"
#include "cvnview/shell/PlayerBridge.h"
#include "cvnview/viewer/FullScreenCommand.h"
#include "cvnview/viewer/ImageOperationsCommand.h"
#include "cvnview/viewer/PreviewDispatch.h"
#include "cvnview/viewer/SlideShowCommand.h"
#include "cvnview/viewer/TextViewCommand.h"
#include "cvnview/viewer/WallpaperCommand.h"

#include <QAction>
#include <QApplication>
#include <QProxyStyle>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

namespace corvina {

namespace {

// Tooltips appear after 200 ms, as the hint pause asks.
class HintPauseStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only the tooltip wake-up delay changes, to 200 ms; every other hint comes from the wrapped
    // style.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 200;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// The order matters: createCommands dereferences widgets that buildComponents makes, and
// MainFormCreate runs last so a startup command is queued once the commands exist.
TMainForm::TMainForm(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , m_state(new AppState(this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Corvina"));
    // Closing the window hides it and does not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(669, 353);
    buildComponents();
    createCommands();
    buildMenus();
    MainFormCreate(arguments);
}

TMainForm::~TMainForm()
{
    // Undoes the filter installed in MainFormCreate, so the application stops sending events to a
    // window being destroyed.
    qApp->removeEventFilter(this);
}

void TMainForm::createCommands()
{
    // Made first, as every command below takes it.
    m_host = std::make_unique<MainFormHost>(this);
    CommandHost &host = *m_host;
    m_folder = std::make_unique<FolderCommands>(host, *FileList1, *PathComboBox1);
    m_fileOperations = std::make_unique<FileOperationsCommand>(host);
    m_bookmarks = std::make_unique<BookmarkCommand>(host, *PathComboBox1);
    m_fileDrop = std::make_unique<FileDropCommand>(host);
    m_launch = std::make_unique<LaunchCommand>(host);
    // Run Explorer borrows the copy and move target dialog.
    m_launch->setFolderAsker([this](const QString &current) {
        return TTargetForm::chooseFolder(tr("Run Explorer"), current, m_host->bookmarks(), this,
                                         tr("Explore directory"), current);
    });
    m_associations = std::make_unique<AssociationCommand>(host);
    m_shellRequests = std::make_unique<ShellRequestCommand>(host, *FileList1, *PathComboBox1, *m_host);
    m_fullScreen = std::make_unique<FullScreenCommand>(host, *m_host);
    // Needs m_fullScreen, so FullScreenCommand has to be created before it.
    m_imageOperations = std::make_unique<ImageOperationsCommand>(host, *m_host, *m_fullScreen);
    m_wallpaper = std::make_unique<WallpaperCommand>(host);
    m_slideShow = std::make_unique<SlideShowCommand>(host, *m_host);
    m_zip = std::make_unique<ZipCommand>(host);
    m_zip->listing().setPane(ZipListing1);
    m_mail = std::make_unique<MailCommand>(host);
    m_listBoxCommands = std::make_unique<ListBoxCommands>(host, *m_listBoxModel);
    m_help = std::make_unique<HelpCommand>(host);
    m_textView = std::make_unique<TextViewCommand>(host);
    // Takes m_textView and the image widgets, so it comes after TextViewCommand.
    m_preview = std::make_unique<PreviewDispatch>(
        *m_host, PreviewWidgets{Panel7, imageView(), GIFImage1, ImageToolbar, ProgressBar1}, *m_textView);
    // The closer reaches m_zip only when it is called, through the captured this.
    m_preview->setZipListingCloser([this] { m_zip->listing().CloseZipListing(); });
}

void TMainForm::MainFormCreate(const QStringList &arguments)
{
    const CommandLineResult commandLine = ParseCommandLine(arguments);
    LoadWindowSettings();
    initialiseState(commandLine);
    if (commandLine.command)
        m_shellRequests->queueStartupCommand(*commandLine.command);
    // The check keeps a second window from wrapping the style again; the proxy is built on the
    // current style by its name.
    if (!dynamic_cast<HintPauseStyle *>(QApplication::style()))
        QApplication::setStyle(new HintPauseStyle(QApplication::style()->name()));
    // Key preview: the window sees key presses before its focused control.
    qApp->installEventFilter(this);
    UpdateFileLabels();
}

void TMainForm::initialiseState(const CommandLineResult &commandLine)
{
    // reset clears the whole state, so the counter is saved and put back: a count of 7 stays 7.
    const int counter = m_state->usageCounter;
    m_state->reset();
    m_state->usageCounter = counter;
    m_state->startedWithArgument = commandLine.startedWithArgument;
    m_state->commandLineFolder = commandLine.folder;
    m_state->commandLineFile = commandLine.file;
}

QAction *TMainForm::action(const QString &name) const
{
    // An unknown name gives nullptr, as do popup and component below.
    return m_actions.value(name);
}

QMenu *TMainForm::popup(const QString &name) const
{
    return m_menus.value(name);
}

QWidget *TMainForm::component(const QString &name) const
{
    return m_components.value(name);
}

} // namespace corvina
