#include "cvnview/browser/ShellRequestCommand.h"

#include "common/AppState.h"
#include "common/Application.h"
#include "common/Paths.h"
#include "cvnview/browser/BrowserLog.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/PathComboBox.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace corvina {

ShellRequestCommand::ShellRequestCommand(CommandHost &host, TFileList &list, TPathComboBox &path,
                                         ShellRequestTarget &target)
    : HostedCommand(host)
    , m_list(list)
    , m_path(path)
    , m_target(target)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { runQueue(); });
}

void ShellRequestCommand::SystemExecuteMacro(const QByteArray &macro)
{
    const std::optional<ShellRequest> request = parseSystemMacro(macro);
    if (!request) {
        qCInfo(lcBrowser) << "shell request ignored:" << macro.left(200);
        return;
    }
    // Paths are bytes; the file list names files by their decoded names.
    m_queue.push_back({request->command, QFile::decodeName(request->path)});
    m_timer.start(0);
}

void ShellRequestCommand::queueStartupCommand(ShellCommand command)
{
    if (command == ShellCommand::Edit || command == ShellCommand::Print)
        m_queue.push_front({command, QString()});
}

void ShellRequestCommand::setReady()
{
    m_ready = true;
    m_timer.start(0);
}

void ShellRequestCommand::runQueue()
{
    // A request that opens a dialog lets the loop run: the next one waits.
    if (!m_ready || m_running || m_queue.empty())
        return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_timer.start(RetryMs);
        return;
    }
    const Queued request = m_queue.front();
    m_queue.pop_front();
    m_running = true;
    runGuarded([&] { run(request); });
    m_running = false;
    // The trace shows what a request did; the two-copy tests read it.
    qCInfo(lcBrowser).noquote() << "shell request" << int(request.command) << request.path << "done; current file"
                                << m_host.appState().currentFile() << "in" << m_host.currentFolder();
    if (!m_queue.empty())
        m_timer.start(0);
}

void ShellRequestCommand::run(const Queued &request)
{
    if (request.path.isEmpty()) {
        editOrPrint(request.command);
        return;
    }
    m_target.bringToFront();
    // Only OPEN knows what to do with a folder: switch to it.
    if (request.command != ShellCommand::Open && QFileInfo(request.path).isDir())
        return;
    switch (request.command) {
    case ShellCommand::Open: open(request.path); break;
    case ShellCommand::FastOpen: m_target.openFile(request.path); break;
    case ShellCommand::Edit:
    case ShellCommand::Print:
        m_target.openFile(request.path);
        editOrPrint(request.command);
        break;
    }
}

void ShellRequestCommand::open(const QString &path)
{
    // A folder (cvnview FOLDER) switches the window to it.
    if (QFileInfo(path).isDir()) {
        m_path.setPath(path);
        return;
    }
    // Names compare exactly: another letter case is another file.
    const QString folder = folderOf(path);
    const QString name = nameOf(path);
    const QString wanted = TPathComboBox::normalized(folder);
    if (m_host.currentFolder() != wanted && QFileInfo(folder).isDir())
        m_path.setPath(folder);
    if (m_host.currentFolder() == wanted && m_list.focusFile(name)) {
        m_target.fileListClick();
        return;
    }
    for (int row = 0; row < m_list.count(); ++row) {
        if (m_list.isSelected(row))
            m_list.setSelected(row, false);
    }
    m_target.openFile(path); // not listed (filter, hidden, gone): preview it anyway
}

void ShellRequestCommand::editOrPrint(ShellCommand command)
{
    const FileKind kind = m_host.appState().currentKind();
    if (kind != FileKind::StillImage && kind != FileKind::Bitmap)
        return;
    if (command == ShellCommand::Edit)
        m_target.editImage();
    else
        m_target.printImage();
}

} // namespace corvina
