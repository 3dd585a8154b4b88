/*
 * Image operations for the viewer: pooled pixel buffers, geometry, zoom arithmetic, palette
 * reduction, effects, printing and the clipboard. Most colour effects build a 256-entry table per
 * channel and run it through mapColors, which rewrites the palette of indexed pictures and the
 * pixels of true colour ones. Blur and sharpen use separable box passes divided by WindowDivider,
 * with SSE2 lanes when built for them; emboss and edge detection use a rolling 3x3 luma window.
 * Large buffers come from newPicture and return to one mutex-guarded pool through QImage's cleanup
 * callback when the picture's last copy goes. Every function except brightnessInPlace leaves its
 * input's pixels unchanged.
 */
#include "cvnview/viewer/imaging/ImageOps.h"

#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/PaletteQuantizer.h"
#include "cvnview/viewer/imaging/PixelLayout.h"

#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTransform>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <functional>
#include <vector>

namespace corvina::ImageOps {

namespace {

// True for 8-bit indexed and both 1-bit orders: the formats with a colour table, so a colour
// change can be made on the table alone.
bool isPalette(const QImage &image)
{
    return image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB;
}

int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Applies a colour function to the palette of a palette picture, or to
// every pixel of a true colour one. Alpha is kept. A template, so the
// function is inlined into the pixel loop.
template <typename Fn>
QImage mapColors(const QImage &image, Fn fn)
{
    if (image.isNull())
        return image;
    // A palette picture keeps its pixels and format. Only the copy's table entries change, so an
    // 8-bit picture costs at most 256 calls of fn.
    if (isPalette(image)) {
        QImage out = image;
        QList<QRgb> table = out.colorTable();
        for (QRgb &c : table)
            c = (fn(c) & 0x00ffffff) | (c & 0xff000000);
        out.setColorTable(table);
        return out;
    }
    // Any other format becomes 32-bit first. The result has that format, not the input's.
    const QImage src = toRgb32(image);
    // Null when the picture exceeds the pixel limit or memory runs out. The caller gets that null
    // picture back.
    QImage out = newPicture(src.size(), src.format());
    if (out.isNull())
        return out;
    const int w = out.width();
    for (int y = 0; y < out.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = (fn(in[x]) & 0x00ffffff) | (in[x] & 0xff000000);
    }
    return out;
}

// Same, through one lookup table per channel (fast path for most effects).
QImage mapChannels(const QImage &image, const std::array<uchar, 256> &lut)
{
    // The same table serves red, green and blue. Alpha never passes through it because mapColors
    // restores it.
    return mapColors(image, [&lut](QRgb c) { return qRgb(lut[qRed(c)], lut[qGreen(c)], lut[qBlue(c)]); });
}

// Weights 77, 150 and 29 sum to 256, so a grey pixel keeps its value: 255 gives (255 * 256) >> 8 =
// 255.
int luma(QRgb c)
{
    return (qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29) >> 8;
}

// Exact sum / window for the sums of a box pass (at most 255 * 41 < 2^14):
// the high half of sum * factor shifted by shift. With 2^shift below the
// window and factor = ceil(2^(16 + shift) / window) < 2^16, the error stays
// below 1 / window, so the quotient is exact.
struct WindowDivider {
    // Example for the smallest window, radius 1: window 3 gives shift 1 and factor ceil(2^17 / 3)
    // = 43691. Then a sum of 9 gives (9 * 43691) >> 16 = 6, and 6 >> 1 = 3.
    explicit WindowDivider(int window)
    {
        // Stops at the first shift where 2^(shift+1) reaches the window: window 41 stops at shift
        // 5, since 2^5 = 32 < 41 <= 64.
        while ((2 << shift) < window)
            ++shift;
        // For window 41 this is ceil(2^21 / 41) = 51151, which still fits the 16 bits that
        // _mm_mulhi_epu16 multiplies by.
        factor = quint16(((1u << (16 + shift)) + quint32(window) - 1) / quint32(window));
    }
    // The same two steps as the SSE2 lanes, a high-half product and then a right shift, so both
    // paths give identical bytes.
    quint32 operator()(quint32 sum) const { return ((sum * factor) >> 16) >> shift; }
    int shift = 0;
    quint16 factor = 0;
};

#ifdef __SSE2__
// Four channels of one pixel as 16-bit lanes.
inline __m128i pixelLanes(const uchar *p)
{
    // Loads four bytes and widens them to 16-bit lanes 0 to 3. The upper four lanes are zero and
    // stay zero through the adds.
    return _mm_unpacklo_epi8(_mm_loadu_si32(p), _mm_setzero_si128());
}
#endif

// One box pass along rows, on all four channels, edges repeated.
void boxBlurRows(const QImage &src, QImage &dst, int radius)
{
    // Expects 32-bit pixels with four channels in src and dst of the same size. A window sum is at
    // most 255 * 41, so 16-bit lanes do not overflow.
    const int w = src.width(), h = src.height();
    const WindowDivider divide(2 * radius + 1);
    for (int y = 0; y < h; ++y) {
        const uchar *in = src.constScanLine(y);
        uchar *out = dst.scanLine(y);
#ifdef __SSE2__
        __m128i sum = _mm_setzero_si128();
        // The first window is centred on x = 0. Clamping counts pixel 0 radius + 1 times: radius 2
        // sums p0, p0, p0, p1 and p2.
        for (int k = -radius; k <= radius; ++k)
            sum = _mm_add_epi16(sum, pixelLanes(in + 4 * std::clamp(k, 0, w - 1)));
        const __m128i factor = _mm_set1_epi16(short(divide.factor));
        const __m128i shift = _mm_cvtsi32_si128(divide.shift);
        // Stores the average for x, then slides the window one pixel: the pixel at x + radius + 1
        // enters and the one at x - radius leaves.
        const auto step = [&](int x, const uchar *add, const uchar *sub) {
            const __m128i q = _mm_srl_epi16(_mm_mulhi_epu16(sum, factor), shift);
            _mm_storeu_si32(out + 4 * x, _mm_packus_epi16(q, q));
            sum = _mm_sub_epi16(_mm_add_epi16(sum, pixelLanes(add)), pixelLanes(sub));
        };
        // Edges clamp their neighbours; the middle needs no clamping.
        int x = 0;
        for (; x < std::min(radius, w); ++x)
            step(x, in + 4 * std::min(x + radius + 1, w - 1), in + 4 * std::max(x - radius, 0));
        // Here both neighbours lie inside the row, so no clamping is needed. The tail loop handles
        // the last radius + 1 pixels, whose entering neighbour repeats the last pixel.
        for (; x < w - radius - 1; ++x)
            step(x, in + 4 * (x + radius + 1), in + 4 * (x - radius));
        for (; x < w; ++x)
            step(x, in + 4 * std::min(x + radius + 1, w - 1), in + 4 * std::max(x - radius, 0));
#else
        // Portable path with the same window arithmetic in 32-bit sums per channel.
        quint32 sum[4] = {0, 0, 0, 0};
        for (int k = -radius; k <= radius; ++k) {
            const uchar *p = in + 4 * std::clamp(k, 0, w - 1);
            for (int c = 0; c < 4; ++c)
                sum[c] += p[c];
        }
        for (int x = 0; x < w; ++x) {
            const uchar *add = in + 4 * std::min(x + radius + 1, w - 1);
            const uchar *sub = in + 4 * std::max(x - radius, 0);
            for (int c = 0; c < 4; ++c) {
                out[4 * x + c] = uchar(divide(sum[c]));
                sum[c] += add[c];
                sum[c] -= sub[c];
            }
        }
#endif
    }
}

// The same along columns, a whole row of column sums at a time so memory is
// read in order.
void boxBlurColumns(const QImage &src, QImage &dst, int radius, std::vector<quint16> &sums)
{
    // sums holds one running window total per byte of a row, 4 * w in all. It is passed in so the
    // three passes of blur reuse one allocation.
    const int w = src.width(), h = src.height();
    const int n = 4 * w;
    const WindowDivider divide(2 * radius + 1);
    sums.assign(size_t(n), 0);
    quint16 *sum = sums.data();
    // Seeds every column with rows -radius..radius, rows off the top repeating row 0.
    for (int k = -radius; k <= radius; ++k) {
        const uchar *row = src.constScanLine(std::clamp(k, 0, h - 1));
        for (int i = 0; i < n; ++i)
            sum[i] = quint16(sum[i] + row[i]);
    }
    for (int y = 0; y < h; ++y) {
        uchar *out = dst.scanLine(y);
        // The rows that enter and leave the window after row y, clamped to the last and first rows
        // at the edges.
        const uchar *add = src.constScanLine(std::min(y + radius + 1, h - 1));
        const uchar *sub = src.constScanLine(std::max(y - radius, 0));
        int i = 0;
#ifdef __SSE2__
        const __m128i factor = _mm_set1_epi16(short(divide.factor));
        const __m128i shift = _mm_cvtsi32_si128(divide.shift);
        const __m128i zero = _mm_setzero_si128();
        // Sixteen bytes per step: eight sums in lo and eight in hi. They are divided, packed back
        // to bytes, then updated with the entering and leaving rows.
        for (; i + 16 <= n; i += 16) {
            __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sum + i));
            __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sum + i + 8));
            const __m128i qlo = _mm_srl_epi16(_mm_mulhi_epu16(lo, factor), shift);
            const __m128i qhi = _mm_srl_epi16(_mm_mulhi_epu16(hi, factor), shift);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(qlo, qhi));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(add + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sub + i));
            lo = _mm_sub_epi16(_mm_add_epi16(lo, _mm_unpacklo_epi8(a, zero)), _mm_unpacklo_epi8(b, zero));
            hi = _mm_sub_epi16(_mm_add_epi16(hi, _mm_unpackhi_epi8(a, zero)), _mm_unpackhi_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sum + i), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sum + i + 8), hi);
        }
