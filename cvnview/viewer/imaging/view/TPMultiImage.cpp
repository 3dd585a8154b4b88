/*
 * A widget that shows one picture, decoded from a file or handed in, and places it through an
 * ImageViewGeometry. That geometry is updated on every change of size, flags or zoom, after which
 * geometryChanged lays out the bars, applies AutoSize and schedules finer decodes. Large pictures
 * may be held reduced. They are decoded again at full size before any operation, or finer when the
 * scale grows, and a large JPEG is first shown from a quick preview that a worker later replaces,
 * guarded by a token. Painting uses a smoothly scaled cache, overlays the old frame while a
 * transition runs, and reduces colours on low-depth displays. Mirrors and quarter turns of an
 * unchanged JPEG are recorded for lossless rotation.
 */
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include "common/Dialogs.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageOps.h"
#include "cvnview/viewer/imaging/view/TEffectForm.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRubberBand>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvina {

namespace {

// Pictures up to this many pixels get their scaled copy at once; larger
// ones in the background while a fast bilinear draw stands in.
constexpr qint64 kSyncScalePixels = 4'000'000;
// From this scale up, pixels are drawn as blocks rather than blurred.
constexpr double kPixelatedScale = 4.0;
// Decoding at the view's size pays off below this share of the full size.
constexpr double kReduceBelow = 0.5;

// Levels per channel a display of this depth shows; 0: no reduction.
struct ChannelLevels {
    // All three stay 0 together for deep displays; paintEvent tests red alone to decide.
    int red = 0, green = 0, blue = 0;
};
// Depth 16 gives 32, 64 and 32 levels, the 5-6-5 bit layout; depths above 16 need no reduction.
ChannelLevels levelsForDepth(int depth)
{
    if (depth <= 8)
        return {6, 6, 6}; // the 216-colour cube of palette displays
    if (depth <= 15)
        return {32, 32, 32};
    if (depth <= 16)
        return {32, 64, 32};
    return {};
}

// Reduces an RGB32 frame to the display's levels in place, with
// Floyd-Steinberg error diffusion or by rounding to the nearest level.
void reduceToDisplay(QImage &frame, ChannelLevels levels, bool dither)
{
    const int w = frame.width();
    const int count[3] = {levels.red, levels.green, levels.blue};
    // Each row buffer has one spare pixel at each end, so the neighbours of the first and last
    // pixel never fall outside it. Slot x+1 belongs to pixel x, and errors are stored times 16.
    std::vector<int> errThis(size_t(w + 2) * 3, 0), errNext(size_t(w + 2) * 3, 0);
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        // The next row's errors start from zero, and the swap at the end of the row makes them the
        // current ones.
        std::fill(errNext.begin(), errNext.end(), 0);
        for (int x = 0; x < w; ++x) {
            const int in[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            int out[3];
            for (int c = 0; c < 3; ++c) {
                const int want = std::clamp(in[c] + (dither ? errThis[size_t(x + 1) * 3 + c] / 16 : 0), 0, 255);
                const int step = count[c] - 1;
                // Picks the nearest level, then scales it back to 0..255. With 6 levels (step 5),
                // 100 becomes (500+127)/255 = 2, and 2*255/5 = 102.
                out[c] = (want * step + 127) / 255 * 255 / step;
                if (!dither)
                    continue;
                const int err = want - out[c];
                // The error is spread in sixteenths: 7 to the next pixel, and 3, 5 and 1
                // below-left, below and below-right.
                errThis[size_t(x + 2) * 3 + c] += err * 7;
                errNext[size_t(x) * 3 + c] += err * 3;
                errNext[size_t(x + 1) * 3 + c] += err * 5;
                errNext[size_t(x + 2) * 3 + c] += err;
            }
            line[x] = qRgb(out[0], out[1], out[2]);
        }
        std::swap(errThis, errNext);
    }
}

} // namespace

