/*
 * Identifies a picture's format from its first bytes, falling back on the lower-case file suffix
 * for formats with weak or no signature, and reads that format's header into an ImageInfo without
 * decoding any pixels. parse runs detect, sets the format name and dispatches to one parser. Each
 * parser fills the shared Header and ends in fail or finish; finish is the only place ok becomes
 * true, and only for a positive width and height. queryImageInfo feeds parse a read-only mapping
 * of the whole file, or its first MiB when mapping fails. checkBmpData is a separate, deeper
 * bounds check of BMP pixel data.
 */
#include "cvnview/viewer/imaging/ImageHeaderReader.h"

#include "cvnview/viewer/imaging/ExifOrientation.h"

#include "cvnview/viewer/imaging/HeifCodec.h"
#include "cvnview/viewer/imaging/JxlCodec.h"
#include "cvnview/viewer/imaging/MagickCodec.h"
#include "cvnview/viewer/imaging/WebpCodec.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <set>

namespace corvina {

namespace {

// These byte-order readers do no bounds checks of their own; each caller decides how many bytes
// are available.
quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}
quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
quint16 be16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}
quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The bit count is raised to at least 1, and the result is capped at 2^24. So 0 or 1 bit gives 2,
// 8 gives 256, and 24, 32 or 48 all give 16,777,216.
qint64 colorsForBits(int bits)
{
    return bits >= 24 ? (qint64(1) << 24) : (qint64(1) << std::max(bits, 1));
}

using Header = ImageHeaderReader::Header;

// Returns false so that a parser can end with "return fail(...)"; the text is what queryImageInfo
// reports.
bool fail(Header &h, const QString &text)
{
    h.info.ok = false;
    h.info.error = text;
    return false;
}

// The size check is shared by every format. A BMP height of INT_MIN (made 0) or a PCX window with
// xmax below xmin ends here as "bad picture size".
bool finish(Header &h)
{
    ImageInfo &i = h.info;
    if (i.width <= 0 || i.height <= 0)
        return fail(h, QStringLiteral("Not a valid %1 file: bad picture size").arg(i.formatName));
    i.ok = true;
    return true;
}

// The 14-byte file header is followed by the info header, whose size at offset 14 selects the
// layout. The minimum of 26 bytes covers the 12-byte OS/2 1.x header.
bool parseBmp(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    if (n < 26)
        return fail(h, QStringLiteral("Not a valid BMP file: truncated header"));
    const quint32 hs = le32(d + 14);
    int bits = 0;
    quint32 compression = 0, used = 0;
    // OS/2 1.x stores width and height as unsigned 16-bit values, so they cannot be negative.
    if (hs == 12) { // OS/2 1.x
        i.width = le16(d + 18);
        i.height = le16(d + 20);
        if (le16(d + 22) != 1)
            return fail(h, QStringLiteral("Not a valid BMP file: bad plane count"));
        bits = le16(d + 24);
    } else if ((hs == 16 || hs == 40 || hs == 52 || hs == 56 || hs == 64 || hs == 108 || hs == 124) && n >= 14 + 16) {
        const qint32 w = qint32(le32(d + 18)), ht = qint32(le32(d + 22));
        i.width = w;
        // A negative height marks a top-down picture, so its absolute value is used. INT_MIN has
        // no positive counterpart and becomes 0, which finish rejects.
        i.height = ht == INT_MIN ? 0 : std::abs(ht);
        if (le16(d + 26) != 1)
            return fail(h, QStringLiteral("Not a valid BMP file: bad plane count"));
        bits = le16(d + 28);
        // Fields beyond the 16-byte header are read only when both the header size and the buffer
        // reach them; otherwise compression stays 0 ("None") and used stays 0.
        if (hs >= 20 && n >= 14 + 20)
            compression = le32(d + 30);
        if (hs >= 36 && n >= 14 + 36)
            used = le32(d + 46);
        if (hs >= 40 && n >= 14 + 40) {
            // Densities beyond 1,000,000 pixels per metre (25,400 dpi) mark a
            // damaged header.
            if (le32(d + 38) > 1000000u || le32(d + 42) > 1000000u)
                return fail(h, QStringLiteral("Not a valid BMP file: bad resolution"));
        }
        if (ht < 0 && (compression == 1 || compression == 2))
            return fail(h, QStringLiteral("Not a valid BMP file: RLE picture stored top-down"));
        // The OS/2 meanings of codes 3 and 4 are moved to the private codes 100 and 101 so they do
        // not collide with the Windows meanings at index 3 and 4 of the name table.
        if (hs == 64 || hs == 16) { // OS/2 2.x: 3 and 4 mean Huffman and RLE24
            if (compression == 3)
                compression = 100;
            else if (compression == 4)
                compression = 101;
        }
    } else {
        return fail(h, QStringLiteral("Not a valid BMP file: unknown header size %1").arg(hs));
    }
    static const int validBits[] = {1, 2, 4, 8, 16, 24, 32, 64};
    if (std::find(std::begin(validBits), std::end(validBits), bits) == std::end(validBits))
        return fail(h, QStringLiteral("Not a valid BMP file: %1 bits per pixel").arg(bits));
    // The table is indexed by compression code 0..6; codes 3 and 6 both name bit-field layouts.
    static const char *names[] = {"None", "RLE8", "RLE4", "Bit fields", "JPEG", "PNG", "Bit fields"};
    if (compression <= 6)
        i.compression = QString::fromLatin1(names[compression]);
    else if (compression == 100)
        i.compression = QStringLiteral("Huffman 1D");
    else if (compression == 101)
        i.compression = QStringLiteral("RLE24");
    else
        return fail(h, QStringLiteral("Not a valid BMP file: unknown compression %1").arg(compression));
    // RLE8 needs 8-bit pixels and RLE4 needs 4-bit pixels. For example, code 1 with 4 bits fails
    // with "RLE8 with 4 bits per pixel".
    if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4))
        return fail(h, QStringLiteral("Not a valid BMP file: %1 with %2 bits per pixel").arg(i.compression).arg(bits));
    // A palette larger than the pixel depth can address is refused, for example 20 entries for
    // 4-bit pixels (limit 16).
    if (bits <= 8 && used > (1u << bits))
        return fail(h, QStringLiteral("Not a valid BMP file: %1 palette entries").arg(used));
    const quint32 fileSize = le32(d + 2);
    // A 1,500-byte buffer whose size field says 2,000 fails here, while a 500-byte buffer with the
    // same field passes.
    if (fileSize > quint64(n) && n >= 1024) // headers read alone are shorter
        return fail(h, QStringLiteral("Not a valid BMP file: size field larger than the file"));
    i.bitsPerPixel = bits;
    // Palette pictures report the used count when it lies between 1 and 2^bits - 1, otherwise
    // 2^bits. An 8-bit BMP with used 16 reports 16; with used 0 it reports 256.
    i.colors = (bits <= 8) ? (used > 0 && used < (1u << bits) ? used : (1u << bits)) : colorsForBits(bits);
    return finish(h);
}

