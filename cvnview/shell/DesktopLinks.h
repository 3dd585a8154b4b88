#pragma once
// Web and mail addresses opened in the user's browser or mail program.

class QUrl;
class QWidget;

namespace corvina {

// Opens url with the desktop's default program for its scheme; when none
// takes it, an error box says which kind of program is missing and where
// to choose one. True when the desktop took the address.
bool openDesktopLink(const QUrl &url, QWidget *parent);

} // namespace corvina
