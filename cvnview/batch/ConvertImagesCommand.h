#pragma once
// "Convert Images" (ConvertImage1Click): the conversion dialog, then the
// run with the report window, over the files the caller hands in (the file
// list's selection or every list box entry). The dialog and the report
// window are created on first use; a cancelled dialog keeps both for the
// next call, a confirmed run releases them at its end.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

namespace corvina {

class TConvertForm;
class TReportForm;

class ConvertImagesCommand : public QObject {
    Q_OBJECT
public:
    struct Context {
        QStringList sources; // full paths in order
        QString currentFolder; // the file list's folder, ending with '/'
        std::function<void()> refreshFileList; // re-read keeping the focus
    };

    explicit ConvertImagesCommand(QWidget *parent = nullptr);
    ~ConvertImagesCommand() override;

    // Runs the whole command; a RegistryError from reading the dialog's
    // stored settings escapes to the caller's guard.
    void ConvertImage1Click(const Context &context);

    TConvertForm *convertForm() const { return m_convertForm; }
    TReportForm *reportForm() const { return m_reportForm; }
    // Releases the dialog and the report window if they exist; during a
    // run the release waits for the run's end.
    void releaseForms();
    // A run is under way (the window must not destroy this object now).
    bool isRunning() const { return m_running; }

    int lastFilesRead() const { return m_filesRead; }
    int lastFilesWritten() const { return m_filesWritten; }

signals:
    // The run has begun; the report window shows its running state.
    void runStarted();

private:
    QWidget *m_parent;
    QPointer<TConvertForm> m_convertForm;
    QPointer<TReportForm> m_reportForm;
    bool m_running = false;
    bool m_releasePending = false;
    int m_filesRead = 0;
    int m_filesWritten = 0;
};

} // namespace corvina
