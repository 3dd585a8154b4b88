/*
 * Runs a small tool window that plays sound and video files through a PlayerSession, with a track
 * bar, six transport buttons, previous/next/options buttons and a two-pane status bar for mode and
 * time. The session does the playing: the window forwards clicks, key shortcuts and bar drags to
 * it, and redraws its status on each statusChanged signal. A PlayerHost supplies the current file
 * and takes close, full-panel and status requests; a built-in standalone host is used while none
 * is set. Staying on top is counted, so nested PlayerNotOnTop/PlayerOnTop calls put the window
 * back into the top layer only after the last one is matched.
 */
#include "cvnview/viewer/Player.h"

#include "common/AppState.h"
#include "common/Application.h"
#include "common/Icons.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/viewer/player/PlayerHost.h"
#include "cvnview/viewer/player/PlayerOptions.h"
#include "cvnview/viewer/player/PlayerTime.h"
#include "cvnview/viewer/player/QtMediaBackend.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace corvina {

// Stands in for the main window while none is attached: the last opened
// file is the current one, and there is no file list to step through.
class TPlayer::StandaloneHost : public PlayerHost {
public:
    // The player owns this host through a unique_ptr, so the raw back pointer lives exactly as
    // long as the host does.
    explicit StandaloneHost(TPlayer *player)
        : m_player(player)
    {
    }
    // Filled by open only while no outside host is set.
    QString currentFile;
    FileKind currentKind = FileKind::Other;

    QString CurrentFile() const override { return currentFile; }
    FileKind CurrentKind() const override { return currentKind; }
    void SetDisplayedKind(FileKind) override { }
    // With no file list, stepping never finds a file and always reports failure.
    bool StepToFile(int, FileKind) override { return false; }
    // Resetting the kind to Other makes later ShowPlayerWindow and HidePlayerWindow calls return
    // at once.
    void ClosePreview() override
    {
        m_player->ClosePlayer();
        currentKind = FileKind::Other;
    }
    QWidget *VideoSurface() override { return nullptr; }
    void ShowOptionsAudioVideo() override { }
    void SetFullPanel(bool) override { }
    void ShowMediaStatus(const QString &) override { }
    void BringMainForward() override { }
    void RestorePointer() override { }
    void Beep() override { QApplication::beep(); }

private:
    TPlayer *m_player;
};

// The session gets the standalone host and fixed options before the backend is installed, so it
// never runs without them.
TPlayer::TPlayer(QWidget *owner)
    : QWidget(owner,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
    , m_session(this)
    , m_standaloneHost(std::make_unique<StandaloneHost>(this))
    , m_defaultOptions(std::make_unique<FixedPlayerOptions>())
{
    setObjectName(QStringLiteral("Player"));
    setWindowTitle(tr("Player"));
    // Shown without taking the focus from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // This size is only a starting point; buildControls widens the window when the time text needs
    // more room.
    setFixedSize(297, 110);

    m_session.setHost(m_standaloneHost.get());
    m_session.setOptions(m_defaultOptions.get());
    setBackend(std::make_unique<QtMediaBackend>());
    connect(&m_session, &PlayerSession::statusChanged, this, &TPlayer::UpdatePlayerStatus);
    connect(&m_session, &PlayerSession::playerInUseChanged, this, &TPlayer::playerInUseChanged);

    // Must run before the naming loop and before the connect below, since it creates the buttons
    // and m_closeFile; connecting from a null action would fail.
    buildControls();
    // Glyph buttons are named for screen readers by their tooltips.
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        if (button->accessibleName().isEmpty() && !button->toolTip().isEmpty())
            button->setAccessibleName(button->toolTip());
    }
    // The session's close request goes through the same action as the menu item, so the
    // m_closingFile guard covers both.
    connect(&m_session, &PlayerSession::closeFileRequested, m_closeFile, &QAction::trigger);

    // Moves the window to the position stored under PlayerLeft and PlayerTop in the settings key.
    runGuarded([this] {
        TRegistry reg;
        reg.OpenKey(settingsKey(), false);
        const int left = reg.ReadInteger(QStringLiteral("PlayerLeft"));
        const int top = reg.ReadInteger(QStringLiteral("PlayerTop"));
        move(left, top);
    });
}

