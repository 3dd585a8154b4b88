/*
 * Reports a ZIP engine result in a message box with an OK button. zipResultMessage gives the text
 * and kind; Warning and Error map to the dialog kinds of the same name, and any other kind shows
 * as Information.
 */
#include "cvnview/archive/ZipResultBox.h"

#include "common/Dialogs.h"
#include "cvnview/archive/ZipEngine.h"

namespace corvina {

void ShowZipResult(const QString &operation, int code, int processed, int skipped, QWidget *parent)
{
    const ZipResultMessage shown = zipResultMessage(operation, code, processed, skipped);
    MsgKind kind = MsgKind::Information;
    if (shown.kind == ZipResultMessage::Warning)
        kind = MsgKind::Warning;
    else if (shown.kind == ZipResultMessage::Error)
        kind = MsgKind::Error;
    Dialogs::message({kind, QString(), shown.text, MbOk, MbOk}, parent);
}

} // namespace corvina
