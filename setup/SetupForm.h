/*
 * Declares setup's main window, its install dialog and the animated picture. Each class exposes
 * its child widgets as public pointers and its click handlers as public methods, so outside code
 * can reach and drive them as the constructors do.
 */
#pragma once
// The installer's two windows. Their handlers forward to the Installer.
#include "setup/Installer.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace corvina::setup {

class TLinkLabel;

// The small animation at the top left: our mark, turning.
class TAnimatedImage : public QWidget {
    Q_OBJECT
public:
    explicit TAnimatedImage(QWidget *parent = nullptr);
    // Stays in 0..23; the timer advances it and paintEvent draws from it.
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Parented to the widget, so it is deleted together with it.
    QTimer *m_timer;
    int m_frame = 0;
};

class TInstallForm : public QDialog {
    Q_OBJECT
public:
    TInstallForm(Installer *installer, QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    TLinkLabel *LinkLabel2;
    TLinkLabel *LinkLabel1;
    QLabel *Label3;
    QLineEdit *TargetDir;
    QPushButton *Button3;
    QGroupBox *GroupBox1;
    QCheckBox *ShortcutDesktop;
    QCheckBox *ShortcutStartMenu;
    QCheckBox *ShortcutProgramsMenu;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // Result codes of the window.
    enum { Cancelled = 0, Finished = 1, ProgramStarted = 2 };

    void Button3Click();
    void BitBtn1Click();

private:
    Installer *m_installer;
};

class TSetupForm : public QWidget {
    Q_OBJECT
public:
    explicit TSetupForm(Installer *installer, QWidget *parent = nullptr);

    TAnimatedImage *AnimatedImage1;
    QLabel *Label1;
    QLabel *Label2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QLabel *SetupVer;

    TInstallForm *installForm() const { return m_installForm; }

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

private:
    Installer *m_installer;
    // Created in the constructor as a child of this window, and shown again for each install.
    TInstallForm *m_installForm;
};

} // namespace corvina::setup
