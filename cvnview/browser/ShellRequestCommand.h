#pragma once
// The receiver of the shell's requests: the macros that a later `cvnview
// FILE` (or the desktop, through the file classes) hands the running copy
// over the instance channel. They queue and run one at a time, once
// start-up is over and no modal dialog or menu is open.

#include "common/CommandHost.h"
#include "common/InstanceChannel.h"

#include <QTimer>

#include <deque>

namespace corvina {

class TFileList;
class TPathComboBox;

// What a request does to the window beyond the folder and the file list.
class ShellRequestTarget {
public:
    virtual ~ShellRequestTarget() = default;
    virtual void openFile(const QString &path) = 0; // preview it directly
    virtual void fileListClick() = 0; // the focused item as if clicked
    virtual void editImage() = 0; // the effects dialog on the shown image
    virtual void printImage() = 0; // print the shown image
    virtual void bringToFront() = 0;
};

class ShellRequestCommand : public HostedCommand {
public:
    static constexpr int RetryMs = 200;

    ShellRequestCommand(CommandHost &host, TFileList &list, TPathComboBox &path, ShellRequestTarget &target);

    // The System conversation's execute-macro event: a well-formed macro is
    // queued, anything else ignored.
    void SystemExecuteMacro(const QByteArray &macro);
    // Started with --edit or --print and no copy running: once the start-up
    // pass opened the file, it is edited or printed like a request.
    void queueStartupCommand(ShellCommand command);
    // Start-up is over: the queue may run.
    void setReady();
    qsizetype pending() const { return qsizetype(m_queue.size()); }

private:
    struct Queued {
        ShellCommand command;
        QString path; // empty: the file the start-up pass opened
    };

    void runQueue();
    void run(const Queued &request);
    void open(const QString &path);
    void editOrPrint(ShellCommand command);

    TFileList &m_list;
    TPathComboBox &m_path;
    ShellRequestTarget &m_target;
    std::deque<Queued> m_queue;
    QTimer m_timer;
    bool m_ready = false;
    bool m_running = false;
};

} // namespace corvina
