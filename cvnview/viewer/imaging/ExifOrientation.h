#pragma once
// The EXIF orientation tag (1-8): how a camera says the stored pixels must
// be turned or mirrored to be seen upright.

#include <QImage>
#include <QSize>

#include <cstddef>

namespace corvina {

// The tag from an EXIF block: an APP1 payload starting "Exif\0\0", or the
// TIFF structure itself. 1 when there is none or it is not 1-8.
int exifOrientation(const unsigned char *data, std::size_t size);
// The tag of a JPEG held in memory, from its first EXIF block; 1 without.
int jpegExifOrientation(const unsigned char *data, std::size_t size);
// The picture as it is meant to be seen.
QImage orientImage(const QImage &image, int orientation);
// Orientations 5-8 swap width and height.
inline bool orientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}
inline QSize orientedSize(QSize size, int orientation)
{
    return orientationSwapsSides(orientation) ? size.transposed() : size;
}

} // namespace corvina
