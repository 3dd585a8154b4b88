#pragma once

#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QByteArray>

#include <memory>

struct WebPAnimDecoder;

namespace corvina {

// WebP through libwebp: still pictures (lossy, lossless, with alpha) and the
// first frame of animations. libwebp scales while decoding, so a reduced
// picture costs little.
class WebpCodec {
public:
    static bool isWebp(const uchar *data, qint64 size);
    // An animated WebP; the first 30 bytes tell.
    static bool isAnimated(const uchar *data, qint64 size);
    // Canvas size, depth, frame count and the EXIF orientation, from the
    // chunk headers only.
    static bool parseHeader(const uchar *data, qint64 size, ImageInfo &info);
    static LoadResult read(const uchar *data, qint64 size, const LoadOptions &options, int orientation);
};

// Plays an animated WebP frame by frame: each frame comes composed on the
// canvas with its blending and disposal applied.
class WebpAnimation {
public:
    WebpAnimation();
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation &) = delete;
    WebpAnimation &operator=(const WebpAnimation &) = delete;

    // False with a reason in error() when the file is not a readable WebP.
    bool open(const QString &path);
    // The same from bytes that outlive this object.
    bool openBytes(const QByteArray &bytes);
    QString error() const { return error_; }
    int frameCount() const { return frameCount_; }
    // Passes to play, 0 for ever (as stored in the file).
    int loopCount() const { return loopCount_; }
    QSize canvasSize() const { return canvas_; }
    // The next frame and how long it shows; false at the end of a pass or on
    // damaged data.
    bool next(QImage *frame, int *delayMs);
    // Back to the first frame.
    void rewind();

private:
    QByteArray bytes_;
    WebPAnimDecoder *decoder_ = nullptr;
    QString error_;
    int frameCount_ = 0;
    int loopCount_ = 0;
    int lastTimestamp_ = 0;
    QSize canvas_;
};

} // namespace corvina
