/*
 * Loads a picture file into the kit's layouts and saves one in a chosen target format. loadImage
 * maps the file and lets ImageHeaderReader identify it and give its size, which is checked against
 * the pixel limit. It then picks a decoder per format (the kit's own codecs, Qt's QImageReader or
 * ImageMagick, some with a fallback), normalizes the layout, applies EXIF orientation where the
 * decoder did not, and rejects bad palette indexes. saveImage brings a picture to the depth the
 * settings and target ask for, then hands it to that format's writer through a QSaveFile that is
 * committed only on success.
 */
#include "cvnview/viewer/imaging/ImageCodec.h"

#include "cvnview/viewer/imaging/BmpWriter.h"
#include "cvnview/viewer/imaging/ExifOrientation.h"
#include "cvnview/viewer/imaging/GifWriter.h"
#include "cvnview/viewer/imaging/HeifCodec.h"
#include "cvnview/viewer/imaging/ImageHeaderReader.h"
#include "cvnview/viewer/imaging/ImageOps.h"
#include "cvnview/viewer/imaging/JpegCodec.h"
#include "cvnview/viewer/imaging/JxlCodec.h"
#include "cvnview/viewer/imaging/MagickCodec.h"
#include "cvnview/viewer/imaging/PaletteQuantizer.h"
#include "cvnview/viewer/imaging/PcxReader.h"
#include "cvnview/viewer/imaging/PcxWriter.h"
#include "cvnview/viewer/imaging/PngWriter.h"
#include "cvnview/viewer/imaging/PixelLayout.h"
#include "cvnview/viewer/imaging/TgaReader.h"
#include "cvnview/viewer/imaging/TgaWriter.h"
#include "cvnview/viewer/imaging/TiffWriter.h"
#include "cvnview/viewer/imaging/WebpCodec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace corvina {

namespace {

using Format = ImageHeaderReader::Format;

// The kit's own layouts: palette pictures as Indexed8 or Mono, the rest
// as ARGB32 or RGB32.
QImage normalize(QImage image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_Invalid: return image;
    case QImage::Format_MonoLSB: return image.convertToFormat(QImage::Format_Mono);
    // 16-bit grey is first cut to 8 bits, then falls through. The grey values are copied unchanged
    // as indexes into the greyRamp table.
    case QImage::Format_Grayscale16: image = image.convertToFormat(QImage::Format_Grayscale8); [[fallthrough]];
    case QImage::Format_Grayscale8: {
        QImage out(image.size(), QImage::Format_Indexed8);
        // A failed allocation returns a null image for the caller to catch.
        if (out.isNull())
            return out;
        out.setColorTable(greyRamp());
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(image.constScanLine(y), image.width(), out.scanLine(y));
        // The new image does not carry the source resolution, so it is copied over.
        out.setDotsPerMeterX(image.dotsPerMeterX());
        out.setDotsPerMeterY(image.dotsPerMeterY());
        return out;
    }
    default: return toRgb32(image);
    }
}

QString qtError(const QImageReader &reader, const QString &format)
{
    return QStringLiteral("%1: %2").arg(format, reader.errorString());
}

// frame selects an image within the file. With sequential set, earlier frames are read and dropped
// rather than jumped over.
LoadResult readWithQt(const QByteArray &bytes, const char *qtFormat, const QString &name, int frame, bool sequential)
{
    LoadResult result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat);
    // Megabytes for the largest picture allowed, at 16 bits a channel.
    reader.setAllocationLimit(int(kMaxImagePixels * 8 / (1024 * 1024)) + 1);
    if (frame > 0) {
        if (sequential) {
            // GIF frames are decoded in turn: each builds on the one before.
            for (int i = 0; i < frame; ++i) {
                if (reader.read().isNull()) {
                    result.error = QStringLiteral("%1: no frame %2").arg(name).arg(frame);
                    return result;
                }
            }
        } else if (!reader.jumpToImage(frame)) {
            result.error = QStringLiteral("%1: no image %2 in the file").arg(name).arg(frame);
            return result;
        }
    }
    QImage image;
    if (!reader.read(&image)) {
        result.error = qtError(reader, name);
        return result;
    }
    result.image = image;
    return result;
}

const char *magickName(Format f)
{
    // Gives ImageMagick's format name, or an empty name for formats loadImage never sends there.
    switch (f) {
    case Format::Bmp: return "BMP";
    case Format::Tiff: return "TIFF";
    case Format::Tga: return "TGA";
    case Format::Pcx: return "PCX";
    case Format::Pcd: return "PCD";
    case Format::Wmf: return "WMF";
    case Format::Ico: return "ICO";
    case Format::Cur: return "CUR";
    case Format::Gif: return "GIF";
    case Format::Png: return "PNG";
    default: return "";
    }
}

