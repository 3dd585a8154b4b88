/*
 * Reads WebP pictures through libwebp. It checks the signature and animation flag, parses headers
 * into ImageInfo, and decodes stills straight into a QImage buffer, optionally scaled down while
 * decoding and then oriented. Animated files go through WebpAnimation, which keeps the bytes
 * alive, runs libwebp's animation decoder and hands out each composed canvas with its display
 * time. read uses it to step to the wanted frame. libwebp status codes become readable messages.
 */
#include "cvnview/viewer/imaging/WebpCodec.h"

#include "cvnview/viewer/imaging/ExifOrientation.h"

#include <QFile>
#include <QSysInfo>

#include <webp/decode.h>
#include <webp/demux.h>

#include <cmath>
#include <cstring>

namespace corvina {

namespace {

// QImage's 32-bit pixels are 0xAARRGGBB words.
WEBP_CSP_MODE argbMode()
{
    // On little-endian machines the word 0xAARRGGBB lies in memory as B, G, R, A. Hence BGRA
    // there, and ARGB on big-endian ones.
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? MODE_BGRA : MODE_ARGB;
}

QString statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: return QStringLiteral("WebP: the file is truncated");
    case VP8_STATUS_OUT_OF_MEMORY: return QStringLiteral("WebP: not enough memory");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return QStringLiteral("WebP: unsupported feature");
    // Any other status code reads as damaged data.
    default: return QStringLiteral("WebP: damaged data");
    }
}

// Decoded size for a target: the picture fitted into the target, never
// larger than the picture.
QSize reducedSize(QSize stored, QSize uprightTarget, int orientation)
{
    if (!uprightTarget.isValid() || uprightTarget.isEmpty())
        return stored;
    // The target is given for the upright picture; orientedSize turns it before it is fitted
    // against the stored size.
    const QSize target = orientedSize(uprightTarget, orientation);
    // Example: stored 4000 x 3000 fitted into 1000 x 1000 gives min(0.25, 0.333) = 0.25, so 1000 x
    // 750. ceil and the floor of 1 keep tiny results nonempty.
    const double scale = std::min(double(target.width()) / stored.width(), double(target.height()) / stored.height());
    if (scale >= 1.0)
        return stored;
    return QSize(std::max(1, int(std::ceil(stored.width() * scale))),
                 std::max(1, int(std::ceil(stored.height() * scale))));
}

} // namespace

bool WebpCodec::isWebp(const uchar *d, qint64 n)
{
    // Checks for a RIFF container with the WEBP form type at offset 8.
    return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0;
}

bool WebpCodec::isAnimated(const uchar *d, qint64 n)
{
    WebPBitstreamFeatures features;
    return isWebp(d, n) && WebPGetFeatures(d, size_t(n), &features) == VP8_STATUS_OK && features.has_animation;
}

bool WebpCodec::parseHeader(const uchar *d, qint64 n, ImageInfo &info)
{
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(d, size_t(n), &features);
    if (status != VP8_STATUS_OK) {
        info.error = status == VP8_STATUS_NOT_ENOUGH_DATA ? QStringLiteral("Not a valid WebP file: truncated header")
                                                          : QStringLiteral("Not a valid WebP file: bad header");
        return false;
    }
    info.width = features.width;
    info.height = features.height;
    info.bitsPerPixel = features.has_alpha ? 32 : 24;
    // WebP pixels have 8-bit RGB channels, so 2^24 colours are reported.
    info.colors = qint64(1) << 24;
    // An animation may mix both codings.
    if (!features.has_animation)
        info.compression = features.format == 2 ? QStringLiteral("Lossless") : QStringLiteral("Lossy");
    // The chunk walk also reads files cut short.
    WebPData data{d, size_t(n)};
    // WebPDemuxPartial accepts incomplete data, so the frame count and EXIF come from whatever
    // chunks are present.
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    if (WebPDemuxer *demux = WebPDemuxPartial(&data, &state)) {
        // The max keeps the frame count at least 1.
        info.frameCount = std::max(1, int(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT)));
        WebPChunkIterator chunk;
        // Animations are played as stored.
        if (!features.has_animation && (WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG)
            && WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
            info.orientation = exifOrientation(chunk.chunk.bytes, chunk.chunk.size);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demux);
    }
    // Width and height are reported as the picture will be shown after orientation.
    if (orientationSwapsSides(info.orientation))
        std::swap(info.width, info.height);
    return true;
}