// The backend is detached from the session here, before m_backend is destroyed after this body
// runs, so the session never holds a dangling pointer.
TPlayer::~TPlayer()
{
    m_session.close();
    m_session.setBackend(nullptr);
}

void TPlayer::buildControls()
{
    m_trackBar = new QSlider(Qt::Horizontal, this);
    m_trackBar->setObjectName(QStringLiteral("TrackBar1"));
    m_trackBar->setGeometry(6, 6, 286, 26);
    m_trackBar->setSingleStep(2000);
    m_trackBar->setPageStep(5000);
    m_trackBar->setFocusPolicy(Qt::NoFocus);
    // The range stays empty until UpdatePlayerStatus sets it from the session's length.
    m_trackBar->setRange(0, 0);
    // Ticks only at both ends.
    m_trackBar->setTickPosition(QSlider::TicksBelow);
    connect(m_trackBar, &QSlider::valueChanged, this, &TPlayer::TrackBar1Change);

    auto *control = new QWidget(this);
    control->setObjectName(QStringLiteral("MediaPlayer1"));
    control->setToolTip(tr("Play - Pause - End - Home - Step - Back"));
    control->setGeometry(6, 36, 180, 30);
    auto *row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    struct ButtonDef {
        const char *name;
        const char *themeIcon;
        QStyle::StandardPixmap icon;
        PlayerSession::Button button;
    };
    // Table order is also the order of the buttons in the row.
    static const ButtonDef buttons[] = {
        {"Play", "media-playback-start", QStyle::SP_MediaPlay, PlayerSession::BtnPlay},
        {"Pause", "media-playback-pause", QStyle::SP_MediaPause, PlayerSession::BtnPause},
        {"Next", "media-skip-forward", QStyle::SP_MediaSkipForward, PlayerSession::BtnNext},
        {"Prev", "media-skip-backward", QStyle::SP_MediaSkipBackward, PlayerSession::BtnPrev},
        {"Step", "media-seek-forward", QStyle::SP_MediaSeekForward, PlayerSession::BtnStep},
        {"Back", "media-seek-backward", QStyle::SP_MediaSeekBackward, PlayerSession::BtnBack},
    };
    for (const ButtonDef &def : buttons) {
        auto *b = new QToolButton(control);
        b->setObjectName(QLatin1String(def.name));
        // The theme's pale full-colour art would make working buttons
        // look disabled.
        b->setIcon(actionIcon(QLatin1String(def.themeIcon), def.icon, palette()));
        b->setFixedSize(30, 30);
        const PlayerSession::Button which = def.button;
        // The button kind is captured by value, so each lambda keeps its own button.
        connect(b, &QToolButton::clicked, this, [this, which] { MediaPlayer1Click(which); });
        row->addWidget(b);
    }

    struct SpeedDef {
        const char *name;
        const char *hint;
        const char *themeIcon;
        QStyle::StandardPixmap icon;
        int x;
    };
    // The x values place these buttons at fixed spots to the right of the transport row.
    static const SpeedDef speed[] = {
        {"SpeedButton1", QT_TR_NOOP("Load previous file"), "go-previous", QStyle::SP_ArrowLeft, 196},
        {"SpeedButton2", QT_TR_NOOP("Load next file"), "go-next", QStyle::SP_ArrowRight, 228},
        {"SpeedButton3", QT_TR_NOOP("Options"), "preferences-system", QStyle::SP_FileDialogDetailedView, 262},
    };
    for (const SpeedDef &def : speed) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(def.name));
        b->setToolTip(tr(def.hint));
        b->setIcon(actionIcon(QLatin1String(def.themeIcon), def.icon, palette()));
        b->setAutoRaise(true);
        b->setGeometry(def.x, 36, 30, 30);
    }
    // The lookups depend on the names in the table above; a renamed entry would return null here.
    auto *prev = findChild<QToolButton *>(QStringLiteral("SpeedButton1"));
    auto *next = findChild<QToolButton *>(QStringLiteral("SpeedButton2"));
    auto *options = findChild<QToolButton *>(QStringLiteral("SpeedButton3"));
    // The same button sends the video or the sound command, depending on what the session is
    // playing now.
    connectGuarded(prev, &QToolButton::clicked, this, [this] {
        MediaCommand(m_session.isVideo() ? PlayerCommand::PreviousVideo : PlayerCommand::PreviousSound);
    });
    connectGuarded(next, &QToolButton::clicked, this,
                   [this] { MediaCommand(m_session.isVideo() ? PlayerCommand::NextVideo : PlayerCommand::NextSound); });
    // The options dialog reads the settings store as it opens.
    connectGuarded(options, &QToolButton::clicked, this, [this] { MediaCommand(PlayerCommand::Options); });

    auto *statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("RzStatusBar1"));
    statusBar->setGeometry(0, 110 - 22, 297, 22);
    auto *panes = new QHBoxLayout(statusBar);
    panes->setContentsMargins(1, 1, 1, 1);
    panes->setSpacing(2);
    QFont bold = font();
    bold.setBold(true);
    m_statPanel1 = new QLabel(statusBar);
    m_statPanel1->setObjectName(QStringLiteral("StatPanel1"));
    m_statPanel2 = new QLabel(statusBar);
    m_statPanel2->setObjectName(QStringLiteral("StatPanel2"));
    for (QLabel *pane : {m_statPanel1, m_statPanel2}) {
        pane->setFont(bold);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panes->addWidget(pane);
    }
    // The time pane takes all width left over beside the fixed-width mode pane.
    panes->setStretch(1, 1);
    // The panes fit their longest texts in this font: the mode pane is as
    // wide as its longest name, and the window widens when the time would
    // not fit beside it.
    const auto widest = [](QLabel *pane, const QStringList &texts) {
        int width = 0;
        for (const QString &text : texts) {
            pane->setText(text);
            width = std::max(width, pane->sizeHint().width());
        }
        pane->clear();
        return width;
    };
    QStringList modes;
    // Goes through every mode value from 0 up to Open, so this relies on Open being the last mode.
    for (int mode = 0; mode <= int(MediaMode::Open); ++mode)
        modes << MediaModeName(MediaMode(mode));
    const int modeWidth = widest(m_statPanel1, modes);
    m_statPanel1->setFixedWidth(modeWidth);
    // The samples are the longest sound and video times, so any real time fits the pane.
    const int timeWidth = widest(m_statPanel2, {SoundTimeText(0, 3599999), VideoTimeText(0, 359999999)});
    // Example: a mode width of 120 and a time width of 190 give 314, more than 297, so the window
    // and the status bar become 314 wide.
    const int width = std::max(297, modeWidth + timeWidth + 4);
    setFixedSize(width, 110);
    statusBar->setGeometry(0, 110 - 22, width, 22);

    m_videoPopup = new QMenu(this);
    m_videoPopup->setObjectName(QStringLiteral("VideoPopup"));
    m_closeFile = m_videoPopup->addAction(tr("C&lose File"));
    m_closeFile->setObjectName(QStringLiteral("Closefile1"));
    m_fullPanel = m_videoPopup->addAction(tr("&Full Panel"));
    m_fullPanel->setObjectName(QStringLiteral("FullPanel1"));
    m_fullPanel->setCheckable(true);
    m_playbackControl = m_videoPopup->addAction(tr("Show &Player Panel"));
    m_playbackControl->setObjectName(QStringLiteral("PlaybackControl1"));
    m_playbackControl->setCheckable(true);
    m_playbackControl->setChecked(true);
    connect(m_closeFile, &QAction::triggered, this, [this] {
        // The preview closes the player, whose window closing would ask
        // for the same again.
        if (m_closingFile)
            return;
        m_closingFile = true;
        host()->ClosePreview();
        m_closingFile = false;
    });
    connect(m_fullPanel, &QAction::toggled, this, [this](bool on) { host()->SetFullPanel(on); });
    // The new checked state comes with the signal, so unchecking the item hides the panel.
    connect(m_playbackControl, &QAction::triggered, this, [this](bool on) { setVisible(on); });

    // Key preview: the window sees keys before its controls.
    installEventFilter(this);
    // Only widgets that exist now get the filter; any child added later would not see the
    // shortcuts.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

