#pragma once
// The conversion loop over a list of source files. Each file is loaded,
// prepared and written to a staging file in the target folder on worker
// threads, a few files ahead; the loop on the calling (user-interface)
// thread takes the results in source order, asks before overwriting and
// renames the staging file over the target, so the log, the prompts and
// Stop behave as if one file were done after the other, while the window
// keeps repainting.

#include "cvnview/viewer/imaging/ConvertSettings.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

namespace corvina {

class ConvertRun : public QObject {
    Q_OBJECT
public:
    struct Params {
        QStringList sources;
        QString targetFolder; // a trailing '/' is added when missing
        ConvertSettings settings;
        bool promptOverwrite = false;
        int workers = 0; // 0: one per core
    };

    explicit ConvertRun(Params params, QObject *parent = nullptr);
    ~ConvertRun() override;

    // Where the log lines go, and the stop request read before each file.
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }
    void setStopRequest(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }

    // Runs to the end, a stop or a Cancel in the overwrite box.
    void run();

    int filesRead() const { return m_filesRead; }
    int filesWritten() const { return m_filesWritten; }
    bool stopped() const { return m_stopped; }
    bool cancelled() const { return m_cancelled; }
    QString targetFolder() const { return m_params.targetFolder; }

signals:
    // Before a file is taken (index into sources) and after its log line.
    void fileStarting(int index);
    void fileDone(int index);

private:
    struct Job;
    void log(const QString &line);
    bool stopRequested() const { return m_stopRequested && m_stopRequested(); }
    void handle(int index, Job &job, bool &askOverwrite);

    Params m_params;
    std::function<void(const QString &)> m_log;
    std::function<bool()> m_stopRequested;
    int m_filesRead = 0;
    int m_filesWritten = 0;
    bool m_stopped = false;
    bool m_cancelled = false;
    QSet<QString> m_written; // targets this run has written
};

} // namespace corvina
