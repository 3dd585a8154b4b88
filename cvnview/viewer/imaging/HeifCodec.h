#pragma once

#include "cvnview/viewer/imaging/ImageCodec.h"

namespace corvina {

// HEIF pictures through libheif: HEIC (HEVC coded) and AVIF (AV1 coded).
// The primary image is shown, never the embedded thumbnail; its rotation
// and mirroring boxes are applied by libheif, and a camera's EXIF
// orientation only when the file has no such boxes.
class HeifCodec {
public:
    enum Kind { NotHeif, Heic, Avif };
    // From the ftyp box: the major brand, then the compatible ones.
    static Kind kindOf(const uchar *data, qint64 size);
    // Size, depth and coding from the boxes, without decoding.
    static bool parseHeader(const uchar *data, qint64 size, ImageInfo &info);
    static LoadResult read(const uchar *data, qint64 size, const LoadOptions &options);
};

} // namespace corvina
