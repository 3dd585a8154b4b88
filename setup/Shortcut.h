#pragma once
// Corvina.desktop: the shortcut of a freedesktop desktop.
#include <QByteArray>
#include <QString>

namespace corvina::setup {

// One argument of an Exec line, quoted by the Desktop Entry rules and
// escaped for the key file: reserved characters put it in double quotes,
// where '"', '`', '$' and '\' get a backslash; '%' is doubled; the key
// file then doubles every backslash.
QString quoteExecArgument(const QString &argument);

// The entry's text for the program installed in installDir.
QByteArray shortcutText(const QString &installDir);

// Writes folder/Corvina.desktop (temporary file and rename), executable,
// and asks GIO to trust it where that works. False, with the reason in
// error, when it cannot be made.
bool writeShortcut(const QString &folder, const QString &installDir, QString *error);

// Lets the desktop see a changed applications folder, when the tool exists.
void refreshApplicationsFolder(const QString &folder);

} // namespace corvina::setup
