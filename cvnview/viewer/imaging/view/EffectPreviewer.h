#pragma once

// Live preview of the kit's effects on a reduced copy of a picture. Each
// preview is computed in the thread pool; while one runs, only the latest
// request waits, so a dragged slider never queues up stale work.

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>

namespace corvina {

class EffectPreviewer : public QObject {
    Q_OBJECT
public:
    explicit EffectPreviewer(QObject *parent = nullptr);
    ~EffectPreviewer() override;

    // The picture is reduced (never enlarged) to fit maxSize.
    void setSource(const QImage &picture, QSize maxSize);
    const QImage &source() const { return m_source; }
    // Reduced width / original width; 1 when not reduced.
    double reduction() const { return m_reduction; }

    // effect: index into ImageOps::imageEffects().
    void request(int effect, int amount);
    // Busy until the last result has been delivered, not only computed.
    bool isBusy() const { return m_running || m_pending; }
    const QImage &preview() const { return m_preview; }

    // The effect on a picture shown at `reduction` of its size: amounts
    // measured in pixels (blur radius, mosaic block) shrink with it so the
    // preview looks like the full result.
    static QImage apply(const QImage &picture, int effect, int amount, double reduction = 1.0);

signals:
    void previewReady(const QImage &preview);

private:
    void start(int effect, int amount);
    void finished();

    QImage m_source;
    double m_reduction = 1.0;
    QImage m_preview;
    QFutureWatcher<QImage> m_watcher;
    bool m_running = false;
    bool m_pending = false;
    int m_pendingEffect = 0;
    int m_pendingAmount = 0;
};

} // namespace corvina
