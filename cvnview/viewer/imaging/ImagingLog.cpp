/*
 * Defines the corvina.imaging category that the header declares for the kit.
 */
#include "cvnview/viewer/imaging/ImagingLog.h"

namespace corvina {
Q_LOGGING_CATEGORY(lcImaging, "corvina.imaging")
} // namespace corvina
