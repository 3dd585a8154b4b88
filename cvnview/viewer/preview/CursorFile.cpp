/*
 * Decodes Windows cursor and icon files into ARGB32 frames with hot spots, and animated RIFF ACON
 * cursors into a list of frames plus timed steps. loadFromData sends data that begins with RIFF to
 * readAni and anything else to readIconDirectory. readAni calls readIconDirectory once for each
 * icon chunk inside a fram list. readIconDirectory ranks the directory entries by closeness to a
 * preferred width and passes each entry's bytes to decodeEntry, which picks the PNG decoder or the
 * bitmap decoder from the leading signature. Every failure goes through fail(), which empties
 * frames_ and steps_, so isValid() turns false while error_ keeps the reason.
 */
#include "cvnview/viewer/preview/CursorFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace corvina {

namespace {

// Little-endian readers for the on-disk integers; callers must already have checked that the bytes
// lie inside the buffer.
quint16 u16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}
qint32 s32(const uchar *p)
{
    return qFromLittleEndian<qint32>(p);
}

// True only when at least eight bytes are present and they match the PNG signature; shorter data
// is never compared, so memcmp stays within n.
bool isPng(const uchar *d, qint64 n)
{
    static const uchar sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return n >= 8 && std::memcmp(d, sig, 8) == 0;
}

