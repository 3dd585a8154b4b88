/*
 * Writes a QImage as a Windows bitmap. Mono pictures become 1 bit, indexed ones 4 or 8 bits, and
 * everything else 24 bits, or 32 with alpha. The file header and info header come first, then a
 * padded palette, then the rows from bottom to top, each padded to a 4-byte boundary. Any short
 * write ends in the same error path, which reports the device's error string.
 */
#include "cvnview/viewer/imaging/BmpWriter.h"

#include "cvnview/viewer/imaging/PixelLayout.h"

#include <QtEndian>

#include <vector>

namespace corvina {

namespace {

// Little-endian, as the format stores every header number.
void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff)).append(char(v >> 8));
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

} // namespace

bool BmpWriter::write(const QImage &source, QIODevice &out, QString *error)
{
    QImage image = source;
    int bits;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        // Format_MonoLSB is converted to Format_Mono so the first pixel sits in each byte's high
        // bit, as the format expects. That lets rows be copied unchanged.
        image = image.convertToFormat(QImage::Format_Mono);
        bits = 1;
    } else if (image.format() == QImage::Format_Indexed8) {
        // A palette of 16 colours or fewer is packed two pixels per byte.
        bits = image.colorCount() <= 16 ? 4 : 8;
    } else {
        const bool alpha = image.hasAlphaChannel();
        image = toRgb32(image);
        bits = alpha ? 32 : 24;
    }
    const int w = image.width(), h = image.height();
    // Rows are rounded up to whole 32-bit words. For example, 10 pixels at 24 bits is 240 bits,
    // giving (271/32)*4 = 32 bytes, of which 2 are padding.
    const int stride = ((w * bits + 31) / 32) * 4;
    // Palette formats always write the full 2, 16 or 256 entries, whatever colorCount() is.
    const int colors = bits <= 8 ? (1 << bits) : 0;
    const quint32 infoSize = bits == 32 ? 108 : 40;
    // For an 8-bit picture this is 14 + 40 + 256*4 = 1078 bytes before the pixels.
    const quint32 offset = 14 + infoSize + quint32(colors) * 4;
    const quint64 fileSize = quint64(offset) + quint64(stride) * quint64(h);
    // The size field is 32 bits. A larger picture is refused before anything is written.
    if (fileSize > 0xFFFFFFFFu) {
        if (error)
            *error = QStringLiteral("BMP: picture too large for the format");
        return false;
    }
    QByteArray head;
    head.append("BM");
    put32(head, quint32(fileSize));
    put32(head, 0);
    put32(head, offset);
    put32(head, infoSize);
    put32(head, quint32(w));
    put32(head, quint32(h)); // positive: bottom-up rows
    put16(head, 1);
    put16(head, quint16(bits));
    put32(head, bits == 32 ? 3 : 0); // BI_BITFIELDS for the alpha mask
    put32(head, quint32(stride) * quint32(h));
    const quint32 ppm = quint32(image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 2835);
    put32(head, ppm);
    put32(head, ppm);
    put32(head, quint32(colors));
    put32(head, 0);
    if (bits == 32) {
        put32(head, 0x00ff0000);
        put32(head, 0x0000ff00);
        put32(head, 0x000000ff);
        put32(head, 0xff000000);
        put32(head, 0x73524742); // 'sRGB'
        for (int i = 0; i < 12; ++i)
            put32(head, 0); // endpoints and gamma
    }
    for (int i = 0; i < colors; ++i) {
        // Entries beyond the picture's own colours are written as black.
        const QRgb c = i < image.colorCount() ? image.color(i) : 0;
        head.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));
    }
    if (out.write(head) != head.size())
        goto failed;
    {
        std::vector<uchar> row(size_t(stride), 0);
        // The height was written as a positive number, so the bottom row must come first.
        for (int y = h - 1; y >= 0; --y) {
            const uchar *s = image.constScanLine(y);
            switch (bits) {
            case 1: std::copy(s, s + (w + 7) / 8, row.begin()); break;
            case 4:
                // Clears the row because the nibbles are OR-ed in. The even x goes in the high
                // nibble: pixels 0 and 1 become (p0<<4)|p1.
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < w; ++x)
                    row[size_t(x / 2)] |= uchar((s[x] & 15) << ((x & 1) ? 0 : 4));
                break;
            case 8: std::copy(s, s + w, row.begin()); break;
            case 24: {
                const auto *p = reinterpret_cast<const QRgb *>(s);
                for (int x = 0; x < w; ++x) {
                    row[size_t(x) * 3] = uchar(qBlue(p[x]));
                    row[size_t(x) * 3 + 1] = uchar(qGreen(p[x]));
                    row[size_t(x) * 3 + 2] = uchar(qRed(p[x]));
                }
                break;
            }
            case 32: {
                const auto *p = reinterpret_cast<const QRgb *>(s);
                for (int x = 0; x < w; ++x)
                    qToLittleEndian<quint32>(p[x], row.data() + size_t(x) * 4);
                break;
            }
            }
            // Padding bytes past the pixels stay zero, since the row vector starts zeroed. The
            // 1-bit and 8-bit copies never touch them.
            if (out.write(reinterpret_cast<const char *>(row.data()), stride) != stride)
                goto failed;
        }
    }
    return true;
failed:
    if (error)
        *error = QStringLiteral("BMP: cannot write: %1").arg(out.errorString());
    return false;
}

} // namespace corvina