// The 8-byte signature is followed by the first chunk's length and type (offsets 8 and 12) and
// then the IHDR data: width 16, height 20, depth 24, colour type 25, interlace 28. The minimum of
// 33 bytes covers the signature, the chunk framing, the 13 data bytes and the CRC.
bool parsePng(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    if (n < 33 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return fail(h, QStringLiteral("Not a valid PNG file: no IHDR"));
    // The 32-bit values are capped at INT_MAX so that a huge value cannot wrap negative; finish
    // still rejects zero.
    i.width = int(std::min<quint32>(be32(d + 16), INT_MAX));
    i.height = int(std::min<quint32>(be32(d + 20), INT_MAX));
    const int depth = d[24], type = d[25];
    int channels = 0;
    switch (type) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return fail(h, QStringLiteral("Not a valid PNG file: colour type %1").arg(type));
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return fail(h, QStringLiteral("Not a valid PNG file: bit depth %1").arg(depth));
    i.bitsPerPixel = depth * channels;
    // The alpha channel is left out of the colour count. RGBA at depth 8 gives colorsForBits(24) =
    // 2^24, grey with alpha at depth 8 gives 256, and a depth-8 palette starts at 256 until PLTE
    // is found.
    i.colors = colorsForBits(type == 4 || type == 6 ? depth * (channels - 1) : i.bitsPerPixel);
    if (type == 3) {
        // Walk to PLTE for the real palette size.
        qint64 pos = 8;
        // Each chunk takes 12 bytes plus its data. PLTE holds RGB triplets, so 48 bytes give 16
        // colours. The walk stops at IDAT because a palette comes before the image data.
        while (pos + 8 <= n) {
            const quint32 len = be32(d + pos);
            if (std::memcmp(d + pos + 4, "PLTE", 4) == 0) {
                i.colors = len / 3;
                break;
            }
            if (std::memcmp(d + pos + 4, "IDAT", 4) == 0)
                break;
            pos += 12 + qint64(len);
        }
    }
    i.compression = d[28] ? QStringLiteral("Deflate, interlaced") : QStringLiteral("Deflate");
    // A camera's orientation in an eXIf chunk.
    for (qint64 pos = 8; pos + 8 <= n;) {
        const quint32 len = be32(d + pos);
        // This second walk stops at IEND or at a chunk whose data would run past the buffer.
        if (std::memcmp(d + pos + 4, "IEND", 4) == 0 || len > quint32(n - pos - 8))
            break;
        if (std::memcmp(d + pos + 4, "eXIf", 4) == 0) {
            h.info.orientation = exifOrientation(d + pos + 8, len);
            break;
        }
        pos += 12 + qint64(len);
    }
    // Orientations that turn the picture by a quarter turn swap the sides, so the reported size is
    // that of the upright picture.
    if (orientationSwapsSides(h.info.orientation))
        std::swap(i.width, i.height);
    return finish(h);
}

// The logical screen size sits at 6 and 8 and the packed flags at 10. Bit 7 of the flags marks a
// global colour table of 2 << (flags & 7) RGB entries right after the 13-byte header. Flags 0xF7
// give 256 entries, so the walk starts at 13 + 768 = 781.
bool parseGif(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    if (n < 13)
        return fail(h, QStringLiteral("Not a valid GIF file: truncated header"));
    i.width = le16(d + 6);
    i.height = le16(d + 8);
    const int flags = d[10];
    // The depth comes from the global table and is replaced by the first frame's local table when
    // that frame has one.
    int bits = (flags & 0x80) ? (flags & 7) + 1 : 0;
    qint64 pos = 13 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0);
    int frames = 0;
    // Count image descriptors by skipping sub-blocks; nothing is decoded.
    auto skipBlocks = [&](qint64 p) {
        while (p < n) {
            const int len = d[p];
            p += 1 + len;
            if (len == 0)
                return p;
        }
        return qint64(-1);
    };
    // 0x3B is the trailer. 0x21 is an extension (introducer plus label, then sub-blocks). 0x2C is
    // a 10-byte image descriptor whose packed field at offset 9 may announce a local colour table.
    while (pos < n) {
        const uchar b = d[pos];
        if (b == 0x3B)
            break;
        if (b == 0x21) {
            if (pos + 2 > n)
                break;
            pos = skipBlocks(pos + 2);
        } else if (b == 0x2C) {
            if (pos + 10 > n)
                break;
            const int lf = d[pos + 9];
            if (frames == 0 && (lf & 0x80))
                bits = (lf & 7) + 1;
            pos += 10 + ((lf & 0x80) ? 3 * (2 << (lf & 7)) : 0);
            ++frames;
            if (pos + 1 > n)
                break;
            // The one byte after the descriptor and its table is the LZW minimum code size; the
            // image data sub-blocks follow it.
            pos = skipBlocks(pos + 1);
        } else {
            break; // junk after the last frame: what came before still counts
        }
        // A truncated block ends the walk, but the frames already counted still make the file
        // valid.
        if (pos < 0)
            break;
    }
    if (frames == 0)
        return fail(h, QStringLiteral("Not a valid GIF file: no image in the file"));
    i.frameCount = frames;
    // A file with no colour table at all is reported as 8 bits and 256 colours.
    i.bitsPerPixel = bits ? bits : 8;
    i.colors = qint64(1) << i.bitsPerPixel;
    i.compression = QStringLiteral("LZW");
    return finish(h);
}

