#pragma once
// The extraction dialog: archive, target folder, action, password and
// options. Its stored values are read when it is made and written at every
// close; Start runs the extraction in place and closes it afterwards.

#include "cvnview/archive/ZipExtractCommand.h"

#include <QDialog>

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

class TUnZIPForm : public QDialog, private UnZipView {
    Q_OBJECT
public:
    static constexpr int HelpContext = 390;

    // Reads the ZIP settings; a missing value throws RegistryError.
    explicit TUnZIPForm(ZipEngine &engine, QWidget *parent = nullptr);

    // The file list's folder: an empty target's proposal, where relative
    // names lie and where the pickers start.
    void setCurrentFolder(const QString &folder) { m_currentFolder = folder; }
    // From the archive listing: exactly these rows; the archive is fixed.
    void setSelection(const std::optional<ZipExtractSelection> &selection);
    UnZipValues values() const;
    bool running() const { return m_start.running(); }
    const std::optional<ZipRunResult> &lastRun() const { return m_start.lastRun(); }

    void BitBtn1Click();
    void AbortBtnClick();
    void SpeedButton1Click();
    void SpeedButton2Click();

    void writeSettings() const;
    void done(int result) override;
    void reject() override;

    QLabel *FilenameLabel = nullptr;
    QLineEdit *Filename = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QLabel *TargetDirLabel = nullptr;
    QLineEdit *TargetDir = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QComboBox *Action = nullptr;
    QLineEdit *Password = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *Overwrite = nullptr;
    QCheckBox *UseFoldernames = nullptr;
    QCheckBox *ExtractSelFiles = nullptr;
    QLineEdit *SelFiles = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *AbortBtn = nullptr;
    QStatusBar *RzStatusBar1 = nullptr;
    QLabel *StatPane1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void readSettings();
    void setRunning(bool running) override;
    void showProgress(int percent) override;
    void showStatus(const QString &name) override;

    UnZipStart m_start;
    QString m_currentFolder;
    std::optional<ZipExtractSelection> m_selection;
};

} // namespace corvina