bool pngHasTransparentColor(const uchar *d, qint64 n)
{
    // Chunks start after the 8-byte signature. Each chunk is a big-endian length, a 4-byte type,
    // the data and a 4-byte CRC, hence the step of 12 + len.
    qint64 pos = 8;
    while (pos + 8 <= n) {
        const quint32 len =
            (quint32(d[pos]) << 24) | (quint32(d[pos + 1]) << 16) | (quint32(d[pos + 2]) << 8) | quint32(d[pos + 3]);
        if (std::memcmp(d + pos + 4, "tRNS", 4) == 0)
            return true;
        // tRNS must come before the image data, so the scan stops at the first IDAT.
        if (std::memcmp(d + pos + 4, "IDAT", 4) == 0)
            return false;
        pos += 12 + qint64(len);
    }
    return false;
}

// Every pixel of a palette picture must name an entry of its palette.
bool paletteIndexesValid(const QImage &image)
{
    // Mono pictures and full 256-entry palettes cannot hold an index outside the palette.
    if (image.format() != QImage::Format_Indexed8 || image.colorCount() >= 256)
        return true;
    const int n = image.colorCount();
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (line[x] >= n)
                return false;
    }
    return true;
}

enum class Target { None, Bmp, Jpg, Gif, Png, Pcx, Tif, Tga };

Target targetOf(const QString &format)
{
    // Case, spaces and dots are ignored, so ".tif" and "TIFF " both give Tif.
    const QString f = format.trimmed().toUpper().remove(QLatin1Char('.'));
    if (f == u"BMP")
        return Target::Bmp;
    if (f == u"JPG" || f == u"JPEG")
        return Target::Jpg;
    if (f == u"GIF")
        return Target::Gif;
    if (f == u"PNG")
        return Target::Png;
    if (f == u"PCX")
        return Target::Pcx;
    if (f == u"TIF" || f == u"TIFF")
        return Target::Tif;
    if (f == u"TGA" || f == u"TARGA")
        return Target::Tga;
    return Target::None;
}

bool isPaletteImage(const QImage &image)
{
    // Depth 1 covers Mono as well as Indexed8.
    return image.format() == QImage::Format_Indexed8 || image.depth() == 1;
}

} // namespace

