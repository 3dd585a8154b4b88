#pragma once
// What the player needs of a media device: open, close, play, pause, seek,
// step, length, position, mode and a display window with a rectangle.
// QtMediaBackend is the real one; tests put a double in its place.

#include "cvnview/viewer/player/PlayerTime.h"

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace corvina {

class MediaBackend : public QObject {
    Q_OBJECT
public:
    enum class OpenResult {
        Opened,
        Failed, // the device could not be opened at all
        ErrorCode, // opened, but the device reports an error
    };

    using QObject::QObject;

    // Replaces any open file; returns once the file is ready or refused.
    virtual OpenResult open(const QString &path, bool video) = 0;
    virtual void close() = 0;
    // Why the last open or playback failed, for the user ("No decoder is
    // installed for ..."); empty when the device does not say.
    virtual QString errorString() const { return QString(); }
    // Empty while no file is open.
    virtual QString fileName() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 ms) = 0;
    // Frames forward (positive) or back (negative); leaves playback paused.
    virtual void step(int frames) = 0;

    virtual qint64 length() const = 0; // milliseconds; 0 while unknown
    virtual qint64 position() const = 0; // milliseconds, as the device reports it
    virtual MediaMode mode() const = 0;
    virtual bool atEnd() const = 0; // played through to the end

    // Where the video picture goes; the rectangle is in the window's coordinates.
    virtual void setDisplay(QWidget *window, const QRect &rect) = 0;

signals:
    // The device failed after the open (a codec missing at play time, a
    // file that vanished).
    void failed(const QString &message);
};

} // namespace corvina
