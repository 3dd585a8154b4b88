/*
 * Decodes a Targa file held in memory into a QImage inside a LoadResult, and reports any failure
 * as an error prefixed with "TGA:". read checks the 18-byte header, reads an optional colour map
 * into QRgb entries, and validates the image type and depth. It then picks Indexed8 for
 * colour-mapped and 8-bit grey pictures, and RGB32 or ARGB32 for the rest. One loop takes pixels
 * in file order, from raw data or from RLE packets, and places each one by the origin bits of the
 * descriptor byte.
 */
#include "cvnview/viewer/imaging/TgaReader.h"

#include "cvnview/viewer/imaging/PixelLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvina {

namespace {

// Targa stores multi-byte fields little-endian, so byte 0 is the low byte.
quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

// Widens each 5-bit channel to 8 bits by repeating its top bits: 31 becomes 248|7 = 255, and 16
// becomes 128|4 = 132. The word's top bit becomes all-or-nothing alpha only when alpha is true.
QRgb from16(quint16 v, bool alpha)
{
    const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    return qRgba((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2), alpha ? ((v & 0x8000) ? 255 : 0) : 255);
}

} // namespace

LoadResult TgaReader::read(const uchar *d, qint64 n)
{
    LoadResult result;
    result.formatName = QStringLiteral("TGA");
    // Every failure goes through this lambda, which returns a copy of result with a null image and
    // the error set.
    auto fail = [&result](const char *text) {
        result.error = QStringLiteral("TGA: %1").arg(QLatin1String(text));
        return result;
    };
    if (n < 18)
        return fail("truncated header");
    const int idLength = d[0], cmapType = d[1], type = d[2];
    const int cmapStart = le16(d + 3), cmapLength = le16(d + 5), cmapBits = d[7];
    const int w = le16(d + 12), h = le16(d + 14), depth = d[16], desc = d[17];
    // The low three bits give 1 for colour-mapped, 2 for true colour and 3 for grey; bit 3 marks
    // RLE, so type 10 is RLE true colour.
    const int base = type & 7;
    const bool rle = type & 8;
    if (w == 0 || h == 0)
        return fail("empty picture");
    const int alphaBits = desc & 15;
    // The colour map, or else the pixel data, starts after the header and the image ID field.
    qint64 pos = 18 + idLength;
    std::vector<QRgb> cmap;
    if (cmapType == 1) {
        // 15-bit entries round up to 2 bytes, 24-bit entries to 3 and 32-bit entries to 4.
        const int bytes = (cmapBits + 7) / 8;
        if (bytes < 2 || bytes > 4)
            return fail("bad colour map entry size");
        if (pos + qint64(cmapLength) * bytes > n)
            return fail("truncated colour map");
        for (int i = 0; i < cmapLength; ++i, pos += bytes) {
            const uchar *e = d + pos;
            if (bytes == 2)
                cmap.push_back(from16(le16(e), false));
            else
                cmap.push_back(qRgba(e[2], e[1], e[0], bytes == 4 && alphaBits ? e[3] : 255));
        }
    }
    // Depths 15 and 16 both give 2 bytes per pixel.
    const int bpp = (depth + 7) / 8;
    if (base == 1 && (cmap.empty() || depth != 8))
        return fail("bad colour-mapped layout");
    if (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return fail("bad pixel depth");
    if (base == 3 && depth != 8 && depth != 16)
        return fail("bad grey depth");
    if (base < 1 || base > 3)
        return fail("unknown image type");

    // The attribute bit of 16-bit pixels is commonly garbage; only 32-bit
    // pixels with alpha bits declared carry alpha.
    const bool alpha = (base == 2 && depth == 32 && alphaBits) || (base == 3 && depth == 16)
        || (base == 1 && std::any_of(cmap.begin(), cmap.end(), [](QRgb c) { return qAlpha(c) != 255; }));
    const bool indexed = base == 1 || (base == 3 && depth == 8);
    QImage image(w, h, indexed ? QImage::Format_Indexed8 : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    if (image.isNull())
        return fail("not enough memory");
    if (base == 1) {
        image.setColorTable(QList<QRgb>(cmap.begin(), cmap.end()));
    } else if (indexed) {
        image.setColorTable(greyRamp());
    }
    const bool rightToLeft = desc & 0x10, topDown = desc & 0x20;
    // Pixels arrive in file order; each is placed by the origin bits.
    const qint64 total = qint64(w) * h;
    qint64 index = 0;
    int packet = 0;
    bool repeat = false;
    const uchar *value = nullptr;
    while (index < total) {
        const uchar *px;
        if (rle) {
            if (packet == 0) {
                if (pos >= n)
                    break;
                // In the head byte, the low seven bits hold the count minus one. So 0x83 is a run
                // of four copies of the next pixel, and 0x03 is four literal pixels. Packets may
                // cross row ends, since only the total count matters.
                const int head = d[pos++];
                packet = (head & 0x7f) + 1;
                repeat = head & 0x80;
                if (repeat) {
                    if (pos + bpp > n)
                        break;
                    value = d + pos;
                    pos += bpp;
                }
            }
            if (repeat) {
                px = value;
            } else {
                if (pos + bpp > n)
                    break;
                px = d + pos;
                pos += bpp;
            }
            --packet;
        } else {
            if (pos + bpp > n)
                break;
            px = d + pos;
            pos += bpp;
        }
        // Example: with w of 10, pixel 23 is file row 2, column 3. A bottom-up file (bit 0x20
        // clear) puts it on image row h-3.
        const int fy = int(index / w), fx = int(index % w);
        const int y = topDown ? fy : h - 1 - fy;
        const int x = rightToLeft ? w - 1 - fx : fx;
        uchar *line = image.scanLine(y);
        if (base == 1) {
            // Indices are stored relative to the first colour map entry, so each is rebased onto
            // the table built above.
            const int i = px[0] - cmapStart;
            if (i < 0 || i >= int(cmap.size()))
                return fail("colour index outside the colour map");
            line[x] = uchar(i);
        } else if (indexed) {
            line[x] = px[0];
        } else {
            QRgb c;
            if (base == 3)
                c = qRgba(px[0], px[0], px[0], px[1]);
            else if (bpp == 2)
                c = from16(le16(px), alpha);
            else
                c = qRgba(px[2], px[1], px[0], bpp == 4 && alpha ? px[3] : 255);
            reinterpret_cast<QRgb *>(line)[x] = c;
        }
        ++index;
    }
    // Running out of bytes in any branch ends the loop early and lands here.
    if (index < total)
        return fail("truncated pixel data");
    result.image = image;
    return result;
}

} // namespace corvina
