#pragma once
// The player's behaviour without its window: opening and closing media
// files, play and pause, the control's buttons, the position bar, the
// 800 ms timer with auto-repeat and auto-load-next, and the status texts.
// TPlayer shows it; tests drive it with a media double.

#include "common/AppState.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;

namespace corvina {

class MediaBackend;
class PlayerHost;
class PlayerOptions;

// The player's own commands; the numbers are the ones the player's buttons
// send (4 and above 5 do nothing).
enum class PlayerCommand : int {
    PreviousSound = 0,
    NextSound = 1,
    PreviousVideo = 2,
    NextVideo = 3,
    Options = 5,
};

class PlayerSession : public QObject {
    Q_OBJECT
public:
    enum Button { BtnPlay, BtnPause, BtnNext, BtnPrev, BtnStep, BtnBack };

    explicit PlayerSession(QObject *parent = nullptr);

    // None of these is owned; all three must be set before an open.
    void setBackend(MediaBackend *backend) { m_backend = backend; }
    void setHost(PlayerHost *host) { m_host = host; }
    void setOptions(PlayerOptions *options) { m_options = options; }
    MediaBackend *backend() const { return m_backend; }

    // The open of PlaySound (kind 3) and PlayVideo (kind 4): reports a
    // failure, rewinds, auto-plays and sets the player flags. True when
    // the file is loaded.
    bool open(const QString &path, FileKind kind);
    // Closes the media file; false when none was loaded.
    bool close();

    void playPause();
    void button(Button button);
    // The user moved the position bar to ms.
    void seekFromBar(qint64 ms);
    // Timer1: follow the position, and at the end load the next file,
    // repeat or stop.
    void tick();
    void mediaCommand(PlayerCommand command);

    // The video display rectangle in the surface's coordinates; an empty
    // rectangle means the whole surface. A rectangle that covers the whole
    // surface follows the surface when it is resized (the file pane hidden
    // by "Full Panel", a toolbar shown above the preview).
    void setImageRect(const QRect &rect);
    QRect imageRect() const { return m_imageRect; }
    // Display window and rectangle set again (video only).
    void applyDisplay();

    bool hasFile() const;
    bool isVideo() const;
    QString modeText() const;
    // By the current kind; null for other kinds.
    QString timeText() const;
    qint64 length() const;
    qint64 barPosition() const; // clamped to 0..length

    bool playerInUse() const { return m_playerInUse; }
    bool mediaOpened() const { return m_mediaOpened; }
    bool showPanelNow() const { return m_showPanelNow; }
    void setShowPanelNow(bool on) { m_showPanelNow = on; }

    QTimer *timer() { return &m_timer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // UpdatePlayerStatus is due.
    void statusChanged();
    void playerInUseChanged(bool on);
    // The loaded file failed while playing; its failure has been reported.
    void closeFileRequested();

private:
    bool currentIsMedia() const;
    void reportOpenError(const QString &reason = QString());
    void setPlayerInUse(bool on);
    void onBackendFailed(const QString &message);

    MediaBackend *m_backend = nullptr;
    PlayerHost *m_host = nullptr;
    PlayerOptions *m_options = nullptr;
    QTimer m_timer;
    QRect m_imageRect;
    QPointer<QWidget> m_surface; // watched for resizes
    bool m_wholeSurface = true; // m_imageRect follows the surface's size
    FileKind m_kind = FileKind::StillImage;
    bool m_playerInUse = false;
    bool m_mediaOpened = false;
    bool m_showPanelNow = false;
};

} // namespace corvina
