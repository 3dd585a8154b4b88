#pragma once
// Button and action icons that read as enabled. Icon themes such as
// Adwaita keep their full-colour action icons only as pale "legacy" art
// and draw actions as symbolic (one-colour) icons, which the desktop
// colours itself. Here a symbolic icon is drawn in the palette's button
// text colour and in its disabled text colour for the disabled state, so a
// button looks greyed only when it is disabled.

#include <QIcon>
#include <QPalette>
#include <QStyle>

namespace corvina {

// The theme's "<name>-symbolic" in the palette's colours; else the theme's
// "<name>"; else the style's fallback (none when SP_CustomBase).
QIcon actionIcon(const QString &name, QStyle::StandardPixmap fallback = QStyle::SP_CustomBase);
QIcon actionIcon(const QString &name, QStyle::StandardPixmap fallback, const QPalette &palette);

} // namespace corvina
