#pragma once

#include <QIODevice>
#include <QImage>

namespace corvina {

// ZSoft PCX version 5, RLE: 1 bit, 4 planes of 1 bit (16 colours),
// 8 bits with the 256-colour palette at the end, or 3 planes of 8 bits.
class PcxWriter {
public:
    static bool write(const QImage &image, QIODevice &out, QString *error);
};

} // namespace corvina
