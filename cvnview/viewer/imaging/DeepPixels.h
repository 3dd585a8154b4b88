#pragma once

#include <QImage>

#include <cstdint>

namespace corvina {

// Interleaved 16-bit RGB or RGBA samples (native byte order) holding values
// 0..maxValue, brought to the kit's 8-bit RGB32 / ARGB32. The scaling is
// linear over the full code range with rounding: a 10- or 12-bit SDR
// picture keeps its look, and an HDR (PQ or HLG coded) one shows its coded
// values as they are, a flat but faithful rendition with no highlight
// clipping. Null when the picture cannot be allocated.
QImage deepToRgb32(const std::uint16_t *samples, qsizetype strideBytes, int width, int height, int maxValue,
                   bool alpha);

} // namespace corvina
