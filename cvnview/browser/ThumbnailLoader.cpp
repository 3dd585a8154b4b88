/*
 * Makes thumbnails one at a time with make, which tries the freedesktop cache, then the failure
 * record, then an EXIF preview or a full decode, and writes the result back. ThumbnailLoader runs
 * make on its own two-thread pool: want replaces the queue under the mutex in Shared, startWorkers
 * starts drains, and each drain pops paths until the queue is empty. A generation counter, bumped
 * by cancelAll, setThumbnailSize and the destructor, marks older work stale. Stale results are
 * dropped in the worker and again on the owner's thread before thumbnailReady is emitted.
 */
#include "cvnview/browser/ThumbnailLoader.h"

#include "common/NativePath.h"

#include "cvnview/viewer/imaging/ExifOrientation.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/JpegCodec.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <libexif/exif-data.h>

#include <cmath>
#include <deque>
#include <sys/stat.h>

namespace corvina {

namespace {

// Two threads: the machine's other work (and the folder reading) keeps a
// core even on a dual-core machine's busy moments.
constexpr int kThreads = 2;
// The EXIF block sits in the first 64 KiB segment after a few others.
constexpr qint64 kExifSearchBytes = 128 * 1024;

// Shrinks to fit a side x side square, keeping the shape, and never enlarges: 4000 x 3000 with
// side 128 becomes 128 x 96, while 100 x 50 is returned unchanged.
QImage fitInto(const QImage &image, int side)
{
    QSize target = image.size();
    if (target.width() > side || target.height() > side)
        target.scale(side, side, Qt::KeepAspectRatio);
    // A very thin picture can scale to zero on one side, as 1000 x 2 into 128 gives 128 x 0; the
    // floor of 1 makes it 128 x 1.
    target = target.expandedTo(QSize(1, 1));
    return target == image.size() ? image : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The camera's own small JPEG, turned as the photo is, when it is at least
// the wanted size and shows the same picture (same shape, no bars).
QImage exifThumbnail(const QString &path, const ImageInfo &info, int side)
{
    // Only a JPEG larger than the wanted side is worth the search; a smaller photo is decoded
    // whole anyway.
    if (info.formatName != u"JPEG" || std::max(info.width, info.height) <= side)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(kExifSearchBytes);
    std::unique_ptr<ExifData, void (*)(ExifData *)> exif(
        exif_data_new_from_data(reinterpret_cast<const unsigned char *>(head.constData()), unsigned(head.size())),
        exif_data_unref);
    // No embedded thumbnail, or one under 4 bytes, ends the search here.
    if (!exif || !exif->data || exif->size < 4)
        return {};
    LoadResult thumb = JpegCodec::read(exif->data, qint64(exif->size), LoadOptions{});
    if (!thumb.ok())
        return {};
    QImage image = orientImage(thumb.image, info.orientation);
    // The side is checked after turning, on the longer edge: a 160 x 120 preview serves 128 but
    // not 256.
    if (std::max(image.width(), image.height()) < side)
        return {};
    const double photo = double(info.width) / info.height;
    const double small = double(image.width()) / image.height();
    // Shapes must agree within 2%: a 4000 x 3000 photo (1.333) accepts 160 x 120 (1.333) but
    // rejects 160 x 90 (1.778), which is far past the 0.027 allowed.
    if (std::abs(photo - small) > 0.02 * photo)
        return {};
    return image;
}

} // namespace

// An empty outcome, neither failed nor cancelled, comes back for cache files, missing or
// non-regular files and non-pictures; failed is set only for a recorded or new decoding failure.
ThumbnailOutcome ThumbnailLoader::make(const ThumbnailCache &cache, const QByteArray &path, ThumbnailSize size,
                                       const std::function<bool()> &keepGoing)
{
    ThumbnailOutcome outcome;
    if (cache.isInsideCache(path))
        return outcome;
    struct stat st { };
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return outcome;
    // The stat values key both the entry check and the failure record, so a file modified since
    // then gets a new try.
    const ThumbnailSource source{path, qint64(st.st_mtime), qint64(st.st_size)};
    const int side = thumbnailPixels(size);

    outcome.image = cache.read(source, size);
    if (!outcome.image.isNull()) {
        outcome.fromCache = true;
        return outcome;
    }
    if (cache.hasFailure(source)) {
        outcome.failed = true;
        return outcome;
    }
    // The kit opens text paths: a name that is not UTF-8 goes through a
    // private link to its bytes, never through its look-alike spelling.
    const QString name = openablePath(path);
    if (name.isEmpty())
        return outcome;
    const ImageInfo info = queryImageInfo(name);
    if (info.formatName.isEmpty())
        return outcome; // not a picture: nothing to record
    QImage image;
    // When the format is known but info.ok is false, image stays null and a failure is recorded
    // below.
    if (info.ok)
        image = exifThumbnail(name, info, side);
    if (image.isNull() && info.ok) {
        LoadOptions options;
        options.targetSize = QSize(side, side);
        // The progress callback captures keepGoing by reference, which holds because loadImage
        // finishes inside this call.
        if (keepGoing)
            options.progress = [&keepGoing](int) { return keepGoing(); };
        const LoadResult loaded = loadImage(name, options);
        if (loaded.cancelled) {
            outcome.cancelled = true;
            return outcome;
        }
        image = loaded.image;
    }
    // Checked again after decoding, since an EXIF preview never reports progress; a file no longer
    // wanted writes neither a failure nor an entry.
    if (keepGoing && !keepGoing()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (image.isNull()) {
        outcome.failed = true;
        cache.writeFailure(source);
        return outcome;
    }
    outcome.originalSize = QSize(info.width, info.height);
    outcome.image = fitInto(image, side);
    // The write's result is ignored: the thumbnail is returned even when it could not be stored.
    cache.write(source, size, outcome.image, outcome.originalSize);
    return outcome;
}

// Lives on while any pool task or queued delivery holds the shared_ptr. cache is a copy read
// without the lock, owner is set once in the constructor, and the mutex guards every other field.
struct ThumbnailLoader::Shared {
    explicit Shared(const ThumbnailCache &c)
        : cache(c)
    {
    }
    const ThumbnailCache cache;
    QMutex mutex;
    ThumbnailLoader *owner = nullptr;
    std::deque<QByteArray> queue;
    QSet<QByteArray> wanted; // queued or running, and still wanted
    QSet<QByteArray> running;
    // Each task records the value it started under; a later bump makes its result stale.
    quint64 generation = 0;
    int workers = 0;
    ThumbnailSize size = ThumbnailSize::Normal;
    bool stopping = false;

    void drain(const std::shared_ptr<Shared> &self);
};

void ThumbnailLoader::Shared::drain(const std::shared_ptr<Shared> &self)
{
    for (;;) {
        QByteArray path;
        quint64 gen = 0;
        ThumbnailSize wantedSize;
        {
            QMutexLocker lock(&mutex);
            // The count drops under the same lock startWorkers reads it with, so a file queued
            // later finds either this loop still taking work or room for a new worker.
            if (queue.empty() || stopping) {
                --workers;
                return;
            }
            path = queue.front();
            queue.pop_front();
            running.insert(path);
            gen = generation;
            wantedSize = size;
        }
        // False once the loader stops, the generation moves on, or a later want leaves the path
        // out.
        const auto keepGoing = [this, &path, gen] {
            QMutexLocker lock(&mutex);
            return !stopping && gen == generation && wanted.contains(path);
        };
        const ThumbnailOutcome outcome = make(cache, path, wantedSize, keepGoing);
        bool deliver = false;
        {
            QMutexLocker lock(&mutex);
            running.remove(path);
            // A null image is delivered too; only cancelled or stale outcomes are dropped.
            deliver = !outcome.cancelled && !stopping && gen == generation;
            if (deliver)
                wanted.remove(path);
        }
        if (!deliver)
            continue;
        const QImage image = outcome.image;
        // Queued to the owner's thread; the generation is checked again there, because cancelAll
        // may run between this post and its delivery.
        QMetaObject::invokeMethod(
            owner,
            [self, gen, path, image] {
                {
                    QMutexLocker lock(&self->mutex);
                    if (gen != self->generation)
                        return;
                }
                emit self->owner->thumbnailReady(path, image);
            },
            Qt::QueuedConnection);
    }
}

ThumbnailLoader::ThumbnailLoader(const ThumbnailCache &cache, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>(cache))
    , m_pool(new QThreadPool(this))
{
    m_shared->owner = this;
    m_pool->setMaxThreadCount(kThreads);
    m_pool->setObjectName(QStringLiteral("Thumbnails"));
}

// The flag and the cleared queue come before waitForDone, so running decodes see keepGoing false
// and stop early instead of finishing.
ThumbnailLoader::~ThumbnailLoader()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->stopping = true;
        m_shared->queue.clear();
        m_shared->wanted.clear();
        ++m_shared->generation;
    }
    m_pool->waitForDone();
}

// A new size drops the queue and the wanted set and bumps the generation, so the caller must call
// want again, and a running decode of the old size stops.
void ThumbnailLoader::setThumbnailSize(ThumbnailSize size)
{
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->size == size)
        return;
    m_shared->size = size;
    m_shared->queue.clear();
    m_shared->wanted.clear();
    ++m_shared->generation;
}

