/*
 * Encodes a QImage as a version-5 RLE PCX file. The layout follows the source: depth-1 pictures as
 * 1 bit in 1 plane, Indexed8 with up to 16 colours as 4 planes of 1 bit with the header palette,
 * other Indexed8 as 8 bits with a trailing 256-entry palette, and everything else as RGB32 in 3
 * planes. The 128-byte header is built first; every plane of every line is then RLE-encoded into a
 * buffer, which is written to the device once it passes 1 MiB and again at the end.
 */
#include "cvnview/viewer/imaging/PcxWriter.h"

#include <vector>

namespace corvina {

namespace {

void put16(QByteArray &b, int v)
{
    // Low byte first, as the header's 16-bit fields are little-endian.
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

// RLE of one plane line: runs of up to 63; single bytes of 0xC0 and more
// need a run prefix.
void encode(const uchar *s, int n, QByteArray &out)
{
    // For example 05 05 05 C8 becomes C3 05 C1 C8: the run gets a count byte, and the lone C8 gets
    // a count of 1 so it is not read as a count itself.
    int i = 0;
    while (i < n) {
        int run = 1;
        // The count field has 6 bits, so a run stops at 63.
        while (i + run < n && run < 63 && s[i + run] == s[i])
            ++run;
        if (run > 1 || s[i] >= 0xC0)
            out.append(char(0xC0 | run));
        out.append(char(s[i]));
        i += run;
    }
}

} // namespace

bool PcxWriter::write(const QImage &source, QIODevice &out, QString *error)
{
    QImage image = source;
    int bits, planes;
    if (image.depth() == 1) {
        image = image.convertToFormat(QImage::Format_Mono);
        bits = 1;
        planes = 1;
    } else if (image.format() == QImage::Format_Indexed8) {
        // Up to 16 colours: the index's 4 low bits are spread over 4 one-bit planes; more colours:
        // one 8-bit plane.
        bits = image.colorCount() <= 16 ? 1 : 8;
        planes = image.colorCount() <= 16 ? 4 : 1;
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
        bits = 8;
        planes = 3;
    }
    const int w = image.width(), h = image.height();
    // Window fields are 16-bit, so sizes beyond 65535 cannot be stored.
    if (w > 65535 || h > 65535) {
        if (error)
            *error = QStringLiteral("PCX: picture too large for the format");
        return false;
    }
    // w = 13 at 8 bits gives 13 bytes, rounded to 14 below.
    int bpl = (w * bits + 7) / 8;
    bpl += bpl & 1; // even, as the format asks
    QByteArray head;
    // Manufacturer 10, version 5, encoding 1 (RLE), then bits per pixel per plane.
    head.append(char(10)).append(char(5)).append(char(1)).append(char(bits));
    put16(head, 0);
    put16(head, 0);
    put16(head, w - 1);
    put16(head, h - 1);
    put16(head, 72);
    put16(head, 72);
    // The 16-entry header palette is filled only in the 1-bit layouts; otherwise it is left black.
    for (int i = 0; i < 16; ++i) {
        const QRgb c = (bits == 1 && i < image.colorCount()) ? image.color(i) : 0;
        head.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    head.append(char(0)).append(char(planes));
    put16(head, bpl);
    put16(head, 1); // colour palette
    put16(head, 0);
    put16(head, 0);
    // The remaining header bytes up to 128 are zero.
    head.append(QByteArray(128 - head.size(), '\0'));
    QByteArray data = head;
    std::vector<uchar> plane(static_cast<size_t>(bpl));
    for (int y = 0; y < h; ++y) {
        const uchar *s = image.constScanLine(y);
        for (int p = 0; p < planes; ++p) {
            // Padding bytes past the pixels stay zero.
            std::fill(plane.begin(), plane.end(), 0);
            if (planes == 1) {
                // One plane: mono rows copy (w + 7) / 8 packed bytes, and Indexed8 rows copy w
                // index bytes.
                std::copy(s, s + (bits == 1 ? (w + 7) / 8 : w), plane.begin());
            } else if (bits == 1) { // 4 bit planes of the colour index
                for (int x = 0; x < w; ++x)
                    if (s[x] & (1 << p))
                        plane[size_t(x / 8)] |= uchar(0x80 >> (x & 7));
            } else { // R, G, B planes
                const auto *px = reinterpret_cast<const QRgb *>(s);
                for (int x = 0; x < w; ++x)
                    plane[size_t(x)] = uchar(p == 0 ? qRed(px[x]) : p == 1 ? qGreen(px[x]) : qBlue(px[x]));
            }
            encode(plane.data(), bpl, data);
        }
        // Writing out past 1 MiB keeps the buffer bounded for large pictures.
        if (data.size() > (1 << 20)) {
            if (out.write(data) != data.size())
                goto failed;
            data.clear();
        }
    }
    if (bits == 8 && planes == 1) {
        data.append(char(12));
        for (int i = 0; i < 256; ++i) {
            // Entries beyond the colour table are written as black.
            const QRgb c = i < image.colorCount() ? image.color(i) : 0;
            data.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    }
    if (out.write(data) != data.size())
        goto failed;
    return true;
failed:
    if (error)
        *error = QStringLiteral("PCX: cannot write: %1").arg(out.errorString());
    return false;
}

} // namespace corvina
