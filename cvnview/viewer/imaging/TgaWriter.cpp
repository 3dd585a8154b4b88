/*
 * Encodes a QImage as an uncompressed Targa file with a top-left origin, written to a QIODevice.
 * write picks one of three layouts from the pixel format: grey, colour-mapped, or 24/32-bit true
 * colour. It builds the 18-byte header and colour map, streams rows converted to BGR(A) byte
 * order, and ends with the version 2 footer. Any short write reports the device's error string.
 */
#include "cvnview/viewer/imaging/TgaWriter.h"

#include "cvnview/viewer/imaging/PixelLayout.h"

#include <vector>

namespace corvina {

namespace {

void put16(QByteArray &b, int v)
{
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

} // namespace

bool TgaWriter::write(const QImage &source, QIODevice &out, QString *error)
{
    // 1-bit pictures become 8-bit indexed, so the row loop only handles one byte per pixel.
    QImage image = source.depth() == 1 ? source.convertToFormat(QImage::Format_Indexed8) : source;
    const bool indexed = image.format() == QImage::Format_Indexed8;
    // An indexed picture whose palette isGreyRamp accepts is written as type 3 grey with no colour
    // map. Its index bytes serve as the grey levels.
    const bool grey = indexed && isGreyRamp(image);
    bool alpha = false;
    if (!indexed) {
        alpha = image.hasAlphaChannel();
        image = toRgb32(image);
    }
    bool mapAlpha = false;
    // The map gets a fourth, alpha byte per entry only when some entry is not fully opaque.
    if (indexed && !grey)
        for (QRgb c : image.colorTable())
            mapAlpha |= qAlpha(c) != 255;
    const int w = image.width(), h = image.height();
    // The header stores width and height as 16-bit fields.
    if (w > 65535 || h > 65535) {
        if (error)
            *error = QStringLiteral("TGA: picture too large for the format");
        return false;
    }
    const int depth = indexed ? 8 : (alpha ? 32 : 24);
    QByteArray head;
    head.append(char(0)); // no id
    head.append(char(indexed && !grey ? 1 : 0)); // colour map type
    head.append(char(grey ? 3 : indexed ? 1 : 2)); // image type
    put16(head, 0);
    put16(head, indexed && !grey ? image.colorCount() : 0);
    head.append(char(indexed && !grey ? (mapAlpha ? 32 : 24) : 0));
    put16(head, 0);
    put16(head, 0);
    put16(head, w);
    put16(head, h);
    head.append(char(depth));
    // Bit 0x20 sets a top-left origin, so rows go out in QImage order; 8 in the low nibble
    // declares eight alpha bits.
    head.append(char(0x20 | (alpha ? 8 : (mapAlpha ? 8 : 0)))); // top-left origin, alpha bits
    if (indexed && !grey) {
        for (QRgb c : image.colorTable()) {
            head.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            if (mapAlpha)
                head.append(char(qAlpha(c)));
        }
    }
    if (out.write(head) != head.size())
        goto failed;
    {
        const int bpp = depth / 8;
        std::vector<char> row(size_t(w) * size_t(bpp));
        for (int y = 0; y < h; ++y) {
            const uchar *s = image.constScanLine(y);
            if (indexed) {
                std::copy(s, s + w, row.begin());
            } else {
                const auto *p = reinterpret_cast<const QRgb *>(s);
                for (int x = 0; x < w; ++x) {
                    char *d = row.data() + size_t(x) * size_t(bpp);
                    d[0] = char(qBlue(p[x]));
                    d[1] = char(qGreen(p[x]));
                    d[2] = char(qRed(p[x]));
                    if (bpp == 4)
                        d[3] = char(qAlpha(p[x]));
                }
            }
            if (out.write(row.data(), qint64(row.size())) != qint64(row.size()))
                goto failed;
        }
    }
    {
        // Zero offsets for the extension and developer areas come first, then the signature with
        // the trailing NUL that marks a version 2 file.
        QByteArray foot(8, '\0'); // no extension area, no developer area
        foot.append("TRUEVISION-XFILE.");
        foot.append('\0');
        if (out.write(foot) != foot.size())
            goto failed;
    }
    return true;
failed:
    if (error)
        *error = QStringLiteral("TGA: cannot write: %1").arg(out.errorString());
    return false;
}

} // namespace corvina