TPMultiImage::TPMultiImage(QWidget *parent)
    : QWidget(parent)
    , m_grabHandCursor(Qt::OpenHandCursor)
{
    // Opaque painting holds because paintContents fills the background of every exposed area
    // before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar->hide();
    m_vbar->hide();
    connect(m_hbar, &QScrollBar::valueChanged, this, &TPMultiImage::onScrollBar);
    connect(m_vbar, &QScrollBar::valueChanged, this, &TPMultiImage::onScrollBar);
    // The geometry needs the bar extent before any bar is laid out, and the style supplies it.
    m_geo.setScrollBarExtent(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    m_geo.setAreaSize(size());

    // The single-shot zero-delay start in geometryChanged folds many changes into one
    // ensureResolution once control returns to the event loop.
    m_resolutionTimer.setSingleShot(true);
    connect(&m_resolutionTimer, &QTimer::timeout, this, &TPMultiImage::ensureResolution);
    connect(&m_fxTimer, &QTimer::timeout, this, &TPMultiImage::transitionStep);
    connect(&m_cacheWatcher, &QFutureWatcher<QImage>::finished, this, &TPMultiImage::cacheReady);
}

TPMultiImage::~TPMultiImage() = default;

// Brings the geometry's area up to the widget's size before any use, so callers see the current
// size even before resizeEvent has run.
ImageViewGeometry &TPMultiImage::geo() const
{
    if (m_geo.areaSize() != size())
        m_geo.setAreaSize(size());
    return m_geo;
}

// ---- loading ---------------------------------------------------------------

// The one place that reads files.
TPMultiImage::Decoded TPMultiImage::decode(const QString &path, bool fullSize)
{
    Decoded out;
    const ImageInfo info = queryImageInfo(path);
    if (!info.ok) {
        out.error = info.error.isEmpty() ? QStringLiteral("Cannot read %1").arg(path) : info.error;
        return out;
    }
    const QSize headerSize(info.width, info.height);
    LoadOptions options;
    // Icon and cursor files ask for a different page-or-frame value than other formats, which ask
    // for 0.
    const bool icon = info.formatName == u"ICO" || info.formatName == u"CUR";
    options.pageOrFrame = icon ? -1 : 0;
    if (!fullSize)
        options.targetSize = reducedDecodeSize(headerSize);
    // A slot connected directly can set the cancel flag through the reference; the callback
    // returns false once it has.
    options.progress = [this](int percent) {
        bool cancel = false;
        emit OnProgress(percent, cancel);
        return !cancel;
    };
    LoadResult loaded = loadImage(path, options);
    out.cancelled = loaded.cancelled;
    if (!loaded.ok()) {
        if (!out.cancelled)
            out.error = loaded.error.isEmpty() ? QStringLiteral("Cannot read %1").arg(path) : loaded.error;
        return out;
    }
    out.image = std::move(loaded.image);
    // Only a decode asked to be smaller stands for the header's size; the
    // decoder's own size wins otherwise (an icon's best entry, say).
    const bool smaller = options.targetSize.isValid() && out.image.width() < headerSize.width()
        && out.image.height() < headerSize.height();
    // A 4000x3000 header decoded at 1000x750 keeps 4000x3000 as the full size, while an icon whose
    // decode is not smaller in both axes reports the decoded size.
    out.fullSize = smaller ? headerSize : out.image.size();
    return out;
}

// The size to decode at when the display mode shows the picture smaller
// than it is; invalid when the whole picture is wanted.
QSize TPMultiImage::reducedDecodeSize(QSize fullSize) const
{
    // Natural and Tile draw the picture's own pixels, so a reduced decode is never used for them.
    const ImagePlacement placement = geo().placement();
    if (placement == ImagePlacement::Natural || placement == ImagePlacement::Tile)
        return {};
    // A copy is used so the scale can be computed for the new picture size without disturbing the
    // view.
    ImageViewGeometry at = m_geo;
    at.setPictureSize(fullSize);
    const QSizeF s = at.scale();
    // The larger axis scale keeps neither axis undersampled. An 8000x6000 picture fitted into
    // 800x600 has scale 0.1, below 0.5, so it is decoded at 800x600.
    const double scale = std::max(s.width(), s.height());
    if (scale >= kReduceBelow)
        return {};
    return QSize(std::max(1, int(std::ceil(fullSize.width() * scale))),
                 std::max(1, int(std::ceil(fullSize.height() * scale))));
}

bool TPMultiImage::setImageName(const QString &path)
{
    if (path.isEmpty()) {
        clear();
        return true;
    }
    // Raising the token makes any background full decode still running for an earlier picture drop
    // its result.
    ++m_fullDecodeToken;
    m_fullDecodePending = false;
    if (showPreviewFirst(path))
        return true;
    Decoded d = decode(path, false);
    if (d.cancelled)
        return false;
    if (d.image.isNull()) {
        clear();
        emit OnIlibError(d.error);
        return false;
    }
    m_imageName = path;
    // The held picture counts as reduced whenever it is smaller than the size it stands for.
    const bool reduced = d.image.size() != d.fullSize;
    install(d.image, d.fullSize, reduced, true);
    startTurns(path);
    return true;
}

void TPMultiImage::startTurns(const QString &path)
{
    const ImageInfo info = queryImageInfo(path);
    if (!info.ok || info.formatName != u"JPEG")
        return;
    const QFileInfo file(path);
    // The file's path, size and time are kept so losslessTurn can tell later whether the file
    // still matches.
    m_turns.valid = true;
    m_turns.turned = false;
    m_turns.file = file.absoluteFilePath();
    m_turns.size = file.size();
    m_turns.modified = file.lastModified();
    // What is shown is already the upright picture.
    m_turns.turn = JpegTurn::fromExifOrientation(info.orientation);
}

std::optional<TPMultiImage::LosslessTurn> TPMultiImage::losslessTurn() const
{
    // A turn is reported only after a mirror or quarter rotation, and only while the file on disk
    // has not changed since loading.
    if (!m_turns.valid || !m_turns.turned)
        return std::nullopt;
    const QFileInfo file(m_turns.file);
    if (!file.isFile() || file.size() != m_turns.size || file.lastModified() != m_turns.modified)
        return std::nullopt;
    return LosslessTurn{m_turns.file, m_turns.turn};
}

// A large JPEG shown at its own size appears at the view's size at once
// (libjpeg decodes scaled cheaply); the whole picture follows from a
// worker and replaces it unless another picture came meanwhile.
bool TPMultiImage::showPreviewFirst(const QString &path)
{
    // Only Natural shows the picture at its own size; the other placements are already served by
    // reducedDecodeSize.
    if (geo().placement() != ImagePlacement::Natural || width() <= 0 || height() <= 0)
        return false;
    const ImageInfo info = queryImageInfo(path);
    if (!info.ok || info.formatName != u"JPEG")
        return false;
    const qint64 pixels = qint64(info.width) * info.height;
    // The file must have at least four times the widget's pixels: a 400x300 view needs 480000 or
    // more.
    if (pixels < 4 * qint64(width()) * height())
        return false;
    LoadOptions options;
    options.pageOrFrame = 0;
    options.targetSize = size();
    LoadResult preview = loadImage(path, options);
    // If the decoder did not actually reduce the picture, the ordinary path handles the file.
    if (!preview.ok() || preview.image.width() >= info.width)
        return false;
    m_imageName = path;
    m_fullDecodePending = true;
    install(preview.image, QSize(info.width, info.height), true, true);
    startTurns(path);

    // The worker's result is accepted only if no later load or clear has raised the token
    // meanwhile.
    const quint64 token = m_fullDecodeToken;
    auto *watcher = new QFutureWatcher<LoadResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, token] {
        const LoadResult full = watcher->result();
        watcher->deleteLater();
        // The pending flag belongs to the current load, so an outdated worker leaves it alone.
        if (token == m_fullDecodeToken)
            m_fullDecodePending = false;
        // The result is also dropped when another file is shown or the picture is no longer
        // reduced, for example because ensureFullPicture already decoded it.
        if (token != m_fullDecodeToken || m_imageName != path || !m_reduced || !full.ok())
            return;
        Decoded d;
        d.image = full.image;
        // With the full size equal to the image size, adoptRedecode marks the picture as not
        // reduced.
        d.fullSize = full.image.size();
        adoptRedecode(d);
    });
    watcher->setFuture(QtConcurrent::run([path] {
        LoadOptions whole;
        whole.pageOrFrame = 0;
        return loadImage(path, whole);
    }));
    return true;
}