LoadResult WebpCodec::read(const uchar *d, qint64 n, const LoadOptions &options, int orientation)
{
    LoadResult result;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        result.error = QStringLiteral("WebP: library version mismatch");
        return result;
    }
    VP8StatusCode status = WebPGetFeatures(d, size_t(n), &config.input);
    if (status != VP8_STATUS_OK) {
        result.error = statusText(status);
        return result;
    }
    if (config.input.has_animation) {
        // A still of an animation: the wanted frame as composed on the canvas.
        WebpAnimation animation;
        // fromRawData does not copy, so d must stay valid while animation decodes; animation is
        // local to this call.
        if (!animation.openBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(d), qsizetype(n)))) {
            result.error = animation.error();
            return result;
        }
        const int wanted = std::max(0, options.pageOrFrame);
        QImage frame;
        int delay = 0;
        // Each next() composes the following frame on the canvas, so reaching frame N means
        // decoding frames 0 to N in order.
        for (int i = 0; i <= wanted; ++i) {
            if (!animation.next(&frame, &delay)) {
                result.error =
                    i > 0 ? QStringLiteral("WebP: no frame %1").arg(wanted) : QStringLiteral("WebP: damaged animation");
                return result;
            }
        }
        result.image = frame;
        return result;
    }
    const QSize stored(config.input.width, config.input.height);
    const QSize size = reducedSize(stored, options.targetSize, orientation);
    // Scaling is requested only when reducedSize shrank the picture.
    if (size != stored) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.width();
        config.options.scaled_height = size.height();
    }
    config.options.use_threads = 1;
    QImage image(size, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        result.error =
            QStringLiteral("WebP: not enough memory for %1 x %2 pixels").arg(size.width()).arg(size.height());
        return result;
    }
    config.output.colorspace = argbMode();
    // The decoder writes straight into the QImage's bits using its stride, so no copy is needed.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    status = WebPDecode(d, size_t(n), &config);
    // The external buffer stays owned by the image; this call releases only what the decoder
    // itself holds.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        result.error = statusText(status);
        return result;
    }
    // Stills are decoded as stored, and orientImage applies the orientation afterwards.
    result.image = orientImage(image, orientation);
    return result;
}

WebpAnimation::WebpAnimation() = default;

WebpAnimation::~WebpAnimation()
{
    if (decoder_)
        WebPAnimDecoderDelete(decoder_);
}

bool WebpAnimation::open(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    return openBytes(file.readAll());
}

bool WebpAnimation::openBytes(const QByteArray &bytes)
{
    // Reopening drops the previous decoder and resets its timing.
    if (decoder_) {
        WebPAnimDecoderDelete(decoder_);
        decoder_ = nullptr;
    }
    lastTimestamp_ = 0;
    // The decoder reads from these bytes for as long as it plays.
    bytes_ = bytes;
    // The decoder takes its canvas at once: the kit's limit applies first.
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t *>(bytes_.constData()), size_t(bytes_.size()), &features)
        != VP8_STATUS_OK) {
        error_ = QStringLiteral("Not a valid WebP file: bad header");
        return false;
    }
    // The pixel count is computed in 64 bits, so large dimensions cannot overflow int.
    if (qint64(features.width) * features.height > kMaxImagePixels) {
        error_ = QString::fromLatin1(kPixelLimitMessage).arg(features.width).arg(features.height);
        return false;
    }
    WebPData data{reinterpret_cast<const uint8_t *>(bytes_.constData()), size_t(bytes_.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = argbMode();
    decoder_ = WebPAnimDecoderNew(&data, &options);
    if (!decoder_) {
        error_ = QStringLiteral("WebP: damaged animation");
        return false;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder_, &info);
    frameCount_ = int(info.frame_count);
    loopCount_ = int(info.loop_count);
    canvas_ = QSize(int(info.canvas_width), int(info.canvas_height));
    // An animation that reports no frames counts as a failure.
    return frameCount_ > 0;
}

bool WebpAnimation::next(QImage *frame, int *delayMs)
{
    uint8_t *buffer = nullptr;
    int timestamp = 0;
    if (!decoder_ || !WebPAnimDecoderHasMoreFrames(decoder_) || !WebPAnimDecoderGetNext(decoder_, &buffer, &timestamp))
        return false;
    // Timestamps are the end times of the frames.
    *delayMs = timestamp - lastTimestamp_;
    lastTimestamp_ = timestamp;
    *frame = QImage(buffer, canvas_.width(), canvas_.height(), canvas_.width() * 4, QImage::Format_ARGB32).copy();
    return !frame->isNull();
}

void WebpAnimation::rewind()
{
    if (decoder_)
        WebPAnimDecoderReset(decoder_);
    // The next delay is again measured from time zero.
    lastTimestamp_ = 0;
}

} // namespace corvina
