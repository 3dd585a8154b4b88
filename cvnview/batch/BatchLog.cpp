/*
 * Defines the logging category corvina.batch, reached through lcBatch.
 */
#include "cvnview/batch/BatchLog.h"

namespace corvina {
Q_LOGGING_CATEGORY(lcBatch, "corvina.batch")
} // namespace corvina