// Passing null falls back to the standalone host, which is why the session gets host() and not the
// raw pointer.
void TPlayer::setHost(PlayerHost *host)
{
    m_host = host;
    m_session.setHost(this->host());
}

PlayerHost *TPlayer::host() const
{
    return m_host ? m_host : m_standaloneHost.get();
}

void TPlayer::setOptions(PlayerOptions *options)
{
    // A null options pointer brings back the fixed defaults.
    m_session.setOptions(options ? options : m_defaultOptions.get());
}

// The current file is closed first, and the session points at the new backend before the old one
// is freed by the move.
void TPlayer::setBackend(std::unique_ptr<MediaBackend> backend)
{
    m_session.close();
    m_session.setBackend(backend.get());
    m_backend = std::move(backend);
}

MediaBackend *TPlayer::backend() const
{
    return m_backend.get();
}

// Without an outside host, the standalone host records the file so that CurrentFile and
// CurrentKind answer for it.
void TPlayer::open(const QString &path, FileKind kind)
{
    if (!m_host) {
        m_standaloneHost->currentFile = path;
        m_standaloneHost->currentKind = kind;
    }
    if (!m_session.open(path, kind)) {
        // Nothing is loaded any more: the panel goes, the preview stays empty.
        hide();
        return;
    }
    // The panel appears only if the session wants it shown; the main window is brought forward in
    // either case.
    if (m_session.showPanelNow())
        ShowPlayerWindow();
    host()->BringMainForward();
}

