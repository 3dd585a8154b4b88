#pragma once

#include <QIODevice>
#include <QImage>

namespace corvina {

// Windows bitmap: 1, 4 or 8 bits with a palette, 24 bits, or 32 bits with
// an alpha mask (BITMAPV4HEADER) for pictures with transparency.
class BmpWriter {
public:
    static bool write(const QImage &image, QIODevice &out, QString *error);
};

} // namespace corvina
