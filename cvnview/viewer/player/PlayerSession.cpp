/*
 * Drives one media file through a MediaBackend for the main window (PlayerHost) and reads its
 * choices from PlayerOptions. open connects the backend's failed signal; close and every failure
 * path disconnect it, so a late failure from an earlier file never reaches onBackendFailed. While
 * playing, an 800 ms timer calls tick, which follows the position and at the end asks the host for
 * the next file, repeats or stops. Every change the status line should show is announced through
 * statusChanged. Video placement is redone by applyDisplay, which also watches the surface for
 * resizes.
 */
#include "cvnview/viewer/player/PlayerSession.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "cvnview/viewer/player/MediaBackend.h"
#include "cvnview/viewer/player/PlayerHost.h"
#include "cvnview/viewer/player/PlayerOptions.h"
#include "cvnview/viewer/player/PlayerTime.h"

#include <QResizeEvent>
#include <QWidget>

namespace corvina {

PlayerSession::PlayerSession(QObject *parent)
    : QObject(parent)
    , m_timer(this)
{
    m_timer.setObjectName(QStringLiteral("Timer1"));
    // The status refresh and the end check run at this pace, so the end of a file is noticed up to
    // 800 ms after it happens.
    m_timer.setInterval(800);
    connect(&m_timer, &QTimer::timeout, this, &PlayerSession::tick);
}

bool PlayerSession::hasFile() const
{
    return m_backend && !m_backend->fileName().isEmpty();
}

bool PlayerSession::isVideo() const
{
    return m_kind == FileKind::Video;
}

bool PlayerSession::currentIsMedia() const
{
    // This judges by the host's current kind, not by m_kind: once the file list shows something
    // else, play and the timer stop acting.
    const FileKind kind = m_host->CurrentKind();
    return kind == FileKind::Sound || kind == FileKind::Video;
}

void PlayerSession::setPlayerInUse(bool on)
{
    // Emits only on a real change, so repeated closes do not signal again.
    if (m_playerInUse == on)
        return;
    m_playerInUse = on;
    emit playerInUseChanged(on);
}

void PlayerSession::reportOpenError(const QString &reason)
{
    // When beeping is chosen, the reason is dropped and no dialog appears.
    if (m_options->BeepOnError()) {
        m_host->Beep();
        return;
    }
    // The reason (a codec that is not installed, say) follows on its own line.
    const QString why = reason.isEmpty() ? m_backend->errorString() : reason;
    Dialogs::error(why.isEmpty() ? tr("Cannot open this file!")
                                 : tr("Cannot open this file!") + QStringLiteral("\n\n") + why);
}

bool PlayerSession::open(const QString &path, FileKind kind)
{
    const bool video = kind == FileKind::Video;
    if (video) {
        if (QWidget *surface = m_host->VideoSurface())
            surface->setVisible(true);
    }
    m_timer.stop();
    // A failure arriving from the previous file no longer matters.
    disconnect(m_backend, &MediaBackend::failed, this, nullptr);
    // This already reads true during the backend's open, which may run an event loop; each failure
    // path below resets it.
    m_mediaOpened = true;
    const auto result = m_backend->open(path, video);
    if (result == MediaBackend::OpenResult::Failed) {
        reportOpenError();
        m_mediaOpened = false;
        setPlayerInUse(false);
        m_host->RestorePointer();
        m_host->SetDisplayedKind(FileKind::NothingShown);
        return false;
    }
    // ErrorCode means the file loaded but the player still reports an error. A sound goes on in
    // that case; a video is closed without a message.
    if (video && result == MediaBackend::OpenResult::ErrorCode) {
        m_backend->close();
        m_mediaOpened = false;
        setPlayerInUse(false);
        m_host->SetDisplayedKind(FileKind::NothingShown);
        return false;
    }
    m_kind = kind;
    connect(m_backend, &MediaBackend::failed, this, &PlayerSession::onBackendFailed);
    // A video starts from position 0 whether or not it auto-plays.
    if (video)
        m_backend->seek(0);
    emit statusChanged();

    if (m_options->AutoPlay()) {
        m_timer.start();
        m_backend->play();
        if (video)
            applyDisplay();
        emit statusChanged();
    }
    setPlayerInUse(true);
    // This is set only after a successful open; close clears it.
    m_showPanelNow = m_options->ShowPlayerPanel();
    return true;
}

void PlayerSession::onBackendFailed(const QString &message)
{
    // A file that opened but cannot be played (a codec missing at play
    // time, the file gone): reported like a failed open, then "Close File"
    // empties the preview, which closes the player.
    disconnect(m_backend, &MediaBackend::failed, this, nullptr);
    m_timer.stop();
    reportOpenError(message);
    m_mediaOpened = false;
    emit closeFileRequested();
}

bool PlayerSession::close()
{
    // With no file loaded, the timer and flags are left untouched.
    if (!hasFile())
        return false;
    disconnect(m_backend, &MediaBackend::failed, this, nullptr);
    m_backend->close();
    m_timer.stop();
    setPlayerInUse(false);
    m_showPanelNow = false;
    return true;
}

void PlayerSession::setImageRect(const QRect &rect)
{
    m_imageRect = rect;
    const QWidget *surface = m_host ? m_host->VideoSurface() : nullptr;
    // Whole-surface mode applies when the rectangle is empty or equals the surface's own rectangle
    // (for example 0,0 640x480 on a 640x480 surface). In that mode, later resizes replace
    // m_imageRect with the new size.
    m_wholeSurface = rect.isEmpty() || (surface && rect == surface->rect());
    if (hasFile() && isVideo())
        applyDisplay();
}

bool PlayerSession::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface && event->type() == QEvent::Resize && hasFile() && isVideo()) {
        // The main window sets the rectangle on its own resizes only; the
        // preview also changes size when the panes around it change, and
        // gets its first real size only after the main window's own resize.
        if (m_wholeSurface)
            m_imageRect = QRect(QPoint(), static_cast<QResizeEvent *>(event)->size());
        applyDisplay();
    }
    return QObject::eventFilter(watched, event);
}

