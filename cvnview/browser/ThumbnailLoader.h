#pragma once
// Thumbnails made in the background: a pool of its own (two threads) works
// through the files the view wants, most wanted first; files no longer
// wanted are dropped from the queue and their running decode stops. The
// view never waits: results come back to the owner's thread as values.

#include "cvnview/browser/ThumbnailCache.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>
#include <memory>

class QThreadPool;

namespace corvina {

struct ThumbnailOutcome {
    QImage image; // null: no thumbnail (not a picture, a failure, a cache file)
    QSize originalSize; // the picture's upright size, when decoded
    bool fromCache = false;
    bool failed = false; // decoding failed; recorded in the cache
    bool cancelled = false;
};

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(const ThumbnailCache &cache = ThumbnailCache(), QObject *parent = nullptr);
    // Drops the queue and waits for the running thumbnails.
    ~ThumbnailLoader() override;

    void setThumbnailSize(ThumbnailSize size);
    ThumbnailSize thumbnailSize() const;
    const ThumbnailCache &cache() const;

    // The files wanted now, most wanted first. What was queued before and is
    // not in the list is dropped, and a running decode of such a file stops.
    void want(const QList<ThumbnailSource> &sources);
    // A new folder: nothing queued or running is wanted, and results still
    // on their way are discarded.
    void cancelAll();
    // Nothing queued or running.
    bool isIdle() const;
    QThreadPool *pool() const;

    // One thumbnail, in the calling thread: the cache entry when valid,
    // else a decode through the imaging kit (the EXIF thumbnail of a JPEG
    // when it is large enough), written to the cache. keepGoing is asked
    // while decoding; false stops it.
    static ThumbnailOutcome make(const ThumbnailCache &cache, const QByteArray &path, ThumbnailSize size,
                                 const std::function<bool()> &keepGoing = {});

signals:
    void thumbnailReady(const QByteArray &path, const QImage &image);

private:
    struct Shared;
    void startWorkers();
    std::shared_ptr<Shared> m_shared;
    QThreadPool *m_pool;
};

} // namespace corvina
