/*
 * Defines the logging category "corvina.archive" for the archive code's warnings.
 */
#include "cvnview/archive/ArchiveLog.h"

namespace corvina {
Q_LOGGING_CATEGORY(lcArchive, "corvina.archive")
} // namespace corvina
