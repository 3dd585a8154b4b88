/*
 * Finds the next row of wanted kinds, wrapping round the list.
 */
#include "cvnview/viewer/PreviewStep.h"

namespace corvina {

int stepTarget(int count, int from, int direction, bool includeStart, const std::function<FileKind(int row)> &kindAt,
               const QList<FileKind> &kinds)
{
    if (count <= 0 || from < 0 || from >= count)
        return -1;
    if (includeStart && kinds.contains(kindAt(from)))
        return from;
    for (int step = 1; step < count; ++step) {
        // Adding count after the modulo keeps a backward step positive: count 5, from 0, direction
        // -1 gives (-1 % 5 + 5) % 5 = 4.
        const int row = ((from + direction * step) % count + count) % count;
        if (kinds.contains(kindAt(row)))
            return row;
    }
    return -1;
}

} // namespace corvina
