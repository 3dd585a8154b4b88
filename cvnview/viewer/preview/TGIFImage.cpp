/*
 * Plays animated GIF and WebP files in a widget. setFileName checks the header with
 * queryImageInfo, then either opens a WebpAnimation or scans the GIF's blocks with readLayout to
 * group images into frames. openReader and readFrame then decode frames in order from the start,
 * and readFrame tracks which canvas area the images cover so that the rest becomes transparent. A
 * single-shot timer drives stepFrame through schedule and onTimer, restarting with each frame's
 * delay. Frames are kept in frames_ when the whole animation fits kFrameCacheBytes, and after one
 * fully cached pass the reader is released.
 */
#include "cvnview/viewer/preview/TGIFImage.h"

#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/WebpCodec.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace corvina {

TGIFImage::TGIFImage(QWidget *parent)
    : QWidget(parent)
{
    // Single-shot, so each frame waits its own delay; schedule restarts it after every step.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TGIFImage::onTimer);
    // A new view animates even though the member defaults to false.
    animate_ = true;
}

TGIFImage::~TGIFImage() = default;

// Clearing first means a failed load leaves an empty view; returning false lets callers write
// return fail(...).
bool TGIFImage::fail(const QString &message)
{
    clear();
    error_ = message;
    emit loadFailed(message);
    return false;
}

// Display flags, animate_, loop_ and layout_ survive; only the loaded animation and its playback
// state are dropped.
void TGIFImage::clear()
{
    timer_.stop();
    reader_.reset();
    webp_.reset();
    frames_.clear();
    delays_.clear();
    cached_ = false;
    current_ = QImage();
    currentDelay_ = 0;
    index_ = 0;
    frameCount_ = 0;
    fileLoopCount_ = 0;
    pass_ = 0;
    fileName_.clear();
    error_.clear();
    update();
}

