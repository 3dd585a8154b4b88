#pragma once

#include "cvnview/viewer/imaging/ImageCodec.h"

namespace corvina {

// Decoding through ImageMagick (Magick++) for the formats Qt lacks or
// reads only in part. Resource limits keep hostile files bounded.
class MagickCodec {
public:
    // magick: ImageMagick's format name ("TGA", "PCX", "PCD", "WMF", ...).
    static LoadResult read(const uchar *data, qint64 size, const char *magick, int frame);
    // Size of the picture without decoding its pixels; invalid on failure.
    static QSize ping(const uchar *data, qint64 size, const char *magick);
    // Safe to call often; runs the one-time set-up.
    static void initialize();
};

} // namespace corvina
