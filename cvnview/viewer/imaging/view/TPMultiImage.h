#pragma once

// The image view of the imaging kit: shows one picture in the component's
// display modes, zooms and scrolls it, offers a rubber band, runs a
// transition when a new picture appears and works on the picture in memory.
//
// Loading is synchronous. While it runs, OnProgress reports the percentage
// with a cancel flag passed by reference: a slot connected directly (the
// default within the GUI thread; a queued connection cannot carry it) sets
// it to true to stop the load, which then leaves the previous picture as it
// was and raises no error. Failures never
// throw; they raise OnIlibError with the error text and clear the view.
//
// Large pictures: in Stretch modes the file is decoded only at the size the
// view shows (JPEG decodes at a reduced scale); the full picture is decoded
// when zooming or an operation needs it. Painting covers the exposed part
// only, and a smoothly scaled copy for the current zoom is kept only when it
// is smaller than half the picture (built in the background for big ones).

#include "cvnview/viewer/imaging/JpegTransform.h"
#include "cvnview/viewer/imaging/view/ImageTransition.h"
#include "cvnview/viewer/imaging/view/ImageViewGeometry.h"

#include <QColor>
#include <QDateTime>
#include <QFutureWatcher>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>

class QPrinter;
class QRubberBand;
class QScrollBar;

namespace corvina {

class TPMultiImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ImageName READ imageName WRITE setImageName)
    Q_PROPERTY(bool Stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool StretchRatio READ stretchRatio WRITE setStretchRatio)
    Q_PROPERTY(bool TileWindow READ tileWindow WRITE setTileWindow)
    Q_PROPERTY(bool Center READ center WRITE setCenter)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool Scrolling READ scrolling WRITE setScrolling)
    Q_PROPERTY(bool ImageDither READ imageDither WRITE setImageDither)
    Q_PROPERTY(bool AllowRubberBand READ allowRubberBand WRITE setAllowRubberBand)
    Q_PROPERTY(double Zoom READ zoom WRITE setZoom)
    Q_PROPERTY(QColor RotateBackColor READ rotateBackColor WRITE setRotateBackColor)
    Q_PROPERTY(int FXDelay READ fxDelay WRITE setFXDelay)
    Q_PROPERTY(int FXColRowThick READ fxColRowThick WRITE setFXColRowThick)

public:
    explicit TPMultiImage(QWidget *parent = nullptr);
    ~TPMultiImage() override;

    // ---- the picture ----
    QString imageName() const { return m_imageName; }
    // Loads the file (empty clears). False on failure (OnIlibError raised,
    // view cleared) or when cancelled (previous picture kept).
    bool setImageName(const QString &path);
    bool hasPicture() const { return !m_picture.isNull(); }
    // Size of the full picture, also while only a reduced decode is held.
    QSize pictureSize() const { return m_fullSize; }
    // The full-resolution picture; decodes it now if only a reduced copy is
    // held (if that fails, OnIlibError is raised and the reduced copy returned).
    const QImage &picture();
    // The picture as held for display; may be smaller than pictureSize().
    const QImage &displayedPicture() const { return m_picture; }
    bool isReduced() const { return m_reduced; }
    // Replaces the picture (keeps ImageName); runs the transition if animate.
    void setPicture(const QImage &picture, bool animate = true);
    // Takes over another view's picture with its edits, without a copy. A
    // picture the other view holds reduced is the file's own, so it is
    // decoded again at the size this view needs.
    void adoptPicture(const TPMultiImage &source);
    void clear();

    // ---- display modes ----
    bool stretch() const { return m_geo.flags().stretch; }
    void setStretch(bool on);
    bool stretchRatio() const { return geo().flags().stretchRatio; }
    void setStretchRatio(bool on);
    bool tileWindow() const { return geo().flags().tileWindow; }
    void setTileWindow(bool on);
    bool center() const { return geo().flags().center; }
    void setCenter(bool on);
    // The widget resizes itself to the scaled picture (natural placement only).
    bool autoSize() const { return geo().flags().autoSize; }
    void setAutoSize(bool on);
    // Scroll bars and grab-hand dragging for pictures larger than the view.
    bool scrolling() const { return geo().flags().scrolling; }
    void setScrolling(bool on);
    // On displays of 16 bits per pixel or fewer the view reduces each frame
    // to the display's colours itself: with ImageDither by error diffusion,
    // without it by snapping to the nearest colour.
    bool imageDither() const { return m_imageDither; }
    void setImageDither(bool on);
    ImageDisplayFlags displayFlags() const { return geo().flags(); }
    void setDisplayFlags(const ImageDisplayFlags &flags);
    ImagePlacement placement() const { return geo().placement(); }
    // Bits per pixel of the display; 0 (the default) takes the screen's.
    int displayDepth() const;
    void setDisplayDepth(int bits);
    QCursor grabHandCursor() const { return m_grabHandCursor; }
    void setGrabHandCursor(const QCursor &cursor);

    // ---- zoom and scrolling ----
    double zoom() const { return geo().zoom(); }
    void setZoom(double zoom);
    // A zoom step (1.1 in, 0.9 out): nothing without a picture, steps
    // reaching the limits are skipped, offsets clamped. True if it zoomed.
    bool zoomBy(double factor);
    // Zooms to a rectangle in picture pixels (as OnRubberband reports it).
    bool zoomToRect(const QRect &pictureRect);
    QPointF scrollOffset() const { return geo().offset(); }
    void setScrollOffset(QPointF pictureOffset);
    // The part of the widget the picture is drawn in (without scroll bars).
    QRect viewportRect() const;
    QPointF mapToPicture(QPointF widgetPos) const { return geo().mapToPicture(widgetPos); }
    const ImageViewGeometry &geometryState() const { return m_geo; }

    // ---- rubber band ----
    bool allowRubberBand() const { return m_allowRubberBand; }
    void setAllowRubberBand(bool on);

    // ---- operations on the picture in memory ----
    QColor rotateBackColor() const { return m_rotateBackColor; }
    void setRotateBackColor(const QColor &color) { m_rotateBackColor = color; }
    void mirror();
    // Clockwise; uncovered parts in RotateBackColor.
    void rotate(double degrees = 90);
    // Adds a step (clamped to -255..255) to every colour channel of the
    // current picture, so repeated steps add up.
    void changeBrightness(int step);
    // The effects dialog on the current picture, with this view's transition
    // settings; OK replaces the picture. True when it was replaced.
    bool showEffectsDialog();
    void copyToClipboard();
    // False (nothing changes) when the clipboard holds no picture.
    bool pasteFromClipboard();
    bool print(QPrinter &printer, QPoint position, QSize sizeInPixels);
    // When the picture is a JPEG file only flipped and turned (by 90 degree
    // steps) since it was loaded, and the file is unchanged: the file and
    // the turn from its stored pixels to what is shown, so a save can turn
    // the file itself without loss. Empty otherwise.
    struct LosslessTurn {
        QString file;
        JpegTurn turn;
    };
    std::optional<LosslessTurn> losslessTurn() const;

    // ---- transitions ----
    FXMethod fxMethod() const { return m_fxMethod; }
    void setFXMethod(FXMethod method) { m_fxMethod = method; }
    // Milliseconds between two steps of the transition.
    int fxDelay() const { return m_fxDelay; }
    void setFXDelay(int ms) { m_fxDelay = std::max(0, ms); }
    int fxColRowThick() const { return m_fxThickness; }
    void setFXColRowThick(int pixels) { m_fxThickness = std::max(1, pixels); }
    bool isTransitionRunning() const { return m_fxTimer.isActive(); }
    void finishTransition();

    QSize sizeHint() const override;

