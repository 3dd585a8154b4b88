/*
 * Writes a QImage as a single-directory TIFF through libtiff onto a QIODevice. Static callbacks
 * adapt the device to libtiff's client I/O, and a thread-local string collects libtiff's error
 * text so write can report it. write maps the pixel format to bits per sample, samples per pixel
 * and a photometric interpretation, then sets the tags and an optional colour map. It converts
 * each row into libtiff's layout and writes it scanline by scanline before closing the directory.
 * installErrorHandlers swaps libtiff's process-wide message handlers for these.
 */
#include "cvnview/viewer/imaging/TiffWriter.h"

#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/PixelLayout.h"

#include <tiffio.h>

#include <cstdarg>
#include <vector>

namespace corvina {

namespace {

tsize_t readProc(thandle_t h, tdata_t buf, tsize_t size)
{
    return tsize_t(static_cast<QIODevice *>(h)->read(static_cast<char *>(buf), qint64(size)));
}
tsize_t writeProc(thandle_t h, tdata_t buf, tsize_t size)
{
    return tsize_t(static_cast<QIODevice *>(h)->write(static_cast<const char *>(buf), qint64(size)));
}
// whence arrives as SEEK_SET, SEEK_CUR or SEEK_END, and the offset is made absolute before
// seeking.
toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    auto *d = static_cast<QIODevice *>(h);
    qint64 pos = qint64(off);
    if (whence == SEEK_CUR)
        pos += d->pos();
    else if (whence == SEEK_END)
        pos += d->size();
    if (pos > d->size()) {
        // libtiff may seek past the end before writing; fill the gap.
        d->seek(d->size());
        d->write(QByteArray(pos - d->size(), '\0'));
    }
    // An offset of -1 signals a failed seek to libtiff.
    return d->seek(pos) ? toff_t(pos) : toff_t(-1);
}
// The device belongs to the caller, so closing leaves it open.
int closeProc(thandle_t)
{
    return 0;
}
toff_t sizeProc(thandle_t h)
{
    return toff_t(static_cast<QIODevice *>(h)->size());
}
// Returning 0 declines memory mapping, so libtiff falls back to read and seek.
int mapProc(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t) { }

// Being per thread, pictures written on different threads keep their own messages. write clears it
// before each picture.
thread_local QString lastTiffError;

void errorHandler(thandle_t, const char *module, const char *fmt, va_list ap)
{
    char buf[512];
    // The formatted message is cut to fit the 512-byte buffer.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    lastTiffError =
        QStringLiteral("%1: %2").arg(QString::fromLatin1(module ? module : "TIFF"), QString::fromLocal8Bit(buf));
}
void warningHandler(thandle_t, const char *, const char *, va_list) { }

bool isBlackWhite(const QImage &image)
{
    return image.colorCount() == 2 && image.color(0) == qRgb(0, 0, 0) && image.color(1) == qRgb(255, 255, 255);
}

} // namespace

