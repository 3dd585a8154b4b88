#pragma once

#include <QImage>
#include <QImageReader>
#include <QList>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace corvina {

class WebpAnimation;

// The animated GIF view: plays a GIF with each frame's delay and disposal
// (the frames come composed from Qt's GIF reader), or an animated WebP
// (composed by libwebp), and draws the current
// frame stretched to fit with its proportions, tiled or centred. Loading
// problems are reported through loadFailed(); nothing throws.
class TGIFImage : public QWidget {
    Q_OBJECT

public:
    // Delays shorter than this are taken as "no delay given" and shown for
    // kDefaultDelayMs, as browsers do; otherwise such files spin.
    static constexpr int kMinDelayMs = 20;
    static constexpr int kDefaultDelayMs = 100;
    // Frames are kept after decoding while they fit into this; larger
    // animations are decoded again on each pass.
    static constexpr qint64 kFrameCacheBytes = 64LL * 1024 * 1024;

    explicit TGIFImage(QWidget *parent = nullptr);
    ~TGIFImage() override;

    // Discards the current image and loads the file; false and loadFailed()
    // with the reason when it cannot be shown.
    bool setFileName(const QString &path);
    QString fileName() const { return fileName_; }
    void clear(); // discard the image
    bool isEmpty() const { return current_.isNull(); }
    QString errorString() const { return error_; }

    // Runs the animation; off shows the first frame.
    void setAnimate(bool on);
    bool animate() const { return animate_; }
    // On: repeat for ever. Off: play as often as the file's loop count says.
    void setLoop(bool on) { loop_ = on; }
    bool loop() const { return loop_; }
    void setStretchRatio(bool on);
    bool stretchRatio() const { return stretchRatio_; }
    void setTile(bool on);
    bool tile() const { return tile_; }
    void setCenter(bool on);
    bool center() const { return center_; }

    int frameCount() const { return frameCount_; }
    // Repetitions after the first pass stated in the file; -1 for ever.
    int fileLoopCount() const { return fileLoopCount_; }
    int currentFrameIndex() const { return index_; }
    QImage currentFrame() const { return current_; }
    int currentDelayMs() const;
    bool isRunning() const { return timer_.isActive(); }
    // Where the frame (or the first tile) is drawn in the widget.
    QRect frameRect() const;

    // How the file's images make frames: a frame ends with an image that
    // has a delay; a file without any delay is an animation of one image per
    // frame when it asks to loop, else a still built of all its images. Read
    // from the block structure without decoding.
    struct Layout {
        bool ok = false;
        QList<int> frameEnds; // index of each frame's last image
        QList<int> delaysMs; // per frame, 0 when the file gives none
        int loopCount = 0; // repetitions after the first pass; -1 for ever
        QSize screen;
        QList<QRect> imageRects; // per image
        QList<int> imageDisposals; // per image: 2 background, 3 previous
    };
    static Layout readLayout(const QString &path);
    // Frames as this view plays them, without decoding; 0 when unreadable.
    // The kit's header query counts images, so a still built of several
    // images counts as one frame here only.
    static int gifFrameCount(const QString &path);
    // Whether a WebP file holds an animation, from its first chunk.
    static bool isAnimatedWebp(const QString &path);

    // Shows the next frame as the timer does; false when the animation has
    // ended (loop count reached, or nothing more can be decoded).
    bool stepFrame();

signals:
    void loadFailed(const QString &message);
    void frameChanged(int index);
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool fail(const QString &message);
    bool openReader();
    bool readFrame(int frame, QImage *image, int *delay);
    void schedule();
    void onTimer();

    QString fileName_;
    QString error_;
    std::unique_ptr<QImageReader> reader_;
    std::unique_ptr<WebpAnimation> webp_; // instead of reader_ for a WebP
    QList<QImage> frames_; // cache, complete when cached_
    QList<int> delays_;
    bool cacheWanted_ = false;
    bool cached_ = false;
    QImage current_;
    int currentDelay_ = 0;
    int index_ = 0;
    int frameCount_ = 0;
    Layout layout_;
    int imagesRead_ = 0; // by the reader in this pass
    // What the images drawn so far cover; the rest of the picture is
    // transparent, as in browsers (Qt's reader paints it in the background
    // colour).
    QRegion covered_;
    QRegion coveredBefore_;
    int fileLoopCount_ = 0;
    int pass_ = 0;
    QTimer timer_;
    bool animate_ = false;
    bool loop_ = true;
    bool stretchRatio_ = false;
    bool tile_ = false;
    bool center_ = true;
};

} // namespace corvina
