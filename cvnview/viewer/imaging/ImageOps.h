#pragma once

// Picture operations: pure functions on QImage (the input is never changed),
// plus the zoom rules, printing and the clipboard.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

class QPrinter;

namespace corvina::ImageOps {

// ---- picture buffers ------------------------------------------------------

// A new picture whose memory comes from a small pool of buffers kept after
// use: touching fresh memory costs more than most operations on it, so the
// results of operations on big pictures reuse the buffers of the pictures
// they replace. Small pictures get plain memory. Contents are undefined.
QImage newPicture(QSize size, QImage::Format format);
// A copy of image in such a buffer.
QImage pooledCopy(const QImage &image);
// Bytes held by the pool for reuse.
qint64 pooledBytes();

// ---- geometry -------------------------------------------------------------

// Left-to-right mirror; keeps format and palette.
QImage mirror(const QImage &image);
// Rotates clockwise by 90 degrees; keeps format and palette.
QImage rotate90(const QImage &image);
// Rotates clockwise by any angle; parts not covered by the picture are
// filled with background (RotateBackColor). Multiples of 90 are exact.
QImage rotate(const QImage &image, double degrees, const QColor &background);

// Resize to size by dropping or repeating lines and columns (no blending),
// keeping format and palette. Null for an empty or over-limit size.
QImage resizeNearest(const QImage &image, QSize size);
// round(w * pw / 100) x round(h * ph / 100), halves to even.
QSize scaledByPercent(QSize size, int percentWidth, int percentHeight);

// ---- brightness -----------------------------------------------------------

inline constexpr int kBrightnessLimit = 255;
// Adds amount (clamped to -255..255) to each colour channel, saturating.
QImage brightness(const QImage &image, int amount);
// Running total for repeated steps, clamped to -255..255. Applying
// brightness(original, total) after each step adds the steps up without the
// clipping of one step eating into the next.
int addBrightnessStep(int total, int step);
// The same step on the picture's own buffer (RGB32 and ARGB32; false and
// nothing done for other formats), so no new buffer is touched.
bool brightnessInPlace(QImage &image, int amount);

// ---- zoom rules -----------------------------------------------------------

inline constexpr double kZoomMax = 50.0; // a step reaching this is skipped
inline constexpr double kZoomMin = 0.075; // a step reaching this is skipped
inline constexpr double kZoomInFactor = 1.1;
inline constexpr double kZoomOutFactor = 0.9;

// The scale after one step by factor, or scale unchanged when the new scale
// would reach kZoomMax or more (zoom in) or kZoomMin or less (zoom out).
double zoomStep(double scale, double factor);

// Scroll offsets are in picture pixels (the top-left picture pixel shown).
// Reduces offset so the visible part ends inside the picture scaled by
// scale; never below 0.
QPointF clampScrollOffset(QPointF offset, QSize imageSize, double scale, QSize viewport);

struct ZoomRectResult {
    bool applied = false; // false: rectangle ignored, scale and offset as given
    double scale = 1.0;
    QPointF offset;
};
// Zoom to a rubber-band rectangle given in coordinates relative to the top
// left of the visible scaled picture. Corners are ordered; a rectangle of
// zero width or height, starting left of or above the picture, or reaching
// beyond the scaled picture's right or bottom edge is ignored; the new scale
// is scale * viewport.width / rect.width (ignored when it reaches kZoomMax)
// and rect's top-left divided by the old scale is added to the offset.
ZoomRectResult zoomToRect(QRect rect, double scale, QPointF offset, QSize imageSize, QSize viewport);

// ---- palette reduction ----------------------------------------------------

// Reduces to the depth of an ImageWriteRes value (ImageCodec.h):
// sMonoChrome -> Format_Mono (black, white), sColor16 -> Indexed8 with 16
// colours chosen for the picture, sColor256 -> Indexed8 with up to 256,
// sColorVga -> Indexed8 with the 16 VGA system colours, sJpegGray ->
// Indexed8 with 256 grey levels, sColorTrue -> RGB32, sAutoMatic -> as is.
// dither: Floyd-Steinberg error diffusion (not used for greyscale).
QImage reduceColors(const QImage &image, int imageWriteRes, bool dither = true);
// The 16 VGA system colours in their Windows order.
QList<QRgb> vgaPalette();
// True when every pixel is grey (palette or pixels).
bool isGrayscale(const QImage &image);
// Draws the picture over white (icons for saving and converting).
QImage flattenOnWhite(const QImage &image);

// ---- filters and effects --------------------------------------------------
// Each returns a new picture with alpha kept. Effects that work colour by
// colour keep a palette picture's format and change its palette; the others
// return ARGB32/RGB32. Amount ranges are in imageEffects().

QImage blur(const QImage &image, int radius); // 1..20, box blur x3
QImage sharpen(const QImage &image, int amount); // 1..100 (% of unsharp mask)
QImage emboss(const QImage &image, int depth); // 1..10
QImage edgeDetect(const QImage &image, int amount); // 1..10 (Sobel gain)
QImage invert(const QImage &image, int amount = 100); // 0..100 (% blend)
QImage grayscale(const QImage &image, int amount = 100); // 0..100 (% blend)
QImage sepia(const QImage &image, int amount = 100); // 0..100 (% blend)
QImage posterize(const QImage &image, int levels); // 2..64 per channel
QImage solarize(const QImage &image, int threshold); // 0..255
QImage mosaic(const QImage &image, int blockSize); // 2..100 pixels
QImage addNoise(const QImage &image, int amount); // 0..255 (deterministic seed)
QImage contrast(const QImage &image, int amount); // -100..100
QImage gamma(const QImage &image, int gammaTimes100); // 10..500 (1.0 = 100)
QImage hue(const QImage &image, int degrees); // -180..180
QImage saturation(const QImage &image, int amount); // -100..100

struct ImageEffect {
    QString name; // "Blur", "Sharpen", ...
    int minAmount = 0;
    int maxAmount = 100;
    int defaultAmount = 50;
    QImage (*apply)(const QImage &, int) = nullptr;
};
// Every effect above, in menu order.
const QList<ImageEffect> &imageEffects();

// ---- output ---------------------------------------------------------------

// Prints the picture as one page at pos with size in printer pixels (no
// scaling to the page). False when the printer could not start.
bool printImage(QPrinter &printer, const QImage &image, QPoint pos, QSize sizeInPixels);
// The picture's size, or scaled down to fit area with its proportions kept
// (never below one pixel).
QSize fitWithin(QSize picture, QSize area);
// Needs a QGuiApplication. Copy puts the picture on the clipboard; paste
// returns the clipboard's picture or a null image.
void copyToClipboard(const QImage &image);
QImage pasteFromClipboard();
void clearClipboard();

} // namespace corvina::ImageOps