#endif
        // Leftover bytes when 4 * w is not a multiple of 16, and all bytes without SSE2. The sum
        // never goes negative because the leaving row is part of the current total.
        for (; i < n; ++i) {
            out[i] = uchar(divide(sum[i]));
            sum[i] = quint16(sum[i] + add[i] - sub[i]);
        }
    }
}

// A 3x3 filter on the luminance, giving grey: fn gets the 9 luma values of
// the neighbourhood, edges repeated. Alpha is kept.
template <typename Fn>
QImage lumaNeighbourhood(const QImage &image, Fn fn)
{
    // The output is grey and the alpha of each source pixel is kept. The result is null when the
    // output buffer cannot be had.
    QImage src = toRgb32(image);
    QImage out = newPicture(src.size(), src.format());
    if (out.isNull())
        return out;
    const int w = src.width(), h = src.height();
    // Three padded rows of luma, rolled down the picture.
    std::vector<int> rows(size_t(w + 2) * 3);
    auto fill = [&](int slot, int y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(std::clamp(y, 0, h - 1)));
        int *l = rows.data() + size_t(slot) * (w + 2);
        for (int x = 0; x < w; ++x)
            l[x + 1] = luma(line[x]);
        // Repeats the first and last luma values into the padding, so x - 1 and x + 1 exist at
        // both edges.
        l[0] = l[1];
        l[w + 1] = l[w];
    };
    // Row -1 clamps to row 0, so the first output row sees row 0 above itself.
    fill(0, -1);
    fill(1, 0);
    fill(2, 1);
    int top = 0;
    for (int y = 0; y < h; ++y) {
        const int *r0 = rows.data() + size_t(top) * (w + 2);
        const int *r1 = rows.data() + size_t((top + 1) % 3) * (w + 2);
        const int *r2 = rows.data() + size_t((top + 2) % 3) * (w + 2);
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int l[9] = {r0[x], r0[x + 1], r0[x + 2], r1[x], r1[x + 1], r1[x + 2], r2[x], r2[x + 1], r2[x + 2]};
            const int v = fn(l);
            dst[x] = qRgb(v, v, v) & 0x00ffffff;
            dst[x] |= in[x] & 0xff000000;
        }
        // The oldest slot, which held row y - 1, takes row y + 2 for the next round. Past the
        // bottom, clamping repeats the last row.
        fill(top, y + 2);
        top = (top + 1) % 3;
    }
    return out;
}

} // namespace