LoadResult loadImage(const QString &path, const LoadOptions &options)
{
    MagickCodec::initialize(); // settles the shared libtiff handlers first
    LoadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return result;
    }
    const qint64 size = file.size();
    if (size <= 0) {
        result.error = QStringLiteral("Empty file");
        return result;
    }
    // Files over 2 GiB are refused before any mapping or reading.
    if (size > (qint64(1) << 31)) {
        result.error = QStringLiteral("File too large: %1 bytes").arg(size);
        return result;
    }
    // Decoders read straight from the mapped file, without a copy.
    QByteArray bytes;
    // The QByteArray wraps the mapping without owning it. data stays valid only while file is
    // open, which lasts until this function returns.
    if (const uchar *map = file.map(0, size))
        bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(map), qsizetype(size));
    else
        bytes = file.readAll();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 length = bytes.size();

    const ImageHeaderReader::Header header = ImageHeaderReader::parse(data, length, QFileInfo(path).suffix().toLower());
    result.formatName = header.info.formatName;
    if (!header.info.ok) {
        result.error = header.info.error;
        return result;
    }
    // The product is taken in 64 bits so that two large sides cannot wrap, and it is checked
    // before any decoder allocates.
    if (qint64(header.info.width) * header.info.height > kMaxImagePixels) {
        result.error = QString::fromLatin1(kPixelLimitMessage).arg(header.info.width).arg(header.info.height);
        return result;
    }
    // A progress callback that returns false ends the load as cancelled, not as an error.
    if (options.progress && !options.progress(0)) {
        result.cancelled = true;
        return result;
    }

    // A negative value means no page or frame was chosen. Most paths then use 0, while ICO and CUR
    // fall back to the header's best entry.
    const int frame = options.pageOrFrame;
    LoadResult decoded;
    switch (header.format) {
    case Format::Jpeg: decoded = JpegCodec::read(data, length, options); break;
    case Format::Png:
        // Qt drops the transparent colour of 16-bit grey and RGB files.
        if (header.info.bitsPerPixel >= 16 && pngHasTransparentColor(data, length))
            decoded = MagickCodec::read(data, length, "PNG", 0);
        else
            decoded = readWithQt(bytes, "png", result.formatName, 0, false);
        break;
    case Format::Gif: decoded = readWithQt(bytes, "gif", result.formatName, std::max(frame, 0), true); break;
    case Format::Bmp: {
        const QString bad = ImageHeaderReader::checkBmpData(data, length);
        if (!bad.isEmpty()) {
            decoded.error = bad;
            break;
        }
        // Qt widens 5-bit fields by shifting only; ImageMagick scales them.
        if (header.info.bitsPerPixel == 16)
            decoded = MagickCodec::read(data, length, "BMP", 0);
        if (decoded.image.isNull())
            decoded = readWithQt(bytes, "bmp", result.formatName, 0, false);
        // Qt refuses some valid variants (OS/2 bitmaps, odd bit fields).
        if (decoded.image.isNull()) {
            // In each fallback here, the first decoder's result and error are kept when the second
            // one also fails.
            LoadResult second = MagickCodec::read(data, length, "BMP", 0);
            if (!second.image.isNull())
                decoded = second;
        }
        break;
    }
    case Format::Tiff: {
        // TIFF goes to Qt first, with ImageMagick as the fallback for the same page.
        decoded = readWithQt(bytes, "tiff", result.formatName, std::max(frame, 0), false);
        if (decoded.image.isNull()) {
            LoadResult second = MagickCodec::read(data, length, "TIFF", std::max(frame, 0));
            if (!second.image.isNull())
                decoded = second;
        }
        break;
    }
    case Format::Ico:
    case Format::Cur: {
        // ImageMagick applies the AND mask of 24-bit entries and the alpha of
        // 32-bit ones as drawn; Qt's reader does neither fully.
        const int index = frame >= 0 ? frame : header.bestEntry;
        const char *magick = header.format == Format::Ico ? "ICO" : "CUR";
        decoded = MagickCodec::read(data, length, magick, index);
        if (decoded.image.isNull()) {
            LoadResult second =
                readWithQt(bytes, header.format == Format::Ico ? "ico" : "cur", result.formatName, index, false);
            if (!second.image.isNull())
                decoded = second;
        }
        break;
    }
    case Format::Tga: decoded = TgaReader::read(data, length); break;
    case Format::Pcx: decoded = PcxReader::read(data, length); break;
    case Format::Pcd:
    case Format::Wmf: decoded = MagickCodec::read(data, length, magickName(header.format), std::max(frame, 0)); break;
    // WebP turns its own pictures upright, as JPEG does.
    case Format::Webp: decoded = WebpCodec::read(data, length, options, header.info.orientation); break;
    case Format::Heic:
    case Format::Avif: decoded = HeifCodec::read(data, length, options); break;
    case Format::Jxl: decoded = JxlCodec::read(data, length, options); break;
    case Format::Unknown: break;
    }
    // A cancellation inside a decoder is passed on as such, with no error text.
    if (decoded.cancelled) {
        result.cancelled = true;
        return result;
    }
    if (decoded.image.isNull()) {
        // A decoder that fails without a message gets a generic one naming the format.
        result.error =
            decoded.error.isEmpty() ? QStringLiteral("%1: cannot decode").arg(result.formatName) : decoded.error;
        return result;
    }
    result.image = normalize(decoded.image);
    // The JPEG decoder turns its own pictures upright (it picks its scale by
    // the upright size); TIFF's first page and PNG are turned here.
    if (header.info.orientation != 1 && (header.format == Format::Png || (header.format == Format::Tiff && frame <= 0)))
        result.image = orientImage(result.image, header.info.orientation);
    result.warning = decoded.warning;
    // A bad index fails the whole load, and the already decoded picture is dropped.
    if (!paletteIndexesValid(result.image)) {
        result.image = QImage();
        result.error = QStringLiteral("%1: colour index outside the palette").arg(result.formatName);
        return result;
    }
    // Detach from the mapping before the file closes.
    if (result.image.constBits() == reinterpret_cast<const uchar *>(bytes.constData()))
        result.image = result.image.copy();
    // The copy above can fail for lack of memory.
    if (result.image.isNull()) {
        result.error =
            QStringLiteral("Not enough memory for %1 x %2 pixels").arg(header.info.width).arg(header.info.height);
        return result;
    }
    // The callback's return value is ignored here, as the work is done.
    if (options.progress)
        options.progress(100);
    return result;
}

const QStringList &writableFormats()
{
    // Built once. The order matches the Target values targetOf returns.
    static const QStringList formats = {QStringLiteral("BMP"), QStringLiteral("JPG"), QStringLiteral("GIF"),
                                        QStringLiteral("PNG"), QStringLiteral("PCX"), QStringLiteral("TIF"),
                                        QStringLiteral("TGA")};
    return formats;
}

