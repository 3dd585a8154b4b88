#pragma once
// The media player window. It floats above the main window; around every
// modal dialog it leaves the top layer so the dialog is never hidden.
// Sound and video files play through a MediaBackend (Qt Multimedia by
// default); the video picture goes into the host's preview widget.

#include "cvnview/viewer/player/PlayerSession.h"

#include <QRect>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace corvina {

class MediaBackend;
class PlayerHost;
class PlayerOptions;

class TPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TPlayer(QWidget *owner);
    ~TPlayer() override;

    // Not owned. Without a host the player stands alone: the opened file
    // is current, there is no next file and no video surface. Without
    // options the factory defaults hold.
    void setHost(PlayerHost *host);
    void setOptions(PlayerOptions *options);
    // Replaces the media device; the player owns it.
    void setBackend(std::unique_ptr<MediaBackend> backend);
    MediaBackend *backend() const;
    PlayerSession *session() { return &m_session; }

    void PlaySound(const QString &path);
    void PlayVideo(const QString &path);
    void ClosePlayer();

    void ShowPlayerWindow();
    void HidePlayerWindow();
    void PlayPause();
    void MediaCommand(PlayerCommand command);
    void UpdatePlayerStatus();
    // Ctrl+Y of the main window and Ctrl+V here: the panel shown or
    // hidden for the current media file.
    void TogglePlayerPanel();

    // The video display rectangle within the host's preview widget.
    void setImageRect(const QRect &rect);
    QRect ImageRect() const { return m_session.imageRect(); }

    bool PlayerInUse() const { return m_session.playerInUse(); }
    bool MediaOpened() const { return m_session.mediaOpened(); }
    bool ShowPlayerPanelNow() const { return m_session.showPanelNow(); }

    void PlayerNotOnTop();
    void PlayerOnTop();
    bool onTop() const { return m_onTop; }

    // The buttons of the control (MediaPlayer1Click).
    void MediaPlayer1Click(PlayerSession::Button button);

signals:
    void playerInUseChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class StandaloneHost;

    void buildControls();
    void open(const QString &path, FileKind kind);
    void TrackBar1Change(int value);
    void setOnTop(bool on);
    PlayerHost *host() const;

    PlayerSession m_session;
    std::unique_ptr<MediaBackend> m_backend;
    std::unique_ptr<StandaloneHost> m_standaloneHost;
    std::unique_ptr<PlayerOptions> m_defaultOptions;
    PlayerHost *m_host = nullptr;

    QSlider *m_trackBar = nullptr;
    QLabel *m_statPanel1 = nullptr;
    QLabel *m_statPanel2 = nullptr;
    QMenu *m_videoPopup = nullptr;
    QAction *m_closeFile = nullptr;
    QAction *m_fullPanel = nullptr;
    QAction *m_playbackControl = nullptr;
    bool m_settingBar = false;
    bool m_closingFile = false;

    bool m_onTop = true;
    int m_offTopDepth = 0;
};

} // namespace corvina
