#include "cvnview/viewer/imaging/JpegCodec.h"

#include "cvnview/viewer/imaging/ExifOrientation.h"

#include "cvnview/viewer/imaging/PixelLayout.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace corvina {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char firstWarning[JMSG_LENGTH_MAX];
    int warnings;
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    // libjpeg carries on past damage (a truncated file is padded with grey);
    // the first warning tells the caller what was wrong.
    if (level < 0 && err->warnings == 0)
        (*cinfo->err->format_message)(cinfo, err->firstWarning);
    // A flood of corrupt-data warnings marks a hostile file; stop it early.
    if (level < 0 && ++err->warnings > 10000) {
        std::snprintf(err->message, sizeof err->message, "Corrupt JPEG data");
        std::longjmp(err->jump, 1);
    }
}

void outputMessage(j_common_ptr) { }

struct DeviceDestination {
    jpeg_destination_mgr pub;
    QIODevice *device;
    JOCTET buffer[65536];
    bool failed;
};

void initDestination(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<DeviceDestination *>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<DeviceDestination *>(cinfo->dest);
    if (d->device->write(reinterpret_cast<const char *>(d->buffer), sizeof d->buffer) != qint64(sizeof d->buffer))
        d->failed = true;
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<DeviceDestination *>(cinfo->dest);
    const qint64 n = qint64(sizeof d->buffer - d->pub.free_in_buffer);
    if (n > 0 && d->device->write(reinterpret_cast<const char *>(d->buffer), n) != n)
        d->failed = true;
}

QString jpegError(const ErrorManager &err)
{
    return QStringLiteral("JPEG: %1").arg(QString::fromLocal8Bit(err.message));
}

void cmykToRgb(const uchar *in, QRgb *out, int w, bool inverted)
{
    for (int x = 0; x < w; ++x) {
        int c = in[x * 4], m = in[x * 4 + 1], ye = in[x * 4 + 2], k = in[x * 4 + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            ye = 255 - ye;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
    }
}

// A large picture's pixels in 2 MiB pages where the kernel offers them: the
// decoder then takes a few dozen page faults instead of thousands, and the
// rows a turned photo is written across stay within the TLB's reach.
QImage newDecodeTarget(QSize size, QImage::Format format, int pixelBytes)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const qsizetype line = (qsizetype(size.width()) * pixelBytes + 3) / 4 * 4;
    const std::size_t bytes = std::size_t(line) * std::size_t(size.height());
    if (bytes < 4 * kHugePage)
        return QImage(size, format);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void *pixels = std::aligned_alloc(kHugePage, rounded);
    if (!pixels)
        return {};
    madvise(pixels, rounded, MADV_HUGEPAGE);
    QImage image(static_cast<uchar *>(pixels), size.width(), size.height(), line, format, std::free, pixels);
    if (image.isNull())
        std::free(pixels);
    return image;
}

// Rows of the stored picture decoded together and then placed turned: a
// strip stays in the cache, and each of its columns lands as one run of
// neighbouring pixels in a row of the upright picture, so turning costs
// hardly more than the plain copy the decoder makes anyway.
constexpr int kStripRows = 32;

#if defined(__SSE2__)
constexpr bool kStreamedStores = true;
#else
constexpr bool kStreamedStores = false;
#endif

template <bool streamed, typename Pixel>
inline void put(Pixel *at, Pixel value)
{
#if defined(__SSE2__)
    if constexpr (streamed) {
        _mm_stream_si32(reinterpret_cast<int *>(at), int(value));
        return;
    }
#endif
    *at = value;
}

