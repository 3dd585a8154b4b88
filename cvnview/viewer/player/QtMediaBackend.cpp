/*
 * Plays one file at a time through a QMediaPlayer with an audio output and, for videos, a video
 * widget that is created on first use and then kept. open is synchronous: it runs a local event
 * loop until the player reports a settled status, an error or a timeout. Meanwhile a process-wide
 * message handler records the first missing-decoder warning. The open's result and m_lastError
 * come from that status, the recorded warning and whether the wanted stream exists. m_fileName is
 * set only by a successful open, and each control method does nothing while it is empty.
 */
#include "cvnview/viewer/player/QtMediaBackend.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMutex>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <algorithm>

namespace corvina {

namespace {

// Qt's GStreamer back end reports a stream it has no decoder for only as a
// logged warning ("No decoder available for type '...'") and then opens
// the file without that stream. The warning is caught while a file opens,
// so the user learns which format is missing.
QMutex g_decoderMutex;
// The number of watches currently alive. A warning is recorded only while this is above zero, and
// only the first one.
int g_listeners = 0;
QString g_missingDecoder;
QtMessageHandler g_previousHandler = nullptr;

void catchMissingDecoder(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && context.category && qstrcmp(context.category, "qt.multimedia.player") == 0) {
        static const QRegularExpression missing(QStringLiteral("No decoder available for type '([^']*)'"));
        const QRegularExpressionMatch m = missing.match(message);
        if (m.hasMatch()) {
            QMutexLocker lock(&g_decoderMutex);
            if (g_listeners > 0 && g_missingDecoder.isEmpty())
                g_missingDecoder = m.captured(1);
        }
    }
    // Every message is passed on to the handler that was installed before this one.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// "video/x-avi-unknown, fourcc=(int)962089306" -> "ZQX9"; else the media type.
QString formatName(const QString &caps)
{
    static const QRegularExpression fourcc(QStringLiteral("fourcc=\\(int\\)(-?\\d+)"));
    const QRegularExpressionMatch m = fourcc.match(caps);
    if (m.hasMatch()) {
        // Going through toLongLong and then quint32 keeps the low 32 bits, so a negative printed
        // value gives the same bytes as its unsigned form.
        const quint32 code = quint32(m.captured(1).toLongLong());
        QString name;
        for (int i = 0; i < 4; ++i) {
            // Byte 0 is the lowest, so the characters come out least significant first;
            // unprintable bytes become "?".
            const char c = char((code >> (8 * i)) & 0xff);
            name += (c >= 0x20 && c < 0x7f) ? QLatin1Char(c) : QLatin1Char('?');
        }
        return name.trimmed();
    }
    // Without a fourcc, the result is the text before the first comma; for example, "audio/mpeg,
    // mpegversion=4" gives audio/mpeg.
    return caps.section(QLatin1Char(','), 0, 0).trimmed();
}

class DecoderWatch {
public:
    DecoderWatch()
    {
        // The handler is installed once per process, when the first watch is made, and is never
        // removed.
        static const bool installed = [] {
            g_previousHandler = qInstallMessageHandler(catchMissingDecoder);
            return true;
        }();
        Q_UNUSED(installed);
        QMutexLocker lock(&g_decoderMutex);
        // Only the first of overlapping watches clears the earlier finding, so nested watches
        // share one result.
        if (g_listeners++ == 0)
            g_missingDecoder.clear();
    }
    ~DecoderWatch()
    {
        QMutexLocker lock(&g_decoderMutex);
        --g_listeners;
    }
    QString missing() const
    {
        QMutexLocker lock(&g_decoderMutex);
        return g_missingDecoder;
    }
};

} // namespace

QtMediaBackend::QtMediaBackend(QObject *parent)
    : MediaBackend(parent)
{
    m_player.setAudioOutput(&m_audio);
    connect(&m_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 pos) { m_furthest = std::max(m_furthest, pos); });
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            m_furthest = std::max(m_furthest, m_player.position());
    });
    connect(&m_player, &QMediaPlayer::errorOccurred, this, &QtMediaBackend::onError);
}