// The plain handlers are cleared too, because libtiff calls those alongside the extended ones.
void TiffWriter::installErrorHandlers()
{
    TIFFSetErrorHandlerExt(errorHandler);
    TIFFSetWarningHandlerExt(warningHandler);
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

bool TiffWriter::write(const QImage &source, QIODevice &out, int compression, QString *error)
{
    lastTiffError.clear();
    QImage image = source;
    // libtiff's default fill order puts the most significant bit first, as Format_Mono does, so
    // LSB pictures are reordered.
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    const bool fax = compression == sCCITT || compression == sFAXCCITT3 || compression == sFAXCCITT4;
    if (fax && image.format() != QImage::Format_Mono) {
        if (error)
            *error = QStringLiteral("TIFF: CCITT compression needs a bilevel picture");
        return false;
    }
    TIFF *tif =
        TIFFClientOpen("corvina", "w", &out, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc);
    if (!tif) {
        if (error)
            *error = QStringLiteral("TIFF: cannot write: %1").arg(lastTiffError);
        return false;
    }
    const int w = image.width(), h = image.height();
    const bool mono = image.format() == QImage::Format_Mono;
    const bool indexed = image.format() == QImage::Format_Indexed8;
    const bool grey = indexed && isGreyRamp(image);
    bool alpha = false;
    if (!mono && !indexed) {
        alpha = image.hasAlphaChannel();
        image = toRgb32(image);
    }
    int bps = 8, spp = 1, photometric;
    // Fax pictures are stored white-is-zero, as fax readers expect.
    const bool zeroIsLighter = mono && image.colorCount() >= 2 && qGray(image.color(0)) > qGray(image.color(1));
    const bool blackWhite = mono
        && (isBlackWhite(image)
            || (image.colorCount() == 2 && image.color(0) == qRgb(255, 255, 255) && image.color(1) == qRgb(0, 0, 0)));
    // CCITT output is white-is-zero, so a picture whose bit 0 is the darker colour has every bit
    // flipped.
    const bool invertBits = fax && !zeroIsLighter;
    if (mono && (fax || blackWhite)) {
        bps = 1;
        photometric = (fax || zeroIsLighter) ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    } else if (mono) {
        bps = 1;
        photometric = PHOTOMETRIC_PALETTE;
    } else if (grey) {
        photometric = PHOTOMETRIC_MINISBLACK;
    } else if (indexed) {
        // Up to 16 colours fit in 4-bit indices, which halves the data.
        bps = image.colorCount() <= 16 ? 4 : 8;
        photometric = PHOTOMETRIC_PALETTE;
    } else {
        spp = alpha ? 4 : 3;
        photometric = PHOTOMETRIC_RGB;
    }
    static const uint16_t codes[] = {COMPRESSION_NONE,      COMPRESSION_CCITTRLE, COMPRESSION_CCITTFAX3,
                                     COMPRESSION_CCITTFAX4, COMPRESSION_LZW,      COMPRESSION_PACKBITS};
    // The compression value indexes this table; anything outside 0 to 5 falls back to no
    // compression.
    const uint16_t code = codes[(compression >= 0 && compression <= 5) ? compression : 0];
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bps));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, code);
    if (code == COMPRESSION_CCITTFAX3)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, uint32_t(0));
    // Horizontal differencing is set for LZW only with 8-bit samples, never for 1-bit or 4-bit
    // data.
    if (code == COMPRESSION_LZW && bps == 8)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0f);
    std::vector<uint16_t> red, green, blue;
    if (photometric == PHOTOMETRIC_PALETTE) {
        // The colour map gets 2^bps entries per channel, and unused entries stay zero. 8-bit
        // channels become 16-bit by multiplying by 257, so 255 becomes 65535.
        const size_t n = size_t(1) << bps;
        red.assign(n, 0);
        green.assign(n, 0);
        blue.assign(n, 0);
        for (int i = 0; i < image.colorCount() && size_t(i) < n; ++i) {
            const QRgb c = image.color(i);
            red[size_t(i)] = uint16_t(qRed(c) * 257);
            green[size_t(i)] = uint16_t(qGreen(c) * 257);
            blue[size_t(i)] = uint16_t(qBlue(c) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    const tsize_t lineSize = TIFFScanlineSize(tif);
    // The buffer has at least one byte, so data() stays valid even when the scanline size is
    // reported as zero.
    std::vector<uchar> row(size_t(std::max<tsize_t>(lineSize, 1)));
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        const uchar *s = image.constScanLine(y);
        if (bps == 1) {
            for (tsize_t i = 0; i < lineSize; ++i)
                row[size_t(i)] = invertBits ? uchar(~s[i]) : s[i];
        } else if (bps == 4) {
            std::fill(row.begin(), row.end(), 0);
            // Two pixels share each byte, the even one in the high nibble: indices 3 then 10 pack
            // to 0x3A.
            for (int x = 0; x < w; ++x)
                row[size_t(x / 2)] |= uchar((s[x] & 15) << ((x & 1) ? 0 : 4));
        } else if (spp == 1) {
            std::copy(s, s + w, row.begin());
        } else {
            const auto *p = reinterpret_cast<const QRgb *>(s);
            for (int x = 0; x < w; ++x) {
                uchar *d = row.data() + size_t(x) * size_t(spp);
                d[0] = uchar(qRed(p[x]));
                d[1] = uchar(qGreen(p[x]));
                d[2] = uchar(qBlue(p[x]));
                if (spp == 4)
                    d[3] = uchar(qAlpha(p[x]));
            }
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    if (ok)
        ok = TIFFWriteDirectory(tif) == 1;
    // Runs whether or not writing succeeded, so libtiff's state is released on both paths.
    TIFFClose(tif);
    if (!ok) {
        if (error)
            *error = QStringLiteral("TIFF: cannot write: %1")
                         .arg(lastTiffError.isEmpty() ? out.errorString() : lastTiffError);
        return false;
    }
    return true;
}

} // namespace corvina
