#pragma once

#include <QImage>
#include <QList>

namespace corvina {

// Colour reduction for the palette write settings: median cut for the
// picture's own palette, Floyd-Steinberg error diffusion for dithering.
class PaletteQuantizer {
public:
    // Format_Mono, colour table {black, white}.
    static QImage toMonochrome(const QImage &image, bool dither);
    // Indexed8 with at most maxColors entries. A picture that already has
    // that few colours keeps them exactly (no dithering); pixels with alpha
    // below 128 share one fully transparent entry.
    static QImage toPalette(const QImage &image, int maxColors, bool dither);
    // Indexed8 with exactly the given palette (alpha is ignored).
    static QImage toFixedPalette(const QImage &image, const QList<QRgb> &palette, bool dither);
    // Indexed8 with the 256 grey levels.
    static QImage toGrayscale(const QImage &image);
};

} // namespace corvina