// Worked example: image delays [-1, 0, 10, -1] give frameEnds [2, 3] and delaysMs [100, 0]. ok
// stays false when no image descriptor is found.
TGIFImage::Layout TGIFImage::readLayout(const QString &path)
{
    Layout layout;
    QFile file(path);
    // 13 bytes hold the 6-byte signature and the 7-byte logical screen descriptor.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 13)
        return layout;
    const qint64 n = file.size();
    const uchar *d = file.map(0, n);
    if (!d)
        return layout;
    if (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0) {
        file.unmap(const_cast<uchar *>(d));
        return layout;
    }
    layout.screen = QSize(d[6] | (d[7] << 8), d[8] | (d[9] << 8));
    int pendingDisposal = 0;
    qint64 p = 13;
    // The global colour table flag is bit 0x80; the table takes 3 * 2^(N+1) bytes, e.g. N = 7
    // gives 768.
    if (d[10] & 0x80)
        p += 3LL * (2 << (d[10] & 7));
    // Each sub-block is a length byte and that many bytes, ended by a zero length; the result is
    // past the terminator, or past n when the data is cut short, which ends the main loop.
    auto skipSubBlocks = [&](qint64 q) {
        while (q < n && d[q] != 0)
            q += 1 + d[q];
        return q + 1;
    };
    QList<int> imageDelays; // centiseconds, -1 without a control extension
    int pendingDelay = -1;
    bool loopExtension = false;
    bool anyDelay = false;
    // The 100000-image cap bounds the lists for files made of many tiny images.
    while (p < n && imageDelays.size() < 100000) {
        const uchar block = d[p++];
        if (block == 0x21 && p < n) {
            const uchar label = d[p++];
            // Graphic control extension: the packed byte holds the disposal in bits 2–4, then a
            // little-endian delay in centiseconds; both apply to the next image descriptor.
            if (label == 0xf9 && p + 4 < n && d[p] >= 4) {
                pendingDelay = d[p + 2] | (d[p + 3] << 8);
                pendingDisposal = (d[p + 1] >> 2) & 7;
            } else if (label == 0xff && p + 16 < n && d[p] == 11
                       && (std::memcmp(d + p + 1, "NETSCAPE2.0", 11) == 0
                           || std::memcmp(d + p + 1, "ANIMEXTS1.0", 11) == 0)
                       && d[p + 12] >= 3 && d[p + 13] == 1) {
                // A stored count of 0 means for ever and becomes -1.
                const int count = d[p + 14] | (d[p + 15] << 8);
                layout.loopCount = count == 0 ? -1 : count;
                loopExtension = true;
            }
            // Every extension, known or not, is skipped by its sub-blocks, starting at its block
            // size byte.
            p = skipSubBlocks(p);
        } else if (block == 0x2c && p + 9 < n) {
            const uchar flags = d[p + 8];
            layout.imageRects.append(QRect(d[p] | (d[p + 1] << 8), d[p + 2] | (d[p + 3] << 8),
                                           d[p + 4] | (d[p + 5] << 8), d[p + 6] | (d[p + 7] << 8)));
            // The pending disposal belongs to this image only; images without a control extension
            // get 0.
            layout.imageDisposals.append(pendingDisposal);
            pendingDisposal = 0;
            p += 9;
            if (flags & 0x80)
                p += 3LL * (2 << (flags & 7));
            // p + 1 skips the LZW minimum code size byte before the image data sub-blocks.
            p = skipSubBlocks(p + 1); // past the LZW code size
            imageDelays.append(pendingDelay);
            anyDelay = anyDelay || pendingDelay > 0;
            pendingDelay = -1;
        } else {
            // The images found before this point are kept.
            break; // trailer or damage
        }
    }
    file.unmap(const_cast<uchar *>(d));
    if (imageDelays.isEmpty())
        return layout;
    for (int i = 0; i < imageDelays.size(); ++i) {
        const bool last = i == imageDelays.size() - 1;
        // With any positive delay, each image with one closes a frame; otherwise every image is a
        // frame only when a loop extension was seen, else all images form one still closed by the
        // last.
        const bool endsFrame = anyDelay ? imageDelays[i] > 0 : loopExtension;
        if (endsFrame || last) {
            layout.frameEnds.append(i);
            // -1 (no control extension) becomes 0 here; readFrame later shows such frames for
            // kDefaultDelayMs.
            layout.delaysMs.append(std::max(0, imageDelays[i]) * 10);
        }
    }
    layout.ok = true;
    return layout;
}

int TGIFImage::gifFrameCount(const QString &path)
{
    const Layout layout = readLayout(path);
    return layout.ok ? int(layout.frameEnds.size()) : 0;
}

bool TGIFImage::isAnimatedWebp(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Files shorter than 64 bytes pass only what they hold.
    const QByteArray head = file.read(64);
    return WebpCodec::isAnimated(reinterpret_cast<const uchar *>(head.constData()), head.size());
}

// WebP rewinds its decoder; for GIF a new reader is made, and the image count and coverage restart
// with it.
bool TGIFImage::openReader()
{
    if (webp_) {
        webp_->rewind();
        return true;
    }
    reader_ = std::make_unique<QImageReader>(fileName_, "gif");
    imagesRead_ = 0;
    covered_ = QRegion();
    coveredBefore_ = QRegion();
    return reader_->canRead();
}

