/*
 * Works out, for a picture transition over an area, how many timer steps it takes and which
 * rectangles still show the old frame after each step. The constructor builds and shuffles the
 * square blocks a dissolve turns over, and stepCount and oldParts then only read that state.
 */
#include "cvnview/viewer/imaging/view/ImageTransition.h"

#include <algorithm>
#include <random>

namespace corvina {

ImageTransition::ImageTransition(FXMethod method, QSize area, int thickness)
    : m_method(method)
    , m_area(area.expandedTo(QSize(0, 0)))
    , m_thickness(std::max(1, thickness))
{
    if (m_method != FXMethod::Dissolve || m_area.isEmpty())
        return;
    // Blocks on the right and bottom edges are clipped to the area: 100x50 with thickness 30 gives
    // 4x2 blocks, the last column 10 wide and the last row 20 high.
    for (int y = 0; y < m_area.height(); y += m_thickness)
        for (int x = 0; x < m_area.width(); x += m_thickness)
            m_blocks.append(QRect(x, y, m_thickness, m_thickness) & QRect(QPoint(0, 0), m_area));
    // A fixed seed: the same dissolve every time, and testable.
    std::mt19937 random(0x5eed);
    std::shuffle(m_blocks.begin(), m_blocks.end(), random);
}

int ImageTransition::stepCount() const
{
    if (m_area.isEmpty())
        return 0;
    // Rounds up: a width of 100 with thickness 30 takes 4 steps, the last one uncovering 10
    // columns.
    auto steps = [this](int extent) { return (extent + m_thickness - 1) / m_thickness; };
    switch (m_method) {
    case FXMethod::None: return 0;
    case FXMethod::WipeLeft:
    case FXMethod::WipeRight: return steps(m_area.width());
    case FXMethod::WipeUp:
    case FXMethod::WipeDown: return steps(m_area.height());
    case FXMethod::Dissolve: return std::min<int>(kDissolveSteps, int(m_blocks.size()));
    }
    return 0;
}

QList<QRect> ImageTransition::oldParts(int step) const
{
    const int count = stepCount();
    if (count == 0 || step >= count)
        return {};
    step = std::max(0, step);
    const int w = m_area.width(), h = m_area.height();
    const int done = step * m_thickness;
    switch (m_method) {
    case FXMethod::WipeRight: return {QRect(done, 0, w - done, h)};
    case FXMethod::WipeLeft: return {QRect(0, 0, w - done, h)};
    case FXMethod::WipeDown: return {QRect(0, done, w, h - done)};
    case FXMethod::WipeUp: return {QRect(0, 0, w, h - done)};
    case FXMethod::Dissolve: {
        // Each step turns an equal share of the shuffled list. With 50 blocks over 20 steps, after
        // step 5 the blocks from index 50*5/20 = 12 on are still old.
        const qsizetype turned = m_blocks.size() * step / count;
        return m_blocks.mid(turned);
    }
    case FXMethod::None: break;
    }
    return {};
}

} // namespace corvina
