#pragma once
// A synthetic picture with photo-like detail: colour ramps and fine
// texture, softened so JPEG compresses it as it would a photo.

#include "cvnview/viewer/imaging/ImageOps.h"

#include <QImage>

namespace corvina::bench {

inline QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
    }
    return ImageOps::blur(img, 2);
}

} // namespace corvina::bench