QImage decodePng(const uchar *d, qint64 n, QString *error)
{
    // fromRawData wraps the caller's bytes without copying them, so d must stay alive while the
    // reader works.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(d), qsizetype(n));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Look at the header first: a PNG entry may claim any size.
    const QSize sz = reader.size();
    // An unreadable header gives an invalid size, and either side above kMaxDimension is refused
    // too; both cases fail before read() allocates any pixels.
    if (!sz.isValid() || sz.width() > CursorFile::kMaxDimension || sz.height() > CursorFile::kMaxDimension) {
        *error = QStringLiteral("Cursor image too large or unreadable");
        return {};
    }
    QImage img = reader.read();
    if (img.isNull()) {
        *error = QStringLiteral("Damaged PNG cursor image");
        return {};
    }
    // Converted so that PNG frames match the ARGB32 images the bitmap path builds.
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A device-independent bitmap as stored in icons: colour bits followed by a
// 1-bit transparency mask, both bottom-up, with the height of both in the
// header.
QImage decodeDib(const uchar *d, qint64 n, QString *error)
{
    // Sets the error text and returns a null image, so that each check can end with return
    // bad(...).
    auto bad = [error](const char *why) {
        *error = QString::fromLatin1(why);
        return QImage();
    };
    // Forty bytes is the smallest info header, and the fields read below reach up to byte 36.
    if (n < 40)
        return bad("Truncated cursor bitmap header");
    const quint32 headerSize = u32(d);
    // Pixel data follows the header, so the header must fit inside the data; a larger header is
    // accepted and skipped.
    if (headerSize < 40 || headerSize > quint32(n))
        return bad("Unsupported cursor bitmap header");
    const qint32 width = s32(d + 4);
    const qint32 rawHeight = s32(d + 8);
    const int bpp = u16(d + 14);
    const quint32 compression = u32(d + 16);
    const quint32 colorsUsed = u32(d + 32);
    // Icon bitmaps store twice the picture height, for colour plus mask. The qint32 minimum is
    // rejected before std::abs, whose result would not fit. A negative height means the rows run
    // top-down. Example: rawHeight 64 gives height 32, with the rows stored bottom-up.
    if (width <= 0 || width > CursorFile::kMaxDimension || rawHeight == 0
        || rawHeight == std::numeric_limits<qint32>::min() || std::abs(rawHeight) / 2 > CursorFile::kMaxDimension)
        return bad("Bad cursor bitmap size");
    const int height = std::abs(rawHeight) / 2;
    // A raw height of 1 or -1 halves to zero and is refused here.
    if (height == 0)
        return bad("Bad cursor bitmap size");
    const bool bottomUp = rawHeight > 0;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return bad("Unsupported cursor colour depth");
    qint64 pos = headerSize;
    if (compression == 3 && bpp == 32) {
        // Bit fields: the masks follow a 40-byte header; icons always use BGRA.
        if (headerSize == 40)
            pos += 12;
    } else if (compression != 0) {
        // Any other compression value, and bit fields at a depth other than 32, end here.
        return bad("Compressed cursor bitmaps are not supported");
    }

    QList<QRgb> palette;
    if (bpp <= 8) {
        // Each palette entry takes 4 bytes: blue, green, red, reserved. A colorsUsed of zero means
        // the full 1<<bpp table, and larger counts are capped at that size. Black padding then
        // fills the table to 1<<bpp, so every index a pixel can hold finds an entry. Example: bpp
        // 4 with colorsUsed 3 reads 12 bytes and adds 13 black entries.
        const quint32 maxColors = 1u << bpp;
        const quint32 count = colorsUsed == 0 ? maxColors : std::min(colorsUsed, maxColors);
        if (pos + qint64(count) * 4 > n)
            return bad("Truncated cursor palette");
        palette.reserve(int(maxColors));
        for (quint32 i = 0; i < count; ++i) {
            const uchar *c = d + pos + i * 4;
            palette.append(qRgb(c[2], c[1], c[0]));
        }
        while (palette.size() < int(maxColors))
            palette.append(qRgb(0, 0, 0));
        pos += qint64(count) * 4;
    }

    // Rows are padded to 32-bit boundaries. Example: width 32 at 4 bpp gives (128+31)/32*4 = 16
    // bytes per colour row, and the 1-bit mask for width 32 takes 4 bytes per row.
    const qint64 xorStride = ((qint64(width) * bpp + 31) / 32) * 4;
    const qint64 andStride = ((qint64(width) + 31) / 32) * 4;
    // Only the colour rows must be present in full; qint64 keeps stride times height from
    // overflowing.
    if (pos + xorStride * height > n)
        return bad("Truncated cursor bitmap");
    const uchar *xorBits = d + pos;
    pos += xorStride * height;
    // Some writers leave the mask out; the picture is then opaque.
    const uchar *andBits = (pos + andStride * height <= n) ? d + pos : nullptr;

    // Allocation can still fail within kMaxDimension, and a null image here is reported as an
    // error.
    QImage img(width, height, QImage::Format_ARGB32);
    if (img.isNull())
        return bad("Out of memory for the cursor bitmap");
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Bottom-up data stores the last screen row first, so screen row y reads source row
        // height-1-y.
        const int srcRow = bottomUp ? height - 1 - y : y;
        const uchar *row = xorBits + srcRow * xorStride;
        QRgb *out = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
            // Within a byte, the leftmost pixel sits in the high bits: at 1 bpp pixel x uses bit 7
            // - x%8, and at 4 bpp an even x takes the high nibble. 24- and 32-bit pixels are
            // stored blue, green, red and then alpha.
            case 1: out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
            case 4: out[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xf]; break;
            case 8: out[x] = palette[row[x]]; break;
            case 24: out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
            case 32: {
                const uchar *p = row + x * 4;
                out[x] = qRgba(p[2], p[1], p[0], p[3]);
                // Records whether any 32-bit pixel has non-zero alpha; an alpha channel that is
                // all zero is treated as absent.
                anyAlpha = anyAlpha || p[3] != 0;
                break;
            }
            }
        }
    }
    // With a real alpha channel the mask is redundant; otherwise it decides
    // which pixels show.
    if (!(bpp == 32 && anyAlpha)) {
        // A pixel whose mask bit is 1 becomes fully transparent, and every other pixel gets alpha
        // 255. With no mask, every pixel ends up opaque; this also covers 32-bit data whose alpha
        // bytes were all zero.
        for (int y = 0; y < height; ++y) {
            const int srcRow = bottomUp ? height - 1 - y : y;
            QRgb *out = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const bool transparent = andBits && ((andBits[srcRow * andStride + x / 8] >> (7 - x % 8)) & 1);
                out[x] = transparent ? qRgba(0, 0, 0, 0) : (out[x] | 0xff000000u);
            }
        }
    }
    return img;
}

QImage decodeEntry(const uchar *d, qint64 n, QString *error)
{
    // Chooses the decoder from the leading bytes of the entry, not from any directory field.
    return isPng(d, n) ? decodePng(d, n, error) : decodeDib(d, n, error);
}