// ---- picture buffers ------------------------------------------------------

namespace {

// Pictures from this size up are worth keeping the memory of.
constexpr qsizetype kPoolMinBytes = 8 * 1024 * 1024;
// At most this much is kept unused: two 24-megapixel pictures.
constexpr qsizetype kPoolKeepBytes = 2 * 6000 * 4000 * 4;

// Shared by all threads: buffers are taken in newPicture and given back from QImage cleanups,
// which can run on any thread.
struct BufferPool {
    std::mutex mutex;
    std::vector<std::pair<qsizetype, void *>> free; // size, memory
    qsizetype keptBytes = 0;
};

// The pool is allocated once and never deleted, so cleanups that run late still find a live mutex
// and list.
BufferPool &bufferPool()
{
    static BufferPool *pool = new BufferPool; // lives on while pictures do at exit
    return *pool;
}

// size is the real size of the allocation, which can be up to a quarter more than the picture
// uses. It is what keptBytes counts on return.
struct PooledBlock {
    qsizetype size;
    void *memory;
};

// Called by QImage when the last picture using the buffer is gone. It takes ownership of the block
// created in newPicture and deletes it.
void returnToPool(void *info)
{
    auto *block = static_cast<PooledBlock *>(info);
    BufferPool &pool = bufferPool();
    {
        const std::lock_guard lock(pool.mutex);
        // The newest buffer stays; the oldest go when the pool is full.
        pool.free.emplace_back(block->size, block->memory);
        pool.keptBytes += block->size;
        // Evicts from the front, which holds the oldest returns. A single buffer larger than the
        // limit is freed at once, since it is eventually the only entry left.
        while (pool.keptBytes > kPoolKeepBytes && !pool.free.empty()) {
            pool.keptBytes -= pool.free.front().first;
            std::free(pool.free.front().second);
            pool.free.erase(pool.free.begin());
        }
    }
    delete block;
}

} // namespace

QImage newPicture(QSize size, QImage::Format format)
{
    // Empty sizes and sizes over the pixel limit give a null picture, which callers check for.
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Each line is padded to a multiple of 32 bits, as QImage requires for external buffers. Width
    // 3 at 1 bit per pixel gives 4 bytes.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    // Small pictures use QImage's own allocation and never enter the pool.
    if (bytes < kPoolMinBytes)
        return QImage(size, format);
    void *memory = nullptr;
    qsizetype have = 0;
    {
        BufferPool &pool = bufferPool();
        const std::lock_guard lock(pool.mutex);
        // The smallest kept buffer that fits, unless it wastes a quarter.
        auto best = pool.free.end();
        // Accepts sizes from bytes up to bytes * 1.25. For 48,000,000 bytes, a 60,000,000-byte
        // buffer qualifies, one byte more does not, and the smallest fit wins.
        for (auto it = pool.free.begin(); it != pool.free.end(); ++it)
            if (it->first >= bytes && it->first <= bytes + bytes / 4
                && (best == pool.free.end() || it->first < best->first))
                best = it;
        if (best != pool.free.end()) {
            have = best->first;
            memory = best->second;
            pool.keptBytes -= have;
            pool.free.erase(best);
        }
    }
    // Fresh memory is not cleared, and a reused buffer still holds its last picture, so callers
    // must write every pixel.
    if (!memory) {
        memory = std::malloc(size_t(bytes));
        have = bytes;
        if (!memory)
            return {};
    }
    // The QImage does not own the memory: returnToPool runs with the PooledBlock when the image
    // and its copies are released.
    QImage image(static_cast<uchar *>(memory), size.width(), size.height(), bytesPerLine, format, &returnToPool,
                 new PooledBlock{have, memory});
    return image;
}