inline void storeFence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Places rows y0.. of the stored w x h picture (strip, one row per stride
// bytes) in the upright picture of the given EXIF orientation (2-8).
template <typename Pixel>
void placeStrip(const uchar *strip, qsizetype stride, int rows, int y0, int w, int h, int orientation, QImage &out)
{
    auto source = [&](int r) { return reinterpret_cast<const Pixel *>(strip + r * stride); };
    if (orientation <= 4) {
        const bool mirror = orientation == 2 || orientation == 3;
        const bool flip = orientation == 3 || orientation == 4;
        for (int r = 0; r < rows; ++r) {
            const Pixel *in = source(r);
            auto *dst = reinterpret_cast<Pixel *>(out.scanLine(flip ? h - 1 - (y0 + r) : y0 + r));
            if (mirror)
                std::reverse_copy(in, in + w, dst);
            else
                std::copy(in, in + w, dst);
        }
        return;
    }
    // Stored (x, y) goes to column y (5, 8) or h-1-y (6, 7), row x (5, 6)
    // or w-1-x (7, 8).
    const bool backwards = orientation == 6 || orientation == 7;
    const bool bottomUp = orientation == 7 || orientation == 8;
    const Pixel *in[kStripRows];
    for (int r = 0; r < rows; ++r)
        in[r] = source(r);
    uchar *const bits = out.bits();
    const qsizetype line = out.bytesPerLine();
    // The run of pixels the strip fills in the upright row for stored column x.
    const int first = backwards ? h - y0 - rows : y0;
    auto run = [&](int x) {
        return reinterpret_cast<Pixel *>(bits + qsizetype(bottomUp ? w - 1 - x : x) * line) + first;
    };
    // Each run sits in another row, out of reach of the hardware's own
    // prefetching. 32-bit runs are streamed past the cache (they fill whole
    // lines, so none need reading first); others are asked for ahead.
    constexpr bool streamed = kStreamedStores && sizeof(Pixel) == 4;
    constexpr int kAhead = 12;
    const int runBytes = rows * int(sizeof(Pixel));
    for (int x = 0; x < w; ++x) {
        if (!streamed && x + kAhead < w) {
            const uchar *next = reinterpret_cast<const uchar *>(run(x + kAhead));
            for (int b = 0; b < runBytes; b += 64)
                __builtin_prefetch(next + b, 1);
            __builtin_prefetch(next + runBytes - 1, 1);
        }
        Pixel *dst = run(x);
        if (backwards)
            for (int r = 0; r < rows; ++r)
                put<streamed>(dst + rows - 1 - r, in[r][x]);
        else
            for (int r = 0; r < rows; ++r)
                put<streamed>(dst + r, in[r][x]);
    }
    if constexpr (streamed)
        storeFence();
}

} // namespace

int JpegCodec::scaleDenominator(QSize imageSize, QSize target)
{
    if (!target.isValid() || target.isEmpty() || imageSize.isEmpty())
        return 1;
    // Scale at which the picture fits into target.
    const double fit =
        std::min(double(target.width()) / imageSize.width(), double(target.height()) / imageSize.height());
    for (int denom : {8, 4, 2})
        if (1.0 / denom >= fit)
            return denom;
    return 1;
}

