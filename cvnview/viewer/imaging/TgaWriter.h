#pragma once

#include <QIODevice>
#include <QImage>

namespace corvina {

// Truevision Targa 2.0, uncompressed, top-left origin: colour-mapped
// (8-bit index), grey (8 bit) or true colour (24, or 32 with alpha).
class TgaWriter {
public:
    static bool write(const QImage &image, QIODevice &out, QString *error);
};

} // namespace corvina
