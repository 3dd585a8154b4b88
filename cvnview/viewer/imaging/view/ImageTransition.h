#pragma once

// The steps of the transition shown when a new picture appears: which parts
// of the view still show the old picture after each step. Plain data; the
// view drives it with a timer.

#include <QList>
#include <QRect>
#include <QSize>

namespace corvina {

// Wipes are named by the direction the edge travels: WipeRight reveals the
// new picture from the left edge towards the right.
enum class FXMethod { None, WipeLeft, WipeRight, WipeUp, WipeDown, Dissolve };

class ImageTransition {
public:
    // Dissolve replaces the area in this many steps, whatever its size.
    static constexpr int kDissolveSteps = 20;

    ImageTransition() = default;
    // thickness: columns or rows a wipe uncovers per step, and the side of a
    // dissolve block (FXColRowThick); at least 1.
    ImageTransition(FXMethod method, QSize area, int thickness);

    FXMethod method() const { return m_method; }
    // 0 for None or an empty area: nothing to animate.
    int stepCount() const;
    // Rectangles still showing the old picture after `step` steps (0: the
    // whole area, stepCount(): none).
    QList<QRect> oldParts(int step) const;

private:
    FXMethod m_method = FXMethod::None;
    QSize m_area;
    int m_thickness = 1;
    QList<QRect> m_blocks; // dissolve blocks in the order they turn over
};

} // namespace corvina
