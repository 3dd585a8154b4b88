#include "cvnview/viewer/imaging/HeifCodec.h"

#include "cvnview/viewer/imaging/DeepPixels.h"
#include "cvnview/viewer/imaging/ExifOrientation.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <vector>

namespace corvina {

namespace {

quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

HeifCodec::Kind brandKind(const uchar *b)
{
    static const char *const avif[] = {"avif", "avis"};
    static const char *const heic[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"};
    for (const char *brand : avif)
        if (std::memcmp(b, brand, 4) == 0)
            return HeifCodec::Avif;
    for (const char *brand : heic)
        if (std::memcmp(b, brand, 4) == 0)
            return HeifCodec::Heic;
    return HeifCodec::NotHeif;
}

struct ContextDeleter {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image *i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;

QString kindName(HeifCodec::Kind kind)
{
    return kind == HeifCodec::Avif ? QStringLiteral("AVIF") : QStringLiteral("HEIC");
}

// The primary image's handle; the data must outlive the context.
Handle openPrimary(Context &context, const uchar *d, qint64 n, QString *error)
{
    const QString name = kindName(HeifCodec::kindOf(d, n));
    context.reset(heif_context_alloc());
    if (!context) {
        *error = QStringLiteral("%1: not enough memory").arg(name);
        return {};
    }
    // libheif's own side limit stays above the kit's pixel limit, which is
    // checked on the header and gives the clearer message.
    heif_context_set_maximum_image_size_limit(context.get(), 1 << 18);
    heif_error err = heif_context_read_from_memory_without_copy(context.get(), d, size_t(n), nullptr);
    if (err.code != heif_error_Ok) {
        *error = QStringLiteral("Not a valid %1 file: %2").arg(name, QString::fromUtf8(err.message));
        return {};
    }
    heif_image_handle *handle = nullptr;
    err = heif_context_get_primary_image_handle(context.get(), &handle);
    if (err.code != heif_error_Ok || !handle) {
        *error = QStringLiteral("Not a valid %1 file: %2").arg(name, QString::fromUtf8(err.message));
        return {};
    }
    return Handle(handle);
}

// Calls visit(type, payload, payloadSize) for each box in [d, d + n);
// stops at the first damaged size.
template <typename Visit>
void forEachBox(const uchar *d, qint64 n, Visit visit)
{
    qint64 p = 0;
    while (p + 8 <= n) {
        qint64 size = be32(d + p);
        qint64 header = 8;
        if (size == 1) {
            if (p + 16 > n)
                return;
            size = (qint64(be32(d + p + 8)) << 32) | be32(d + p + 12);
            header = 16;
        } else if (size == 0) {
            size = n - p;
        }
        if (size < header || size > n - p)
            return;
        visit(d + p + 4, d + p + header, size - header);
        p += size;
    }
}

// Whether the file turns or mirrors a picture with its own boxes (irot,
// imir). Encoders that add them keep the camera's EXIF tag as it was, so the
// tag must then be ignored, or the picture would be turned twice.
bool hasTransformBoxes(const uchar *d, qint64 n)
{
    bool found = false;
    forEachBox(d, n, [&](const uchar *type, const uchar *meta, qint64 metaSize) {
        if (std::memcmp(type, "meta", 4) != 0 || metaSize < 4)
            return;
        forEachBox(meta + 4, metaSize - 4, [&](const uchar *t, const uchar *iprp, qint64 iprpSize) {
            if (std::memcmp(t, "iprp", 4) != 0)
                return;
            forEachBox(iprp, iprpSize, [&](const uchar *t2, const uchar *ipco, qint64 ipcoSize) {
                if (std::memcmp(t2, "ipco", 4) != 0)
                    return;
                forEachBox(ipco, ipcoSize, [&](const uchar *property, const uchar *, qint64) {
                    if (std::memcmp(property, "irot", 4) == 0 || std::memcmp(property, "imir", 4) == 0)
                        found = true;
                });
            });
        });
    });
    return found;
}

// The EXIF orientation to apply on top of libheif's output: 1 when the file
// has transform boxes or no EXIF block.
int exifOrientationToApply(const uchar *d, qint64 n, const heif_image_handle *handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1 || hasTransformBoxes(d, n))
        return 1;
    const size_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size < 4 || size > (1u << 20))
        return 1;
    std::vector<uchar> exif(size);
    if (heif_image_handle_get_metadata(handle, id, exif.data()).code != heif_error_Ok)
        return 1;
    // The block starts with the offset of the TIFF header after it.
    const quint32 offset = be32(exif.data());
    if (offset > size - 4)
        return 1;
    return exifOrientation(exif.data() + 4 + offset, size - 4 - offset);
}

} // namespace

HeifCodec::Kind HeifCodec::kindOf(const uchar *d, qint64 n)
{
    if (n < 16 || std::memcmp(d + 4, "ftyp", 4) != 0)
        return NotHeif;
    const Kind major = brandKind(d + 8);
    if (major != NotHeif)
        return major;
    // A generic major brand ("mif1", "msf1"): the compatible brands tell.
    const qint64 end = std::min<qint64>(n, be32(d));
    Kind found = NotHeif;
    for (qint64 p = 16; p + 4 <= end; p += 4) {
        const Kind k = brandKind(d + p);
        if (k == Avif)
            return Avif;
        if (k == Heic)
            found = Heic;
    }
    if (found == NotHeif && (std::memcmp(d + 8, "mif1", 4) == 0 || std::memcmp(d + 8, "msf1", 4) == 0))
        found = Heic;
    return found;
}

bool HeifCodec::parseHeader(const uchar *d, qint64 n, ImageInfo &info)
{
    Context context;
    const Handle handle = openPrimary(context, d, n, &info.error);
    if (!handle)
        return false;
    // The size as shown: libheif applies the rotation boxes, the kit a
    // camera's EXIF tag.
    info.orientation = exifOrientationToApply(d, n, handle.get());
    const QSize upright = orientedSize(
        QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())), info.orientation);
    info.width = upright.width();
    info.height = upright.height();
    const int bits = std::max(1, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    info.bitsPerPixel = bits * (alpha ? 4 : 3);
    info.colors = qint64(1) << std::min(24, bits * 3);
    info.compression = kindOf(d, n) == Avif ? QStringLiteral("AV1") : QStringLiteral("HEVC");
    return true;
}

