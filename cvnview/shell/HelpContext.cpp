#include "cvnview/shell/HelpContext.h"

#include <QWidget>

#include <iterator>

namespace corvina {

namespace {

struct ContextRow {
    const char *objectName;
    int number;
};

// One row per window or control; a dialog made later gets its number here
// by its object name.
// clang-format off
constexpr ContextRow kContexts[] = {
    {"MainForm", 40},
    {"Panel5", 48},
    {"FileList1", 50},
    {"ListPanel", 80},
    {"ListPopup", 90},
    {"Panel7", 110},
    {"ImagePopup", 110},
    {"TempList", 400},
    {"ClearListAlways", 99},
    {"AutoUpdateList", 99},
    {"ShowListBoxStatus", 99},
    {"BeepOnError", 99},
    {"BookmarkForm", 140},
    {"FilterForm", 46},
    {"SelectForm", 100},
    {"TargetForm", 105},
    {"NewFolderForm", 2},
    {"RenameForm", 2},
    {"ConvertForm", 60},
    {"ResizeForm", 70},
    {"WallpaperForm", 70},
    {"Player", 120},
    {"RegFileForm", 370},
    {"ZIPForm", 380},
    {"UnZIPForm", 390},
    {"MailForm", 430},
};
// clang-format on

} // namespace

int helpContextOf(const QString &objectName)
{
    if (objectName.isEmpty())
        return 0;
    for (const ContextRow &row : kContexts)
        if (objectName == QLatin1String(row.objectName))
            return row.number;
    return 0;
}

int helpContextFor(const QWidget *focus)
{
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (const int number = helpContextOf(w->objectName()))
            return number;
        // Stop at the window, unless it is a popup menu of another window.
        if (w->isWindow() && w->windowType() != Qt::Popup)
            break;
    }
    return 0;
}

} // namespace corvina
