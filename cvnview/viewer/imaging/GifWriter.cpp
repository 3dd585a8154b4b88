/*
 * Writes a palette picture as a GIF89a file. The write method builds the whole file in one byte
 * array and writes it in a single call: the header, a global colour table padded to a power of
 * two, an optional transparency extension, one image descriptor, and the LZW data. lzwEncode reads
 * pixel indexes row by row and passes variable-width codes to CodeStream. CodeStream packs those
 * codes LSB first and cuts the bytes into length-prefixed sub-blocks, closed by a zero byte.
 */
#include "cvnview/viewer/imaging/GifWriter.h"

#include <vector>

namespace corvina {

namespace {

// Packs variable-width codes LSB first into 255-byte sub-blocks.
class CodeStream {
public:
    explicit CodeStream(QByteArray &out)
        : out_(out)
    {
    }
    // The new code's bits are ORed in above the count_ pending bits, and whole bytes leave from
    // the bottom. Example: with 3 bits pending, a 9-bit code makes count_ 12, one byte goes out
    // and 4 bits stay. The accumulator never holds more than 7 + 12 bits.
    void put(int code, int bits)
    {
        acc_ |= quint32(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            byte(uchar(acc_ & 0xff));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    // Must be called once, after the last code. It pads the last partial byte with zero bits,
    // writes the open sub-block, then appends the zero-length block that ends the data.
    void finish()
    {
        if (count_ > 0)
            byte(uchar(acc_ & 0xff));
        acc_ = 0;
        count_ = 0;
        flushBlock();
        out_.append(char(0));
    }

private:
    void byte(uchar b)
    {
        // A sub-block's length prefix is one byte, so a block is written out as soon as it reaches
        // 255 bytes.
        block_[blockLen_++] = b;
        if (blockLen_ == 255)
            flushBlock();
    }
    void flushBlock()
    {
        // An empty block is never written, since a zero length byte would end the image data
        // early.
        if (blockLen_ == 0)
            return;
        out_.append(char(blockLen_));
        out_.append(reinterpret_cast<const char *>(block_), blockLen_);
        blockLen_ = 0;
    }
    QByteArray &out_;
    quint32 acc_ = 0;
    int count_ = 0;
    uchar block_[255];
    int blockLen_ = 0;
};

// Greedy LZW: the current string is a prefix code. Strings of the form (prefix, next index) map to
// new codes through an open-addressing table where key -1 marks a free slot.
void lzwEncode(const QImage &image, int minCodeSize, QByteArray &out)
{
    constexpr int kMaxCode = 4095;
    constexpr int kHashSize = 8192; // open addressing over (prefix, byte)
    // Example: minCodeSize 2 gives clear 4, eoi 5, first free code 6 and a first width of 3 bits.
    const int clear = 1 << minCodeSize, eoi = clear + 1;
    std::vector<qint32> keys(kHashSize, -1);
    std::vector<qint16> codes(kHashSize, 0);
    int next = eoi + 1, bits = minCodeSize + 1;
    CodeStream stream(out);
    auto putCode = [&](int code) {
        stream.put(code, bits);
        // The width grows once the next free code no longer fits, up to 12 bits. With width 3, the
        // width becomes 4 when next reaches 8.
        if (next >= (1 << bits) && bits < 12)
            ++bits;
    };
    auto reset = [&]() {
        // Runs only after a clear code has gone out at the old width, so the encoder and the
        // decoder restart together.
        std::fill(keys.begin(), keys.end(), -1);
        next = eoi + 1;
        bits = minCodeSize + 1;
    };
    putCode(clear);
    const int w = image.width();
    int prefix = -1;
    const bool mono = image.depth() == 1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *s = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Format_Mono keeps the leftmost pixel in the highest bit of each byte. In Indexed8,
            // each byte is the index.
            const int c = mono ? ((s[x >> 3] >> (7 - (x & 7))) & 1) : s[x];
            if (prefix < 0) {
                prefix = c;
                continue;
            }
            // The prefix is below 4096 and the index below 256, so the key fits in 20 bits, is
            // never negative and never equals the free marker.
            const qint32 key = (prefix << 8) | c;
            // Multiplicative hash: the top 13 bits of the 32-bit product select one of 8192 slots.
            // Linear probing follows. At most about 4090 entries exist, so the probe always ends
            // on the key or on a free slot.
            int h = int((quint32(key) * 2654435761u) >> 19) & (kHashSize - 1);
            while (keys[size_t(h)] >= 0 && keys[size_t(h)] != key)
                h = (h + 1) & (kHashSize - 1);
            if (keys[size_t(h)] == key) {
                prefix = codes[size_t(h)];
                continue;
            }
            // There is no entry for prefix plus c, so the longest known string is emitted and
            // prefix plus c becomes the next code.
            putCode(prefix);
            // At code 4095 the table is full. A clear code is emitted at 12 bits instead of adding
            // an entry, and coding restarts.
            if (next >= kMaxCode) {
                putCode(clear);
                reset();
            } else {
                keys[size_t(h)] = key;
                codes[size_t(h)] = qint16(next++);
            }
            prefix = c;
        }
    }
    // A picture with no pixels emits only clear and eoi.
    if (prefix >= 0)
        putCode(prefix);
    putCode(eoi);
    stream.finish();
}

void put16(QByteArray &b, int v)
{
    // GIF stores 16-bit numbers little-endian.
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

} // namespace

bool GifWriter::write(const QImage &source, QIODevice &out, QString *error)
{
    QImage image = source;
    // lzwEncode unpacks bits MSB first, so MonoLSB rows are converted first.
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    if (image.format() != QImage::Format_Mono && image.format() != QImage::Format_Indexed8) {
        if (error)
            *error = QStringLiteral("GIF: the picture has no palette");
        return false;
    }
    const int w = image.width(), h = image.height();
    // Both the screen and the image sizes are 16-bit fields.
    if (w > 65535 || h > 65535) {
        if (error)
            *error = QStringLiteral("GIF: picture too large for the format");
        return false;
    }
    const QList<QRgb> table = image.colorTable();
    // This is the smallest power of two that holds the palette. For example, 200 colours give 8
    // bits and 3 colours give 2. An empty table stays at 1 bit.
    int tableBits = 1;
    while ((1 << tableBits) < table.size())
        ++tableBits;
    int transparent = -1;
    for (int i = 0; i < table.size(); ++i)
        if (qAlpha(table[i]) == 0) {
            transparent = i;
            break;
        }
    QByteArray data("GIF89a");
    put16(data, w);
    put16(data, h);
    // Global table flag, colour resolution and table size, the last two both stored as tableBits -
    // 1. The next two bytes are background index 0 and no aspect ratio.
    data.append(char(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
    data.append(char(0)).append(char(0));
    for (int i = 0; i < (1 << tableBits); ++i) {
        // Slots past the palette are filled black.
        const QRgb c = i < table.size() ? table[i] : 0;
        data.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    if (transparent >= 0) {
        // Graphic control extension with the transparency flag set and no delay. It is followed by
        // the transparent index and the block terminator.
        data.append("\x21\xF9\x04\x01\x00\x00", 6);
        data.append(char(transparent)).append(char(0));
    }
    data.append(char(0x2C));
    put16(data, 0);
    put16(data, 0);
    put16(data, w);
    put16(data, h);
    // No local table and no interlace.
    data.append(char(0));
    // GIF does not allow a minimum code size below 2, even for 1-bit pictures.
    const int minCodeSize = std::max(2, tableBits);
    data.append(char(minCodeSize));
    lzwEncode(image, minCodeSize, data);
    data.append(char(0x3B));
    // A short write counts as failure.
    if (out.write(data) != data.size()) {
        if (error)
            *error = QStringLiteral("GIF: cannot write: %1").arg(out.errorString());
        return false;
    }
    return true;
}

} // namespace corvina
