#pragma once
// Extraction: Start's checks, the run and its report, behind the extraction
// dialog. Kept apart from the widgets so tests drive it with plain values.

#include "cvnview/archive/ZipEngine.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace corvina {

// What the extraction dialog's controls say when Start is pressed.
struct UnZipValues {
    QString filename;
    QString targetDir;
    int action = 0; // 0 all, 1 update, 2 freshen
    QString password;
    bool overwrite = false;
    bool useFolderNames = true;
    bool extractSelFiles = false;
    QString selFiles;
};

// Rows chosen in the archive listing: exactly these entries of the archive
// as it was listed (the engine refuses a changed archive).
struct ZipExtractSelection {
    QString archive;
    ZipArchiveStamp stamp;
    QList<ZipEntryRef> rows;
};

// The masks a "selected files" text stands for: pieces split at ';' or
// ',', trimmed, lower-cased; a piece without '*', '?' and '.' becomes
// "*piece*", one without '.' that does not end with '*' gets a '*'; sorted,
// without duplicates. An empty text means "*".
QStringList selFilesMasks(const QString &text);

// The result box of an extraction: the shared result text, with the names
// of damaged entries after the counts.
ZipResultMessage extractionResultMessage(const ZipRunResult &result);

// What Start changes on the dialog while it runs.
class UnZipView {
public:
    virtual ~UnZipView() = default;
    // Start and Cancel off and Abort on while running; the reverse after.
    virtual void setRunning(bool running) = 0;
    virtual void showProgress(int percent) = 0;
    virtual void showStatus(const QString &name) = 0;
};

// Start of the extraction dialog (BitBtn1Click) and its Abort button.
class UnZipStart : private ZipEvents {
public:
    enum class Outcome { StayOpen, Close };

    UnZipStart(ZipEngine &engine, UnZipView &view, QWidget *parent = nullptr);

    // The checks, the run and the result box. An empty target answered with
    // OK is filled in with `currentFolder` (ending with '/'), in which
    // relative names are taken too. With a selection, the masks are not used.
    Outcome start(UnZipValues &values, const QString &currentFolder,
                  const std::optional<ZipExtractSelection> &selection = std::nullopt);
    // AbortBtnClick: asks, and on Yes ends the run at the next buffer.
    void abortClick();

    bool running() const { return m_running; }
    // The last run's result; empty when Start stopped before running.
    const std::optional<ZipRunResult> &lastRun() const { return m_lastRun; }

private:
    void globalStatus(int percent, int processed) override;
    void status(const QString &path) override;
    bool abortRequested() override;
    ZipReplaceAnswer replace(const QString &path) override;
    ZipPasswordAnswer passwordQuery(const QString &entryName, QString &password) override;

    ZipEngine &m_engine;
    UnZipView &m_view;
    QWidget *m_parent;
    bool m_running = false;
    bool m_abort = false;
    QElapsedTimer m_pumped;
    std::optional<ZipRunResult> m_lastRun;
};

} // namespace corvina