LoadResult JpegCodec::read(const uchar *data, qint64 size, const LoadOptions &options)
{
    LoadResult result;
    result.formatName = QStringLiteral("JPEG");
    // Everything the error path touches lives outside the setjmp frame.
    jpeg_decompress_struct cinfo;
    ErrorManager err{};
    QImage image;
    std::vector<uchar> row;
    std::vector<uchar> strip;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        result.image = QImage();
        if (!result.cancelled)
            result.error = jpegError(err);
        return result;
    }
    jpeg_create_decompress(&cinfo);
    // Cap libjpeg's own buffers (progressive files keep every coefficient).
    cinfo.mem->max_memory_to_use = 1536L * 1024 * 1024;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 14, 0xffff);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(err.message, sizeof err.message, "no image in the file");
        std::longjmp(err.jump, 1);
    }
    if (qint64(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
        jpeg_destroy_decompress(&cinfo);
        result.error = QString::fromLatin1(kPixelLimitMessage).arg(cinfo.image_width).arg(cinfo.image_height);
        return result;
    }
    // A camera's orientation tag: the rows are placed upright as they come.
    int orientation = 1;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m && orientation == 1; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            orientation = exifOrientation(m->data, m->data_length);
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(scaleDenominator(
        orientedSize(QSize(int(cinfo.image_width), int(cinfo.image_height)), orientation), options.targetSize));
    const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = gray ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_EXT_BGRA);
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    const QSize upright = orientedSize(QSize(w, h), orientation);
    const int pixelBytes = gray ? 1 : 4;
    image = newDecodeTarget(upright, gray ? QImage::Format_Indexed8 : QImage::Format_RGB32, pixelBytes);
    const bool turned = orientation != 1;
    const qsizetype stripStride = qsizetype(w) * pixelBytes;
    if (turned)
        strip.resize(size_t(stripStride) * kStripRows);
    if (image.isNull()) {
        std::snprintf(err.message, sizeof err.message, "not enough memory for %d x %d pixels", w, h);
        std::longjmp(err.jump, 1);
    }
    if (gray) {
        image.setColorTable(greyRamp());
    }
    // Adobe's CMYK JPEGs store the channels inverted.
    bool inverted = false;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 14 && m->data_length >= 5 && std::equal(m->data, m->data + 5, "Adobe"))
            inverted = true;
    if (cmyk)
        row.resize(size_t(w) * 4);
    int lastPercent = -1;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        if (options.progress) {
            const int percent = int(qint64(y) * 100 / h);
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!options.progress(percent)) {
                    result.cancelled = true;
                    jpeg_abort_decompress(&cinfo);
                    jpeg_destroy_decompress(&cinfo);
                    result.image = QImage();
                    return result;
                }
            }
        }
        // Upright rows are decoded straight into the picture; turned ones
        // into the strip first.
        const int count = std::min(turned ? kStripRows : 4, h - y);
        auto target = [&](int r) { return turned ? strip.data() + r * stripStride : image.scanLine(y + r); };
        if (cmyk) {
            for (int r = 0; r < count; ++r) {
                JSAMPROW rp = row.data();
                jpeg_read_scanlines(&cinfo, &rp, 1);
                cmykToRgb(row.data(), reinterpret_cast<QRgb *>(target(r)), w, inverted);
            }
        } else {
            JSAMPROW rows[kStripRows];
            for (int r = 0; r < count; ++r)
                rows[r] = target(r);
            for (int done = 0; done < count;) {
                const int got = int(jpeg_read_scanlines(&cinfo, rows + done, JDIMENSION(count - done)));
                if (got <= 0) {
                    std::snprintf(err.message, sizeof err.message, "the picture data stops early");
                    std::longjmp(err.jump, 1);
                }
                done += got;
            }
        }
        if (turned) {
            if (gray)
                placeStrip<uchar>(strip.data(), stripStride, count, y, w, h, orientation, image);
            else
                placeStrip<quint32>(strip.data(), stripStride, count, y, w, h, orientation, image);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (options.progress)
        options.progress(100);
    result.image = image;
    if (err.warnings > 0)
        result.warning = QString::fromLocal8Bit(err.firstWarning);
    return result;
}

bool JpegCodec::write(const QImage &source, QIODevice &out, int quality, int smoothing, bool gray, QString *error)
{
    jpeg_compress_struct cinfo;
    ErrorManager err{};
    DeviceDestination dest{};
    QImage image = gray ? source : source.convertToFormat(QImage::Format_RGB32);
    std::vector<uchar> row;
    if (gray) {
        if (image.format() != QImage::Format_Grayscale8)
            image = source.convertToFormat(QImage::Format_Grayscale8);
    }
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        if (error)
            *error = jpegError(err);
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest.device = &out;
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutputBuffer;
    dest.pub.term_destination = termDestination;
    cinfo.dest = &dest.pub;
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = gray ? 1 : 4;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    cinfo.smoothing_factor = std::clamp(smoothing, 0, 100);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rp = const_cast<uchar *>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &rp, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (dest.failed) {
        if (error)
            *error = QStringLiteral("JPEG: cannot write: %1").arg(out.errorString());
        return false;
    }
    return true;
}

} // namespace corvina