// Copies into a buffer from newPicture, so a large result can use pooled memory. Null when the
// picture is null or too large.
QImage pooledCopy(const QImage &image)
{
    if (image.isNull())
        return image;
    QImage out = newPicture(image.size(), image.format());
    if (out.isNull())
        return out;
    // The pooled line can be longer than the source line through padding, so only the shorter
    // length is copied.
    const qsizetype row = std::min(out.bytesPerLine(), image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.scanLine(y), image.constScanLine(y), size_t(row));
    // Of the picture's metadata, only the colour table and the resolution are copied.
    out.setColorTable(image.colorTable());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

// Counts only idle buffers in the free list, not memory held by live pictures.
qint64 pooledBytes()
{
    BufferPool &pool = bufferPool();
    const std::lock_guard lock(pool.mutex);
    return pool.keptBytes;
}

// ---- geometry -------------------------------------------------------------

QImage mirror(const QImage &image)
{
    // Left-right only: the first flag mirrors horizontally, the second leaves rows in place.
    return image.mirrored(true, false);
}

// Turns the picture a quarter turn clockwise. Source pixel (x, y) lands in row x, column h - 1 -
// y, so the top-left pixel becomes the top-right one.
QImage rotate90(const QImage &image)
{
    if (image.isNull())
        return image;
    if (image.depth() == 32) {
        // In tiles, so both pictures are walked through the cache in order.
        const int w = image.width(), h = image.height();
        QImage out = newPicture(QSize(h, w), image.format());
        if (out.isNull())
            return out;
        uchar *bits = out.bits();
        const qsizetype outLine = out.bytesPerLine();
        constexpr int kTile = 32;
        // 32-by-32 blocks keep the scattered writes, one per output row, within a few cache lines
        // at a time.
        for (int by = 0; by < h; by += kTile)
            for (int bx = 0; bx < w; bx += kTile) {
                const int ey = std::min(by + kTile, h), ex = std::min(bx + kTile, w);
                for (int y = by; y < ey; ++y) {
                    const auto *in = reinterpret_cast<const quint32 *>(image.constScanLine(y));
                    const int column = h - 1 - y;
                    for (int x = bx; x < ex; ++x)
                        reinterpret_cast<quint32 *>(bits + x * outLine)[column] = in[x];
                }
            }
        // The axes swap, so the horizontal and vertical resolutions swap too.
        out.setDotsPerMeterX(image.dotsPerMeterY());
        out.setDotsPerMeterY(image.dotsPerMeterX());
        return out;
    }
    if (image.depth() == 1) {
        // Qt's fast rotation works on whole bytes; go through 8 bits and back.
        return image.convertToFormat(QImage::Format_Indexed8)
            .transformed(QTransform().rotate(90))
            .convertToFormat(image.format(), image.colorTable());
    }
    // Other depths, such as 8 or 16 bits, go through Qt's transform with the same 90-degree turn.
    return image.transformed(QTransform().rotate(90));
}

QImage rotate(const QImage &image, double degrees, const QColor &background)
{
    if (image.isNull())
        return image;
    // Normalises to [0, 360): -90 gives fmod -90, then 270, which takes three quarter turns.
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    if (d == 0)
        return image;
    // Right angles stay lossless through rotate90 and keep the picture's format and size exactly.
    if (d == 90 || d == 180 || d == 270) {
        QImage out = image;
        for (int i = 0; i < int(d / 90); ++i)
            out = rotate90(out);
        return out;
    }
    const QTransform t = QTransform().rotate(d);
    // The bounding box of the turned picture: 100x50 at 45 degrees needs about 107x107. It is
    // checked against the pixel limit before allocating.
    const QRect box = t.mapRect(QRectF(QPointF(0, 0), QSizeF(image.size()))).toAlignedRect();
    if (qint64(box.width()) * box.height() > kMaxImagePixels)
        return {};
    // A translucent background or an alpha picture needs an alpha format. The premultiplied form
    // is used while painting.
    QImage out(box.size(),
               background.alpha() < 255 || image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                   : QImage::Format_RGB32);
    out.fill(background);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the box's top-left, which can be negative after rotation, to the origin, so the whole
    // turned picture lands inside out.
    p.translate(-box.topLeft());
    p.setTransform(t, true);
    p.drawImage(0, 0, image);
    p.end();
    // Alpha results are handed back non-premultiplied.
    return out.format() == QImage::Format_RGB32 ? out : out.convertToFormat(QImage::Format_ARGB32);
}

QImage resizeNearest(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};
    // 1-bit pictures are resized as 8-bit indices, then packed back with the same colour table.
    if (image.depth() == 1) {
        return resizeNearest(image.convertToFormat(QImage::Format_Indexed8), size)
            .convertToFormat(image.format(), image.colorTable());
    }
    // 8-bit and 32-bit pictures are sampled in their own format. Other depths are converted to
    // 32-bit first.
    QImage src = (image.depth() == 8 || image.depth() == 32) ? image : toRgb32(image);
    QImage out(size, src.format());
    if (out.isNull())
        return out;
    out.setColorTable(src.colorTable());
    const int sw = src.width(), sh = src.height();
    // Source column per output column, floor(x * sw / dw): widening 4 to 6 gives 0, 0, 1, 2, 2, 3.
    std::vector<int> xs(size.width());
    for (int x = 0; x < size.width(); ++x)
        xs[x] = int(qint64(x) * sw / size.width());
    for (int y = 0; y < size.height(); ++y) {
        // Rows use the same floor mapping. qint64 keeps the products from overflowing on large
        // sizes.
        const uchar *s = src.constScanLine(int(qint64(y) * sh / size.height()));
        uchar *d = out.scanLine(y);
        if (src.depth() == 8) {
            for (int x = 0; x < size.width(); ++x)
                d[x] = s[xs[x]];
        } else {
            const auto *s32 = reinterpret_cast<const quint32 *>(s);
            auto *d32 = reinterpret_cast<quint32 *>(d);
            for (int x = 0; x < size.width(); ++x)
                d32[x] = s32[xs[x]];
        }
    }
    return out;
}

