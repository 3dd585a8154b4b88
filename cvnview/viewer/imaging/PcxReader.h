#pragma once

#include "cvnview/viewer/imaging/ImageCodec.h"

namespace corvina {

// ZSoft PCX decoder: 1, 2, 4 and 8 bits, 1 to 4 planes. ImageMagick's
// reader takes the header palette of monochrome files (inverting many)
// and has no grey fallback for 8-bit files without a palette.
class PcxReader {
public:
    static LoadResult read(const uchar *data, qint64 size);
};

} // namespace corvina