QtMediaBackend::~QtMediaBackend()
{
    m_player.stop();
    m_player.setVideoOutput(static_cast<QObject *>(nullptr));
    delete m_videoWidget;
}

void QtMediaBackend::onError(QMediaPlayer::Error error, const QString &text)
{
    if (error == QMediaPlayer::NoError)
        return;
    // Only the first error of each open is kept; later errors neither overwrite m_lastError nor
    // emit again.
    const bool first = m_lastError.isEmpty();
    if (first)
        m_lastError = text;
    // During the open the error is the open's result; later it is reported
    // once per file.
    if (!m_opening && first && !m_fileName.isEmpty())
        emit failed(text);
}

MediaBackend::OpenResult QtMediaBackend::open(const QString &path, bool video)
{
    // An open started from inside another open's wait finds the device busy.
    if (m_opening)
        return OpenResult::Failed;
    // close runs before the checks, so even a failed open leaves no earlier file loaded.
    close();
    m_lastError.clear();
    m_furthest = 0;
    m_video = video;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        // This fails before any source is set or any wait runs.
        m_lastError = QStringLiteral("Cannot read the file.");
        return OpenResult::Failed;
    }

    if (video) {
        if (!m_videoWidget) {
            m_videoWidget = new QVideoWidget;
            // The picture is stretched to whatever rectangle setDisplay gives.
            m_videoWidget->setAspectRatioMode(Qt::IgnoreAspectRatio);
            m_videoWidget->setObjectName(QStringLiteral("VideoDisplay"));
            // The preview that holds the picture may go first at shutdown.
            connect(m_videoWidget, &QObject::destroyed, this,
                    [this] { m_player.setVideoOutput(static_cast<QObject *>(nullptr)); });
        }
        m_player.setVideoOutput(m_videoWidget.data());
    } else {
        // A sound detaches the video output, so a widget left over from an earlier video gets no
        // frames.
        m_player.setVideoOutput(static_cast<QObject *>(nullptr));
    }

    // The device opens synchronously for the caller; user input waits so
    // that no second open can start in the middle.
    m_opening = true;
    const DecoderWatch decoders;
    QEventLoop loop;
    auto ready = [this] {
        const auto s = m_player.mediaStatus();
        // These are the statuses after which waiting cannot help: loaded, buffering, at end,
        // invalid, or an error already recorded.
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::BufferingMedia
            || s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia || !m_lastError.isEmpty();
    };
    const auto c1 = connect(&m_player, &QMediaPlayer::mediaStatusChanged, &loop, [&] {
        if (ready())
            loop.quit();
    });
    // onError is connected earlier and so runs first, which means the error text is already stored
    // when the loop quits.
    const auto c2 = connect(&m_player, &QMediaPlayer::errorOccurred, &loop, [&] { loop.quit(); });
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_player.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    // A source that is already settled skips the loop and the timeout.
    if (!ready()) {
        timeout.start(m_openTimeoutMs);
        // User input is held back, but timers and other events still run; one of those events can
        // start the nested open that the check at the top refuses.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    disconnect(c1);
    disconnect(c2);
    m_opening = false;

    const auto status = m_player.mediaStatus();
    const bool loaded = status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
        || status == QMediaPlayer::BufferingMedia;
    const QString missing = decoders.missing();
    const bool noStream = video ? !m_player.hasVideo() : !m_player.hasAudio();
    // The decoder warning is used only when it explains a failure: either the file did not load,
    // or the stream of the wanted kind is absent. A missing decoder for some other stream is
    // ignored.
    if (!missing.isEmpty() && (!loaded || noStream)) {
        m_lastError = QStringLiteral("No decoder is installed for the %1 format %2.")
                          .arg(missing.startsWith(u"audio") ? QStringLiteral("sound") : QStringLiteral("video"),
                               formatName(missing));
    }
    // A video without a picture stream fails even when it loaded.
    if (!loaded || !m_lastError.isEmpty() || (video && !m_player.hasVideo())) {
        if (m_lastError.isEmpty())
            m_lastError = loaded ? QStringLiteral("No decoder for the video stream.")
                                 : QStringLiteral("The file did not open in time.");
        m_player.stop();
        // The source is emptied so that a later close finds nothing to do.
        m_player.setSource(QUrl());
        return OpenResult::Failed;
    }
    m_fileName = path;
    // The file counts as opened, and m_fileName is already set, so the caller can still close it.
    if (m_player.error() != QMediaPlayer::NoError)
        return OpenResult::ErrorCode;
    return OpenResult::Opened;
}