QSize scaledByPercent(QSize size, int percentWidth, int percentHeight)
{
    // Exact integer arithmetic so that halves are recognised and go to even.
    auto scale = [](qint64 v, qint64 pct) {
        const qint64 n = v * pct;
        qint64 q = n / 100;
        const qint64 r = n % 100;
        // Rounds halves to even: 25 at 50% is 12.5 and gives 12, while 27 at 50% is 13.5 and gives
        // 14.
        if (r > 50 || (r == 50 && (q & 1)))
            ++q;
        return int(std::min<qint64>(q, INT_MAX));
    };
    return QSize(scale(size.width(), percentWidth), scale(size.height(), percentHeight));
}

// ---- brightness -----------------------------------------------------------

QImage brightness(const QImage &image, int amount)
{
    // Adds the same offset to each channel, clamped to 0..255. On a palette picture only the table
    // changes.
    amount = std::clamp(amount, -kBrightnessLimit, kBrightnessLimit);
    std::array<uchar, 256> lut;
    for (int i = 0; i < 256; ++i)
        lut[i] = uchar(clamp255(i + amount));
    return mapChannels(image, lut);
}

bool brightnessInPlace(QImage &image, int amount)
{
    // Returns false and leaves the picture alone for any other format, so the caller must use
    // brightness instead. scanLine detaches a shared picture before writing.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        return false;
    amount = std::clamp(amount, -kBrightnessLimit, kBrightnessLimit);
    std::array<uchar, 256> lut;
    for (int i = 0; i < 256; ++i)
        lut[i] = uchar(clamp255(i + amount));
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            line[x] = qRgba(lut[qRed(c)], lut[qGreen(c)], lut[qBlue(c)], qAlpha(c));
        }
    }
    return true;
}

// Accumulated steps stop at the limit and do not wrap, so repeated presses saturate.
int addBrightnessStep(int total, int step)
{
    return std::clamp(total + step, -kBrightnessLimit, kBrightnessLimit);
}

// ---- zoom -----------------------------------------------------------------

double zoomStep(double scale, double factor)
{
    // A step that would reach or pass a limit is refused and the scale is left as it was, rather
    // than clamped to the limit.
    const double next = scale * factor;
    if (factor > 1.0 && next >= kZoomMax)
        return scale;
    if (factor < 1.0 && next <= kZoomMin)
        return scale;
    return next;
}

QPointF clampScrollOffset(QPointF offset, QSize imageSize, double scale, QSize viewport)
{
    if (scale <= 0)
        return {0, 0};
    // Offsets are in picture pixels. An image 1000 wide, shown at scale 2 in an 800-wide view,
    // shows 400 picture pixels, so x may run 0..600. A picture narrower than the view gets 0.
    const double maxX = std::max(0.0, imageSize.width() - viewport.width() / scale);
    const double maxY = std::max(0.0, imageSize.height() - viewport.height() / scale);
    return QPointF(std::clamp(offset.x(), 0.0, maxX), std::clamp(offset.y(), 0.0, maxY));
}

ZoomRectResult zoomToRect(QRect rect, double scale, QPointF offset, QSize imageSize, QSize viewport)
{
    ZoomRectResult r;
    r.scale = scale;
    r.offset = offset;
    rect = rect.normalized();
    // rect is in view pixels. An empty rectangle, or one starting left of or above the view,
    // leaves scale and offset as given with applied false.
    if (rect.width() <= 0 || rect.height() <= 0 || rect.left() < 0 || rect.top() < 0)
        return r;
    const double visibleW = (imageSize.width() - offset.x()) * scale;
    const double visibleH = (imageSize.height() - offset.y()) * scale;
    // The rectangle must lie within the part of the picture still drawn to the right of and below
    // the offset.
    if (rect.left() + rect.width() > visibleW || rect.top() + rect.height() > visibleH)
        return r;
    // Only the width sets the new scale: scale 1, view 800 wide, rect 200 wide gives 4.
    const double next = scale * double(viewport.width()) / rect.width();
    if (next >= kZoomMax)
        return r;
    r.applied = true;
    r.scale = next;
    // The rectangle's corner becomes the new top-left: 100 view pixels at scale 2 is 50 picture
    // pixels added to the offset.
    r.offset = offset + QPointF(rect.left() / scale, rect.top() / scale);
    return r;
}

// ---- palette reduction ----------------------------------------------------

