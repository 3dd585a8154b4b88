#pragma once

#include <QIODevice>
#include <QImage>

namespace corvina {

// TIFF through libtiff. compression is a TifSaveCompress value; the CCITT
// and fax codings need a Format_Mono picture (the caller reduces first).
class TiffWriter {
public:
    static bool write(const QImage &image, QIODevice &out, int compression, QString *error);
    // libtiff's message handlers are process-wide and ImageMagick's TIFF
    // coder installs ones that only work inside its own calls (Qt's TIFF
    // plugin would crash through them). Installs quiet ones; call after
    // ImageMagick has loaded its coders.
    static void installErrorHandlers();
};

} // namespace corvina
