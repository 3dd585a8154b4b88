/*
 * Defines the shell's logging category "corvina.shell".
 */
#include "cvnview/shell/ShellLog.h"

namespace corvina {
Q_LOGGING_CATEGORY(lcShell, "corvina.shell")
} // namespace corvina