QList<QRgb> vgaPalette()
{
    // Sixteen fixed colours. Their order is the index order of the palette that toFixedPalette
    // builds.
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// False for a null picture as well as for any non-grey colour.
bool isGrayscale(const QImage &image)
{
    return !image.isNull() && image.allGray();
}

// Pictures without alpha are returned as they are. Others are painted over white, so transparent
// areas come out white in RGB32.
QImage flattenOnWhite(const QImage &image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

// imageWriteRes selects the target. Monochrome, VGA and grey are first flattened on white, while
// 16 and 256 colours get the picture with its alpha.
QImage reduceColors(const QImage &image, int imageWriteRes, bool dither)
{
    if (image.isNull())
        return image;
    switch (imageWriteRes) {
    case sMonoChrome: return PaletteQuantizer::toMonochrome(flattenOnWhite(image), dither);
    case sColor16: return PaletteQuantizer::toPalette(image, 16, dither);
    case sColor256: return PaletteQuantizer::toPalette(image, 256, dither);
    case sColorVga: return PaletteQuantizer::toFixedPalette(flattenOnWhite(image), vgaPalette(), dither);
    case sJpegGray: return PaletteQuantizer::toGrayscale(flattenOnWhite(image));
    case sColorTrue: return toRgb32(image);
    // Unknown values return the picture unchanged.
    default: return image;
    }
}

// ---- filters and effects --------------------------------------------------

QImage blur(const QImage &image, int radius)
{
    // Always returns RGB32 of the input's size, or a null picture when either work buffer cannot
    // be had.
    if (image.isNull())
        return image;
    // Radius 20 makes a window of 41, the largest WindowDivider and the 16-bit sums are sized for.
    radius = std::clamp(radius, 1, 20);
    const QImage src = toRgb32(image);
    QImage a = newPicture(src.size(), src.format());
    QImage b = newPicture(src.size(), src.format());
    if (a.isNull() || b.isNull())
        return QImage();
    std::vector<quint16> sums;
    // Three box passes come close to a Gaussian; the first reads the source.
    for (int pass = 0; pass < 3; ++pass) {
        // The two buffers alternate: rows go into b and columns come back into a. After the third
        // pass the result is in a, and the source is never written.
        boxBlurRows(pass == 0 ? src : a, b, radius);
        boxBlurColumns(b, a, radius, sums);
    }
    return a;
}

// Unsharp mask: each channel moves away from its radius-1 blur by (original - blurred) * 2 *
// amount / 100, and the alpha comes from the original.
QImage sharpen(const QImage &image, int amount)
{
    if (image.isNull())
        return image;
    amount = std::clamp(amount, 1, 100);
    const QImage src = toRgb32(image);
    // The result goes into the blurred copy, which nothing else holds.
    QImage out = blur(src, 1);
    if (out.isNull())
        return out;
    // Indexed by difference + 255, 0..510. At amount 50 a difference of 20 boosts by 20, so
    // original 120 over blurred 100 becomes 140.
    std::array<int, 511> boost; // by original - blurred, + 255
    for (int d = -255; d <= 255; ++d)
        boost[size_t(d + 255)] = d * amount * 2 / 100;
    const int w = out.width();
    for (int y = 0; y < out.height(); ++y) {
        const auto *o = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // soft is read from d[x] before d[x] is overwritten, so writing into the blurred
            // picture in place is sound.
            auto ch = [&](int v, int soft) { return clamp255(v + boost[size_t(v - soft + 255)]); };
            d[x] = qRgba(ch(qRed(o[x]), qRed(d[x])), ch(qGreen(o[x]), qGreen(d[x])), ch(qBlue(o[x]), qBlue(d[x])),
                         qAlpha(o[x]));
        }
    }
    return out;
}

// Compares the lower-right and upper-left neighbours: depth 2 with luma 200 and 100 gives 128 + 2
// * 100 / 2 = 228. Flat areas stay mid grey at 128.
QImage emboss(const QImage &image, int depth)
{
    depth = std::clamp(depth, 1, 10);
    return lumaNeighbourhood(image, [depth](const int *l) { return clamp255(128 + depth * (l[8] - l[0]) / 2); });
}

QImage edgeDetect(const QImage &image, int amount)
{
    amount = std::clamp(amount, 1, 10);
    return lumaNeighbourhood(image, [amount](const int *l) {
        // Sobel gradients over the 3x3 luma, in row-major order with l[4] at the centre. A sharp
        // black-to-white vertical edge gives gx = 4 * 255 and saturates at 255.
        const int gx = (l[2] + 2 * l[5] + l[8]) - (l[0] + 2 * l[3] + l[6]);
        const int gy = (l[6] + 2 * l[7] + l[8]) - (l[0] + 2 * l[1] + l[2]);
        return clamp255(int(std::sqrt(double(gx * gx + gy * gy)) * amount / 4));
    });
}

QImage invert(const QImage &image, int amount)
{
    std::array<uchar, 256> lut;
    const int a = std::clamp(amount, 0, 100);
    // Blends each value with its inverse: 100 is a full inversion, 0 leaves it alone, and 50 sends
    // every value to 127.
    for (int i = 0; i < 256; ++i)
        lut[i] = uchar((i * (100 - a) + (255 - i) * a) / 100);
    return mapChannels(image, lut);
}

QImage grayscale(const QImage &image, int amount)
{
    const int a = std::clamp(amount, 0, 100);
    // Moves each channel toward the pixel's luma by amount percent. 100 gives plain grey.
    return mapColors(image, [a](QRgb c) {
        const int g = luma(c);
        auto mix = [&](int v) { return (v * (100 - a) + g * a) / 100; };
        return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
    });
}

// Full sepia tone at 100, blended linearly with the original below that. The tone is clamped per
// channel before the blend.
QImage sepia(const QImage &image, int amount)
{
    const int a = std::clamp(amount, 0, 100);
    return mapColors(image, [a](QRgb c) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        const int sr = clamp255((r * 393 + g * 769 + b * 189) / 1000);
        const int sg = clamp255((r * 349 + g * 686 + b * 168) / 1000);
        const int sb = clamp255((r * 272 + g * 534 + b * 131) / 1000);
        return qRgb((r * (100 - a) + sr * a) / 100, (g * (100 - a) + sg * a) / 100, (b * (100 - a) + sb * a) / 100);
    });
}