void TPlayer::PlaySound(const QString &path)
{
    open(path, FileKind::Sound);
}

void TPlayer::PlayVideo(const QString &path)
{
    open(path, FileKind::Video);
}

void TPlayer::ClosePlayer()
{
    if (!m_session.close())
        return;
    // Closing the window runs the "Close File" path, which empties the preview.
    close();
    host()->SetDisplayedKind(FileKind::NothingShown);
    // No time of a closed file stays in the main status bar.
    host()->ShowMediaStatus(QString());
}

// Returns without doing anything unless the current file is a sound or video and the session has
// the player in use. The title is the file name with a space in front.
void TPlayer::ShowPlayerWindow()
{
    const FileKind kind = host()->CurrentKind();
    if ((kind != FileKind::Sound && kind != FileKind::Video) || !m_session.playerInUse())
        return;
    setWindowTitle(QLatin1Char(' ') + QFileInfo(host()->CurrentFile()).fileName());
    m_session.applyDisplay();
    if (m_session.mediaOpened() && m_session.showPanelNow()) {
        // While a dialog holds the window off the top layer, showing it must not put it back on
        // top.
        if (m_offTopDepth == 0)
            setOnTop(true);
        show();
    }
    host()->BringMainForward();
}

// The status refresh at the end moves the time into the main status bar, because the window is now
// hidden.
void TPlayer::HidePlayerWindow()
{
    const FileKind kind = host()->CurrentKind();
    if ((kind != FileKind::Sound && kind != FileKind::Video) || !m_session.playerInUse())
        return;
    hide();
    m_session.applyDisplay();
    UpdatePlayerStatus();
}

// Flips the session's panel wish and then shows or hides the window to match it.
void TPlayer::TogglePlayerPanel()
{
    if (!m_session.playerInUse())
        return;
    m_session.setShowPanelNow(!m_session.showPanelNow());
    if (m_session.showPanelNow())
        ShowPlayerWindow();
    else
        HidePlayerWindow();
}

