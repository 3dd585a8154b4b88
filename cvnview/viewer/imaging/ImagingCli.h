#pragma once

// Command-line front end of the imaging kit: --info, --convert, --help.
// Runs without a display; called from main() before any GUI exists.

namespace corvina {

// True when argv[1] is --info, --convert or --help.
bool isImagingCommand(int argc, char **argv);
// Runs the command; returns the process exit code (0 when every file
// succeeded). Creates its own QCoreApplication when none exists.
int runImagingCommand(int argc, char **argv);

} // namespace corvina
