/*
 * Answers the player's questions about the current file, the preview area and the options by
 * forwarding each one to the main window it was given. File state goes through the main window's
 * state object, and panels are looked up by their component names. Options are read from the
 * options dialog's live controls. Each option getter returns false while the main window has no
 * options dialog, so the player can ask before that dialog exists.
 */
#include "cvnview/shell/PlayerBridge.h"

#include "common/AppState.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QApplication>
#include <QLabel>

namespace corvina {

QString PlayerBridge::CurrentFile() const
{
    return m_main->state().currentFile();
}
FileKind PlayerBridge::CurrentKind() const
{
    return m_main->state().currentKind();
}
void PlayerBridge::SetDisplayedKind(FileKind kind)
{
    m_main->state().setDisplayedKind(kind);
}
// The single kind is passed on as a one-element list, so only files of that kind are stepped to.
bool PlayerBridge::StepToFile(int direction, FileKind kind)
{
    return m_main->StepToFile(direction, {kind});
}
void PlayerBridge::ClosePreview()
{
    m_main->ClosePreview();
}
QWidget *PlayerBridge::VideoSurface()
{
    return m_main->imageView();
}

void PlayerBridge::ShowOptionsAudioVideo()
{
    if (m_main->optForm())
        m_main->optForm()->openOnPage(TOptForm::AudioVideoPage);
}

// When no component is named "Panel1" the call does nothing; on=true hides the column and on=false
// shows it again.
void PlayerBridge::SetFullPanel(bool on)
{
    // The video takes the whole window: the browsing column steps aside.
    if (QWidget *column = m_main->component(QStringLiteral("Panel1")))
        column->setVisible(!on);
}

// The qobject_cast makes this do nothing when "StatPanel3" is missing or is not a QLabel.
void PlayerBridge::ShowMediaStatus(const QString &text)
{
    if (auto *pane = qobject_cast<QLabel *>(m_main->component(QStringLiteral("StatPanel3"))))
        pane->setText(text);
}

void PlayerBridge::BringMainForward()
{
    // raise() puts the window on top of the stack, and activateWindow() then gives it keyboard
    // focus.
    m_main->raise();
    m_main->activateWindow();
}

void PlayerBridge::RestorePointer()
{
    m_main->restoreDefaultPointer();
}

void PlayerBridge::Beep()
{
    QApplication::beep();
}

bool PlayerBridge::AutoPlay() const
{
    return m_main->optForm() && m_main->optForm()->autoPlay();
}
bool PlayerBridge::AutoRepeat() const
{
    return m_main->optForm() && m_main->optForm()->autoRepeat();
}
bool PlayerBridge::AutoLoadNext() const
{
    return m_main->optForm() && m_main->optForm()->autoLoadNext();
}
bool PlayerBridge::ShowPlayerPanel() const
{
    return m_main->optForm() && m_main->optForm()->showPlayerPanel();
}
bool PlayerBridge::BeepOnError() const
{
    return m_main->optForm() && m_main->optForm()->beepOnError();
}

} // namespace corvina