void PlayerSession::applyDisplay()
{
    if (!hasFile() || !isVideo())
        return;
    QWidget *surface = m_host->VideoSurface();
    // The event filter moves with the surface, so an old surface's resizes no longer reach
    // eventFilter. A destroyed surface reads as null through the QPointer.
    if (surface != m_surface) {
        if (m_surface)
            m_surface->removeEventFilter(this);
        m_surface = surface;
        if (surface)
            surface->installEventFilter(this);
    }
    QRect rect = m_imageRect;
    // An empty rectangle means the whole surface at its current size.
    if (rect.isEmpty() && surface)
        rect = surface->rect();
    m_backend->setDisplay(surface, rect);
}

void PlayerSession::playPause()
{
    if (!currentIsMedia() || !hasFile())
        return;
    if (m_backend->mode() == MediaMode::Playing) {
        m_backend->pause();
        m_timer.stop();
    } else {
        // The display is placed both before and after play; applyDisplay returns at once for
        // sounds.
        applyDisplay();
        m_backend->play();
        m_timer.start();
        applyDisplay();
    }
    emit statusChanged();
}

void PlayerSession::button(Button button)
{
    if (!hasFile())
        return;
    switch (button) {
    case BtnPlay:
        m_timer.start();
        applyDisplay();
        m_backend->play();
        applyDisplay();
        break;
    case BtnPause: playPause(); return; // playPause refreshes the status itself
    case BtnPrev:
        m_backend->seek(0);
        m_backend->pause();
        m_timer.stop();
        break;
    case BtnNext:
        // Jumps to the length and pauses there. With the timer stopped, tick does not run, so this
        // is not taken as the end and no next file is loaded.
        m_backend->seek(length());
        m_backend->pause();
        m_timer.stop();
        break;
    case BtnStep: m_backend->step(1); break;
    case BtnBack: m_backend->step(-1); break;
    }
    emit statusChanged();
}

void PlayerSession::seekFromBar(qint64 ms)
{
    if (!hasFile())
        return;
    // The timer restarts even for a video that stays paused, so tick still notices when the new
    // place is the end.
    m_timer.start();
    m_backend->seek(ms);
    // A sound plays on from the new place; a video only moves there.
    if (!isVideo())
        m_backend->play();
    emit statusChanged();
}

void PlayerSession::tick()
{
    if (!currentIsMedia() || !hasFile()) {
        m_timer.stop();
        return;
    }
    const qint64 len = length();
    // With a length of 0, for example a stream with no duration yet, only the backend's own end
    // counts.
    const bool atEnd = m_backend->atEnd() || (len > 0 && barPosition() >= len);
    if (atEnd) {
        const bool video = isVideo();
        bool loaded = false;
        if (m_options->AutoLoadNext()) {
            // The next file's open replaces this one and refreshes the status.
            loaded = m_host->StepToFile(+1, video ? FileKind::Video : FileKind::Sound);
            if (loaded)
                return;
        }
        // Without another file of the kind, repeat or stop as if
        // auto-load-next were off.
        if (m_options->AutoRepeat()) {
            // Repeat rewinds and plays the same file while the timer keeps running.
            m_backend->seek(0);
            m_backend->play();
            if (video)
                applyDisplay();
        } else {
            // Ticks stop here, but the status is still refreshed once below.
            m_timer.stop();
        }
    }
    emit statusChanged();
}

void PlayerSession::mediaCommand(PlayerCommand command)
{
    // Values outside the named commands, such as 4, reach default and do nothing.
    switch (command) {
    case PlayerCommand::PreviousSound: m_host->StepToFile(-1, FileKind::Sound); break;
    case PlayerCommand::NextSound: m_host->StepToFile(+1, FileKind::Sound); break;
    case PlayerCommand::PreviousVideo: m_host->StepToFile(-1, FileKind::Video); break;
    case PlayerCommand::NextVideo: m_host->StepToFile(+1, FileKind::Video); break;
    case PlayerCommand::Options: m_host->ShowOptionsAudioVideo(); break;
    default: break;
    }
}

QString PlayerSession::modeText() const
{
    // Without a backend, the mode text is that of NotReady.
    return MediaModeName(m_backend ? m_backend->mode() : MediaMode::NotReady);
}

QString PlayerSession::timeText() const
{
    // The kind comes from the host, so while another kind is shown the result is a null string
    // even if a file is still loaded.
    const FileKind kind = m_host->CurrentKind();
    if (kind == FileKind::Sound)
        return SoundTimeText(barPosition(), length());
    if (kind == FileKind::Video)
        return VideoTimeText(barPosition(), length());
    return QString();
}

qint64 PlayerSession::length() const
{
    return m_backend ? m_backend->length() : 0;
}

qint64 PlayerSession::barPosition() const
{
    // For example, with a length of 60000 a position of -200 shows as 0 and 61000 shows as 60000.
    return m_backend ? ClampPosition(m_backend->position(), length()) : 0;
}

} // namespace corvina
