#pragma once
// The one place through which every message box, file and folder picker
// and modal dialog of both programs is shown. Tests install a provider that
// answers them; the hooks keep the always-on-top player window out of the
// way while one is open.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class QDialog;

namespace corvina {

enum class MsgKind { Information, Warning, Error, Confirmation };

// Button sets and answers, combinable as flags.
enum MsgButton : int {
    MbOk = 0x01,
    MbCancel = 0x02,
    MbYes = 0x04,
    MbNo = 0x08,
    MbAll = 0x10, // "Yes to all"
    MbAbort = 0x20,
    MbRetry = 0x40,
    MbIgnore = 0x80,
    MbSkip = 0x100,
};

struct MessageRequest {
    MsgKind kind = MsgKind::Information;
    QString title;
    QString text;
    int buttons = MbOk;
    int defaultButton = 0; // 0: the first of the set
    // What Escape or the window's close button answers; 0: Cancel, else No.
    int escapeButton = 0;
};

struct FileRequest {
    enum Mode { OpenFile, OpenFiles, SaveFile, Folder } mode = OpenFile;
    QString title; // the folder picker's text above its tree
    QString caption; // window caption; the folder picker's own when empty
    QString directory;
    QString fileName; // proposed name (save) or initial selection
    QString filter; // "Text (*.txt);;All (*)"
    QString *selectedFilter = nullptr;
};

// A modeless progress window for long work. The owner updates it from the
// UI thread and polls cancelRequested(); destroying it closes the window.
struct ProgressState {
    QString text; // what is being done now
    qint64 done = 0; // units done (bytes or items)
    qint64 total = -1; // -1: unknown (the bar only shows activity)
};

class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void update(const ProgressState &state) = 0;
    virtual bool cancelRequested() const = 0;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // Returns the button pressed (one MsgButton), MbCancel when closed.
    virtual int message(QWidget *parent, const MessageRequest &request) = 0;
    // Returns the chosen paths; empty when cancelled.
    virtual QStringList pickFiles(QWidget *parent, const FileRequest &request) = 0;
    // Runs a modal dialog; returns its result code.
    virtual int execDialog(QDialog *dialog) = 0;
    // Opens a progress window with a Cancel button (real Qt one by default).
    virtual std::unique_ptr<ProgressWindow> openProgress(QWidget *parent, const QString &title);
};

// Real Qt dialogs.
class QtDialogProvider : public DialogProvider {
public:
    int message(QWidget *parent, const MessageRequest &request) override;
    QStringList pickFiles(QWidget *parent, const FileRequest &request) override;
    int execDialog(QDialog *dialog) override;
};

class Dialogs {
public:
    // nullptr restores the real dialogs.
    static void setProvider(DialogProvider *provider);
    static DialogProvider *provider();
    // Run around every modal dialog, message box and picker.
    static void setModalHooks(std::function<void()> before, std::function<void()> after);
    static void setDefaultParent(QWidget *parent);

    static int message(const MessageRequest &request, QWidget *parent = nullptr);
    static void information(const QString &text, QWidget *parent = nullptr);
    static void warning(const QString &text, QWidget *parent = nullptr);
    static void error(const QString &text, QWidget *parent = nullptr);
    // Yes/No confirmation; true for Yes.
    static bool confirm(const QString &text, QWidget *parent = nullptr);
    // Any button set; returns the button pressed.
    static int ask(MsgKind kind, const QString &text, int buttons, int defaultButton = 0, QWidget *parent = nullptr);

    static QString openFile(const QString &title, const QString &dir, const QString &filter, QWidget *parent = nullptr);
    static QStringList openFiles(const QString &title, const QString &dir, const QString &filter,
                                 QWidget *parent = nullptr);
    static QString saveFile(const QString &title, const QString &dirOrName, const QString &filter,
                            QString *selectedFilter = nullptr, QWidget *parent = nullptr);
    static QString folder(const QString &title, const QString &dir, QWidget *parent = nullptr);

    static int exec(QDialog *dialog);
    // The modal hooks stay in force while the returned window lives.
    static std::unique_ptr<ProgressWindow> progress(const QString &title, QWidget *parent = nullptr);

    // The application's title used as the caption of message boxes.
    static void setApplicationTitle(const QString &title);
    static QString applicationTitle();
    // The folder picker's window caption.
    static QString folderCaption();
};

// Scripted answers for tests: each request takes the next queued answer
// (or the default) and is recorded.
class ScriptedDialogProvider : public DialogProvider {
public:
    struct Shown {
        MsgKind kind;
        QString text;
        int buttons;
        QString title;
    };
    QList<Shown> messages;
    QList<FileRequest> fileRequests;
    QList<QString> dialogsShown; // object names of exec'd dialogs

    QList<int> messageAnswers; // consumed front first
    int defaultMessageAnswer = MbOk;
    QList<QStringList> fileAnswers; // consumed front first; default: cancel
    std::function<int(QDialog *)> dialogHandler; // default: reject

    // Progress windows: titles opened, every state shown, how many are open.
    QList<QString> progressTitles;
    QList<ProgressState> progressStates;
    int progressOpen = 0;
    // Asked on every update; true presses Cancel (default: never).
    std::function<bool(const ProgressState &)> progressCancel;

    int message(QWidget *parent, const MessageRequest &request) override;
    QStringList pickFiles(QWidget *parent, const FileRequest &request) override;
    int execDialog(QDialog *dialog) override;
    std::unique_ptr<ProgressWindow> openProgress(QWidget *parent, const QString &title) override;
};

// Installs a provider for the lifetime of the object.
class ScopedDialogProvider {
public:
    explicit ScopedDialogProvider(DialogProvider *p)
        : m_previous(Dialogs::provider())
    {
        Dialogs::setProvider(p);
    }
    ~ScopedDialogProvider() { Dialogs::setProvider(m_previous); }

private:
    DialogProvider *m_previous;
};

} // namespace corvina
