#pragma once
// The conversion dialog, in convert mode (a target folder for many files)
// and in save mode (one file name for "Save As"). Its stored settings are
// read when it is created and written whenever it closes.

#include "cvnview/viewer/imaging/ConvertSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace corvina {

class TConvertForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Convert, Save };

    // Reads the Conversion settings; a missing value throws RegistryError.
    explicit TConvertForm(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    // The file list's folder: proposed for an empty target and the
    // folder browser's start in convert mode.
    void setCurrentFolder(const QString &folder) { m_currentFolder = folder; }
    QString currentFolder() const { return m_currentFolder; }
    bool confirmed() const { return result() == QDialog::Accepted; }

    // The settings the controls describe now.
    ConvertSettings settings() const;

    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();
    void TargetDirChange(const QString &text);
    void ResizeClick();
    void ResizeWithRatioClick();

    // Writes the stored values (also done by every close).
    void writeSettings() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    QLabel *TargetDirLabel = nullptr;
    QLineEdit *TargetDir = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QComboBox *RadioGroup1 = nullptr;
    QComboBox *RadioGroup2 = nullptr;
    QCheckBox *Resize = nullptr;
    QCheckBox *ResizeWithRatio = nullptr;
    QGroupBox *SizeGroup = nullptr;
    QSpinBox *Width = nullptr;
    QSpinBox *Height = nullptr;
    QGroupBox *RatioGroup = nullptr;
    QSpinBox *WidthRatio = nullptr;
    QSpinBox *HeightRatio = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QSpinBox *JPGSaveQuality = nullptr;
    QSpinBox *JPGSmoothQuality = nullptr;
    QComboBox *TIFFCompression = nullptr;
    QCheckBox *SavePNGInterlaced = nullptr;
    QCheckBox *PromptOverwrite = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

private:
    void readSettings();
    void updateGroups();

    Mode m_mode = Mode::Convert;
    QString m_currentFolder;
};

} // namespace corvina