bool TPMultiImage::ensureFullPicture()
{
    // Decodes synchronously at full size. A cancelled decode returns false without an error
    // signal.
    if (!m_reduced)
        return true;
    Decoded d = decode(m_imageName, true);
    if (d.image.isNull()) {
        if (!d.cancelled)
            emit OnIlibError(d.error);
        return false;
    }
    adoptRedecode(d);
    return true;
}

// Decodes again when the held reduced picture is too coarse for the
// current zoom or size.
void TPMultiImage::ensureResolution()
{
    // The worker already brings the whole picture.
    if (!m_reduced || m_picture.isNull() || m_fullDecodePending)
        return;
    const QSizeF s = geo().scale();
    const double needed = std::max(s.width(), s.height());
    // Held pixels per picture pixel, compared with display pixels per picture pixel. Holding 0.25
    // while the scale grows to 0.5 means decoding again; the 0.99 margin absorbs rounding.
    const double held = double(m_picture.width()) / m_fullSize.width();
    if (held >= needed * 0.99)
        return;
    // A non-full decode asks reducedDecodeSize at the new scale, which may give the whole picture.
    Decoded d = decode(m_imageName, false);
    if (d.image.isNull()) {
        if (!d.cancelled)
            emit OnIlibError(d.error);
        return;
    }
    adoptRedecode(d);
}

// A finer decode of the file shown. Normally the same picture; if the file
// changed meanwhile, its new size takes over.
void TPMultiImage::adoptRedecode(const Decoded &d)
{
    m_picture = d.image;
    // The geometry is touched only when the size changed, so zoom and offset stay; the cache is
    // dropped because it came from the old pixels.
    m_reduced = d.image.size() != d.fullSize;
    m_cache = QImage();
    if (d.fullSize != m_fullSize) {
        m_fullSize = d.fullSize;
        geo().setPictureSize(m_fullSize);
        geometryChanged();
    }
    update();
}

