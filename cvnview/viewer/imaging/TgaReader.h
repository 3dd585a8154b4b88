#pragma once

#include "cvnview/viewer/imaging/ImageCodec.h"

namespace corvina {

// Truevision Targa decoder: colour-mapped, true colour and grey, plain or
// RLE, all four origins, alpha from the attribute bits. Neither Qt's nor
// ImageMagick's reader honours every origin and attribute layout.
class TgaReader {
public:
    static LoadResult read(const uchar *data, qint64 size);
};

} // namespace corvina
