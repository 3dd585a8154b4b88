/*
 * Computes effect previews off the GUI thread. setSource keeps a copy of the picture reduced to a
 * maximum size, and request runs apply on it through QtConcurrent. A QFutureWatcher then delivers
 * the result back to this object. At most one job runs at a time; requests that arrive meanwhile
 * overwrite a single pending slot, which starts when the running job finishes.
 */
#include "cvnview/viewer/imaging/view/EffectPreviewer.h"

#include "cvnview/viewer/imaging/ImageOps.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace corvina {

EffectPreviewer::EffectPreviewer(QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, &EffectPreviewer::finished);
}

// A running job holds its own copy of the source; nothing to wait for.
EffectPreviewer::~EffectPreviewer() = default;

void EffectPreviewer::setSource(const QImage &picture, QSize maxSize)
{
    m_preview = QImage();
    if (picture.isNull()) {
        m_source = QImage();
        m_reduction = 1.0;
        return;
    }
    if (picture.width() <= maxSize.width() && picture.height() <= maxSize.height()) {
        m_source = picture;
    } else {
        m_source = picture.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Example: a 4000-pixel-wide picture fitted into 1000 gives 0.25.
    m_reduction = double(m_source.width()) / picture.width();
}

QImage EffectPreviewer::apply(const QImage &picture, int effect, int amount, double reduction)
{
    const auto &effects = ImageOps::imageEffects();
    if (picture.isNull() || effect < 0 || effect >= effects.size())
        return picture;
    const ImageOps::ImageEffect &e = effects.at(effect);
    amount = std::clamp(amount, e.minAmount, e.maxAmount);
    // Example: a blur amount of 20 at reduction 0.25 becomes 5, never below the effect's minimum.
    if (reduction < 1.0 && (e.apply == &ImageOps::blur || e.apply == &ImageOps::mosaic))
        amount = std::max(e.minAmount, int(std::lround(amount * reduction)));
    return e.apply(picture, amount);
}

void EffectPreviewer::request(int effect, int amount)
{
    if (m_running) {
        m_pending = true;
        m_pendingEffect = effect;
        m_pendingAmount = amount;
        return;
    }
    start(effect, amount);
}

void EffectPreviewer::start(int effect, int amount)
{
    m_pending = false;
    m_running = true;
    // The job captures its own copies, so a later setSource does not change a running preview.
    const QImage source = m_source;
    const double reduction = m_reduction;
    m_watcher.setFuture(
        QtConcurrent::run([source, effect, amount, reduction] { return apply(source, effect, amount, reduction); }));
}

// A result that a newer request has overtaken is still shown, so the
// preview follows a dragged slider instead of waiting for it to stop.
void EffectPreviewer::finished()
{
    m_preview = m_watcher.result();
    m_running = false;
    // The pending job starts before the signal is emitted, so receivers see isBusy() as true while
    // it runs.
    if (m_pending)
        start(m_pendingEffect, m_pendingAmount);
    emit previewReady(m_preview);
}

} // namespace corvina