// The walk starts after the 2-byte start marker that detect already matched. A start-of-scan or
// end marker seen before any frame header ends the loop, and the function fails with "no frame
// header".
bool parseJpeg(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    qint64 pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF)
            return fail(h, QStringLiteral("Not a valid JPEG file: bad marker"));
        const int m = d[pos + 1];
        // A marker may be preceded by any number of 0xFF fill bytes; each one advances by one
        // byte.
        if (m == 0xFF) {
            ++pos;
            continue;
        } // fill byte
        // The start-of-image, TEM and restart markers stand alone without a length field, so only
        // their two bytes are skipped.
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA)
            break;
        const int len = be16(d + pos + 2);
        if (len < 2)
            return fail(h, QStringLiteral("Not a valid JPEG file: bad segment length"));
        // Every marker from C0 to CF is a frame header except C4 (Huffman tables), C8 (reserved)
        // and CC (arithmetic conditioning).
        const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            if (pos + 10 > n)
                break;
            // After the length come the precision byte, the 16-bit height, the 16-bit width and
            // the component count, in that order.
            const int precision = d[pos + 4];
            i.height = be16(d + pos + 5);
            i.width = be16(d + pos + 7);
            const int comps = d[pos + 9];
            if (comps != 1 && comps != 3 && comps != 4)
                return fail(h, QStringLiteral("Not a valid JPEG file: %1 components").arg(comps));
            // Three 8-bit components give 24 bits. Three 12-bit components give 36 bits, while the
            // colour count is capped at 2^24.
            i.bitsPerPixel = precision * comps;
            i.colors = colorsForBits(std::min(i.bitsPerPixel, 24));
            switch (m) {
            case 0xC0: i.compression = QStringLiteral("JPEG baseline"); break;
            case 0xC1: i.compression = QStringLiteral("JPEG extended"); break;
            case 0xC2: i.compression = QStringLiteral("JPEG progressive"); break;
            case 0xC3: i.compression = QStringLiteral("JPEG lossless"); break;
            default: i.compression = QStringLiteral("JPEG (SOF%1)").arg(m - 0xC0); break;
            }
            // Width and height as the picture is shown, upright.
            h.info.orientation = jpegExifOrientation(d, std::size_t(n));
            if (orientationSwapsSides(h.info.orientation))
                std::swap(i.width, i.height);
            return finish(h);
        }
        // The segment length includes its own two bytes but not the marker, hence 2 + len.
        pos += 2 + len;
    }
    return fail(h, QStringLiteral("Not a valid JPEG file: no frame header"));
}

