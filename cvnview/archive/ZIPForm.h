#pragma once
// The "Compress To ZIP" dialog: archive name, base folder, action, level,
// comment, password and options; Start runs the engine on a worker thread
// while the dialog shows the file at work and the progress, and Abort asks
// before it stops the run. The stored values under the ZIP key are read
// when the dialog is made and written whenever it closes.

#include "cvnview/archive/ZipEngine.h"

#include <QByteArray>
#include <QDialog>
#include <QList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace corvina {

class TZIPForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 380;

    // Reads the stored values; a missing one throws RegistryError, so the
    // command ends before the dialog shows.
    explicit TZIPForm(ZipEngine &engine, QWidget *parent = nullptr);
    ~TZIPForm() override;

    // What Start packs: full paths as the file system names them.
    void setSources(const QList<QByteArray> &sources) { m_sources = sources; }
    // The file list's folder: an empty base directory and a relative
    // archive name mean this folder.
    void setCurrentFolder(const QString &folder) { m_currentFolder = folder; }

    bool running() const { return m_running; }
    // The finished run, if Start got as far as the engine.
    const std::optional<ZipRunResult> &lastRun() const { return m_lastRun; }
    const ZipAddRequest &lastRequest() const { return m_request; }
    int filesProcessed() const { return m_processed; }
    int filesSkipped() const { return m_skipped; }

    void BitBtn1Click();
    void BitBtn2Click();
    void AbortBtnClick();
    void SpeedButton1Click();
    void SpeedButton2Click();

    void writeSettings() const;

    void done(int result) override;
    void reject() override;

    QLabel *BaseDirLabel = nullptr;
    QLineEdit *BaseDir = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLabel *FilenameLabel = nullptr;
    QLineEdit *Filename = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QComboBox *Action = nullptr;
    QComboBox *Compression = nullptr;
    QLineEdit *Comment = nullptr;
    QLineEdit *Password = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *SpanDisks = nullptr;
    QCheckBox *ClearDisks = nullptr;
    QCheckBox *RecurseFolders = nullptr;
    QCheckBox *MoveFiles = nullptr;
    QCheckBox *IncludeDirEntries = nullptr;
    QCheckBox *IncludeVolume = nullptr;
    QCheckBox *IncludeHidden = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *AbortBtn = nullptr;
    QStatusBar *RzStatusBar1 = nullptr;
    QLabel *StatPane1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class RunEvents;

    void readSettings();
    ZipAddRequest makeRequest() const;
    void runEngine();
    void showProgress();
    void setRunning(bool running);

    ZipEngine &m_engine;
    QList<QByteArray> m_sources;
    QString m_currentFolder;
    ZipAddRequest m_request;
    std::optional<ZipRunResult> m_lastRun;
    std::unique_ptr<RunEvents> m_events;
    bool m_running = false;
    int m_processed = 0;
    int m_skipped = 0;
};

} // namespace corvina