signals:
    void OnProgress(int percent, bool &cancel);
    void OnIlibError(const QString &message);
    // Corners of the dragged rectangle in picture pixels, ordered, not clipped
    // to the picture; zero width or height for a click.
    void OnRubberband(const QRect &pictureRect);
    void OnMouseDown(Qt::MouseButton button, QPoint pos);
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // What makes losslessTurn(); valid only while nothing but turns changed
    // the picture loaded from the file.
    struct TurnState {
        bool valid = false;
        bool turned = false;
        QString file;
        qint64 size = -1;
        QDateTime modified;
        JpegTurn turn;
    };
    TurnState m_turns;
    void startTurns(const QString &path);

    struct Decoded {
        QImage image;
        QSize fullSize;
        QString error;
        bool cancelled = false;
    };
    Decoded decode(const QString &path, bool fullSize);
    QSize reducedDecodeSize(QSize fullSize) const;
    bool ensureFullPicture();
    bool showPreviewFirst(const QString &path);
    quint64 m_fullDecodeToken = 0;
    bool m_fullDecodePending = false;
    void ensureResolution();
    void adoptRedecode(const Decoded &d);
    void install(const QImage &image, QSize fullSize, bool reduced, bool animate);
    void replaceInPlace(const QImage &image);
    void changedInPlace();
    void geometryChanged();
    void layoutBars();
    void applyOffset(QPointF offset);
    void onScrollBar();
    void updateCursor();
    void requestCache();
    void cacheReady();
    bool cacheValid() const;
    QSize cacheTarget() const;
    void paintContents(QPainter &painter, const QRect &exposed);
    void drawPicture(QPainter &painter, const QRect &exposed, bool smooth);
    QImage renderViewport();
    void transitionStep();
    void setFlag(bool ImageDisplayFlags::*flag, bool on);

    QImage m_picture;
    QSize m_fullSize;
    bool m_reduced = false;
    QString m_imageName;
    // The widget's size can change while it is hidden without a resize
    // event; geo() brings the area up to date before every use.
    ImageViewGeometry &geo() const;
    mutable ImageViewGeometry m_geo;
    bool m_imageDither = false;
    int m_displayDepth = 0;
    QCursor m_grabHandCursor;
    QScrollBar *m_hbar = nullptr;
    QScrollBar *m_vbar = nullptr;
    bool m_syncingBars = false;
    QTimer m_resolutionTimer;

    QImage m_cache;
    qint64 m_cacheSourceKey = 0;
    QFutureWatcher<QImage> m_cacheWatcher;
    QSize m_cacheJobTarget;
    qint64 m_cacheJobKey = 0;

    bool m_allowRubberBand = false;
    QRubberBand *m_band = nullptr;
    QPoint m_bandOrigin;
    enum class Drag { None, Band, Scroll } m_drag = Drag::None;
    QPointF m_dragStart;
    QPointF m_dragStartOffset;

    QColor m_rotateBackColor = Qt::black;

    FXMethod m_fxMethod = FXMethod::None;
    int m_fxDelay = 20;
    int m_fxThickness = 10;
    ImageTransition m_transition;
    QImage m_oldFrame;
    int m_fxStep = 0;
    QTimer m_fxTimer;
};

} // namespace corvina