// The 128-byte header holds the encoding at 2, bits per plane at 3, the window xmin, ymin, xmax,
// ymax at 4..11, the plane count at 65 and the bytes per line at 66. The window is inclusive, so
// 0..639 gives a width of 640.
bool parsePcx(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    if (n < 128)
        return fail(h, QStringLiteral("Not a valid PCX file: truncated header"));
    const int bits = d[3], planes = d[65];
    const int xmin = le16(d + 4), ymin = le16(d + 6), xmax = le16(d + 8), ymax = le16(d + 10);
    i.width = xmax - xmin + 1;
    i.height = ymax - ymin + 1;
    // Only these depth and plane pairs are accepted: 1 bit in 1 to 4 planes, 2 or 4 bits in one
    // plane, and 8 bits in 1, 3 or 4 planes.
    if (!((bits == 1 && planes >= 1 && planes <= 4) || (bits == 2 && planes == 1) || (bits == 4 && planes == 1)
          || (bits == 8 && (planes == 1 || planes == 3 || planes == 4))))
        return fail(h, QStringLiteral("Not a valid PCX file: %1 bits in %2 planes").arg(bits).arg(planes));
    // One plane's line must hold width x bits bits. A 640-pixel, 1-bit line needs at least 80
    // bytes.
    if (le16(d + 66) < (i.width * bits + 7) / 8)
        return fail(h, QStringLiteral("Not a valid PCX file: line too short"));
    i.bitsPerPixel = bits * planes;
    i.colors = colorsForBits(std::min(i.bitsPerPixel, 24));
    i.compression = d[2] == 1 ? QStringLiteral("RLE") : QStringLiteral("None");
    return finish(h);
}

