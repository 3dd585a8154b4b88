/*
 * Converts rows of 16-bit samples to an 8-bit RGB32 or ARGB32 image through a lookup table built
 * once per call. It returns a null image for a non-positive maxValue or a failed allocation.
 */
#include "cvnview/viewer/imaging/DeepPixels.h"

#include <algorithm>
#include <vector>

namespace corvina {

QImage deepToRgb32(const std::uint16_t *samples, qsizetype strideBytes, int width, int height, int maxValue, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull() || maxValue <= 0)
        return {};
    // A table beats a division per sample.
    std::vector<uchar> to8(std::size_t(maxValue) + 1);
    for (int v = 0; v <= maxValue; ++v)
        to8[std::size_t(v)] = uchar((v * 255 + maxValue / 2) / maxValue);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const auto *in =
            reinterpret_cast<const std::uint16_t *>(reinterpret_cast<const uchar *>(samples) + y * strideBytes);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += channels) {
            // Out-of-range samples (a damaged stream) are clamped.
            auto at = [&](int c) { return to8[std::min<std::size_t>(in[c], std::size_t(maxValue))]; };
            out[x] = qRgba(at(0), at(1), at(2), alpha ? at(3) : 255);
        }
    }
    return image;
}

} // namespace corvina
