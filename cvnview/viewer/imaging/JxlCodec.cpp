/*
 * Decodes JPEG XL through libjxl in three ways: a signature check on the first bytes, a
 * header-only parse that fills ImageInfo, and a full decode spread over a thread runner. read
 * drives the decoder as an event loop. Basic info picks 8- or 16-bit RGBA output, the buffer
 * request gets either a QImage or a sample vector, and the first full image ends the loop.
 * Afterwards the pixels are converted to Qt's 32-bit formats. Both paths size the picture with
 * orientedSize from the codestream's orientation.
 */
#include "cvnview/viewer/imaging/JxlCodec.h"

#include "cvnview/viewer/imaging/DeepPixels.h"
#include "cvnview/viewer/imaging/ExifOrientation.h"

#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner_cxx.h>

namespace corvina {

namespace {

QString statusText(JxlDecoderStatus status)
{
    // Truncated input gets its own message; every other failing status is reported as damaged
    // data.
    return status == JXL_DEC_NEED_MORE_INPUT ? QStringLiteral("JPEG XL: the file is truncated")
                                             : QStringLiteral("JPEG XL: damaged data");
}

} // namespace

bool JxlCodec::isJxl(const uchar *d, qint64 n)
{
    // Only the first 12 bytes matter to the check; the min keeps a shorter buffer, say n = 5, from
    // being read past its end.
    const JxlSignature signature = JxlSignatureCheck(d, size_t(std::min<qint64>(n, 12)));
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

bool JxlCodec::parseHeader(const uchar *d, qint64 n, ImageInfo &info)
{
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(decoder.get(), d, size_t(n)) != JXL_DEC_SUCCESS) {
        info.error = QStringLiteral("JPEG XL: not enough memory");
        return false;
    }
    // Closing the input marks that no more bytes will follow.
    JxlDecoderCloseInput(decoder.get());
    const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
    JxlBasicInfo basic;
    if (status != JXL_DEC_BASIC_INFO || JxlDecoderGetBasicInfo(decoder.get(), &basic) != JXL_DEC_SUCCESS) {
        info.error = status == JXL_DEC_NEED_MORE_INPUT ? QStringLiteral("Not a valid JPEG XL file: truncated header")
                                                       : QStringLiteral("Not a valid JPEG XL file: bad header");
        return false;
    }
    // Sides are clamped to INT_MAX before the oriented size is taken, so the width and height
    // stored are the picture as shown.
    info.orientation = int(basic.orientation);
    const QSize upright =
        orientedSize(QSize(int(std::min<quint32>(basic.xsize, INT_MAX)), int(std::min<quint32>(basic.ysize, INT_MAX))),
                     info.orientation);
    info.width = upright.width();
    info.height = upright.height();
    // For example, 8-bit RGB with 8 alpha bits gives 8 × 3 + 8 = 32.
    info.bitsPerPixel = int(basic.bits_per_sample * basic.num_color_channels + basic.alpha_bits);
    // Capped at 2^24: 16-bit RGB (48 bits) reports 16777216 colours, 8-bit grey reports 256.
    info.colors = qint64(1) << std::min(24, int(basic.bits_per_sample * basic.num_color_channels));
    info.frameCount = 1;
    return true;
}

LoadResult JxlCodec::read(const uchar *d, qint64 n, const LoadOptions &options)
{
    LoadResult result;
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    const JxlThreadParallelRunnerPtr runner =
        JxlThreadParallelRunnerMake(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
    if (!decoder || !runner
        || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS
        || JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(decoder.get(), d, size_t(n)) != JXL_DEC_SUCCESS) {
        result.error = QStringLiteral("JPEG XL: not enough memory");
        return result;
    }
    JxlDecoderCloseInput(decoder.get());
    JxlBasicInfo basic{};
    // Four channels always, so the 8-bit case fills a Format_RGBA8888 image directly and the deep
    // case has a fixed 8-byte pixel.
    JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    bool deep = false;
    QImage image; // 8-bit output lands here directly
    std::vector<std::uint16_t> samples; // deep output, scaled afterwards
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            if (JxlDecoderGetBasicInfo(decoder.get(), &basic) != JXL_DEC_SUCCESS) {
                result.error = statusText(JXL_DEC_ERROR);
                return result;
            }
            // Checked before any pixel buffer is allocated, so an oversized header costs no
            // memory.
            if (qint64(basic.xsize) * basic.ysize > kMaxImagePixels) {
                result.error = QString::fromLatin1(kPixelLimitMessage).arg(basic.xsize).arg(basic.ysize);
                return result;
            }
            // Integer samples over 8 bits and float ones come as 16 bits.
            deep = basic.bits_per_sample > 8 || basic.exponent_bits_per_sample > 0;
            format.data_type = deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8;
            // A progress callback that returns false cancels the decode before any pixel is
            // decoded.
            if (options.progress && !options.progress(10)) {
                result.cancelled = true;
                return result;
            }
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t bytes = 0;
            if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &bytes) != JXL_DEC_SUCCESS) {
                result.error = statusText(JXL_DEC_ERROR);
                return result;
            }
            const QSize size = orientedSize(QSize(int(basic.xsize), int(basic.ysize)), int(basic.orientation));
            void *buffer = nullptr;
            if (deep) {
                // Two bytes per 16-bit sample.
                samples.resize(bytes / 2);
                buffer = samples.data();
            } else {
                image = QImage(size, QImage::Format_RGBA8888);
                // The decoder writes bytes contiguously into bits(), so the image must hold at
                // least that many.
                if (image.isNull() || size_t(image.sizeInBytes()) < bytes) {
                    result.error = QStringLiteral("JPEG XL: not enough memory for %1 x %2 pixels")
                                       .arg(size.width())
                                       .arg(size.height());
                    return result;
                }
                buffer = image.bits();
            }
            if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, buffer, bytes) != JXL_DEC_SUCCESS) {
                result.error = statusText(JXL_DEC_ERROR);
                return result;
            }
        } else if (status == JXL_DEC_FULL_IMAGE) {
            // Later frames of an animation are never decoded.
            break; // the first frame is the picture
        } else {
            // Any other status, including running out of input, ends the decode with an error.
            result.error = statusText(status);
            return result;
        }
    }
    const bool alpha = basic.alpha_bits > 0;
    if (deep) {
        const QSize size = orientedSize(QSize(int(basic.xsize), int(basic.ysize)), int(basic.orientation));
        // libjxl fills the whole 16-bit range whatever the stored depth.
        result.image =
            deepToRgb32(samples.data(), qsizetype(size.width()) * 8, size.width(), size.height(), 65535, true);
        if (!alpha && !result.image.isNull())
            result.image.reinterpretAsFormat(QImage::Format_RGB32);
    } else {
        // Converts from RGBA byte order to Qt's 32-bit ARGB layout.
        result.image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    // A null image here comes from a failed allocation during conversion.
    if (result.image.isNull())
        result.error = QStringLiteral("JPEG XL: not enough memory");
    return result;
}

} // namespace corvina