QString extensionForFormat(const QString &format)
{
    // Gives the extension with its leading dot, or an empty string for a name targetOf does not
    // know.
    switch (targetOf(format)) {
    case Target::Bmp: return QStringLiteral(".bmp");
    case Target::Jpg: return QStringLiteral(".jpg");
    case Target::Gif: return QStringLiteral(".gif");
    case Target::Png: return QStringLiteral(".png");
    case Target::Pcx: return QStringLiteral(".pcx");
    case Target::Tif: return QStringLiteral(".tif");
    case Target::Tga: return QStringLiteral(".tga");
    case Target::None: break;
    }
    return {};
}

bool saveImage(const QImage &image, const QString &path, const QString &format, const WriteSettings &settings,
               QString *error)
{
    // Stores the message when error is given and always returns false, so each check can return it
    // directly.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const Target target = targetOf(format);
    if (target == Target::None)
        return fail(QStringLiteral("Unknown target format %1").arg(format));
    if (image.isNull())
        return fail(QStringLiteral("No picture to save"));
    const int res = settings.imageWriteRes;
    // Both settings are checked against their enum ranges before any work is done.
    if (res < sAutoMatic || res > sJpegGray)
        return fail(QStringLiteral("Unknown save resolution %1").arg(res));
    if (settings.tifSaveCompress < sNONE || settings.tifSaveCompress > sPACKBITS)
        return fail(QStringLiteral("Unknown TIFF compression %1").arg(settings.tifSaveCompress));

    // Bring the picture to the depth the setting and the format ask for.
    QImage picture = normalize(image);
    bool grayJpeg = false;
    switch (target) {
    case Target::Jpg:
        // Grey JPEG is used when asked for, or, in automatic mode, when the picture is a palette
        // picture whose palette is grey. Other explicit resolutions reduce colours first. The
        // result is then flattened on white, since JPEG has no alpha.
        grayJpeg = res == sJpegGray || (res == sAutoMatic && isPaletteImage(picture) && ImageOps::isGrayscale(picture));
        if (res != sAutoMatic && res != sJpegGray)
            picture = ImageOps::reduceColors(picture, res);
        picture = ImageOps::flattenOnWhite(picture);
        break;
    case Target::Gif:
        picture = ImageOps::reduceColors(picture, res);
        // GIF needs a palette. If reduceColors left true colour, the picture is quantized to at
        // most 256 entries.
        if (!isPaletteImage(picture))
            picture = PaletteQuantizer::toPalette(picture, 256, true);
        break;
    case Target::Tif: {
        const int c = settings.tifSaveCompress;
        // The CCITT and fax compressions force a monochrome picture, whatever resolution was set.
        if (c == sCCITT || c == sFAXCCITT3 || c == sFAXCCITT4)
            picture = ImageOps::reduceColors(picture, sMonoChrome);
        else
            picture = ImageOps::reduceColors(picture, res);
        break;
    }
    // PCX is reduced first, then flattened on white.
    case Target::Pcx: picture = ImageOps::flattenOnWhite(ImageOps::reduceColors(picture, res)); break;
    default: picture = ImageOps::reduceColors(picture, res); break;
    }
    // A null picture from any preparation step is reported as a memory failure.
    if (picture.isNull())
        return fail(QStringLiteral("Not enough memory to prepare the picture"));

    MagickCodec::initialize();
    // QSaveFile writes elsewhere until commit, so a failed save never replaces an existing file.
    // cancelWriting discards the partial data.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    QString why;
    bool ok = false;
    // errno is cleared so that a nonzero value afterwards comes from this write.
    errno = 0;
    switch (target) {
    case Target::Bmp: ok = BmpWriter::write(picture, file, &why); break;
    case Target::Jpg:
        ok = JpegCodec::write(picture, file, settings.jpegQuality, settings.jpegSmooth, grayJpeg, &why);
        break;
    case Target::Gif: ok = GifWriter::write(picture, file, &why); break;
    case Target::Png: ok = PngWriter::write(picture, file, settings.pngInterlaced, &why); break;
    case Target::Pcx: ok = PcxWriter::write(picture, file, &why); break;
    case Target::Tif: ok = TiffWriter::write(picture, file, settings.tifSaveCompress, &why); break;
    case Target::Tga: ok = TgaWriter::write(picture, file, &why); break;
    case Target::None: break;
    }
    // errno is captured at once, before later calls can change it.
    const int writeErrno = errno;
    if (!ok) {
        // The file's own text for a failed flush is often "Unknown error";
        // the failing write's errno says why (a full disk, say).
        if (file.error() != QFileDevice::NoError) {
            const QString reason =
                writeErrno != 0 ? QString::fromLocal8Bit(std::strerror(writeErrno)) : file.errorString();
            why = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        }
        file.cancelWriting();
        return fail(why);
    }
    // Commit can still fail when the data is flushed or moved into place, so it is checked too.
    if (!file.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace corvina