// A RIFF chunk id is four printable ASCII characters; this is used to judge whether a computed
// position really starts a chunk.
bool isChunkId(const uchar *p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7e)
            return false;
    return true;
}

// Where the sub-chunks of a list really end.
qint64 listEnd(const uchar *d, qint64 pos, qint64 end)
{
    // Walks sub-chunks (an 8-byte id and size header, with the body padded to even length) while
    // each one fits before end, and stops at the first that would overrun. Example: sub-chunks of
    // sizes 5 and 8 starting at 12 end at 12+8+6 = 26 and then 26+16 = 42.
    while (pos + 8 <= end) {
        const qint64 size = u32(d + pos + 4);
        if (size > end - pos - 8)
            break;
        pos += 8 + size + (size & 1);
    }
    return pos;
}

// One usable directory entry. A zero width or height byte in the directory means 256, offset and
// bytes locate the image data, and bpp comes from the bitmap header.
struct Entry {
    int width = 0;
    int height = 0;
    int bpp = 0;
    QPoint hotSpot;
    qint64 offset = 0;
    qint64 bytes = 0;
};

} // namespace

// Leaves the object in the same empty state as clear() but keeps the message, and returns false so
// that callers can write return fail(...).
bool CursorFile::fail(const QString &text)
{
    frames_.clear();
    steps_.clear();
    animated_ = false;
    error_ = text;
    return false;
}

void CursorFile::clear()
{
    frames_.clear();
    steps_.clear();
    animated_ = false;
    error_.clear();
}

bool CursorFile::load(const QString &path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open this file!"));
    // The size is checked before anything is read, so an oversized file is refused without loading
    // it; read() is capped at kMaxFileSize as well.
    if (file.size() > kMaxFileSize)
        return fail(QStringLiteral("Cursor file too large"));
    return loadFromData(file.read(kMaxFileSize));
}

bool CursorFile::loadFromData(const QByteArray &data)
{
    clear();
    // Repeated here for callers that pass data directly.
    if (data.size() > kMaxFileSize)
        return fail(QStringLiteral("Cursor file too large"));
    const uchar *d = reinterpret_cast<const uchar *>(data.constData());
    const qint64 n = data.size();
    // Twelve bytes cover the RIFF id, its size and the form type, which readAni compares first.
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0)
        return readAni(d, n);
    CursorFrame frame;
    QString error;
    if (!readIconDirectory(d, n, &frame, &error))
        return fail(error);
    frames_.append(frame);
    // A static cursor gets one step showing frame 0 for 0 jiffies, so steps() is never empty after
    // success.
    steps_.append(CursorStep{0, 0});
    return true;
}