// Qt's reader composes one canvas per image with its disposal applied; the
// canvas after a frame's last image is that frame.
bool TGIFImage::readFrame(int frame, QImage *image, int *delay)
{
    // The WebP frame number is only bounds-checked: next() yields frames in sequence.
    if (webp_) {
        // Frames come in turn, as the GIF reader gives them.
        int d = 0;
        if (frame >= frameCount_ || !webp_->next(image, &d))
            return false;
        *delay = d < kMinDelayMs ? kDefaultDelayMs : d;
        return true;
    }
    if (!reader_ || frame >= layout_.frameEnds.size())
        return false;
    // Frames must be asked for in order after openReader; this reads up to the frame's last image,
    // whose composed canvas is the frame.
    while (imagesRead_ <= layout_.frameEnds[frame]) {
        if (!reader_->canRead() || !reader_->read(image) || image->isNull())
            return false;
        // Before image i is counted, image i-1's disposal applies: 2 removes its rect from the
        // coverage, 3 restores the coverage from before it. E.g. image 0 at (0,0,10,10) with
        // disposal 2, then image 1 at (5,5,5,5): only (5,5,5,5) stays covered.
        if (imagesRead_ > 0 && imagesRead_ - 1 < layout_.imageDisposals.size()) {
            const int disposal = layout_.imageDisposals[imagesRead_ - 1];
            if (disposal == 2)
                covered_ -= layout_.imageRects[imagesRead_ - 1];
            if (disposal == 3)
                covered_ = coveredBefore_;
        }
        coveredBefore_ = covered_;
        if (imagesRead_ < layout_.imageRects.size())
            covered_ += layout_.imageRects[imagesRead_];
        ++imagesRead_;
    }
    // Source composition overwrites pixels instead of blending, so the fill really makes them
    // transparent; images without alpha are converted first so they can hold it.
    const QRegion uncovered = QRegion(image->rect()) - covered_;
    if (!uncovered.isEmpty()) {
        if (!image->hasAlphaChannel())
            *image = image->convertToFormat(QImage::Format_ARGB32);
        QPainter painter(image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : uncovered)
            painter.fillRect(r, Qt::transparent);
    }
    // E.g. 0 or 10 ms is below kMinDelayMs 20 and becomes 100 ms.
    const int d = layout_.delaysMs[frame];
    *delay = d < kMinDelayMs ? kDefaultDelayMs : d;
    return true;
}

bool TGIFImage::setFileName(const QString &path)
{
    clear();
    // The kit's header query gives the kit's error text for damaged headers.
    const ImageInfo info = queryImageInfo(path);
    if (!info.ok)
        return fail(info.error);
    const bool webp = info.formatName == QLatin1String("WebP");
    if (info.formatName != QLatin1String("GIF") && !webp)
        return fail(QStringLiteral("Not a GIF file"));
    // Checked before decoding anything; the product is taken in qint64 so it cannot overflow int.
    if (qint64(info.width) * info.height > kMaxImagePixels)
        return fail(QString::fromLatin1(kPixelLimitMessage).arg(info.width).arg(info.height));
    if (webp) {
        webp_ = std::make_unique<WebpAnimation>();
        if (!webp_->open(path))
            return fail(webp_->error());
        frameCount_ = webp_->frameCount();
        // WebP counts passes, GIF repetitions after the first; 0 is for ever.
        fileLoopCount_ = webp_->loopCount() == 0 ? -1 : webp_->loopCount() - 1;
    } else {
        layout_ = readLayout(path);
        if (!layout_.ok)
            return fail(QStringLiteral("Not a valid GIF file: no image in the file"));
        frameCount_ = int(layout_.frameEnds.size());
        fileLoopCount_ = layout_.loopCount;
    }
    fileName_ = path;
    // E.g. 500 x 500 x 4 bytes x 50 frames = 50,000,000 bytes, under 67,108,864, so all frames get
    // cached.
    cacheWanted_ = qint64(info.width) * info.height * 4 * frameCount_ <= kFrameCacheBytes;
    QImage first;
    int delay = 0;
    // Decoding frame 0 here reports an unreadable file as a load failure.
    if (!openReader() || !readFrame(0, &first, &delay)) {
        const QString why = webp ? QStringLiteral("damaged animation") : reader_ ? reader_->errorString() : QString();
        return fail(QStringLiteral("Cannot read the %1 file: %2").arg(info.formatName, why));
    }
    fileName_ = path;
    current_ = first;
    currentDelay_ = delay;
    // Frame 0 starts the cache; stepFrame appends the later frames in order.
    if (cacheWanted_) {
        frames_.append(first);
        delays_.append(delay);
    }
    update();
    schedule();
    return true;
}

int TGIFImage::currentDelayMs() const
{
    return current_.isNull() ? 0 : currentDelay_;
}