const QImage &TPMultiImage::picture()
{
    // May decode, which is why this accessor is not const.
    ensureFullPicture();
    return m_picture;
}

void TPMultiImage::setPicture(const QImage &picture, bool animate)
{
    if (picture.isNull()) {
        clear();
        return;
    }
    install(picture, picture.size(), false, animate);
}

void TPMultiImage::adoptPicture(const TPMultiImage &source)
{
    if (!source.hasPicture()) {
        clear();
        return;
    }
    // A reduced source is loaded again from its file so this view gets the resolution its own mode
    // needs. If that fails, the held pixels are copied.
    if (source.m_reduced && setImageName(source.m_imageName))
        return;
    m_imageName = source.m_imageName;
    install(source.m_picture, source.m_fullSize, source.m_reduced, false);
    // Copied after install, which invalidates the turn record.
    m_turns = source.m_turns;
}

void TPMultiImage::clear()
{
    m_turns.valid = false;
    // Raising the token makes any background full decode discard its result.
    ++m_fullDecodeToken;
    m_fullDecodePending = false;
    finishTransition();
    m_picture = QImage();
    m_fullSize = QSize();
    m_reduced = false;
    m_imageName.clear();
    m_cache = QImage();
    geo().setPictureSize(QSize());
    geometryChanged();
    update();
    emit pictureChanged();
}

void TPMultiImage::install(const QImage &image, QSize fullSize, bool reduced, bool animate)
{
    m_turns.valid = false;
    const QRect vp = viewportRect();
    animate = animate && m_fxMethod != FXMethod::None && isVisible() && !vp.isEmpty();
    // The old frame is rendered before anything changes, and it includes any transition still
    // running, so the new transition starts from exactly what is on screen.
    QImage oldFrame = animate ? renderViewport() : QImage();
    finishTransition();

    m_picture = image;
    m_fullSize = fullSize;
    m_reduced = reduced;
    m_cache = QImage();
    geo().setPictureSize(fullSize);
    geometryChanged();

    if (animate) {
        // The transition covers the viewport as it was. When it has no steps, the old frame is
        // dropped and the picture appears at once.
        m_transition = ImageTransition(m_fxMethod, vp.size(), m_fxThickness);
        if (m_transition.stepCount() > 0) {
            m_oldFrame = std::move(oldFrame);
            m_fxStep = 0;
            m_fxTimer.start(m_fxDelay);
        }
    }
    update();
    emit pictureChanged();
}

// An operation changed the picture: same place, no transition.
void TPMultiImage::replaceInPlace(const QImage &image)
{
    m_turns.valid = false;
    if (image.isNull())
        return;
    m_picture = image;
    // The new image is complete, so it is its own full size and not reduced.
    m_fullSize = image.size();
    m_reduced = false;
    m_cache = QImage();
    geo().setPictureSize(m_fullSize);
    geometryChanged();
    update();
    emit pictureChanged();
}

// The pixels changed in the held buffer; size and place stay.
void TPMultiImage::changedInPlace()
{
    m_turns.valid = false;
    // The scaled copy holds the old pixels, so it is dropped and rebuilt on the next paint.
    m_cache = QImage();
    update();
    emit pictureChanged();
}

// ---- display modes -----------------------------------------------------------

void TPMultiImage::setFlag(bool ImageDisplayFlags::*flag, bool on)
{
    // Changes a single flag through a pointer to member; an unchanged value does nothing.
    ImageDisplayFlags f = geo().flags();
    if (f.*flag == on)
        return;
    f.*flag = on;
    setDisplayFlags(f);
}

void TPMultiImage::setStretch(bool on)
{
    setFlag(&ImageDisplayFlags::stretch, on);
}
void TPMultiImage::setStretchRatio(bool on)
{
    setFlag(&ImageDisplayFlags::stretchRatio, on);
}
void TPMultiImage::setTileWindow(bool on)
{
    setFlag(&ImageDisplayFlags::tileWindow, on);
}
void TPMultiImage::setCenter(bool on)
{
    setFlag(&ImageDisplayFlags::center, on);
}
void TPMultiImage::setAutoSize(bool on)
{
    setFlag(&ImageDisplayFlags::autoSize, on);
}
void TPMultiImage::setScrolling(bool on)
{
    setFlag(&ImageDisplayFlags::scrolling, on);
}

void TPMultiImage::setDisplayFlags(const ImageDisplayFlags &flags)
{
    geo().setFlags(flags);
    geometryChanged();
    // The cursor depends on the scrolling flag.
    updateCursor();
    update();
}

void TPMultiImage::setImageDither(bool on)
{
    if (m_imageDither == on)
        return;
    m_imageDither = on;
    update();
}

