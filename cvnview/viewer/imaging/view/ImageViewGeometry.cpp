/*
 * Computes, without any widget, how a picture is scaled, placed and scrolled inside an area for
 * the current display flags, zoom and scroll-bar extent. Every setter stores its input and then
 * clamps the offset in picture pixels, because the largest offset depends on picture, area, flags,
 * zoom and bars alike. The scale is the placement's base scale times the zoom. The bars follow
 * from the scaled size against the area, and the viewport is the area minus the bars shown.
 * pictureRect, the scroll values and the mapping functions all build on these.
 */
#include "cvnview/viewer/imaging/view/ImageViewGeometry.h"

#include "cvnview/viewer/imaging/ImageOps.h"

#include <algorithm>
#include <cmath>

namespace corvina {

namespace {
// Sizes come from products of doubles; a hair over is still "fits".
constexpr double kEps = 1e-6;
} // namespace

void ImageViewGeometry::setPictureSize(QSize size)
{
    // An invalid size is stored as an empty one, which the other methods treat as no picture.
    m_picture = size.isValid() ? size : QSize();
    clampOffset();
}

void ImageViewGeometry::setAreaSize(QSize size)
{
    m_area = size.expandedTo(QSize(0, 0));
    clampOffset();
}

void ImageViewGeometry::setFlags(const ImageDisplayFlags &flags)
{
    m_flags = flags;
    clampOffset();
}

void ImageViewGeometry::setScrollBarExtent(int extent)
{
    m_barExtent = std::max(0, extent);
    clampOffset();
}

ImagePlacement ImageViewGeometry::placement() const
{
    if (m_flags.tileWindow)
        return ImagePlacement::Tile;
    if (m_flags.stretch)
        return m_flags.stretchRatio ? ImagePlacement::Fit : ImagePlacement::Fill;
    if (m_flags.stretchRatio)
        return ImagePlacement::ShrinkToFit;
    return ImagePlacement::Natural;
}

bool ImageViewGeometry::setZoom(double zoom)
{
    // The negated test also turns NaN away, and the limits themselves fall outside the accepted
    // range.
    if (!(zoom > ImageOps::kZoomMin && zoom < ImageOps::kZoomMax))
        return false;
    m_zoom = zoom;
    clampOffset();
    return true;
}

bool ImageViewGeometry::zoomBy(double factor)
{
    if (m_picture.isEmpty())
        return false;
    const double next = ImageOps::zoomStep(m_zoom, factor);
    if (next == m_zoom)
        return false;
    m_zoom = next;
    clampOffset();
    return true;
}

bool ImageViewGeometry::zoomToRect(const QRect &rect)
{
    if (m_picture.isEmpty())
        return false;
    // Working with edge coordinates lets a negative width or height be handled by swapping the two
    // edges.
    int x1 = rect.x(), x2 = rect.x() + rect.width();
    int y1 = rect.y(), y2 = rect.y() + rect.height();
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (x1 == x2 || y1 == y2)
        return false;
    if (x1 < 0 || y1 < 0 || x2 > m_picture.width() || y2 > m_picture.height())
        return false;

    const double base = baseScale().width();
    // The viewport's width after the zoom depends on whether a vertical
    // scroll bar shows then.
    ImageViewGeometry after = *this;
    // First try the whole area width, and if a vertical bar then shows, redo it with the narrower
    // viewport. For an area 800 wide, base scale 1 and a rectangle 200 wide, the zoom is 4, or
    // 784/200 = 3.92 with a 16-pixel bar.
    double width = m_area.width();
    after.m_zoom = width / ((x2 - x1) * base);
    if (after.verticalBar()) {
        width = after.viewportSize().width();
        after.m_zoom = width / ((x2 - x1) * base);
    }
    const double zoom = after.m_zoom;
    if (!(zoom > ImageOps::kZoomMin && zoom < ImageOps::kZoomMax))
        return false;
    m_zoom = zoom;
    // The corner is set before clamping, so a rectangle near the right or bottom edge ends up as
    // far over as the clamp allows rather than exactly at its own corner.
    m_offset = QPointF(x1, y1);
    clampOffset();
    return true;
}

void ImageViewGeometry::setOffset(QPointF offset)
{
    m_offset = offset;
    clampOffset();
}

QPointF ImageViewGeometry::maxOffset() const
{
    if (m_picture.isEmpty() || placement() == ImagePlacement::Tile)
        return {0, 0};
    const QSizeF s = scale();
    const QSize vp = viewportSize();
    // The viewport in picture pixels is its size divided by the scale. A picture 1000 wide at
    // scale 2 in a viewport 400 wide allows offsets up to 1000 - 200 = 800.
    return QPointF(std::max(0.0, m_picture.width() - vp.width() / s.width()),
                   std::max(0.0, m_picture.height() - vp.height() / s.height()));
}

void ImageViewGeometry::clampOffset()
{
    const QPointF max = maxOffset();
    // maxOffset never goes below zero, so std::clamp always gets a lower bound no larger than its
    // upper one.
    m_offset = QPointF(std::clamp(m_offset.x(), 0.0, max.x()), std::clamp(m_offset.y(), 0.0, max.y()));
}

QSizeF ImageViewGeometry::baseScale() const
{
    if (m_picture.isEmpty() || m_area.isEmpty())
        return {1.0, 1.0};
    const double sx = double(m_area.width()) / m_picture.width();
    const double sy = double(m_area.height()) / m_picture.height();
    // A 200x100 picture in a 100x100 area gives sx 0.5 and sy 1: Fill keeps both, while Fit and
    // ShrinkToFit take 0.5. A 50x50 picture there gives Fit 2 but ShrinkToFit 1.
    switch (placement()) {
    case ImagePlacement::Fill: return {sx, sy};
    case ImagePlacement::Fit: {
        const double s = std::min(sx, sy);
        return {s, s};
    }
    case ImagePlacement::ShrinkToFit: {
        const double s = std::min({1.0, sx, sy});
        return {s, s};
    }
    case ImagePlacement::Natural:
    case ImagePlacement::Tile: break;
    }
    return {1.0, 1.0};
}

QSizeF ImageViewGeometry::scale() const
{
    return baseScale() * m_zoom;
}

QSizeF ImageViewGeometry::displaySize() const
{
    if (m_picture.isEmpty())
        return {};
    const QSizeF s = scale();
    return {m_picture.width() * s.width(), m_picture.height() * s.height()};
}

void ImageViewGeometry::bars(bool *horizontal, bool *vertical) const
{
    bool h = false, v = false;
    if (m_flags.scrolling && !m_picture.isEmpty() && placement() != ImagePlacement::Tile) {
        const QSizeF ds = displaySize();
        const double w = m_area.width(), hgt = m_area.height();
        h = ds.width() > w + kEps;
        v = ds.height() > hgt + kEps;
        // A bar takes space from the other axis, so one bar can make the other necessary. With
        // area 400x300, bar extent 16 and a display size of 500x290, the horizontal bar shows, and
        // then the vertical one because 290 rows exceed the 284 left.
        if (h && !v)
            v = ds.height() > hgt - m_barExtent + kEps;
        if (v && !h)
            h = ds.width() > w - m_barExtent + kEps;
    }
    *horizontal = h;
    *vertical = v;
}

bool ImageViewGeometry::horizontalBar() const
{
    bool h, v;
    bars(&h, &v);
    return h;
}

bool ImageViewGeometry::verticalBar() const
{
    bool h, v;
    bars(&h, &v);
    return v;
}

QSize ImageViewGeometry::viewportSize() const
{
    bool h, v;
    bars(&h, &v);
    return QSize(std::max(0, m_area.width() - (v ? m_barExtent : 0)),
                 std::max(0, m_area.height() - (h ? m_barExtent : 0)));
}

QRectF ImageViewGeometry::pictureRect() const
{
    if (m_picture.isEmpty())
        return {};
    const QSizeF ds = displaySize();
    if (placement() == ImagePlacement::Tile)
        return QRectF(QPointF(0, 0), ds);
    const QSize vp = viewportSize();
    const QSizeF s = scale();
    // A picture that fits is centred, floored so that 300 in 401 lands at 50, or else placed at 0.
    // One that overflows is shifted by the offset converted to display pixels and rounded.
    auto place = [this](double display, int viewport, double offset, double scale) -> double {
        if (display <= viewport + kEps)
            return m_flags.center ? std::floor((viewport - display) / 2.0 + kEps) : 0.0;
        return -std::round(offset * scale);
    };
    return QRectF(place(ds.width(), vp.width(), m_offset.x(), s.width()),
                  place(ds.height(), vp.height(), m_offset.y(), s.height()), ds.width(), ds.height());
}

QPoint ImageViewGeometry::scrollRange() const
{
    const QSizeF ds = displaySize();
    const QSize vp = viewportSize();
    // The epsilon keeps a size a hair over the viewport from asking for a range of one pixel.
    return QPoint(std::max(0, int(std::ceil(ds.width() - vp.width() - kEps))),
                  std::max(0, int(std::ceil(ds.height() - vp.height() - kEps))));
}

QPoint ImageViewGeometry::scrollValue() const
{
    const QSizeF s = scale();
    // Offsets are held in picture pixels and bar values in display pixels. setScrollValue divides
    // back, and setOffset then clamps the result.
    return QPoint(int(std::round(m_offset.x() * s.width())), int(std::round(m_offset.y() * s.height())));
}

void ImageViewGeometry::setScrollValue(QPoint value)
{
    const QSizeF s = scale();
    setOffset(QPointF(value.x() / s.width(), value.y() / s.height()));
}

QPointF ImageViewGeometry::mapToPicture(QPointF p) const
{
    if (m_picture.isEmpty())
        return {};
    const QRectF r = pictureRect();
    const QSizeF s = scale();
    QPointF q((p.x() - r.x()) / s.width(), (p.y() - r.y()) / s.height());
    if (placement() == ImagePlacement::Tile) {
        // Folds the point back by whole picture sizes, so the same spot in any tile maps to the
        // same picture pixel.
        q.setX(std::fmod(q.x(), double(m_picture.width())));
        q.setY(std::fmod(q.y(), double(m_picture.height())));
    }
    return q;
}

QPointF ImageViewGeometry::mapFromPicture(QPointF p) const
{
    const QRectF r = pictureRect();
    const QSizeF s = scale();
    return QPointF(r.x() + p.x() * s.width(), r.y() + p.y() * s.height());
}

QSize ImageViewGeometry::autoSizeTarget() const
{
    if (!m_flags.autoSize || m_picture.isEmpty() || placement() != ImagePlacement::Natural)
        return {};
    const QSizeF ds = displaySize();
    // Subtracting the epsilon stops a product such as 300.0000001 from asking for 301 pixels.
    return QSize(int(std::ceil(ds.width() - kEps)), int(std::ceil(ds.height() - kEps)));
}

} // namespace corvina