QImage posterize(const QImage &image, int levels)
{
    levels = std::clamp(levels, 2, 64);
    std::array<uchar, 256> lut;
    for (int i = 0; i < 256; ++i) {
        const int step = i * levels / 256; // 0..levels-1
        // Equal bands mapped onto even output steps: 4 levels give 0, 85, 170 and 255, so 100
        // falls in band 1 and becomes 85.
        lut[i] = uchar(step * 255 / (levels - 1));
    }
    return mapChannels(image, lut);
}

QImage solarize(const QImage &image, int threshold)
{
    threshold = std::clamp(threshold, 0, 255);
    // Values above the threshold are inverted: at 128, 200 becomes 55 while 128 stays.
    std::array<uchar, 256> lut;
    for (int i = 0; i < 256; ++i)
        lut[i] = uchar(i > threshold ? 255 - i : i);
    return mapChannels(image, lut);
}

// Result is RGB32 in a pooled copy, null when the copy fails. Blocks at the right and bottom edges
// can be narrower than blockSize.
QImage mosaic(const QImage &image, int blockSize)
{
    if (image.isNull())
        return image;
    blockSize = std::clamp(blockSize, 2, 100);
    QImage out = pooledCopy(toRgb32(image));
    // Each block is averaged before it is filled, so reading and writing the same buffer is sound.
    for (int by = 0; by < out.height(); by += blockSize) {
        const int bh = std::min(blockSize, out.height() - by);
        for (int bx = 0; bx < out.width(); bx += blockSize) {
            const int bw = std::min(blockSize, out.width() - bx);
            qint64 r = 0, g = 0, b = 0, a = 0;
            for (int y = by; y < by + bh; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(out.constScanLine(y));
                for (int x = bx; x < bx + bw; ++x) {
                    r += qRed(line[x]);
                    g += qGreen(line[x]);
                    b += qBlue(line[x]);
                    a += qAlpha(line[x]);
                }
            }
            // Alpha is averaged like the colours, so a block mixing opaque and clear pixels comes
            // out partly transparent.
            const qint64 n = qint64(bw) * bh;
            const QRgb c = qRgba(int(r / n), int(g / n), int(b / n), int(a / n));
            for (int y = by; y < by + bh; ++y) {
                auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
                std::fill(line + bx, line + bx + bw, c);
            }
        }
    }
    return out;
}

// Adds an independent offset in -amount..amount to red, green and blue of each pixel in that
// order. Amount 0 returns a plain RGB32 copy.
QImage addNoise(const QImage &image, int amount)
{
    if (image.isNull())
        return image;
    amount = std::clamp(amount, 0, 255);
    QImage out = pooledCopy(toRgb32(image));
    if (amount == 0)
        return out;
    // xorshift32 restarts from the same nonzero seed on every call, so equal pictures get
    // identical noise.
    quint32 seed = 0x2545F491u; // fixed: the preview and the result match
    auto next = [&seed, amount]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // amount 32 gives seed % 65 - 32, a value in -32..32.
        return int(seed % quint32(2 * amount + 1)) - amount;
    };
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            line[x] =
                qRgba(clamp255(qRed(c) + next()), clamp255(qGreen(c) + next()), clamp255(qBlue(c) + next()), qAlpha(c));
        }
    }
    return out;
}

QImage contrast(const QImage &image, int amount)
{
    amount = std::clamp(amount, -100, 100);
    // Positive amounts steepen up to 5x around the middle grey; negative ones
    // flatten down to a uniform grey.
    const double f = amount >= 0 ? 1.0 + amount / 25.0 : (100.0 + amount) / 100.0;
    std::array<uchar, 256> lut;
    // Stretch about 128: amount 25 gives f = 2, so 100 becomes 72 and 200 clamps to 255. At -100,
    // f is 0 and everything becomes 128.
    for (int i = 0; i < 256; ++i)
        lut[i] = uchar(clamp255(int(std::lround((i - 128) * f + 128))));
    return mapChannels(image, lut);
}

QImage gamma(const QImage &image, int gammaTimes100)
{
    const double g = std::clamp(gammaTimes100, 10, 500) / 100.0;
    std::array<uchar, 256> lut;
    // Gamma 200 lifts midtones: 64 becomes 255 * sqrt(64 / 255), about 128. Black and white stay
    // fixed.
    for (int i = 0; i < 256; ++i)
        lut[i] = uchar(clamp255(int(std::lround(255.0 * std::pow(i / 255.0, 1.0 / g)))));
    return mapChannels(image, lut);
}

