/*
 * Decodes a ZSoft PCX file held in memory into a QImage. After the 128-byte header is checked, the
 * layout selects RGB32/ARGB32 output for 8-bit files with 3 or 4 planes, and Indexed8 with a
 * colour table for the rest. Each scan line, with all its planes stored one after another, is
 * decoded into a buffer and then unpacked into the image row. Errors return through fail with a
 * null image.
 */
#include "cvnview/viewer/imaging/PcxReader.h"

#include <vector>

namespace corvina {

namespace {
quint16 le16(const uchar *p)
{
    // Little-endian 16-bit field.
    return quint16(p[0] | (p[1] << 8));
}
} // namespace

LoadResult PcxReader::read(const uchar *d, qint64 n)
{
    LoadResult result;
    result.formatName = QStringLiteral("PCX");
    // fail stores the message and returns a copy of result whose image is still null.
    auto fail = [&result](const char *text) {
        result.error = QStringLiteral("PCX: %1").arg(QLatin1String(text));
        return result;
    };
    // The header is 128 bytes, and the first byte must be 10.
    if (n < 128 || d[0] != 10)
        return fail("not a PCX file");
    const int version = d[1], encoding = d[2], bits = d[3], planes = d[65];
    // Size from the inclusive window: xmin 0 and xmax 639 give 640.
    const int w = le16(d + 8) - le16(d + 4) + 1, h = le16(d + 10) - le16(d + 6) + 1;
    const int bpl = le16(d + 66);
    if (w <= 0 || h <= 0)
        return fail("empty picture");
    // A plane line must hold w pixels: 640 one-bit pixels need 80 bytes.
    if (bpl < (w * bits + 7) / 8)
        return fail("line too short");
    const bool rgb = bits == 8 && planes >= 3;
    if (!((bits == 1 && planes >= 1 && planes <= 4) || (bits == 2 && planes == 1) || (bits == 4 && planes == 1)
          || (bits == 8 && (planes == 1 || planes == 3 || planes == 4))))
        return fail("unsupported bit and plane layout");
    QImage image(w, h, rgb ? (planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32) : QImage::Format_Indexed8);
    if (image.isNull())
        return fail("not enough memory");
    // Palette: black and white for monochrome, the header's 16 entries for
    // 2 to 4 bits, the trailing 256 entries (or grey levels) for 8 bits.
    QList<QRgb> table;
    if (bits == 1 && planes == 1) {
        table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (bits * planes <= 4) {
        for (int i = 0; i < (1 << (bits * planes)); ++i)
            table.append(qRgb(d[16 + i * 3], d[17 + i * 3], d[18 + i * 3]));
    } else if (!rgb) {
        // The 256-colour palette is the last 769 bytes, a marker byte 12 followed by 768 RGB
        // bytes. Without it, or before version 5, a grey ramp is used.
        if (version >= 5 && n >= 128 + 769 && d[n - 769] == 12) {
            for (int i = 0; i < 256; ++i)
                table.append(qRgb(d[n - 768 + i * 3], d[n - 767 + i * 3], d[n - 766 + i * 3]));
        } else {
            for (int i = 0; i < 256; ++i)
                table.append(qRgb(i, i, i));
        }
    }
    if (!rgb)
        image.setColorTable(table);
    // Bytes of one whole scan line: each plane takes bpl bytes.
    const qint64 lineBytes = qint64(bpl) * planes;
    std::vector<uchar> line(static_cast<size_t>(lineBytes));
    qint64 pos = 128;
    // run and value survive across lines, so a run that crosses a line end carries on into the
    // next row.
    int run = 0;
    uchar value = 0;
    for (int y = 0; y < h; ++y) {
        for (qint64 i = 0; i < lineBytes; ++i) {
            if (encoding == 1) {
                if (run == 0) {
                    if (pos >= n)
                        return fail("truncated pixel data");
                    const uchar b = d[pos++];
                    // Top two bits set: the low 6 bits are a count, and the next byte is the value
                    // repeated. Any other byte is a single literal.
                    if ((b & 0xC0) == 0xC0) {
                        run = b & 0x3F;
                        if (pos >= n)
                            return fail("truncated pixel data");
                        value = d[pos++];
                        // A zero-length run fills nothing, so --i makes the same slot be filled
                        // again.
                        if (run == 0) {
                            --i;
                            continue;
                        }
                    } else {
                        run = 1;
                        value = b;
                    }
                }
                line[size_t(i)] = value;
                --run;
            } else {
                if (pos >= n)
                    return fail("truncated pixel data");
                line[size_t(i)] = d[pos++];
            }
        }
        uchar *out = image.scanLine(y);
        if (rgb) {
            auto *px = reinterpret_cast<QRgb *>(out);
            // The R, G, B and optional A planes lie bpl bytes apart within the line.
            for (int x = 0; x < w; ++x)
                px[x] = qRgba(line[size_t(x)], line[size_t(bpl + x)], line[size_t(2 * bpl + x)],
                              planes == 4 ? line[size_t(3 * bpl + x)] : 255);
        } else if (bits == 8) {
            std::copy(line.begin(), line.begin() + w, out);
        } else if (planes == 1) {
            // Packed pixels, most significant first: with 2 bits, per is 4, and x = 5 reads byte 1
            // shifted by (3 - 1) * 2 = 2.
            const int per = 8 / bits, mask = (1 << bits) - 1;
            for (int x = 0; x < w; ++x)
                out[x] = uchar((line[size_t(x / per)] >> ((per - 1 - x % per) * bits)) & mask);
        } else {
            for (int x = 0; x < w; ++x) {
                int v = 0;
                // Bit p of the colour index comes from plane p.
                for (int p = 0; p < planes; ++p)
                    if (line[size_t(p * bpl + x / 8)] & (0x80 >> (x & 7)))
                        v |= 1 << p;
                out[x] = uchar(v);
            }
        }
    }
    result.image = image;
    return result;
}

} // namespace corvina