int TPMultiImage::displayDepth() const
{
    // A positive depth set through setDisplayDepth wins; otherwise the screen's depth is used, or
    // 32 without a screen.
    if (m_displayDepth > 0)
        return m_displayDepth;
    const QScreen *s = screen();
    return s ? s->depth() : 32;
}

void TPMultiImage::setDisplayDepth(int bits)
{
    // 0 goes back to the screen's depth.
    m_displayDepth = std::max(0, bits);
    update();
}

void TPMultiImage::setGrabHandCursor(const QCursor &cursor)
{
    m_grabHandCursor = cursor;
    updateCursor();
}

void TPMultiImage::updateCursor()
{
    // The rubber band takes precedence over the grab hand.
    if (m_allowRubberBand)
        setCursor(Qt::CrossCursor);
    else if (scrolling())
        setCursor(m_grabHandCursor);
    else
        unsetCursor();
}

// ---- zoom and scrolling ------------------------------------------------------------

void TPMultiImage::setZoom(double zoom)
{
    if (geo().setZoom(zoom))
        geometryChanged();
    update();
}

bool TPMultiImage::zoomBy(double factor)
{
    if (!geo().zoomBy(factor))
        return false;
    geometryChanged();
    update();
    return true;
}

bool TPMultiImage::zoomToRect(const QRect &pictureRect)
{
    if (!geo().zoomToRect(pictureRect))
        return false;
    geometryChanged();
    update();
    return true;
}

void TPMultiImage::setScrollOffset(QPointF pictureOffset)
{
    applyOffset(pictureOffset);
}

QRect TPMultiImage::viewportRect() const
{
    return QRect(QPoint(0, 0), geo().viewportSize());
}

// Everything that moves the picture ends here: bars, AutoSize, and a
// better decode when the reduced one no longer suffices.
void TPMultiImage::geometryChanged()
{
    // A resize comes back through resizeEvent and into this method again. By then the target
    // equals the size, so it stops there.
    const QSize autoSize = geo().autoSizeTarget();
    if (autoSize.isValid() && autoSize != size()) {
        updateGeometry();
        resize(autoSize); // comes back through resizeEvent
    }
    layoutBars();
    // Deferred, so a burst of zoom or size changes decodes at most once.
    if (m_reduced)
        m_resolutionTimer.start(0);
}

void TPMultiImage::layoutBars()
{
    // Setting the bars' values would otherwise reach onScrollBar and be taken as user scrolling.
    m_syncingBars = true;
    const bool h = geo().horizontalBar(), v = geo().verticalBar();
    const QSize vp = geo().viewportSize();
    const QPoint range = geo().scrollRange(), value = geo().scrollValue();
    m_hbar->setVisible(h);
    m_vbar->setVisible(v);
    if (h) {
        // The bars sit in the strips between the viewport and the widget's edges.
        m_hbar->setGeometry(0, vp.height(), vp.width(), height() - vp.height());
        m_hbar->setRange(0, range.x());
        m_hbar->setPageStep(vp.width());
        // One line is a twentieth of the viewport, so 20 pixels for a viewport 400 wide.
        m_hbar->setSingleStep(std::max(1, vp.width() / 20));
        m_hbar->setValue(value.x());
    }
    if (v) {
        m_vbar->setGeometry(vp.width(), 0, width() - vp.width(), vp.height());
        m_vbar->setRange(0, range.y());
        m_vbar->setPageStep(vp.height());
        m_vbar->setSingleStep(std::max(1, vp.height() / 20));
        m_vbar->setValue(value.y());
    }
    m_syncingBars = false;
}

void TPMultiImage::onScrollBar()
{
    if (m_syncingBars)
        return;
    const QPoint before = geo().pictureRect().topLeft().toPoint();
    // A hidden bar keeps the geometry's own value for its axis.
    QPoint value = geo().scrollValue();
    if (geo().horizontalBar())
        value.setX(m_hbar->value());
    if (geo().verticalBar())
        value.setY(m_vbar->value());
    geo().setScrollValue(value);
    // The picture's rounded top-left is compared, so scrolling moves contents by the whole pixels
    // it is actually drawn at.
    const QPoint delta = geo().pictureRect().topLeft().toPoint() - before;
    if (delta.isNull())
        return;
    // During a transition the old frame is fixed to the viewport, so the whole viewport is
    // repainted rather than its pixels shifted.
    if (isTransitionRunning())
        update(viewportRect());
    else
        scroll(delta.x(), delta.y(), viewportRect()); // repaints the uncovered strips only
}

void TPMultiImage::applyOffset(QPointF offset)
{
    const QPoint before = geo().pictureRect().topLeft().toPoint();
    geo().setOffset(offset);
    // The bars follow offsets set in code or by dragging; their value changes are ignored by
    // onScrollBar while they sync.
    layoutBars();
    const QPoint delta = geo().pictureRect().topLeft().toPoint() - before;
    if (delta.isNull())
        return;
    if (isTransitionRunning())
        update(viewportRect());
    else
        scroll(delta.x(), delta.y(), viewportRect());
}