ThumbnailSize ThumbnailLoader::thumbnailSize() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->size;
}

const ThumbnailCache &ThumbnailLoader::cache() const
{
    return m_shared->cache;
}

// The list replaces the queue in its own order; a path listed twice keeps its first place.
void ThumbnailLoader::want(const QList<ThumbnailSource> &sources)
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->queue.clear();
        m_shared->wanted.clear();
        for (const ThumbnailSource &s : sources) {
            if (m_shared->wanted.contains(s.path))
                continue;
            m_shared->wanted.insert(s.path);
            // A file being made now is delivered by its own run.
            if (!m_shared->running.contains(s.path))
                m_shared->queue.push_back(s.path);
        }
    }
    startWorkers();
}

// running is left alone: those tasks remove their own paths, and keepGoing turns false for them.
void ThumbnailLoader::cancelAll()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->queue.clear();
    m_shared->wanted.clear();
    ++m_shared->generation;
}

bool ThumbnailLoader::isIdle() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->queue.empty() && m_shared->running.isEmpty();
}

QThreadPool *ThumbnailLoader::pool() const
{
    return m_pool;
}

// Adds workers up to two but no more than there are queued files: with one file queued and no
// worker, one drain starts.
void ThumbnailLoader::startWorkers()
{
    QMutexLocker lock(&m_shared->mutex);
    while (m_shared->workers < kThreads && size_t(m_shared->workers) < m_shared->queue.size()) {
        ++m_shared->workers;
        std::shared_ptr<Shared> shared = m_shared;
        m_pool->start([shared] { shared->drain(shared); });
    }
}

} // namespace corvina