// The 18-byte header holds the colour-map type at 1, image type at 2, map length at 5, map entry
// bits at 7, width at 12, height at 14 and pixel depth at 16.
bool parseTga(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    if (n < 18)
        return fail(h, QStringLiteral("Not a valid TGA file: truncated header"));
    const int cmapType = d[1], type = d[2], cmapLen = le16(d + 5), cmapBits = d[7];
    const int depth = d[16];
    i.width = le16(d + 12);
    i.height = le16(d + 14);
    // Bit 3 of the image type marks RLE, and the remaining bits give the base: 1 colour-mapped, 2
    // true colour, 3 grey. Only bits 0, 1 and 3 may be set, so types 1, 2, 3, 9, 10 and 11 pass
    // and, for example, 4 or 32 fail.
    const int base = type & ~8;
    if (cmapType > 1 || (base != 1 && base != 2 && base != 3) || (type & ~0xB))
        return fail(h, QStringLiteral("Not a valid TGA file: image type %1").arg(type));
    if (base == 1
        && (cmapType != 1 || depth != 8 || cmapLen == 0
            || (cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32)))
        return fail(h, QStringLiteral("Not a valid TGA file: bad colour map"));
    if ((base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        || (base == 3 && depth != 8 && depth != 16))
        return fail(h, QStringLiteral("Not a valid TGA file: %1 bits per pixel").arg(depth));
    i.bitsPerPixel = depth;
    // Colour-mapped pictures report the map length and grey pictures 256 (even at 16 bits). True
    // colour reports 2^min(depth, 24), so 15-bit pixels give 32,768.
    i.colors = base == 1 ? cmapLen : (base == 3 ? 256 : colorsForBits(std::min(depth, 24)));
    i.compression = (type & 8) ? QStringLiteral("RLE") : QStringLiteral("None");
    return finish(h);
}

// Byte order comes from the first byte ('I' for little-endian, otherwise big-endian), and the
// offset of the first directory sits at 4.
bool parseTiff(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    const bool le = d[0] == 'I';
    auto u16 = [&](qint64 p) { return le ? le16(d + p) : be16(d + p); };
    auto u32 = [&](qint64 p) { return le ? le32(d + p) : be32(d + p); };
    if (n < 8)
        return fail(h, QStringLiteral("Not a valid TIFF file: truncated header"));
    qint64 ifd = u32(4);
    int bps = 1, spp = 1, photometric = -1, compression = 1;
    bool first = true;
    std::set<qint64> seen;
    int pages = 0;
    // The loop follows the chain of directories. An offset below 8 (including 0, the end of the
    // chain), one outside the buffer, one already visited (a loop) or a count past 65,536 stops
    // it.
    while (ifd >= 8 && ifd + 2 <= n && seen.insert(ifd).second && pages < 65536) {
        const int count = u16(ifd);
        // A directory is a 2-byte entry count, 12 bytes per entry, then the 4-byte offset of the
        // next one. Only a truncated first directory is an error; a truncated later one just ends
        // the page count.
        if (ifd + 2 + qint64(count) * 12 > n) {
            if (first)
                return fail(h, QStringLiteral("Not a valid TIFF file: truncated directory"));
            break;
        }
        ++pages;
        // Only the first page's tags describe the picture; later directories are counted, not
        // read.
        if (first) {
            for (int k = 0; k < count; ++k) {
                const qint64 e = ifd + 2 + qint64(k) * 12;
                const int tag = u16(e), type = u16(e + 2);
                const quint32 cnt = u32(e + 4);
                // SHORT values sit in the first two bytes of the value field.
                const quint32 value = type == 3 ? u16(e + 8) : u32(e + 8);
                switch (tag) {
                case 256: i.width = int(std::min<quint32>(value, INT_MAX)); break;
                case 257: i.height = int(std::min<quint32>(value, INT_MAX)); break;
                // With one or two samples the first value sits in the value field itself. With
                // more samples, such as three SHORTs for RGB, the field is an offset and the first
                // sample is read there.
                case 258:
                    if (cnt == 1 || cnt == 2)
                        bps = int(value);
                    else if (type == 3 && u32(e + 8) + 2 <= n)
                        bps = u16(u32(e + 8));
                    break;
                case 259: compression = int(value); break;
                case 262: photometric = int(value); break;
                case 277: spp = int(value); break;
                // Orientation values outside 1..8 fall back to 1, which swaps nothing.
                case 274: h.info.orientation = value >= 1 && value <= 8 ? int(value) : 1; break;
                default: break;
                }
            }
            first = false;
        }
        ifd = u32(ifd + 2 + qint64(count) * 12);
    }
    if (pages == 0)
        return fail(h, QStringLiteral("Not a valid TIFF file: no image directory"));
    // Without tags 258 and 277, the defaults of 1 bit and 1 sample apply.
    if (bps < 1 || bps > 64 || spp < 1 || spp > 16)
        return fail(h, QStringLiteral("Not a valid TIFF file: %1 samples of %2 bits").arg(spp).arg(bps));
    i.frameCount = pages;
    if (orientationSwapsSides(h.info.orientation))
        std::swap(i.width, i.height);
    i.bitsPerPixel = bps * spp;
    // Palette pictures report 2^bps with bps capped at 16. Other pictures count at most three
    // samples, so alpha is ignored, and cap the total at 24 bits. Eight bits in 4 samples give
    // 2^24, and 1 bit in 1 sample gives 2.
    i.colors =
        photometric == 3 ? (qint64(1) << std::min(bps, 16)) : colorsForBits(std::min(bps * std::min(spp, 3), 24));
    switch (compression) {
    case 1: i.compression = QStringLiteral("None"); break;
    case 2: i.compression = QStringLiteral("CCITT RLE"); break;
    case 3: i.compression = QStringLiteral("CCITT Group 3"); break;
    case 4: i.compression = QStringLiteral("CCITT Group 4"); break;
    case 5: i.compression = QStringLiteral("LZW"); break;
    case 6:
    case 7: i.compression = QStringLiteral("JPEG"); break;
    case 8:
    case 32946: i.compression = QStringLiteral("Deflate"); break;
    case 32773: i.compression = QStringLiteral("PackBits"); break;
    default: i.compression = QStringLiteral("Code %1").arg(compression); break;
    }
    return finish(h);
}

// The 6-byte header has the entry count at 4, and each 16-byte directory entry holds width, height
// (0 meaning 256), bit count at 6, data size at 8 and data offset at 12. For cursors the words at
// 4 and 6 of an entry are not bit counts, so bits starts at 0.
bool parseIco(const uchar *d, qint64 n, Header &h, bool cursor)
{
    ImageInfo &i = h.info;
    const int count = le16(d + 4);
    if (count == 0 || 6 + qint64(count) * 16 > n)
        return fail(h, QStringLiteral("Not a valid %1 file: bad directory").arg(cursor ? "CUR" : "ICO"));
    qint64 bestArea = -1;
    for (int k = 0; k < count; ++k) {
        const uchar *e = d + 6 + k * 16;
        int w = e[0] ? e[0] : 256, hgt = e[1] ? e[1] : 256;
        int bits = cursor ? 0 : le16(e + 6);
        const quint32 size = le32(e + 8), offset = le32(e + 12);
        // Entries whose data starts outside the buffer, or too close to its end to hold a header,
        // are skipped rather than failing the file.
        if (offset >= n || qint64(offset) + 16 > n)
            continue;
        const uchar *img = d + offset;
        // A PNG-compressed entry is sized from its own IHDR, with bits set to depth times channels
        // by colour type (palette and grey count as one channel).
        if (std::memcmp(img, "\x89PNG", 4) == 0 && qint64(offset) + 33 <= n) {
            w = int(be32(img + 16));
            hgt = int(be32(img + 20));
            const int type = img[25];
            bits = img[24] * (type == 6 ? 4 : type == 2 ? 3 : type == 4 ? 2 : 1);
        } else if (le32(img) == 40 && qint64(offset) + 40 <= n) {
            // The entry's own header rules; a width that disagrees with the
            // directory marks a damaged or hostile entry.
            const qint32 bw = qint32(le32(img + 4)), bh = qint32(le32(img + 8));
            if (bw != w || bh <= 0 || bh / 2 > 1024)
                continue;
            // A BMP entry's height covers both the colour rows and the AND mask, so half of it is
            // the icon's height. Entries taller than 1,024 rows are skipped before this line.
            hgt = bh / 2;
            bits = le16(img + 14);
            if (!cursor) {
                // Rows are padded to 4 bytes. A 32-wide 4-bit entry has a 16-byte colour row and a
                // 4-byte mask row, so it needs 40 + 16 x 4 + (16 + 4) x 32 = 744 bytes. The check
                // applies only when the field at 16 of the 40-byte header (the compression) is 0.
                const qint64 stride = ((qint64(bw) * bits + 31) / 32) * 4;
                const qint64 maskStride = ((qint64(bw) + 31) / 32) * 4;
                const qint64 colors = bits <= 8 ? (le32(img + 32) ? le32(img + 32) : (1 << bits)) : 0;
                const qint64 needed = 40 + colors * 4 + (stride + (bits == 32 ? 0 : maskStride)) * hgt;
                if (size < needed && le32(img + 16) == 0)
                    continue; // data size disagrees
            }
        }
        const qint64 area = qint64(w) * hgt;
        // The largest area wins, and equal areas go to the deeper entry. The winner's index is
        // kept in h.bestEntry.
        if (area > bestArea || (area == bestArea && bits > i.bitsPerPixel)) {
            bestArea = area;
            h.bestEntry = k;
            i.width = w;
            i.height = hgt;
            // An entry with no readable bit count, such as a cursor entry without a PNG or 40-byte
            // header, is reported as 32 bits.
            i.bitsPerPixel = bits ? bits : 32;
        }
    }
    if (bestArea < 0)
        return fail(h, QStringLiteral("Not a valid %1 file: no readable entry").arg(cursor ? "CUR" : "ICO"));
    // The frame count is the full directory count, including entries skipped above.
    i.frameCount = count;
    i.colors = colorsForBits(std::min(i.bitsPerPixel, 24));
    i.compression = QStringLiteral("None");
    return finish(h);
}

bool parseWmf(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    // The placeable header is 22 bytes, followed by the 18-byte metafile header. Its bounding box
    // lies at 6..13 as signed 16-bit values, and the units per inch at 14.
    if (le32(d) == 0x9AC6CDD7u) {
        if (n < 22 + 18)
            return fail(h, QStringLiteral("Not a valid WMF file: truncated header"));
        const int left = qint16(le16(d + 6)), top = qint16(le16(d + 8));
        const int right = qint16(le16(d + 10)), bottom = qint16(le16(d + 12));
        const int inch = le16(d + 14);
        if (inch <= 0)
            return fail(h, QStringLiteral("Not a valid WMF file: no units per inch"));
        // Drawn at 72 dots per inch, as the renderer does.
        i.width = int((std::abs(right - left) * 72 + inch - 1) / inch);
        i.height = int((std::abs(bottom - top) * 72 + inch - 1) / inch);
    } else {
        // No placeable header: the size comes from the records' bounding
        // box, which only the renderer's scan knows (rare files, slower).
        const QSize size = MagickCodec::ping(d, n, "WMF");
        i.width = size.width();
        i.height = size.height();
    }
    i.bitsPerPixel = 24;
    i.colors = qint64(1) << 24;
    i.compression = QStringLiteral("None");
    return finish(h);
}

bool parsePcd(const uchar *d, qint64 n, Header &h)
{
    ImageInfo &i = h.info;
    // Byte 0xE02 is read, so at least 0xE03 bytes are needed. Only its bit 0 is used, to swap the
    // fixed Base size for an upright-rotated picture.
    if (n < 0xE03)
        return fail(h, QStringLiteral("Not a valid PCD file: truncated header"));
    const bool rotated = d[0xE02] & 1;
    // The Base image, 768 x 512.
    i.width = rotated ? 512 : 768;
    i.height = rotated ? 768 : 512;
    i.bitsPerPixel = 24;
    i.colors = qint64(1) << 24;
    i.compression = QStringLiteral("Photo CD");
    return finish(h);
}

// The newer formats' libraries read their own headers.
bool parseWith(bool (*reader)(const uchar *, qint64, ImageInfo &), const uchar *d, qint64 n, Header &h)
{
    // The library reader fills ImageInfo itself. On failure its error text is kept, and on success
    // finish still applies the shared size check.
    if (!reader(d, n, h.info))
        return fail(h, h.info.error);
    return finish(h);
}

} // namespace

