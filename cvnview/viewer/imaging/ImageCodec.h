#pragma once

// Reading, header query and writing of the ten picture formats.
//
// Pictures are QImage: palette pictures stay Format_Indexed8 or Format_Mono
// with their colour table, everything else is Format_ARGB32 (with alpha) or
// Format_RGB32. All functions are thread-safe and never throw; failures come
// back as an error text.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvina {

// Largest picture the kit decodes or creates: 256 megapixels (1 GiB as
// 32-bit pixels). Larger pictures are refused with kPixelLimitMessage
// (arguments: width, height), before any pixel memory is taken.
inline constexpr qint64 kMaxImagePixels = 256LL * 1024 * 1024;
inline constexpr const char *kPixelLimitMessage =
    "Picture too large: %1 x %2 pixels is more than the limit of 256 megapixels";

// Header facts of a file, read without decoding the picture.
struct ImageInfo {
    bool ok = false;
    QString error; // set when !ok
    // "BMP", "JPEG", "GIF", "PNG", "PCX", "TIFF", "TGA", "WMF", "PCD", "ICO",
    // "CUR", "WebP", "HEIC", "AVIF", "JPEG XL"
    QString formatName;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // bits of one pixel as stored (24 for RGB, 32 with alpha, 8 for palette...)
    qint64 colors = 0; // palette entries, or 2^bitsPerPixel (capped at 2^24) without a palette
    QString compression; // "None", "RLE8", "LZW", "Deflate", "JPEG", "PackBits", "CCITT", ...
    int frameCount = 1; // GIF and WebP frames, TIFF pages, ICO entries
    // EXIF orientation (JPEG, TIFF, PNG eXIf, WebP) or JPEG XL's own, 1-8;
    // width and height are already those of the upright picture.
    int orientation = 1;
};

ImageInfo queryImageInfo(const QString &path);

struct LoadOptions {
    // When valid and smaller than the picture, the decoder may return a
    // smaller picture, still large enough to fill targetSize when fitted into
    // it with its aspect ratio kept: JPEG decodes at 1/2, 1/4 or 1/8 scale.
    // Invalid: full size.
    QSize targetSize;
    // -1: the first GIF frame or TIFF page, the best (largest, deepest) icon
    // entry; otherwise the index of the frame, page or icon entry.
    int pageOrFrame = -1;
    // Called with 0..100 while decoding; return false to cancel the load.
    std::function<bool(int percent)> progress;
};

struct LoadResult {
    QImage image; // null on failure or cancel
    QString error; // set when the image is null and not cancelled
    QString formatName; // as in ImageInfo
    // Set when the file is damaged but a picture was still made (a truncated
    // JPEG: the missing part is filled in); says what was wrong.
    QString warning;
    bool cancelled = false;
    bool ok() const { return !image.isNull(); }
};

LoadResult loadImage(const QString &path, const LoadOptions &options = {});

// Write options; the numbers are the item indexes of the conversion dialog.
enum ImageWriteRes : int {
    sAutoMatic = 0, // keep the picture's depth (true colour, or its palette)
    sMonoChrome = 1, // 1 bit, dithered
    sColor16 = 2, // 4 bit, own 16-colour palette, dithered
    sColor256 = 3, // 8 bit, own 256-colour palette, dithered
    sColorTrue = 4, // 24 bit
    sColorVga = 5, // 4 bit, the fixed 16 VGA system colours, dithered
    sJpegGray = 6, // 8-bit greyscale
};
enum TifSaveCompress : int {
    sNONE = 0,
    sCCITT = 1, // CCITT modified Huffman RLE (bilevel)
    sFAXCCITT3 = 2, // CCITT Group 3 fax (bilevel)
    sFAXCCITT4 = 3, // CCITT Group 4 fax (bilevel)
    sLZW = 4,
    sPACKBITS = 5,
};

struct WriteSettings {
    int imageWriteRes = sAutoMatic;
    int tifSaveCompress = sNONE;
    int jpegQuality = 80; // 0..100
    int jpegSmooth = 0; // 0..100, libjpeg's smoothing factor
    bool pngInterlaced = false; // Adam7
};

// The seven formats written, in the order the conversion dialog lists them:
// "BMP", "JPG", "GIF", "PNG", "PCX", "TIF", "TGA" (also accepted: "JPEG",
// "TIFF", "TARGA", any case).
const QStringList &writableFormats();
// ".bmp", ".jpg", ... for a format name; empty when unknown.
QString extensionForFormat(const QString &format);

// Writes the picture to a temporary file in the target's folder and renames
// it over the target, so a failed save never leaves a truncated file and
// never destroys an existing target.
bool saveImage(const QImage &image, const QString &path, const QString &format, const WriteSettings &settings,
               QString *error = nullptr);

} // namespace corvina
