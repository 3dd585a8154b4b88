#pragma once

// The kit's true-colour layouts: ARGB32 with alpha, RGB32 without.

#include <QImage>

namespace corvina {

inline QImage toRgb32(const QImage& image) {
  if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32) return image;
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace corvina
