#pragma once

#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QIODevice>

namespace corvina {

// JPEG through libjpeg-turbo directly: Qt's plugin has no smoothing,
// no progress and decodes through an extra copy.
class JpegCodec {
public:
    // Decodes a JPEG held in memory. Scaled decoding (1/2, 1/4, 1/8) when
    // options.targetSize asks for a smaller picture; RGB32, or Indexed8 with
    // grey levels for a greyscale file.
    static LoadResult read(const uchar *data, qint64 size, const LoadOptions &options);
    // quality 0..100, smoothing 0..100; gray writes one channel.
    static bool write(const QImage &image, QIODevice &out, int quality, int smoothing, bool gray, QString *error);
    // 1, 2, 4 or 8: the largest reduction whose result still fits target
    // at full quality when the picture is fitted into it.
    static int scaleDenominator(QSize imageSize, QSize target);
};

} // namespace corvina
