#pragma once

#include <QIODevice>
#include <QImage>

namespace corvina {

// PNG through libpng directly: Qt cannot write Adam7 interlacing, and the
// zlib settings here are tuned for speed at a size close to other tools'.
class PngWriter {
public:
    // Palette pictures keep their palette at 1, 2, 4 or 8 bits (a 256-level
    // grey ramp is written as grey); others as RGB or RGBA.
    static bool write(const QImage &image, QIODevice &out, bool interlaced, QString *error);
};

} // namespace corvina