bool CursorFile::readIconDirectory(const uchar *d, qint64 n, CursorFrame *frame, QString *error, int preferredSize)
{
    // The six-byte header holds a reserved 0, the type (1 for icon, 2 for cursor) and the entry
    // count; 16-byte entries follow it.
    if (n < 6 || u16(d) != 0 || (u16(d + 2) != 1 && u16(d + 2) != 2)) {
        *error = QStringLiteral("Not a cursor or icon file");
        return false;
    }
    const bool isCursor = u16(d + 2) == 2;
    const int count = u16(d + 4);
    if (count == 0) {
        *error = QStringLiteral("The cursor file holds no picture");
        return false;
    }
    if (count > kMaxEntries || 6 + qint64(count) * 16 > n) {
        *error = QStringLiteral("Truncated cursor directory");
        return false;
    }
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const uchar *e = d + 6 + i * 16;
        Entry entry;
        entry.width = e[0] ? e[0] : 256;
        entry.height = e[1] ? e[1] : 256;
        if (isCursor)
            entry.hotSpot = QPoint(u16(e + 4), u16(e + 6));
        entry.bytes = u32(e + 8);
        entry.offset = u32(e + 12);
        // An entry that points into the header or directory, or past the end, is dropped instead
        // of failing the whole file.
        if (entry.offset < 6 + qint64(count) * 16 || entry.offset >= n)
            continue;
        // The directory's own depth field is unreliable in cursors; the bitmap
        // header says it.
        if (entry.offset + 16 <= n && !isPng(d + entry.offset, n - entry.offset))
            entry.bpp = u16(d + entry.offset + 14);
        else
            entry.bpp = 32;
        // PNG entries, and entries too short to hold a bitmap header, rank as 32 bpp; the depth
        // only breaks ties in the sort.
        entries.append(entry);
    }
    if (entries.isEmpty()) {
        *error = QStringLiteral("Cursor picture lies outside the file");
        return false;
    }
    // stable_sort keeps directory order among equal entries. Example with preferredSize 32: widths
    // 16, 48 and 32 sort as 32 first, then 48 before 16 because both are 16 away and the larger
    // wins. Equal widths go deepest first.
    std::stable_sort(entries.begin(), entries.end(), [preferredSize](const Entry &a, const Entry &b) {
        const int da = std::abs(a.width - preferredSize), db = std::abs(b.width - preferredSize);
        if (da != db)
            return da < db;
        if (a.width != b.width)
            return a.width > b.width;
        return a.bpp > b.bpp;
    });
    // Try the best entry first; a damaged one gives way to the next.
    QString firstError;
    // The first entry that decodes wins. If none does, the error of the best-ranked entry is
    // reported.
    for (const Entry &entry : entries) {
        // Writers often get the entry's byte count wrong, so only the end of
        // the data bounds what the decoder may read.
        qint64 avail = n - entry.offset;
        // Only for PNG does a non-zero byte count narrow the data given to the reader; a bitmap
        // always gets everything up to the end of the data.
        if (isPng(d + entry.offset, avail) && entry.bytes > 0)
            avail = std::min(avail, entry.bytes);
        QString err;
        QImage img = decodeEntry(d + entry.offset, avail, &err);
        if (img.isNull()) {
            if (firstError.isEmpty())
                firstError = err;
            continue;
        }
        frame->image = img;
        // The hot spot is clamped into the decoded image, which may be smaller than the directory
        // claimed.
        frame->hotSpot = QPoint(std::clamp(entry.hotSpot.x(), 0, img.width() - 1),
                                std::clamp(entry.hotSpot.y(), 0, img.height() - 1));
        return true;
    }
    *error = firstError;
    return false;
}

