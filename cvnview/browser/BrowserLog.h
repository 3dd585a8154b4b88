#pragma once
// Logging category of this library (corvina.browser), for failures that are
// handled but should leave a trace.

#include <QLoggingCategory>

namespace corvina {
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
} // namespace corvina
