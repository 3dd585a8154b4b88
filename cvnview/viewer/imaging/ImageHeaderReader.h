#pragma once

#include "cvnview/viewer/imaging/ImageCodec.h"

namespace corvina {

// Hand-written header parsers for the ten formats, and the header readers of
// libwebp, libheif and libjxl for the newer ones: the header query runs on
// every selection change, so it reads a few bytes of a mapped file and
// never decodes pixels.
class ImageHeaderReader {
public:
    enum Format { Unknown, Bmp, Jpeg, Gif, Png, Pcx, Tiff, Tga, Wmf, Pcd, Ico, Cur, Webp, Heic, Avif, Jxl };

    struct Header {
        ImageInfo info;
        Format format = Unknown;
        int bestEntry = 0; // ICO/CUR: index of the largest, deepest entry
    };

    // Parses data (the whole file, or its first bytes); suffix (lower case,
    // no dot) settles Targa, which has no signature.
    static Header parse(const uchar *data, qint64 size, const QString &suffix);
    static Format detect(const uchar *data, qint64 size, const QString &suffix);
    static QString formatName(Format format);
    // Checks a BMP's pixel data against its header before decoding: the
    // data is present, RLE runs stay inside the picture, bit fields are
    // sane. Empty when good, else the reason.
    static QString checkBmpData(const uchar *data, qint64 size);
};

} // namespace corvina
