/*
 * Defines the corvina.browser category that the header declares.
 */
#include "cvnview/browser/BrowserLog.h"

namespace corvina {
Q_LOGGING_CATEGORY(lcBrowser, "corvina.browser")
} // namespace corvina
