/*
 * Writes a QImage as PNG through libpng. write fills a Plan: a grey-ramp Indexed8 picture as grey,
 * other Mono or Indexed8 pictures as a palette at the smallest depth that holds the colour count,
 * and the rest as RGB or RGBA from 32-bit rows. chooseStrategy then picks the zlib strategy, and
 * encode runs libpng. Bytes reach the device through writeData, which only records a failed write.
 * libpng errors jump back into encode with the message copied into WriteState.
 */
#include "cvnview/viewer/imaging/PngWriter.h"

#include "cvnview/viewer/imaging/PixelLayout.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

namespace corvina {

namespace {

// Shared by the callbacks through libpng's io and error pointers. failed is checked only after
// encoding ends.
struct WriteState {
    QIODevice *device;
    bool failed = false;
    char message[200] = {0};
};

void writeData(png_structp png, png_bytep data, png_size_t length)
{
    auto *s = static_cast<WriteState *>(png_get_io_ptr(png));
    if (s->device->write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
        s->failed = true;
}

void flushData(png_structp) { }

// Must not return to libpng: it copies the message, truncated to fit, and jumps back to the setjmp
// in encode.
[[noreturn]] void errorFn(png_structp png, png_const_charp msg)
{
    auto *s = static_cast<WriteState *>(png_get_error_ptr(png));
    qstrncpy(s->message, msg, sizeof s->message);
    png_longjmp(png, 1);
}

// Warnings are dropped.
void warningFn(png_structp, png_const_charp) { }

struct Plan {
    QImage image;
    int depth = 8;
    int type = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    bool rgb = false; // 32-bit QImage rows
    bool alpha = false;
    bool pack = false; // one palette index per byte, packed by libpng
    std::vector<png_color> palette;
    std::vector<png_byte> trans;
    int strategy = Z_FILTERED;
};

// Deflate's run-length strategy on filtered rows packs photographs as
// tightly as its full match search at a third of the time, but loses badly
// on drawings. Trial-compress a sample of rows both ways and choose.
int chooseStrategy(const QImage &image, bool rgb)
{
    // Smaller or palette pictures skip the trial and use Z_FILTERED.
    if (!rgb || image.height() < 64 || image.width() < 64)
        return Z_FILTERED;
    const int bpp = 4;
    QByteArray sample;
    const int bands = 16;
    for (int b = 0; b < bands; ++b) {
        // 16 bands of 4 rows spread over the height: with 100 rows, band b starts at 96 * b / 16 =
        // 6b.
        const int y0 = int(qint64(image.height() - 4) * b / bands);
        for (int y = y0; y < y0 + 4; ++y) {
            const uchar *line = image.constScanLine(y);
            const int n = image.width() * bpp;
            const qsizetype at = sample.size();
            sample.resize(at + n);
            uchar *out = reinterpret_cast<uchar *>(sample.data()) + at;
            for (int i = 0; i < n; ++i)
                out[i] = uchar(line[i] - (i >= bpp ? line[i - bpp] : 0)); // Sub filter
        }
    }
    // Returns the compressed size of the sample, or 0 if deflate cannot be set up.
    auto packed = [&sample](int strategy) {
        z_stream z{};
        if (deflateInit2(&z, 6, Z_DEFLATED, 15, 9, strategy) != Z_OK)
            return uLong(0);
        std::vector<uchar> out(deflateBound(&z, uLong(sample.size())));
        z.next_in = reinterpret_cast<Bytef *>(sample.data());
        z.avail_in = uInt(sample.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        const uLong size = z.total_out;
        deflateEnd(&z);
        return size;
    };
    const uLong rle = packed(Z_RLE), full = packed(Z_FILTERED);
    // RLE wins when it is no more than 2% larger: full = 1000 allows rle up to 1020. A failed
    // trial falls back to Z_FILTERED.
    return (rle && full && rle <= full + full / 50) ? Z_RLE : Z_FILTERED;
}

// Only plan's contents are used after setjmp, so nothing local can be
// clobbered by the jump.
bool encode(const Plan &plan, WriteState &state, QString *error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, errorFn, warningFn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (error)
            *error = QStringLiteral("PNG: out of memory");
        return false;
    }
    // Row pointers into plan.image are built before setjmp.
    std::vector<png_bytep> rows(size_t(plan.image.height()));
    for (int y = 0; y < plan.image.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(plan.image.constScanLine(y));
    // Non-zero only after errorFn's longjmp; the structs are freed and the copied message is
    // reported.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error)
            *error = QStringLiteral("PNG: %1").arg(QString::fromLatin1(state.message));
        return false;
    }
    png_set_write_fn(png, &state, writeData, flushData);
    // Level 6 with all filters: within a few percent of level 9's size at a
    // fraction of its time.
    png_set_compression_level(png, 6);
    png_set_compression_mem_level(png, 9);
    png_set_compression_strategy(png, plan.strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, png_uint_32(plan.image.width()), png_uint_32(plan.image.height()), plan.depth, plan.type,
                 plan.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (!plan.palette.empty())
        png_set_PLTE(png, info, plan.palette.data(), int(plan.palette.size()));
    // tRNS carries the palette alphas, with trailing opaque entries already trimmed.
    if (!plan.trans.empty())
        png_set_tRNS(png, info, plan.trans.data(), int(plan.trans.size()), nullptr);
    // pHYs is written only when both resolutions are known.
    if (plan.image.dotsPerMeterX() > 0 && plan.image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(plan.image.dotsPerMeterX()), png_uint_32(plan.image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // These transforms are set after png_write_info. On little-endian machines each pixel is B, G,
    // R, A/X in memory, so BGR order is swapped, and without alpha the fourth byte is dropped as
    // filler. On big-endian machines it is A/X, R, G, B, so alpha is moved last.
    if (plan.rgb) {
        // QImage keeps B, G, R, A/X in memory on little-endian machines.
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            png_set_bgr(png);
        if (!plan.alpha)
            png_set_filler(png, 0, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
        else if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
            png_set_swap_alpha(png);
    } else if (plan.pack) {
        // Each byte holds one index, and libpng packs it down to plan.depth bits.
        png_set_packing(png);
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool PngWriter::write(const QImage &source, QIODevice &out, bool interlaced, QString *error)
{
    WriteState state;
    state.device = &out;
    Plan plan;
    plan.interlaced = interlaced;
    plan.image = source;
    if (plan.image.format() == QImage::Format_MonoLSB)
        plan.image = plan.image.convertToFormat(QImage::Format_Mono);
    const bool mono = plan.image.format() == QImage::Format_Mono;
    const bool indexed = mono || plan.image.format() == QImage::Format_Indexed8;
    if (plan.image.format() == QImage::Format_Indexed8 && isGreyRamp(plan.image)) {
        plan.type = PNG_COLOR_TYPE_GRAY;
    } else if (indexed) {
        plan.type = PNG_COLOR_TYPE_PALETTE;
        const int n = plan.image.colorCount();
        // 5 colours give depth 4, 17 give 8. Mono is always depth 1.
        plan.depth = mono ? 1 : n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
        // Mono rows are already packed 1-bit data and need no packing.
        plan.pack = !mono && plan.depth < 8;
        for (int i = 0; i < n; ++i) {
            const QRgb c = plan.image.color(i);
            plan.palette.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
            plan.trans.push_back(png_byte(qAlpha(c)));
        }
        // If every entry is opaque, the vector empties and no tRNS chunk is written.
        while (!plan.trans.empty() && plan.trans.back() == 255)
            plan.trans.pop_back();
    } else {
        plan.rgb = true;
        plan.alpha = plan.image.hasAlphaChannel();
        plan.image = toRgb32(plan.image);
        plan.type = plan.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    }
    plan.strategy = chooseStrategy(plan.image, plan.rgb);
    if (!encode(plan, state, error))
        return false;
    // A failed device write does not stop libpng, so it is reported here after encoding.
    if (state.failed) {
        if (error)
            *error = QStringLiteral("PNG: cannot write: %1").arg(out.errorString());
        return false;
    }
    return true;
}

} // namespace corvina
