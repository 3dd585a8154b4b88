#pragma once

#include <QIODevice>
#include <QImage>

namespace corvina {

// TIFF through libtiff. compression is a TifSaveCompress value; the CCITT
// and fax codings need a Format_Mono picture (the caller reduces first).
class TiffWriter {
 public:
  static bool write(const QImage& image, QIODevice& out, int compression, QString* error);
};

}  // namespace corvina