// ---- rubber band and mouse ----------------------------------------------------------

void TPMultiImage::setAllowRubberBand(bool on)
{
    m_allowRubberBand = on;
    // Turning the band off in the middle of a drag ends that drag and hides the band.
    if (!on && m_drag == Drag::Band) {
        m_drag = Drag::None;
        if (m_band)
            m_band->hide();
    }
    updateCursor();
}

void TPMultiImage::mousePressEvent(QMouseEvent *event)
{
    // Emitted for every press, before any filtering by button or picture.
    emit OnMouseDown(event->button(), event->position().toPoint());
    if (event->button() != Qt::LeftButton || m_picture.isNull()) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_allowRubberBand) {
        if (!m_band)
            m_band = new QRubberBand(QRubberBand::Rectangle, this);
        m_drag = Drag::Band;
        m_bandOrigin = event->position().toPoint();
        m_band->setGeometry(QRect(m_bandOrigin, QSize()));
        m_band->show();
    } else if (scrolling() && (geo().horizontalBar() || geo().verticalBar())) {
        m_drag = Drag::Scroll;
        m_dragStart = event->position();
        m_dragStartOffset = geo().offset();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void TPMultiImage::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::Band) {
        const QPoint end = event->position().toPoint();
        // The band is kept within the viewport and may be dragged in any direction.
        m_band->setGeometry(QRect(m_bandOrigin, end).normalized() & viewportRect());
    } else if (m_drag == Drag::Scroll) {
        const QPointF moved = event->position() - m_dragStart;
        const QSizeF s = geo().scale();
        // Dragging 100 display pixels right at scale 2 moves the offset 50 picture pixels left;
        // applyOffset clamps it.
        applyOffset(m_dragStartOffset - QPointF(moved.x() / s.width(), moved.y() / s.height()));
    } else {
        QWidget::mouseMoveEvent(event);
    }
}

void TPMultiImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Scroll) {
        updateCursor();
        return;
    }
    m_band->hide();
    // Both corners are mapped to picture pixels and rounded, so the emitted rectangle is in
    // picture units whatever the zoom or placement.
    const QPointF a = geo().mapToPicture(m_bandOrigin);
    const QPointF b = geo().mapToPicture(event->position());
    const int x1 = int(std::lround(std::min(a.x(), b.x())));
    const int x2 = int(std::lround(std::max(a.x(), b.x())));
    const int y1 = int(std::lround(std::min(a.y(), b.y())));
    const int y2 = int(std::lround(std::max(a.y(), b.y())));
    emit OnRubberband(QRect(x1, y1, x2 - x1, y2 - y1));
}

void TPMultiImage::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = geo().verticalBar() ? m_vbar : (geo().horizontalBar() ? m_hbar : nullptr);
    if (!bar) {
        QWidget::wheelEvent(event);
        return;
    }
    // One notch of 120 moves three single steps, against the wheel's direction. The vertical bar
    // is preferred over the horizontal one.
    const int notches = event->angleDelta().y() / 120;
    bar->setValue(bar->value() - notches * 3 * bar->singleStep());
    event->accept();
}

// ---- operations --------------------------------------------------------------------

void TPMultiImage::mirror()
{
    if (m_picture.isNull() || !ensureFullPicture())
        return;
    // In the picture's own buffer: a fresh one of this size costs more to
    // touch than the mirror itself.
    const TurnState turns = m_turns;
    // The turn record is saved first because changedInPlace invalidates it; it is then restored
    // with the mirror added.
    m_picture.mirror(true, false);
    changedInPlace();
    if (turns.valid) {
        m_turns = turns;
        m_turns.turn = turns.turn.thenMirror();
        m_turns.turned = true;
    }
}

void TPMultiImage::rotate(double degrees)
{
    if (m_picture.isNull() || !ensureFullPicture())
        return;
    // The full picture is ensured first, so operations never apply to a reduced copy.
    const TurnState turns = m_turns;
    replaceInPlace(ImageOps::rotate(m_picture, degrees, m_rotateBackColor));
    // Only quarter turns keep every pixel.
    const double quarters = degrees / 90.0;
    if (turns.valid && quarters == std::floor(quarters)) {
        m_turns = turns;
        // Any whole number of quarters is reduced to 0 to 3 steps: -90 gives ((-1 % 4) + 4) % 4 =
        // 3 steps of 90 degrees, and 450 gives 1.
        for (int i = ((int(quarters) % 4) + 4) % 4; i > 0; --i)
            m_turns.turn = m_turns.turn.thenRotate90();
        m_turns.turned = true;
    }
}

