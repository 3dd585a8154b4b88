#pragma once
// Stepping the preview through the file list: which row the next or
// previous file of the wanted kinds is on.

#include "common/AppState.h"

#include <QList>

#include <functional>

namespace corvina {

// The first row after `from` in `direction` (+1 or -1), wrapping round,
// whose kind is one of `kinds`; with `includeStart` the start row itself is
// tried first (nothing was focused). -1 when no row fits.
int stepTarget(int count, int from, int direction, bool includeStart, const std::function<FileKind(int row)> &kindAt,
               const QList<FileKind> &kinds);

} // namespace corvina