QImage hue(const QImage &image, int degrees)
{
    // Rotation of the chroma plane in YIQ space: linear, so one matrix.
    const double a = std::clamp(degrees, -180, 180) * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double m[9] = {0.299 + 0.701 * c + 0.168 * s, 0.587 - 0.587 * c + 0.330 * s, 0.114 - 0.114 * c - 0.497 * s,
                         0.299 - 0.299 * c - 0.328 * s, 0.587 + 0.413 * c + 0.035 * s, 0.114 - 0.114 * c + 0.292 * s,
                         0.299 - 0.300 * c + 1.250 * s, 0.587 - 0.588 * c - 1.050 * s, 0.114 + 0.886 * c - 0.203 * s};
    // Fixed point with 10 fractional bits. The + 512 before >> 10 rounds to nearest, and at 0
    // degrees the matrix rounds to nearly the identity.
    int mi[9];
    for (int i = 0; i < 9; ++i)
        mi[i] = int(std::lround(m[i] * 1024));
    return mapColors(image, [mi](QRgb p) {
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        return qRgb(clamp255((mi[0] * r + mi[1] * g + mi[2] * b + 512) >> 10),
                    clamp255((mi[3] * r + mi[4] * g + mi[5] * b + 512) >> 10),
                    clamp255((mi[6] * r + mi[7] * g + mi[8] * b + 512) >> 10));
    });
}

QImage saturation(const QImage &image, int amount)
{
    const int f = 100 + std::clamp(amount, -100, 100); // percent of the colour kept
    return mapColors(image, [f](QRgb p) {
        const int l = luma(p);
        // f is the percent of each channel's distance from luma that is kept: 0 gives grey, 200
        // doubles it, so luma 100 with red 150 becomes 200.
        return qRgb(clamp255(l + (qRed(p) - l) * f / 100), clamp255(l + (qGreen(p) - l) * f / 100),
                    clamp255(l + (qBlue(p) - l) * f / 100));
    });
}

// Built once on first use. The first two numbers of each entry equal the range its function clamps
// to.
const QList<ImageEffect> &imageEffects()
{
    static const QList<ImageEffect> effects = {
        {QStringLiteral("Blur"), 1, 20, 2, &blur},
        {QStringLiteral("Sharpen"), 1, 100, 50, &sharpen},
        {QStringLiteral("Emboss"), 1, 10, 2, &emboss},
        {QStringLiteral("Edge Detection"), 1, 10, 4, &edgeDetect},
        {QStringLiteral("Invert"), 0, 100, 100, &invert},
        {QStringLiteral("Grayscale"), 0, 100, 100, &grayscale},
        {QStringLiteral("Sepia"), 0, 100, 100, &sepia},
        {QStringLiteral("Posterize"), 2, 64, 4, &posterize},
        {QStringLiteral("Solarize"), 0, 255, 128, &solarize},
        {QStringLiteral("Mosaic"), 2, 100, 8, &mosaic},
        {QStringLiteral("Add Noise"), 0, 255, 32, &addNoise},
        {QStringLiteral("Contrast"), -100, 100, 20, &contrast},
        {QStringLiteral("Gamma"), 10, 500, 150, &gamma},
        {QStringLiteral("Hue"), -180, 180, 30, &hue},
        {QStringLiteral("Saturation"), -100, 100, 30, &saturation},
    };
    return effects;
}

// ---- output ---------------------------------------------------------------

bool printImage(QPrinter &printer, const QImage &image, QPoint pos, QSize sizeInPixels)
{
    if (image.isNull())
        return false;
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // Smoothing is switched on only when the picture is scaled; at its own size pixels are drawn
    // unfiltered.
    if (sizeInPixels != image.size())
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    // pos and sizeInPixels are in the printer's device coordinates.
    p.drawImage(QRect(pos, sizeInPixels), image);
    return p.end();
}

QSize fitWithin(QSize picture, QSize area)
{
    if (picture.isEmpty() || area.isEmpty() || (picture.width() <= area.width() && picture.height() <= area.height()))
        return picture;
    const QSize fitted = picture.scaled(area, Qt::KeepAspectRatio);
    // Only shrinks. A very thin picture can round to zero: 10000x1 in 100x100 gives 100x0, raised
    // to 100x1.
    return fitted.expandedTo(QSize(1, 1));
}

void copyToClipboard(const QImage &image)
{
    if (!image.isNull())
        QGuiApplication::clipboard()->setImage(image);
}

QImage pasteFromClipboard()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    // Encoded pictures from other programs: the size is read from the header
    // first, so a huge one is refused before anything is allocated for it.
    bool encoded = false;
    // Tries each image/ MIME type in the clipboard's order and takes the first that decodes.
    for (const QString &format : data->formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        encoded = true;
        QByteArray bytes = data->data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // reader.size() reads only the header. An unknown size or an oversize picture skips this
        // format.
        if (!size.isValid() || qint64(size.width()) * size.height() > kMaxImagePixels)
            continue;
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    // Qt's own image format decodes the same bytes without that check.
    if (encoded || !data->hasImage())
        return {};
    // Reached only when no image/ format was offered. The pixel count is checked after decoding.
    QImage image = qvariant_cast<QImage>(data->imageData());
    if (qint64(image.width()) * image.height() > kMaxImagePixels)
        return {};
    return image;
}

void clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

} // namespace corvina::ImageOps