void TPMultiImage::changeBrightness(int step)
{
    if (m_picture.isNull() || !ensureFullPicture())
        return;
    // Brightness is changed in the held buffer when ImageOps can do that, and through a new
    // picture otherwise.
    if (ImageOps::brightnessInPlace(m_picture, step))
        changedInPlace();
    else
        replaceInPlace(ImageOps::brightness(m_picture, step));
}

bool TPMultiImage::showEffectsDialog()
{
    if (m_picture.isNull() || !ensureFullPicture())
        return false;
    // The dialog gets the full picture and the view's transition settings, so its preview animates
    // as this view does.
    TEffectForm form(m_picture, this);
    form.setTransition(m_fxMethod, m_fxDelay, m_fxThickness);
    if (Dialogs::exec(&form) != QDialog::Accepted)
        return false;
    setPicture(form.processedPicture());
    return true;
}

void TPMultiImage::copyToClipboard()
{
    if (m_picture.isNull() || !ensureFullPicture())
        return;
    ImageOps::copyToClipboard(m_picture);
}

bool TPMultiImage::pasteFromClipboard()
{
    const QImage pasted = ImageOps::pasteFromClipboard();
    if (pasted.isNull())
        return false;
    setPicture(pasted);
    return true;
}

bool TPMultiImage::print(QPrinter &printer, QPoint position, QSize sizeInPixels)
{
    if (m_picture.isNull() || !ensureFullPicture())
        return false;
    return ImageOps::printImage(printer, m_picture, position, sizeInPixels);
}

// ---- transitions ------------------------------------------------------------

void TPMultiImage::transitionStep()
{
    ++m_fxStep;
    // The last step ends the transition, which drops the old frame and repaints.
    if (m_fxStep >= m_transition.stepCount()) {
        finishTransition();
        return;
    }
    update(viewportRect());
}

void TPMultiImage::finishTransition()
{
    // Nothing is running, so the repaint is skipped.
    if (!m_fxTimer.isActive() && m_oldFrame.isNull())
        return;
    m_fxTimer.stop();
    m_oldFrame = QImage();
    m_transition = ImageTransition();
    update();
}

QImage TPMultiImage::renderViewport()
{
    const QRect vp = viewportRect();
    // The viewport starts at the widget's origin, so this frame lines up with the rectangles that
    // oldParts returns.
    QImage frame(vp.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    paintContents(painter, vp);
    return frame;
}

// ---- painting ------------------------------------------------------------------

QSize TPMultiImage::cacheTarget() const
{
    const QSizeF ds = geo().displaySize();
    // At least 1x1, so scaling never gets an empty target.
    return QSize(std::max(1, int(std::lround(ds.width()))), std::max(1, int(std::lround(ds.height()))));
}

bool TPMultiImage::cacheValid() const
{
    // The cache is valid only for the same source pixels and the current display size.
    return !m_cache.isNull() && m_cacheSourceKey == m_picture.cacheKey() && m_cache.size() == cacheTarget();
}

// Keeps a smoothly scaled copy for the current zoom when the picture is
// shown smaller than held and the copy costs at most half the picture.
void TPMultiImage::requestCache()
{
    if (m_picture.isNull() || cacheValid())
        return;
    m_cache = QImage(); // a copy for another zoom is only dead weight now
    const QSize target = cacheTarget();
    // A copy helps only when the picture is shown smaller in at least one axis.
    if (target.width() >= m_picture.width() && target.height() >= m_picture.height())
        return;
    const qint64 bytes = qint64(target.width()) * target.height() * 4;
    // Only pictures above the synchronous limit can skip the copy. A 32-bit 3000x2000 picture (24
    // MB) shown at 1500x1000 (6 MB) is still scaled, in the background.
    if (bytes > m_picture.sizeInBytes() / 2 && qint64(m_picture.width()) * m_picture.height() > kSyncScalePixels)
        return;
    // Pictures of up to 4 million pixels are scaled at once in the paint that asked.
    if (qint64(m_picture.width()) * m_picture.height() <= kSyncScalePixels) {
        m_cache = m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_cacheSourceKey = m_picture.cacheKey();
        return;
    }
    // One background job runs at a time; its repaint calls requestCache again for what is needed
    // by then.
    if (m_cacheWatcher.isRunning())
        return; // cacheReady starts the next one
    m_cacheJobTarget = target;
    m_cacheJobKey = m_picture.cacheKey();
    const QImage source = m_picture;
    m_cacheWatcher.setFuture(QtConcurrent::run(
        [source, target] { return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }));
}

void TPMultiImage::cacheReady()
{
    // A future with no result has nothing to adopt.
    if (m_cacheWatcher.future().resultCount() == 0)
        return;
    QImage scaled = m_cacheWatcher.result();
    // The job is tagged with its source key and target size. A result for another picture or zoom
    // is dropped, and the repaint asks again.
    if (m_cacheJobKey == m_picture.cacheKey() && m_cacheJobTarget == cacheTarget()) {
        m_cache = std::move(scaled);
        m_cacheSourceKey = m_cacheJobKey;
        update(viewportRect());
    } else {
        scaled = QImage();
        update(viewportRect()); // the next paint asks for the copy it needs now
    }
}

void TPMultiImage::drawPicture(QPainter &painter, const QRect &exposed, bool smooth)
{
    const QRectF target = geo().pictureRect();
    const QSizeF scale = geo().scale();
    const bool useCache = cacheValid();
    const QImage &source = useCache ? m_cache : m_picture;
    // Held pixels per picture pixel (a reduced decode, or the cache).
    const double hx = double(source.width()) / m_fullSize.width();
    // Dividing the scale by these gives display pixels per held pixel. A full picture (1 held
    // pixel per picture pixel) at scale 4 is drawn as blocks.
    const double hy = double(source.height()) / m_fullSize.height();
    const bool pixelated = scale.width() / hx >= kPixelatedScale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth && !pixelated);

    if (geo().placement() == ImagePlacement::Tile) {
        QBrush brush(source);
        const QSizeF tile = geo().displaySize();
        // The brush scales the held pixels to the tile's display size, anchored at the origin as
        // pictureRect's first tile is.
        if (tile != QSizeF(source.size()))
            brush.setTransform(QTransform::fromScale(tile.width() / source.width(), tile.height() / source.height()));
        painter.setBrushOrigin(0, 0);
        painter.fillRect(exposed, brush);
        return;
    }
    const QRectF visible = target & QRectF(exposed);
    if (visible.isEmpty())
        return;
    // The cache already has the display size, so its exposed part is copied without scaling.
    if (useCache) {
        const QPoint origin = target.topLeft().toPoint();
        const QRect src = visible.toAlignedRect().translated(-origin) & m_cache.rect();
        painter.drawImage(src.topLeft() + origin, m_cache, src);
        return;
    }
    // Only the visible part of the source, so nothing scales or converts the
    // whole of a big picture.
    const QRectF src((visible.x() - target.x()) / scale.width() * hx, (visible.y() - target.y()) / scale.height() * hy,
                     visible.width() / scale.width() * hx, visible.height() / scale.height() * hy);
    // The source rectangle is the visible part mapped back through the scale into held pixels.
    painter.drawImage(visible, source, src);
}