void QtMediaBackend::close()
{
    // The video widget is only hidden here, not destroyed, and the next video open reuses it.
    if (m_fileName.isEmpty() && m_player.source().isEmpty())
        return;
    m_fileName.clear();
    m_player.stop();
    m_player.setSource(QUrl());
    if (m_videoWidget)
        m_videoWidget->hide();
}

void QtMediaBackend::play()
{
    if (m_fileName.isEmpty())
        return;
    // If the end was reached, play rewinds first.
    if (m_player.mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player.setPosition(0);
    m_player.play();
}

void QtMediaBackend::pause()
{
    if (!m_fileName.isEmpty())
        m_player.pause();
}

void QtMediaBackend::seek(qint64 ms)
{
    if (!m_fileName.isEmpty())
        m_player.setPosition(std::max<qint64>(ms, 0));
}

qint64 QtMediaBackend::frameMs() const
{
    if (m_video) {
        // The frame length comes from the frame rate: 25 fps gives 40 ms and 30 fps gives 33.
        // Without a rate, a frame is 40 ms.
        const double fps = m_player.metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
        if (fps > 0)
            return std::max<qint64>(1, qRound64(1000.0 / fps));
        return 40;
    }
    // Sounds have no frames; a tenth of a second is one step.
    return 100;
}

void QtMediaBackend::step(int frames)
{
    if (m_fileName.isEmpty())
        return;
    m_player.pause();
    // For example, at 1000 ms with 40 ms frames, step(-1) goes to 960.
    const qint64 target = position() + frames * frameMs();
    const qint64 len = length();
    // The target is clamped to 0..length. When the length is unknown (0), only the lower bound
    // applies.
    m_player.setPosition(std::clamp<qint64>(target, 0, len > 0 ? len : std::max<qint64>(target, 0)));
}

qint64 QtMediaBackend::length() const
{
    if (m_fileName.isEmpty())
        return 0;
    const qint64 d = m_player.duration();
    // A zero or negative duration falls back to the furthest position seen.
    return d > 0 ? d : m_furthest;
}

qint64 QtMediaBackend::position() const
{
    if (m_fileName.isEmpty())
        return 0;
    // Position reports are throttled, so the last one can lag behind the end
    // of a stream that finished; at the end the position is the length.
    if (atEnd())
        return std::max(m_player.position(), length());
    return m_player.position();
}

MediaMode QtMediaBackend::mode() const
{
    // With no file, the mode is NotReady whatever the player's state.
    if (m_fileName.isEmpty())
        return MediaMode::NotReady;
    switch (m_player.mediaStatus()) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::InvalidMedia: return MediaMode::NotReady;
    default: break;
    }
    switch (m_player.playbackState()) {
    case QMediaPlayer::PlayingState: return MediaMode::Playing;
    case QMediaPlayer::PausedState: return MediaMode::Paused;
    case QMediaPlayer::StoppedState: return MediaMode::Stopped;
    }
    return MediaMode::NotReady;
}

bool QtMediaBackend::atEnd() const
{
    return !m_fileName.isEmpty() && m_player.mediaStatus() == QMediaPlayer::EndOfMedia;
}

void QtMediaBackend::setDisplay(QWidget *window, const QRect &rect)
{
    if (!m_videoWidget || !m_video || m_fileName.isEmpty())
        return;
    // The widget is reparented only when the window changes, so repeated calls only move it.
    if (window && m_videoWidget->parentWidget() != window)
        m_videoWidget->setParent(window);
    // The picture is a window of its own, which its parent widgets do not
    // clip: beyond the preview it would cover the status bar.
    m_videoWidget->setGeometry(window ? rect.intersected(window->rect()) : rect);
    if (window) {
        m_videoWidget->show();
        // raise keeps the picture above the surface's other child widgets.
        m_videoWidget->raise();
    }
}

} // namespace corvina
