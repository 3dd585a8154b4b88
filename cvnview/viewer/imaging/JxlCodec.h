#pragma once

#include "cvnview/viewer/imaging/ImageCodec.h"

namespace corvina {

// JPEG XL through libjxl, on all cores. The codestream's orientation is
// applied by the decoder; the first frame of an animation is the picture.
class JxlCodec {
public:
    static bool isJxl(const uchar *data, qint64 size);
    // Size (upright), depth and orientation from the basic info only.
    static bool parseHeader(const uchar *data, qint64 size, ImageInfo &info);
    static LoadResult read(const uchar *data, qint64 size, const LoadOptions &options);
};

} // namespace corvina
