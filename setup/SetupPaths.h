#pragma once
// Where setup puts things on a freedesktop system.
#include <QString>

namespace corvina::setup {

// $XDG_*_HOME with its default below $HOME; never ends with '/'.
QString xdgHome(const char *variable, const QString &fallbackBelowHome);
// The desktop folder named by XDG_DESKTOP_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Desktop. Empty when the file
// names $HOME itself (no desktop folder of its own).
QString desktopFolder();
// Start menu and Programs menu both mean the applications folder.
QString applicationsFolder();
// The per-user default install folder.
QString defaultTargetDir();
// Where the manifest and the run lock live; outlives the settings.
QString stateFolder();
// The typed target as a full path: trimmed, "~/" expanded, a relative path
// taken below $HOME, "." and ".." and repeated '/' folded, no trailing '/'.
QString normalizeTarget(const QString &typed);
// True when both paths name the same existing folder (device and inode).
bool sameFolder(const QString &a, const QString &b);

} // namespace corvina::setup