bool TGIFImage::stepFrame()
{
    if (current_.isNull() || frameCount_ <= 1)
        return false;
    int next = index_ + 1;
    QImage image;
    int delay = 0;
    bool got = false;
    if (next < frameCount_) {
        if (cached_) {
            image = frames_[next];
            delay = delays_[next];
            got = true;
        } else {
            got = readFrame(next, &image, &delay);
            if (!got) {
                // A damaged frame ends the animation there.
                frameCount_ = next;
            } else if (cacheWanted_ && frames_.size() == next) {
                // Appending only when frames_ holds exactly frames 0 to next - 1 keeps frames_[i]
                // equal to frame i.
                frames_.append(image);
                delays_.append(delay);
            }
        }
    }
    if (!got) {
        // End of a pass.
        if (frameCount_ <= 1)
            return false;
        // A damaged frame shortens frameCount_, so the cache can still count as complete at the
        // shorter length.
        if (cacheWanted_ && frames_.size() == frameCount_) {
            cached_ = true;
            reader_.reset();
        }
        ++pass_;
        // With fileLoopCount_ 2, pass_ reaches 3 after three passes and the animation finishes;
        // loop_ on or a count of -1 never finishes.
        if (!loop_ && fileLoopCount_ >= 0 && pass_ > fileLoopCount_) {
            emit finished();
            return false;
        }
        next = 0;
        if (cached_) {
            image = frames_[0];
            delay = delays_[0];
        } else if (!openReader() || !readFrame(0, &image, &delay)) {
            return false;
        }
    }
    index_ = next;
    current_ = image;
    currentDelay_ = delay;
    update();
    emit frameChanged(index_);
    return true;
}

void TGIFImage::schedule()
{
    if (animate_ && frameCount_ > 1 && !current_.isNull())
        timer_.start(currentDelay_);
    else
        timer_.stop();
}

void TGIFImage::onTimer()
{
    // The timer is single-shot, so a failed step leaves it stopped.
    if (stepFrame())
        schedule();
}

void TGIFImage::setAnimate(bool on)
{
    if (animate_ == on)
        return;
    animate_ = on;
    // Turning off from a later frame shows frame 0, from the cache or by decoding again, and
    // resets pass_ so the loop count starts over.
    if (!on && index_ != 0 && !fileName_.isEmpty()) {
        // Off shows the first frame.
        timer_.stop();
        if (!frames_.isEmpty()) {
            current_ = frames_[0];
            currentDelay_ = delays_[0];
        } else if (openReader()) {
            QImage first;
            int delay = 0;
            if (readFrame(0, &first, &delay)) {
                current_ = first;
                currentDelay_ = delay;
            }
        }
        index_ = 0;
        pass_ = 0;
        emit frameChanged(0);
        update();
    }
    schedule();
}

void TGIFImage::setStretchRatio(bool on)
{
    stretchRatio_ = on;
    update();
}

void TGIFImage::setTile(bool on)
{
    tile_ = on;
    update();
}

void TGIFImage::setCenter(bool on)
{
    center_ = on;
    update();
}

// Tiling beats stretching, which beats centring. E.g. a 200x100 frame stretched in a 400x400
// widget becomes 400x200 at (0,100).
QRect TGIFImage::frameRect() const
{
    if (current_.isNull())
        return {};
    const QSize size = current_.size();
    if (tile_)
        return QRect(QPoint(0, 0), size); // tiling wins over stretching
    if (stretchRatio_) {
        const QSize fitted = size.scaled(this->size(), Qt::KeepAspectRatio);
        const QPoint at =
            center_ ? QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2) : QPoint(0, 0);
        return QRect(at, fitted);
    }
    // A frame larger than the widget gets negative offsets and is cropped equally on both sides.
    if (center_)
        return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    return QRect(QPoint(0, 0), size);
}

void TGIFImage::paintEvent(QPaintEvent *)
{
    if (current_.isNull())
        return;
    QPainter painter(this);
    if (tile_) {
        // Tiles start at the widget's origin and cover the whole widget, whatever frameRect says.
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(current_));
        return;
    }
    // Smooth scaling applies only when stretching; unscaled frames are drawn unfiltered.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, stretchRatio_);
    painter.drawImage(frameRect(), current_);
}

} // namespace corvina