// This is a deeper check of pixel data that parse does not call. An empty result means nothing
// wrong was found. Headers shorter than 40 bytes, and buffers too short for one, are not checked.
QString ImageHeaderReader::checkBmpData(const uchar *d, qint64 n)
{
    if (n < 26)
        return QStringLiteral("BMP: truncated header");
    const quint32 hs = le32(d + 14);
    if (hs < 40 || n < 14 + 40)
        return {};
    const quint32 offset = le32(d + 10);
    const qint32 w = qint32(le32(d + 18)), ht = qint32(le32(d + 22));
    const int bits = le16(d + 28);
    const quint32 compression = le32(d + 30);
    const qint64 height = std::abs(qint64(ht));
    if (offset >= n)
        return QStringLiteral("BMP: no pixel data");
    if (compression == 0) {
        // Uncompressed rows are padded to 4 bytes. A 100-wide 24-bit picture has 300-byte rows, so
        // it needs offset + 300 x height bytes.
        const qint64 stride = ((qint64(w) * bits + 31) / 32) * 4;
        if (le32(d + 34) > quint64(n))
            return QStringLiteral("BMP: image size field larger than the file");
        if (offset + stride * height > n)
            return QStringLiteral("BMP: truncated pixel data");
        return {};
    }
    if (compression == 3 && (bits == 16 || bits == 32)) {
        // The three masks are read at byte 54 for the 40-byte header and for headers of 52 bytes
        // or more. They must be non-zero and must not overlap, and for 16-bit pixels they must
        // also fit in 16 bits.
        const qint64 at = hs >= 52 ? 14 + 40 : 14 + hs;
        if (at + 12 > n)
            return QStringLiteral("BMP: truncated bit fields");
        const quint32 r = le32(d + at), g = le32(d + at + 4), b = le32(d + at + 8);
        if (!r || !g || !b || (r & g) || (r & b) || (g & b))
            return QStringLiteral("BMP: bad bit field masks");
        if (bits == 16 && ((r | g | b) >> 16))
            return QStringLiteral("BMP: bad bit field masks");
        return {};
    }
    if (compression == 1 || compression == 2) {
        // Walk the runs; any that leaves the picture makes the file bad.
        const bool four = compression == 2;
        // Each step is a byte pair. A count above 0 is an encoded run of count pixels. A count of
        // 0 is an escape: code 0 ends a line, 1 ends the picture, 2 is a delta (dx, dy), and 3 or
        // more is an absolute run whose data is padded to an even byte count.
        qint64 p = offset, x = 0, y = 0;
        while (p + 2 <= n) {
            const int count = d[p], code = d[p + 1];
            p += 2;
            if (count > 0) {
                x += count;
                if (x > w)
                    return QStringLiteral("BMP: RLE run past the end of a line");
            } else if (code == 0) {
                x = 0;
                if (++y > height)
                    return QStringLiteral("BMP: RLE data past the last line");
            } else if (code == 1) {
                return {};
            } else if (code == 2) {
                if (p + 2 > n)
                    break;
                x += d[p];
                y += d[p + 1];
                p += 2;
                if (x > w || y > height)
                    return QStringLiteral("BMP: RLE delta outside the picture");
            } else {
                x += code;
                if (x > w)
                    return QStringLiteral("BMP: RLE run past the end of a line");
                // An RLE4 absolute run of 5 pixels takes 3 data bytes plus 1 pad byte, so p
                // advances by 4.
                const qint64 bytes = four ? (code + 1) / 2 : code;
                p += bytes + (bytes & 1);
            }
            // Once y has reached the last line, only escapes may follow; a further pixel run means
            // data beyond the picture.
            if (y >= height && !(count == 0 && code == 0)) {
                if (count > 0 || code > 2)
                    return QStringLiteral("BMP: RLE data past the last line");
            }
        }
        return {}; // a missing end marker only truncates the picture
    }
    return {};
}

