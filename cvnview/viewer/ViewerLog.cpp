/*
 * Defines the corvina.viewer logging category that the header declares.
 */
#include "cvnview/viewer/ViewerLog.h"

namespace corvina {
Q_LOGGING_CATEGORY(lcViewer, "corvina.viewer")
} // namespace corvina
