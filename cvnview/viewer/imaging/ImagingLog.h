#pragma once
// Logging category of the imaging kit (corvina.imaging), for failures that
// are handled but should leave a trace.

#include <QLoggingCategory>

namespace corvina {
Q_DECLARE_LOGGING_CATEGORY(lcImaging)
} // namespace corvina