// Signatures are tried first and suffix-only matches last, so a file with a known signature is
// never classed by its suffix. TGA has no signature and is recognised by suffix alone. An ICO or
// CUR header needs reserved zeros, type 1 or 2 and a non-zero entry count.
ImageHeaderReader::Format ImageHeaderReader::detect(const uchar *d, qint64 n, const QString &suffix)
{
    if (n >= 2 && d[0] == 'B' && d[1] == 'M')
        return Bmp;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return Jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return Gif;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Png;
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0))
        return Tiff;
    if (WebpCodec::isWebp(d, n))
        return Webp;
    if (const HeifCodec::Kind heif = HeifCodec::kindOf(d, n); heif != HeifCodec::NotHeif)
        return heif == HeifCodec::Avif ? Avif : Heic;
    if (JxlCodec::isJxl(d, n))
        return Jxl;
    if (n >= 6 && d[0] == 0 && d[1] == 0 && d[3] == 0 && (d[2] == 1 || d[2] == 2) && (d[4] | d[5]))
        return d[2] == 1 ? Ico : Cur;
    if (n >= 4 && le32(d) == 0x9AC6CDD7u)
        return Wmf;
    // A metafile without a placeable header is only taken when the suffix is "wmf": first word 1
    // or 2, then a header size word of 9.
    if (n >= 6 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0 && suffix == u"wmf")
        return Wmf;
    if (n >= 0x807 && std::memcmp(d + 0x800, "PCD_IPI", 7) == 0)
        return Pcd;
    if (suffix == u"pcd")
        return Pcd;
    // For PCX the first byte must be 0x0A, the second at most 5 and the third at most 1.
    if (n >= 4 && d[0] == 0x0A && d[1] <= 5 && d[2] <= 1)
        return Pcx;
    if (suffix == u"tga" || suffix == u"icb" || suffix == u"vda" || suffix == u"vst")
        return Tga;
    return Unknown;
}