void TPMultiImage::paintContents(QPainter &painter, const QRect &exposed)
{
    painter.fillRect(exposed, palette().color(backgroundRole()));
    if (m_picture.isNull())
        return;
    const bool transition = !m_oldFrame.isNull();
    // During a transition no cache is requested and drawing is not smoothed, so each step stays
    // cheap.
    if (!transition)
        requestCache();
    drawPicture(painter, exposed, !transition);
    if (transition) {
        // The old frame covers what has not yet turned over, clipped to the exposed area.
        for (const QRect &part : m_transition.oldParts(m_fxStep)) {
            const QRect r = part & exposed;
            if (!r.isEmpty())
                painter.drawImage(r.topLeft(), m_oldFrame, r);
        }
    }
}

void TPMultiImage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // When both bars show, the square between them would otherwise never be painted.
    if (geo().horizontalBar() && geo().verticalBar())
        painter.fillRect(QRect(m_vbar->x(), m_hbar->y(), m_vbar->width(), m_hbar->height()),
                         palette().color(QPalette::Window));
    // Only the viewport is painted here; the bars paint themselves.
    const QRegion region = event->region() & viewportRect();
    if (region.isEmpty())
        return;
    painter.setClipRegion(region);
    const QRect exposed = region.boundingRect();
    // Deep displays are painted directly; shallower ones go through an off-screen frame that is
    // reduced before drawing.
    const ChannelLevels levels = levelsForDepth(displayDepth());
    if (levels.red == 0) {
        paintContents(painter, exposed);
        return;
    }
    // A display with few colours: reduce the frame here, dithered or not,
    // rather than leave it to the window system.
    QImage frame(exposed.size(), QImage::Format_RGB32);
    {
        QPainter fp(&frame);
        // Shifted so the exposed area lands at the frame's origin.
        fp.translate(-exposed.topLeft());
        paintContents(fp, exposed);
    }
    reduceToDisplay(frame, levels, m_imageDither);
    painter.drawImage(exposed.topLeft(), frame);
}

void TPMultiImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The old frame was rendered for the previous viewport size, so a resize ends the transition.
    finishTransition();
    geo().setAreaSize(size());
    geometryChanged();
}

QSize TPMultiImage::sizeHint() const
{
    const QSize autoSize = geo().autoSizeTarget();
    // The fallback when AutoSize does not apply is 320x240.
    return autoSize.isValid() ? autoSize : QSize(320, 240);
}

} // namespace corvina