void TPlayer::PlayPause()
{
    m_session.playPause();
}

void TPlayer::MediaCommand(PlayerCommand command)
{
    m_session.mediaCommand(command);
}

void TPlayer::MediaPlayer1Click(PlayerSession::Button button)
{
    m_session.button(button);
}

void TPlayer::setImageRect(const QRect &rect)
{
    m_session.setImageRect(rect);
}

void TPlayer::UpdatePlayerStatus()
{
    m_statPanel1->setText(m_session.modeText());
    const QString time = m_session.timeText();
    // A null time leaves the last time text in place.
    if (!time.isNull())
        m_statPanel2->setText(time);
    // The bar is left alone while the user drags it. m_settingBar stops these setValue calls from
    // being taken as seeks.
    if (!m_trackBar->isSliderDown()) {
        m_settingBar = true;
        // Lengths and positions above INT_MAX are clamped, since the slider works in int.
        const int len = int(std::min<qint64>(m_session.length(), INT_MAX));
        m_trackBar->setRange(0, len);
        // The tick interval equals the length, so ticks fall only at both ends. Example: a length
        // of 90000 gives ticks at 0 and 90000; a length of 0 uses an interval of 1.
        m_trackBar->setTickInterval(std::max(len, 1));
        m_trackBar->setValue(int(std::min<qint64>(m_session.barPosition(), INT_MAX)));
        m_settingBar = false;
    }
    // With the panel hidden the time stays visible in the main status bar.
    host()->ShowMediaStatus(isVisible() ? QString()
                                        : m_statPanel1->text() + QStringLiteral("  ") + m_statPanel2->text());
}

void TPlayer::TrackBar1Change(int value)
{
    if (!m_settingBar)
        m_session.seekFromBar(value);
}

// Only Shift, Control, Alt and Meta count as modifiers, so keypad keys still match. Shift+Tab and
// other combinations fall through to the control.
bool TPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const auto mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
            host()->BringMainForward();
            return true;
        }
        if (mods == Qt::ControlModifier && key->key() == Qt::Key_P) {
            PlayPause();
            return true;
        }
        if (mods == Qt::ControlModifier && key->key() == Qt::Key_V) {
            TogglePlayerPanel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPlayer::mousePressEvent(QMouseEvent *event)
{
    // Before the menu pops up, the check mark of the panel item is set to match whether the window
    // is visible.
    if (event->button() == Qt::RightButton) {
        m_playbackControl->setChecked(isVisible());
        m_videoPopup->popup(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Clearing the panel wish first means that reopening the panel later needs a new request.
void TPlayer::closeEvent(QCloseEvent *event)
{
    m_session.setShowPanelNow(false);
    m_closeFile->trigger();
    event->accept();
}

void TPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show puts the window back on top unless a dialog holds it off.
    if (m_offTopDepth == 0)
        setOnTop(true);
    UpdatePlayerStatus();
}

void TPlayer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Activated, it goes back into the top layer, unless a modal dialog
    // is up.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_offTopDepth == 0)
        setOnTop(true);
}

// Returns when nothing changes, because changing the flag hides the window and it must be moved
// back and shown again.
void TPlayer::setOnTop(bool on)
{
    if (on == m_onTop)
        return;
    m_onTop = on;
    const bool visible = isVisible();
    const QPoint where = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing window flags hides a window; show it again where it was.
    if (visible) {
        move(where);
        show();
    }
}

// Example: two nested dialogs raise the depth to 2. The first PlayerOnTop lowers it to 1 and the
// window stays off top; the second lowers it to 0 and the window goes back on top.
void TPlayer::PlayerNotOnTop()
{
    if (m_offTopDepth++ == 0)
        setOnTop(false);
}

void TPlayer::PlayerOnTop()
{
    // An unmatched PlayerOnTop at depth 0 does nothing, so the count never goes below zero.
    if (m_offTopDepth > 0 && --m_offTopDepth == 0)
        setOnTop(true);
}

} // namespace corvina
