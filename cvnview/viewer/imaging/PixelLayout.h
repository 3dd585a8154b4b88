#pragma once

// The kit's picture layouts: true colour as ARGB32 (with alpha) or RGB32,
// greyscale as Indexed8 over the 256-step grey ramp.

#include <QImage>
#include <QList>

namespace corvina {

inline QImage toRgb32(const QImage &image)
{
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Entry i is qRgb(i, i, i).
inline const QList<QRgb> &greyRamp()
{
    static const QList<QRgb> ramp = [] {
        QList<QRgb> r(256);
        for (int i = 0; i < 256; ++i)
            r[i] = qRgb(i, i, i);
        return r;
    }();
    return ramp;
}

// A palette picture whose colour table is exactly the grey ramp.
inline bool isGreyRamp(const QImage &image)
{
    return image.colorTable() == greyRamp();
}

} // namespace corvina