bool CursorFile::readAni(const uchar *d, qint64 n)
{
    // loadFromData has checked for at least 12 bytes, so the form type at offset 8 is present.
    if (std::memcmp(d + 8, "ACON", 4) != 0)
        return fail(QStringLiteral("Not an animated cursor"));
    // The RIFF size is often wrong by a few bytes; chunks are bounded by the
    // data present, and anything starting beyond the stated size is ignored.
    const qint64 riffEnd = 8 + qint64(u32(d + 4));
    bool haveHeader = false;
    quint32 headerFrames = 0, headerSteps = 0, displayRate = 0;
    QList<quint32> rates, sequence;

    // Reads the sub-chunks of a fram list in order. Each icon chunk is a complete icon directory
    // and is decoded into the next frame; other sub-chunks are skipped. Any failure calls fail(),
    // which also discards the frames collected so far.
    auto readList = [&](qint64 pos, qint64 end) -> bool {
        while (pos + 8 <= end) {
            const uchar *c = d + pos;
            const qint64 size = u32(c + 4);
            if (size > end - pos - 8)
                return fail(QStringLiteral("Truncated animation frame"));
            if (std::memcmp(c, "icon", 4) == 0) {
                if (frames_.size() >= kMaxFrames)
                    return fail(QStringLiteral("Too many animation frames"));
                CursorFrame frame;
                QString error;
                if (!readIconDirectory(c + 8, size, &frame, &error))
                    return fail(error);
                frames_.append(frame);
            }
            pos += 8 + size + (size & 1);
        }
        return true;
    };

    qint64 pos = 12;
    while (pos + 8 <= n && pos < riffEnd) {
        const uchar *c = d + pos;
        const qint64 size = u32(c + 4);
        if (size > n - pos - 8)
            return fail(QStringLiteral("Truncated chunk in the animated cursor"));
        const uchar *body = c + 8;
        // The anih body is at least 36 bytes. Offsets 4 and 8 hold the frame and step counts, 28
        // the default rate in jiffies, and 32 the flags; only data with flag bit 0 set is
        // accepted.
        if (std::memcmp(c, "anih", 4) == 0) {
            if (size < 36)
                return fail(QStringLiteral("Bad animated cursor header"));
            headerFrames = u32(body + 4);
            headerSteps = u32(body + 8);
            displayRate = u32(body + 28);
            const quint32 flags = u32(body + 32);
            if (headerFrames == 0 || headerFrames > quint32(kMaxFrames) || headerSteps == 0
                || headerSteps > quint32(kMaxSteps))
                return fail(QStringLiteral("Bad frame or step count in the animated cursor"));
            if (!(flags & 1))
                return fail(QStringLiteral("Raw bitmap animation frames are not supported"));
            haveHeader = true;
        } else if (std::memcmp(c, "rate", 4) == 0 || std::memcmp(c, "seq ", 4) == 0) {
            // Both chunks are arrays of 32-bit values. A trailing partial value is ignored, and a
            // repeated chunk replaces the earlier one.
            const qint64 count = size / 4;
            if (count > kMaxSteps)
                return fail(QStringLiteral("Too many animation steps"));
            // The two ids differ in their first byte, and that byte picks the list.
            QList<quint32> &list = c[0] == 'r' ? rates : sequence;
            list.clear();
            list.reserve(count);
            for (qint64 i = 0; i < count; ++i)
                list.append(u32(body + i * 4));
        } else if (std::memcmp(c, "LIST", 4) == 0 && size >= 4 && std::memcmp(body, "fram", 4) == 0) {
            // The list body starts after its 8-byte header and its 4-byte fram type, and ends at
            // its stated size.
            if (!readList(pos + 12, pos + 8 + size))
                return false;
        }
        // Chunk bodies are padded to an even length, and the pad byte is not counted in size.
        qint64 next = pos + 8 + size + (size & 1);
        if (std::memcmp(c, "LIST", 4) == 0 && next + 8 <= n && !isChunkId(d + next)) {
            // Some writers get a list's size wrong by its padding; where the
            // stated end is not a chunk, the end of the list's last sub-chunk is
            // tried.
            const qint64 walked = listEnd(d, pos + 12, pos + 8 + size);
            // The walked end is used only if a chunk id is found there; otherwise the stated end
            // is kept.
            if (walked + 8 <= n && isChunkId(d + walked))
                next = walked;
        }
        pos = next;
    }

    if (!haveHeader)
        return fail(QStringLiteral("Animated cursor without header"));
    if (frames_.isEmpty())
        return fail(QStringLiteral("Animated cursor without frames"));
    int stepCount;
    // With a sequence, exactly headerSteps values are used, so extra values in a longer sequence
    // are ignored.
    if (!sequence.isEmpty()) {
        if (sequence.size() < qsizetype(headerSteps))
            return fail(QStringLiteral("Animation sequence shorter than its step count"));
        stepCount = int(headerSteps);
    } else {
        // Without a sequence the frames play in order.
        stepCount = int(std::min<qsizetype>(headerSteps, frames_.size()));
    }
    // Per-step rates apply only if the rate chunk covers every step. Otherwise the header's rate
    // is used, or kDefaultJiffies when that rate is zero.
    const bool perStepRates = rates.size() >= stepCount;
    const quint32 baseRate = displayRate ? displayRate : quint32(kDefaultJiffies);
    for (int i = 0; i < stepCount; ++i) {
        const quint32 frame = sequence.isEmpty() ? quint32(i) : sequence[i];
        if (frame >= quint32(frames_.size()))
            return fail(QStringLiteral("Animation step names a missing frame"));
        // Clamp example: a rate of 0 becomes 1 jiffy, and 100000 becomes 3600 jiffies, one minute.
        const quint32 rate = perStepRates ? rates[i] : baseRate;
        // A zero rate would spin; an absurd one would freeze the pointer.
        steps_.append(CursorStep{int(frame), int(std::clamp<quint32>(rate, 1, 60 * 60))});
    }
    // A file with a single step counts as static, so CursorPreview starts no timer for it.
    animated_ = steps_.size() > 1;
    return true;
}

} // namespace corvina
