#pragma once

#include <QIODevice>
#include <QImage>

namespace corvina {

// GIF89a with our own LZW coder (Qt writes no GIF). The picture must be
// Format_Mono or Format_Indexed8; a palette entry with alpha 0 becomes the
// transparent colour.
class GifWriter {
public:
    static bool write(const QImage &image, QIODevice &out, QString *error);
};

} // namespace corvina
