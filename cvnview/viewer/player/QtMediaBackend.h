#pragma once
// The media device on Qt Multimedia (GStreamer back end). MIDI and RMI
// files play through GStreamer's FluidSynth element with the General MIDI
// sound font; the video picture goes into a video widget laid over the
// display window.

#include "cvnview/viewer/player/MediaBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

#include <QVideoWidget>

namespace corvina {

class QtMediaBackend : public MediaBackend {
    Q_OBJECT
public:
    explicit QtMediaBackend(QObject *parent = nullptr);
    ~QtMediaBackend() override;

    OpenResult open(const QString &path, bool video) override;
    void close() override;
    QString fileName() const override { return m_fileName; }

    void play() override;
    void pause() override;
    void seek(qint64 ms) override;
    void step(int frames) override;

    qint64 length() const override;
    qint64 position() const override;
    MediaMode mode() const override;
    bool atEnd() const override;

    void setDisplay(QWidget *window, const QRect &rect) override;

    // Longest wait for a file to become ready before the open fails.
    void setOpenTimeout(int ms) { m_openTimeoutMs = ms; }
    QString lastError() const { return m_lastError; }
    QString errorString() const override { return m_lastError; }
    QMediaPlayer *mediaPlayer() { return &m_player; }
    QVideoWidget *videoWidget() const { return m_videoWidget; }

private:
    void onError(QMediaPlayer::Error error, const QString &text);
    qint64 frameMs() const;

    QMediaPlayer m_player;
    QAudioOutput m_audio;
    QPointer<QVideoWidget> m_videoWidget;
    QString m_fileName;
    QString m_lastError;
    bool m_video = false;
    bool m_opening = false;
    // Elementary MPEG streams often report no duration; the furthest
    // position seen stands in until the end is reached.
    qint64 m_furthest = 0;
    int m_openTimeoutMs = 10000;
};

} // namespace corvina
