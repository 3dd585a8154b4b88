#pragma once
// GStreamer's MIDI decoder loads the first sound font it finds under
// <data dir>/sounds/sf2 for every file it plays. The 148 MB FluidR3 font
// takes over half a second each time; the 6 MB TimGM6mb General MIDI font
// loads in tens of milliseconds. These helpers put a folder holding only
// the small font first in XDG_DATA_DIRS, before GLib reads it.

#include <QString>

namespace corvina {

// Makes <workDir>/sounds/sf2/<font> a link to fontFile and returns the
// data dir to put first; empty when fontFile is missing or the link fails.
QString prepareMidiSoundFontDir(const QString &fontFile, const QString &workDir);

// Prepends dataDir to XDG_DATA_DIRS (keeping the standard folders).
void prependDataDir(const QString &dataDir);

// Both, with the installed TimGM6mb font in the user's runtime folder.
// Call in main() before the application object exists.
void useQuickMidiSoundFont();

} // namespace corvina
