#pragma once
// The one report of a ZIP engine result: a message box with an OK button,
// its kind and text as zipResultMessage() gives them.

#include <QString>

class QWidget;

namespace corvina {

// operation: "Compression", "Extraction" or "Deletion".
void ShowZipResult(const QString &operation, int code, int processed, int skipped, QWidget *parent = nullptr);

} // namespace corvina
