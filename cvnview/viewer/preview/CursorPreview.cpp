/*
 * Turns a loaded CursorFile into one QCursor per frame, installs it as the application's override
 * cursor, and steps through the animation with a single-shot timer. open() builds the cursors,
 * pushes a single override and arms the timer. advance() swaps that override in place and re-arms
 * the timer. close() stops the timer and pops the override only when applied_ shows one was
 * pushed.
 */
#include "cvnview/viewer/preview/CursorPreview.h"

#include <QGuiApplication>
#include <QPixmap>

namespace corvina {

CursorPreview::CursorPreview(QObject *parent)
    : QObject(parent)
{
    // Single-shot, so each step can have its own interval; scheduleStep re-arms it after every
    // change.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CursorPreview::advance);
}

CursorPreview::~CursorPreview()
{
    close();
}

bool CursorPreview::open(const QString &path)
{
    close();
    error_.clear();
    if (!file_.load(path)) {
        error_ = file_.errorString();
        return false;
    }
    for (const CursorFrame &frame : file_.frames())
        cursors_.append(QCursor(QPixmap::fromImage(frame.image), frame.hotSpot.x(), frame.hotSpot.y()));
    step_ = 0;
    // One entry on the override stack for the whole preview: later steps
    // replace it, close() removes it.
    QGuiApplication::setOverrideCursor(currentCursor());
    applied_ = true;
    scheduleStep();
    return true;
}

void CursorPreview::close()
{
    timer_.stop();
    if (applied_) {
        QGuiApplication::restoreOverrideCursor();
        applied_ = false;
    }
    cursors_.clear();
    file_.clear();
    step_ = 0;
}

QCursor CursorPreview::currentCursor() const
{
    if (cursors_.isEmpty())
        return QCursor();
    // value() returns a default for an index out of range instead of failing.
    return cursors_.value(file_.steps().value(step_).frame);
}

int CursorPreview::currentIntervalMs() const
{
    if (!file_.isAnimated())
        return 0;
    // Example: 10 jiffies give (10000+30)/60 = 167 ms.
    return jiffiesToMs(file_.steps().value(step_).jiffies);
}

void CursorPreview::scheduleStep()
{
    if (file_.isAnimated())
        timer_.start(currentIntervalMs());
}

void CursorPreview::advance()
{
    if (!applied_ || !file_.isAnimated())
        return;
    step_ = (step_ + 1) % int(file_.steps().size());
    QGuiApplication::changeOverrideCursor(currentCursor());
    scheduleStep();
    emit stepChanged(step_);
}

} // namespace corvina