LoadResult HeifCodec::read(const uchar *d, qint64 n, const LoadOptions &options)
{
    Q_UNUSED(options); // libheif has no reduced decode of the primary image
    LoadResult result;
    const QString name = kindName(kindOf(d, n));
    Context context;
    const Handle handle = openPrimary(context, d, n, &result.error);
    if (!handle)
        return result;
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    const bool deep = bits > 8;
    // Deep samples come in the host's byte order.
    constexpr bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    const heif_chroma deepChroma = alpha
        ? (little ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBBAA_BE)
        : (little ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RRGGBB_BE);
    const heif_chroma chroma = deep ? deepChroma : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image *decoded = nullptr;
    const heif_error err = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, chroma, nullptr);
    const Image image(decoded);
    if (err.code != heif_error_Ok || !image) {
        result.error = QStringLiteral("%1: cannot decode: %2").arg(name, QString::fromUtf8(err.message));
        return result;
    }
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) {
        result.error = QStringLiteral("%1: cannot decode").arg(name);
        return result;
    }
    // A coded picture of another size than the header says is damage; the
    // status bar would state the wrong size.
    if (width != heif_image_handle_get_width(handle.get()) || height != heif_image_handle_get_height(handle.get())) {
        result.error = QStringLiteral("%1: the coded picture is %2 x %3 pixels, the header says %4 x %5")
                           .arg(name)
                           .arg(width)
                           .arg(height)
                           .arg(heif_image_handle_get_width(handle.get()))
                           .arg(heif_image_handle_get_height(handle.get()));
        return result;
    }
    if (deep) {
        const int range = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
        const int maxValue = (1 << std::clamp(range, 9, 16)) - 1;
        result.image =
            deepToRgb32(reinterpret_cast<const std::uint16_t *>(plane), stride, width, height, maxValue, alpha);
    } else {
        const QImage view(plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        result.image = view.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    if (result.image.isNull())
        result.error = QStringLiteral("%1: not enough memory for %2 x %3 pixels").arg(name).arg(width).arg(height);
    else
        result.image = orientImage(result.image, exifOrientationToApply(d, n, handle.get()));
    return result;
}

} // namespace corvina
