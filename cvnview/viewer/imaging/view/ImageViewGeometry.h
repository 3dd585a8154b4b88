#pragma once

// Where a picture lands in the image view for each display mode, zoom and
// scroll position. No widgets: the view feeds it sizes and flags and paints
// what it says, so every rule can be tested as plain data.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace corvina {

// The component's Boolean display modes (ImageDither only changes colours
// and is kept by the view).
struct ImageDisplayFlags {
    bool stretch = false;
    bool stretchRatio = false;
    bool tileWindow = false;
    bool center = false;
    bool autoSize = false;
    bool scrolling = false;
};

// How the flags combine. Tile wins over everything; Stretch with
// StretchRatio fits the area keeping proportions, Stretch alone fills it,
// StretchRatio alone only shrinks pictures larger than the area (icons are
// not blown up). The zoom multiplies the scale of every placement.
enum class ImagePlacement { Natural, Fill, Fit, ShrinkToFit, Tile };

class ImageViewGeometry {
public:
    // Picture size in its own pixels; zoom, offsets and rubber bands are in
    // these units even when the view holds a reduced copy.
    void setPictureSize(QSize size);
    QSize pictureSize() const { return m_picture; }
    // The whole widget; scroll bars take their extent from it when shown.
    void setAreaSize(QSize size);
    QSize areaSize() const { return m_area; }
    void setFlags(const ImageDisplayFlags &flags);
    const ImageDisplayFlags &flags() const { return m_flags; }
    void setScrollBarExtent(int extent);
    int scrollBarExtent() const { return m_barExtent; }

    ImagePlacement placement() const;

    double zoom() const { return m_zoom; }
    // Sets the scale directly; ignored (false) outside the zoom limits.
    bool setZoom(double zoom);
    // One zoom step: nothing without a picture; a step reaching the upper
    // limit (zoom in) or the lower limit (zoom out) is skipped. Offsets are
    // clamped afterwards. True when the scale changed.
    bool zoomBy(double factor);
    // Zooms so the rectangle (picture pixels, corners in any order) fills the
    // viewport's width with its top-left corner at the viewport's top-left.
    // Ignored when empty, starting left of or above the picture, reaching
    // beyond its right or bottom edge, or when the scale would leave the limits.
    bool zoomToRect(const QRect &pictureRect);

    // Picture pixel shown at the viewport's top-left corner; always kept
    // between 0 and maxOffset().
    QPointF offset() const { return m_offset; }
    void setOffset(QPointF offset);
    QPointF maxOffset() const;

    // Display pixels per picture pixel, per axis (they differ only for Fill).
    QSizeF scale() const;
    QSizeF displaySize() const;
    bool horizontalBar() const;
    bool verticalBar() const;
    QSize viewportSize() const;
    // The whole scaled picture in viewport coordinates (top-left rounded to
    // whole pixels so scrolling moves by exact pixels). For Tile: the first
    // tile, at the origin.
    QRectF pictureRect() const;
    // Scroll bar ranges and values in display pixels.
    QPoint scrollRange() const;
    QPoint scrollValue() const;
    void setScrollValue(QPoint value);

    QPointF mapToPicture(QPointF viewportPoint) const;
    QPointF mapFromPicture(QPointF picturePoint) const;

    // The widget size AutoSize asks for: the scaled picture, or an invalid
    // size when AutoSize does not apply (stretching, tiling, no picture).
    QSize autoSizeTarget() const;

private:
    QSizeF baseScale() const;
    void bars(bool *horizontal, bool *vertical) const;
    QPointF maxOffsetFor(double zoom) const;
    void clampOffset();

    QSize m_picture;
    QSize m_area;
    ImageDisplayFlags m_flags;
    int m_barExtent = 16;
    double m_zoom = 1.0;
    QPointF m_offset;
};

} // namespace corvina
