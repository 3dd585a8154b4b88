/*
 * Reduces pictures to black-and-white, to a palette of their own or a given palette, or to grey
 * levels, and always reads the source through toRgb32 so each row is an array of QRgb words.
 * toPalette first tries to keep every opaque colour exactly. When there are too many colours,
 * medianCut builds a palette from a 15-bit histogram, and mapToPalette maps each pixel through
 * NearestColor. Dithering is Floyd-Steinberg diffusion kept in two rolling error rows, one for the
 * current line and one for the next. toMonochrome uses the same scheme on luma alone, with a fixed
 * threshold of 128.
 */
#include "cvnview/viewer/imaging/PaletteQuantizer.h"

#include "cvnview/viewer/imaging/PixelLayout.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace corvina {

namespace {

int luma(int r, int g, int b)
{
    // The weights sum to 256, so the shift keeps the result in 0..255; white gives 255*256 >> 8 =
    // 255.
    return (r * 77 + g * 150 + b * 29) >> 8;
}

int bin15(int r, int g, int b)
{
    // Keeps the top 5 bits of each channel, with red in bits 10-14, giving a key in 0..32767 that
    // indexes the 32768-entry cache and histogram; for example (255, 0, 0) gives 31 << 10 = 31744.
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

// Nearest palette entry of a colour, cached per 15-bit colour bin.
class NearestColor {
public:
    // The palette is held by reference and must outlive this object. Entries below firstOpaque are
    // never chosen, and -1 in the cache marks a bin not yet searched.
    explicit NearestColor(const QList<QRgb> &palette, int firstOpaque = 0)
        : palette_(palette)
        , first_(firstOpaque)
    {
        cache_.fill(-1);
    }
    // Every colour in one 15-bit bin gets the same answer, because the search runs once from the
    // bin's centre and the result is cached.
    int operator()(int r, int g, int b)
    {
        const int key = bin15(r, g, b);
        if (cache_[key] >= 0)
            return cache_[key];
        // Bin centre: r = 13 gives (13 & ~7) | 4 = 12, the middle of 8..15.
        const int cr = (r & ~7) | 4, cg = (g & ~7) | 4, cb = (b & ~7) | 4;
        // If no entry lies at or past first_, the loop does not run and first_ is returned.
        int best = first_, bestDist = INT_MAX;
        for (int i = first_; i < palette_.size(); ++i) {
            const QRgb c = palette_[i];
            const int dr = qRed(c) - cr, dg = qGreen(c) - cg, db = qBlue(c) - cb;
            // Weighted distance: the eye is most sensitive to green.
            const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // The strict comparison keeps the lowest index when distances tie.
            if (d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        cache_[key] = qint16(best);
        return best;
    }

private:
    const QList<QRgb> &palette_;
    int first_;
    // One entry per 15-bit bin, 64 KiB held inside the object.
    std::array<qint16, 32768> cache_;
};

// Maps an RGB32/ARGB32 picture onto a palette, with or without error
// diffusion. transparentIndex >= 0: pixels with alpha < 128 take it.
QImage mapToPalette(const QImage &src, const QList<QRgb> &palette, bool dither, int transparentIndex)
{
    QImage out(src.size(), QImage::Format_Indexed8);
    // A null image here means the allocation failed, and it is returned as is.
    if (out.isNull())
        return out;
    out.setColorTable(palette);
    // When slot 0 is the transparent entry, the search starts at 1 so opaque pixels never map onto
    // it.
    NearestColor nearest(palette, transparentIndex == 0 ? 1 : 0);
    const int w = src.width();
    const bool alpha = transparentIndex >= 0;
    // Each row holds w + 2 RGB triples, and pixel x keeps its error at (x + 1) * 3, so the left
    // and right neighbours at x and x + 2 need no bounds checks. Errors are stored multiplied by
    // the weights 7, 3, 5 and 1, which sum to 16, and are divided by 16 when read.
    std::vector<int> err0(dither ? (w + 2) * 3 : 0), err1(dither ? (w + 2) * 3 : 0);
    for (int y = 0; y < src.height(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *d = out.scanLine(y);
        if (!dither) {
            for (int x = 0; x < w; ++x) {
                if (alpha && qAlpha(s[x]) < 128)
                    d[x] = uchar(transparentIndex);
                else
                    d[x] = uchar(nearest(qRed(s[x]), qGreen(s[x]), qBlue(s[x])));
            }
            continue;
        }
        // After the swap, err0 holds what the previous line pushed down, and err1 is cleared to
        // collect errors for the next line. On the first line both rows are zero.
        std::swap(err0, err1);
        std::fill(err1.begin(), err1.end(), 0);
        for (int x = 0; x < w; ++x) {
            // A transparent pixel neither receives nor spreads error, so any error that reached it
            // is dropped.
            if (alpha && qAlpha(s[x]) < 128) {
                d[x] = uchar(transparentIndex);
                continue;
            }
            int *e = &err0[(x + 1) * 3];
            // An accumulated 40 adds 40 / 16 = 2. The division truncates toward zero.
            const int r = std::clamp(qRed(s[x]) + e[0] / 16, 0, 255);
            const int g = std::clamp(qGreen(s[x]) + e[1] / 16, 0, 255);
            const int b = std::clamp(qBlue(s[x]) + e[2] / 16, 0, 255);
            const int idx = nearest(r, g, b);
            d[x] = uchar(idx);
            const QRgb c = palette[idx];
            // The error is measured from the clamped value, so whatever clamping cut off is not
            // passed on.
            const int er[3] = {r - qRed(c), g - qGreen(c), b - qBlue(c)};
            for (int k = 0; k < 3; ++k) {
                // 7/16 goes to the right neighbour on this line; 3/16, 5/16 and 1/16 go
                // below-left, below and below-right.
                err0[(x + 2) * 3 + k] += er[k] * 7;
                err1[x * 3 + k] += er[k] * 3;
                err1[(x + 1) * 3 + k] += er[k] * 5;
                err1[(x + 2) * 3 + k] += er[k];
            }
        }
    }
    return out;
}

// Median cut over a 15-bit histogram; palette colours are the mean of the
// exact colours in each box.
QList<QRgb> medianCut(const QImage &src, int colors, bool skipTransparent)
{
    struct Bin {
        // Channel sums are 64-bit so that mean colours of large pictures do not overflow.
        quint32 count = 0;
        quint64 r = 0, g = 0, b = 0;
    };
    std::vector<Bin> hist(32768);
    for (int y = 0; y < src.height(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            if (skipTransparent && qAlpha(s[x]) < 128)
                continue;
            Bin &bin = hist[bin15(qRed(s[x]), qGreen(s[x]), qBlue(s[x]))];
            ++bin.count;
            bin.r += qRed(s[x]);
            bin.g += qGreen(s[x]);
            bin.b += qBlue(s[x]);
        }
    }
    // used lists the non-empty bins in key order. Each box is a contiguous range of used, and the
    // sort below reorders it in place.
    std::vector<int> used;
    for (int i = 0; i < 32768; ++i)
        if (hist[i].count)
            used.push_back(i);
    struct Box {
        int begin, end;
    }; // range in `used`
    // Axis 0 is red (shift 10), 1 is green (shift 5), and 2 is blue (shift 0).
    auto comp = [](int key, int axis) { return (key >> (10 - 5 * axis)) & 31; };
    std::vector<Box> boxes{{0, int(used.size())}};
    // A box with one bin is never split. When every box holds a single bin, the loop stops early
    // and the palette has fewer than colors entries.
    while (int(boxes.size()) < colors) {
        // Split the box with the widest channel range that holds more than one bin.
        int bestBox = -1, bestAxis = 0, bestRange = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].end - boxes[i].begin < 2)
                continue;
            for (int axis = 0; axis < 3; ++axis) {
                int lo = 31, hi = 0;
                for (int k = boxes[i].begin; k < boxes[i].end; ++k) {
                    lo = std::min(lo, comp(used[k], axis));
                    hi = std::max(hi, comp(used[k], axis));
                }
                if (hi - lo > bestRange) {
                    bestRange = hi - lo;
                    bestBox = i;
                    bestAxis = axis;
                }
            }
        }
        if (bestBox < 0)
            break;
        Box box = boxes[bestBox];
        // Sorting only this box's range along the chosen axis keeps the other boxes' ranges
        // intact.
        std::sort(used.begin() + box.begin, used.begin() + box.end,
                  [&](int a, int b) { return comp(a, bestAxis) < comp(b, bestAxis); });
        quint64 total = 0;
        for (int k = box.begin; k < box.end; ++k)
            total += hist[used[k]].count;
        quint64 acc = 0;
        int mid = box.begin + 1;
        // The split falls after the first bin at which the pixel count reaches half the total, and
        // each side keeps at least one bin. For counts 1, 1, 8 (total 10), acc is 2 at k = 1, the
        // loop ends, and mid is 2, giving {1, 1} | {8}.
        for (int k = box.begin; k < box.end - 1; ++k) {
            acc += hist[used[k]].count;
            mid = k + 1;
            if (acc * 2 >= total)
                break;
        }
        boxes[bestBox] = {box.begin, mid};
        boxes.push_back({mid, box.end});
    }
    QList<QRgb> palette;
    for (const Box &box : boxes) {
        quint64 n = 0, r = 0, g = 0, b = 0;
        for (int k = box.begin; k < box.end; ++k) {
            const Bin &bin = hist[used[k]];
            n += bin.count;
            r += bin.r;
            g += bin.g;
            b += bin.b;
        }
        // The entry is the mean of the exact pixel values, truncated. A box can only be empty when
        // the picture has no counted pixel at all.
        if (n)
            palette.append(qRgb(int(r / n), int(g / n), int(b / n)));
    }
    if (palette.isEmpty())
        palette.append(qRgb(0, 0, 0));
    return palette;
}

} // namespace

QImage PaletteQuantizer::toMonochrome(const QImage &image, bool dither)
{
    if (image.isNull())
        return image;
    // Already black/white in that order: returned without copying.
    if (image.format() == QImage::Format_Mono && image.colorCount() == 2 && image.color(0) == qRgb(0, 0, 0)
        && image.color(1) == qRgb(255, 255, 255))
        return image;
    const QImage src = toRgb32(image);
    QImage out(src.size(), QImage::Format_Mono);
    if (out.isNull())
        return out;
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const int w = src.width();
    std::vector<int> err0(w + 2), err1(w + 2);
    for (int y = 0; y < src.height(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *d = out.scanLine(y);
        // Bits are set with OR, so the whole line is zeroed first, including its padding.
        std::fill(d, d + out.bytesPerLine(), 0);
        std::swap(err0, err1);
        std::fill(err1.begin(), err1.end(), 0);
        for (int x = 0; x < w; ++x) {
            int v = luma(qRed(s[x]), qGreen(s[x]), qBlue(s[x]));
            if (dither)
                v = std::clamp(v + err0[x + 1] / 16, 0, 255);
            const bool white = v >= 128;
            if (white)
                d[x >> 3] |= uchar(0x80 >> (x & 7));
            if (dither) {
                // Error relative to the chosen level, 0 or 255. Without dithering this is a plain
                // threshold.
                const int e = v - (white ? 255 : 0);
                err0[x + 2] += e * 7;
                err1[x] += e * 3;
                err1[x + 1] += e * 5;
                err1[x + 2] += e;
            }
        }
    }
    return out;
}

QImage PaletteQuantizer::toPalette(const QImage &image, int maxColors, bool dither)
{
    if (image.isNull())
        return image;
    // Counts outside 2..256 are clamped; 300 becomes 256.
    maxColors = std::clamp(maxColors, 2, 256);
    // An Indexed8 picture that already fits is returned as it is, with its own alpha left
    // unchecked.
    if (image.format() == QImage::Format_Indexed8 && image.colorCount() <= maxColors)
        return image;
    if (image.depth() == 1 && image.colorCount() <= maxColors)
        return image.convertToFormat(QImage::Format_Indexed8);
    const QImage src = toRgb32(image);
    bool transparent = false;
    // A transparent slot is reserved only when some pixel actually has alpha below 128.
    if (src.hasAlphaChannel()) {
        for (int y = 0; y < src.height() && !transparent; ++y) {
            const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
            for (int x = 0; x < src.width(); ++x)
                if (qAlpha(s[x]) < 128) {
                    transparent = true;
                    break;
                }
        }
    }
    const int opaqueSlots = maxColors - (transparent ? 1 : 0);

    // Few enough colours: keep them exactly.
    std::unordered_map<QRgb, int> exact;
    bool fits = true;
    for (int y = 0; y < src.height() && fits; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            if (transparent && qAlpha(s[x]) < 128)
                continue;
            // Alpha is forced to 255, so colours that differ only in alpha of 128 or more share
            // one entry.
            const QRgb c = s[x] | 0xff000000;
            // The scan stops as soon as one colour too many is found.
            if (exact.emplace(c, 0).second && int(exact.size()) > opaqueSlots) {
                fits = false;
                break;
            }
        }
    }
    QList<QRgb> palette;
    if (transparent)
        palette.append(qRgba(0, 0, 0, 0));
    if (fits) {
        std::vector<QRgb> sorted;
        for (const auto &e : exact)
            sorted.push_back(e.first);
        // Sorting by value makes the palette order independent of the hash map's order. Indices
        // start at 1 when slot 0 is transparent.
        std::sort(sorted.begin(), sorted.end());
        for (QRgb c : sorted) {
            exact[c] = int(palette.size());
            palette.append(c);
        }
        QImage out(src.size(), QImage::Format_Indexed8);
        if (out.isNull())
            return out;
        out.setColorTable(palette);
        for (int y = 0; y < src.height(); ++y) {
            const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
            uchar *d = out.scanLine(y);
            for (int x = 0; x < src.width(); ++x)
                d[x] = (transparent && qAlpha(s[x]) < 128) ? 0 : uchar(exact[s[x] | 0xff000000]);
        }
        return out;
    }
    // Median cut gets only the opaque slots, so with the transparent entry the palette stays
    // within maxColors.
    palette.append(medianCut(src, opaqueSlots, transparent));
    return mapToPalette(src, palette, dither, transparent ? 0 : -1);
}

QImage PaletteQuantizer::toFixedPalette(const QImage &image, const QList<QRgb> &palette, bool dither)
{
    // An empty palette gives a null image, since there would be nothing to map onto.
    if (image.isNull() || palette.isEmpty())
        return {};
    // -1 means alpha is ignored and every palette entry can be chosen.
    return mapToPalette(toRgb32(image), palette, dither, -1);
}

QImage PaletteQuantizer::toGrayscale(const QImage &image)
{
    if (image.isNull())
        return image;
    const QImage src = toRgb32(image);
    QImage out(src.size(), QImage::Format_Indexed8);
    if (out.isNull())
        return out;
    out.setColorTable(greyRamp());
    for (int y = 0; y < src.height(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *d = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x)
            d[x] = uchar(luma(qRed(s[x]), qGreen(s[x]), qBlue(s[x])));
    }
    return out;
}

} // namespace corvina
