/*
 * Finds the orientation tag (1..8) in an EXIF block or inside a JPEG file, and applies the
 * matching flip or turn. Any missing, malformed or out-of-range data gives 1, and orientation 1
 * leaves the picture as it is.
 */
#include "cvnview/viewer/imaging/ExifOrientation.h"

#include "cvnview/viewer/imaging/ImageOps.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>
#include <vector>

namespace corvina {

int exifOrientation(const unsigned char *data, std::size_t size)
{
    if (!data || size < 8)
        return 1;
    // libexif wants its block header in front of a bare TIFF structure.
    std::vector<unsigned char> prefixed;
    // A bare TIFF structure is copied with the six-byte header in front, leaving the caller's
    // buffer untouched.
    if (std::memcmp(data, "Exif\0\0", 6) != 0) {
        prefixed.assign(data, data + size);
        prefixed.insert(prefixed.begin(), {'E', 'x', 'i', 'f', 0, 0});
        data = prefixed.data();
        size = prefixed.size();
    }
    std::unique_ptr<ExifData, void (*)(ExifData *)> exif(exif_data_new(), exif_data_unref);
    if (!exif)
        return 1;
    // Read only: no fix-ups of the maker's data.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // The size is capped before it is narrowed to unsigned.
    exif_data_load_data(exif.get(), data, unsigned(std::min<std::size_t>(size, 0xFFFFFFu)));
    ExifEntry *entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // The tag must be a SHORT with at least one two-byte value.
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data || entry->size < 2)
        return 1;
    // Read in the block's own byte order.
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

int jpegExifOrientation(const unsigned char *d, std::size_t n)
{
    // Anything not starting with the JPEG start-of-image marker gives 1.
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return 1;
    std::size_t pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF)
            return 1;
        const int m = d[pos + 1];
        // Fill bytes before a marker are skipped one at a time.
        if (m == 0xFF) {
            ++pos;
            continue;
        }
        // These markers stand alone, with no length field after them.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA)
            return 1; // the tag comes before the picture data
        // The big-endian length counts its own two bytes. For FF E1 00 10, len is 16: 14 payload
        // bytes at pos+4, and the next marker at pos+18.
        const std::size_t len = (std::size_t(d[pos + 2]) << 8) | d[pos + 3];
        if (len < 2)
            return 1;
        // A block that claims more than the file holds is read as far as it goes.
        const std::size_t have = std::min(len - 2, n - (pos + 4));
        // The APP1 payload is passed with its Exif header, so exifOrientation uses it without
        // copying.
        if (m == 0xE1 && have >= 6 && std::memcmp(d + pos + 4, "Exif\0\0", 6) == 0)
            return exifOrientation(d + pos + 4, have);
        // A length past the end lets the loop condition end the walk.
        pos += 2 + len;
    }
    return 1;
}

QImage orientImage(const QImage &image, int orientation)
{
    // Case 3 turns the picture 180 degrees by flipping both axes, and case 4 flips it top to
    // bottom. Value 1 and any unknown value return the picture unchanged.
    switch (orientation) {
    case 2: return ImageOps::mirror(image);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return ImageOps::rotate90(ImageOps::mirror(image)).mirrored(true, true); // transpose
    case 6: return ImageOps::rotate90(image);
    case 7: return ImageOps::rotate90(ImageOps::mirror(image)); // transverse
    case 8: return ImageOps::rotate90(image).mirrored(true, true);
    default: return image;
    }
}

} // namespace corvina
