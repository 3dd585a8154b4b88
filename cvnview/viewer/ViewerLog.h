#pragma once
// Logging category of this library (corvina.viewer), for failures that are
// handled but should leave a trace.

#include <QLoggingCategory>

namespace corvina {
Q_DECLARE_LOGGING_CATEGORY(lcViewer)
} // namespace corvina
