#pragma once
// Logging category of the shared code. Each library has its own
// (corvina.shell, corvina.browser, ...) for failures that are handled but
// should leave a trace.

#include <QLoggingCategory>

namespace corvina {
Q_DECLARE_LOGGING_CATEGORY(lcCommon)
} // namespace corvina