QString ImageHeaderReader::formatName(Format format)
{
    // The table is indexed directly by the Format value, so it has to keep the enum's order.
    static const char *names[] = {"",    "BMP", "JPEG", "GIF", "PNG",  "PCX",  "TIFF", "TGA",
                                  "WMF", "PCD", "ICO",  "CUR", "WebP", "HEIC", "AVIF", "JPEG XL"};
    return QString::fromLatin1(names[format]);
}

ImageHeaderReader::Header ImageHeaderReader::parse(const uchar *d, qint64 n, const QString &suffix)
{
    Header h;
    h.format = detect(d, n, suffix);
    h.info.formatName = formatName(h.format);
    // The parsers' boolean results are ignored here; the outcome is in h.info.ok and h.info.error.
    switch (h.format) {
    case Bmp: parseBmp(d, n, h); break;
    case Jpeg: parseJpeg(d, n, h); break;
    case Gif: parseGif(d, n, h); break;
    case Png: parsePng(d, n, h); break;
    case Pcx: parsePcx(d, n, h); break;
    case Tiff: parseTiff(d, n, h); break;
    case Tga: parseTga(d, n, h); break;
    case Wmf: parseWmf(d, n, h); break;
    case Pcd: parsePcd(d, n, h); break;
    case Ico: parseIco(d, n, h, false); break;
    case Cur: parseIco(d, n, h, true); break;
    case Webp: parseWith(WebpCodec::parseHeader, d, n, h); break;
    case Heic:
    case Avif: parseWith(HeifCodec::parseHeader, d, n, h); break;
    case Jxl: parseWith(JxlCodec::parseHeader, d, n, h); break;
    case Unknown: fail(h, QStringLiteral("Unknown picture format")); break;
    }
    return h;
}

ImageInfo queryImageInfo(const QString &path)
{
    QFile file(path);
    // An open failure or an empty file returns an ImageInfo with ok false and the reason in error.
    if (!file.open(QIODevice::ReadOnly)) {
        ImageInfo info;
        info.error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return info;
    }
    const qint64 size = file.size();
    if (size == 0) {
        ImageInfo info;
        info.error = QStringLiteral("Empty file");
        return info;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Mapping gives the parsers the whole file, so chunk walks and BMP size checks see every byte.
    if (const uchar *map = file.map(0, size))
        return ImageHeaderReader::parse(map, size, suffix).info;
    // Not mappable (a pipe, a special file): the first bytes must do.
    const QByteArray head = file.read(1 << 20);
    return ImageHeaderReader::parse(reinterpret_cast<const uchar *>(head.constData()), head.size(), suffix).info;
}

} // namespace corvina
