#include "cvnview/viewer/imaging/JpegCodec.h"

#include "cvnview/viewer/imaging/ExifOrientation.h"

#include "cvnview/viewer/imaging/PixelLayout.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <vector>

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
    // A camera's orientation tag: the picture is turned upright after decoding.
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
    image = QImage(w, h, gray ? QImage::Format_Indexed8 : QImage::Format_RGB32);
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
        if (cmyk) {
            JSAMPROW rp = row.data();
            jpeg_read_scanlines(&cinfo, &rp, 1);
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                int c = row[x * 4], m = row[x * 4 + 1], ye = row[x * 4 + 2], k = row[x * 4 + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
            }
        } else {
            JSAMPROW rows[4];
            int n = 0;
            for (; n < 4 && y + n < h; ++n)
                rows[n] = image.scanLine(y + n);
            jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (options.progress)
        options.progress(100);
    result.image = orientImage(image, orientation);
    if (result.image.isNull() && !image.isNull())
        result.error = QStringLiteral("Not enough memory to turn the picture upright");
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
