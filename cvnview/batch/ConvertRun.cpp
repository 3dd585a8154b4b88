#include "cvnview/batch/ConvertRun.h"

#include "common/Dialogs.h"
#include "common/NativePath.h"
#include "common/Paths.h"
#include "cvnview/viewer/imaging/ImageConvertEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>

namespace corvina {

namespace {

enum class Outcome { Skipped, Failed, Ready, Cancelled };

struct Result {
    Outcome outcome = Outcome::Cancelled;
    QString error;
    QString damage; // Ready from a damaged source: what the reader found
    QString staging; // Ready: the written file waiting to be renamed
};

QString stagingName(const QString &target)
{
    // Hidden, in the target's folder, so the final rename stays on one
    // file system and never replaces the target with a partial file.
    for (;;) {
        const QString name = folderOf(target) + QStringLiteral(".") + nameOf(target)
            + QStringLiteral(".cvn-%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

Result convertToStaging(const QString &source, const QString &target, const ConvertSettings &settings,
                        const std::atomic<bool> &cancel)
{
    Result r;
    if (cancel)
        return r;
    // The image readers open files by text, which for a name that is not
    // UTF-8 would be another file.
    if (hasRawBytes(source)) {
        r.outcome = Outcome::Failed;
        r.error = QStringLiteral("the name is not valid UTF-8");
        return r;
    }
    const QString staging = stagingName(target);
    switch (ImageConvertEngine::convert(source, staging, settings, &r.error, &r.damage)) {
    case ImageConvertEngine::Outcome::Skipped: r.outcome = Outcome::Skipped; break;
    case ImageConvertEngine::Outcome::Failed:
        QFile::remove(staging);
        r.outcome = Outcome::Failed;
        break;
    case ImageConvertEngine::Outcome::Written:
        r.outcome = Outcome::Ready;
        r.staging = staging;
        break;
    }
    return r;
}

bool renameOver(const QString &from, const QString &to, QString *error)
{
    // rename(2) replaces the target in one step; QFile::rename would not.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(strerror(errno));
    return false;
}

} // namespace

struct ConvertRun::Job {
    QFuture<Result> future;
    QString target;
};

ConvertRun::ConvertRun(Params params, QObject *parent)
    : QObject(parent)
    , m_params(std::move(params))
{
    m_params.targetFolder = includeTrailingSlash(m_params.targetFolder);
}

ConvertRun::~ConvertRun() = default;

void ConvertRun::log(const QString &line)
{
    if (m_log)
        m_log(line);
}

void ConvertRun::run()
{
    m_filesRead = m_filesWritten = 0;
    m_stopped = m_cancelled = false;
    m_written.clear();
    const QString extension = m_params.settings.extension();
    log(QStringLiteral("RESULT REPORT"));
    log(QString());
    log(QStringLiteral("Convert to ") + extension.mid(1));
    log(QStringLiteral("Target directory ") + m_params.targetFolder);
    log(QString());

    QThreadPool pool;
    const int workers = m_params.workers > 0 ? m_params.workers : std::max(1, QThread::idealThreadCount());
    pool.setMaxThreadCount(workers);
    // One file ahead per worker plus the one being finished.
    const int window = workers + 1;
    std::atomic<bool> cancel{false};
    std::deque<Job> jobs; // jobs[k] is source (next + k)
    int submitted = 0;
    const QStringList &sources = m_params.sources;
    auto submit = [&](int upTo) {
        for (; submitted < sources.size() && submitted < upTo; ++submitted) {
            const QString source = sources[submitted];
            Job job;
            job.target = ImageConvertEngine::targetPath(source, m_params.targetFolder, extension);
            const ConvertSettings settings = m_params.settings;
            const QString target = job.target;
            job.future = QtConcurrent::run(&pool, [source, target, settings, &cancel] {
                return convertToStaging(source, target, settings, cancel);
            });
            jobs.push_back(std::move(job));
        }
    };

    bool askOverwrite = m_params.promptOverwrite;
    for (int i = 0; i < sources.size(); ++i) {
        QCoreApplication::processEvents();
        if (stopRequested()) {
            m_stopped = true;
            break;
        }
        emit fileStarting(i);
        ++m_filesRead;
        submit(i + window);
        Job job = std::move(jobs.front());
        jobs.pop_front();
        if (!job.future.isFinished()) {
            // Keep the window painting and the Stop button answering.
            QFutureWatcher<Result> watcher;
            QEventLoop loop;
            connect(&watcher, &QFutureWatcher<Result>::finished, &loop, &QEventLoop::quit);
            watcher.setFuture(job.future);
            if (!job.future.isFinished())
                loop.exec();
        }
        handle(i, job, askOverwrite);
        emit fileDone(i);
        if (m_cancelled)
            break;
    }

    // Files converted ahead of a stop are thrown away.
    cancel = true;
    pool.waitForDone();
    for (Job &job : jobs) {
        const Result r = job.future.result();
        if (!r.staging.isEmpty())
            QFile::remove(r.staging);
    }

    log(QString());
    if (m_stopped) {
        log(QStringLiteral("Operation stopped."));
        log(QString());
    }
    log(QStringLiteral("Files read: ") + QString::number(m_filesRead));
    log(QStringLiteral("Files written: ") + QString::number(m_filesWritten));
}

void ConvertRun::handle(int index, Job &job, bool &askOverwrite)
{
    const QString source = shownPath(m_params.sources[index]);
    const Result r = job.future.result();
    if (r.outcome == Outcome::Skipped) {
        log(source + QStringLiteral("....skipped"));
        return;
    }
    if (r.outcome != Outcome::Ready) {
        log(source + QStringLiteral("....failed: ") + r.error);
        return;
    }
    // Two sources of one name (list box entries from different folders)
    // share a target; without the prompt the later one would silently
    // replace what this run has just written.
    if (!m_params.promptOverwrite && m_written.contains(job.target)) {
        QFile::remove(r.staging);
        log(source + QStringLiteral("....failed: another file of this run has the same name"));
        return;
    }
    bool proceed = true;
    if (askOverwrite && QFileInfo::exists(job.target)) {
        const int answer =
            Dialogs::ask(MsgKind::Confirmation, QStringLiteral("Overwrite ") + job.target + QStringLiteral("?"),
                         MbYes | MbNo | MbCancel | MbAll, MbYes);
        if (answer == MbNo) {
            proceed = false;
        } else if (answer == MbAll) {
            askOverwrite = false;
        } else if (answer != MbYes) {
            QFile::remove(r.staging);
            m_cancelled = true;
            return;
        }
    }
    if (!proceed) {
        QFile::remove(r.staging);
        log(source + QStringLiteral("....skipped"));
        return;
    }
    QString error;
    if (!renameOver(r.staging, job.target, &error)) {
        QFile::remove(r.staging);
        log(source + QStringLiteral("....failed: ") + error);
        return;
    }
    m_written.insert(job.target);
    // The picture is kept, as other converters do, but the log says so.
    log(source + QStringLiteral("....OK")
        + (r.damage.isEmpty() ? QString() : QStringLiteral(" (damaged: ") + r.damage + QStringLiteral(")")));
    ++m_filesWritten;
}

} // namespace corvina
