/*
 * Maps the list box's entry count and selection count to an enabled flag per context-menu item
 * name, for the caller to apply.
 */
#include "cvnview/batch/ListPopupRules.h"

namespace corvina {

QHash<QString, bool> ListPopupRules::enabledItems(int entryCount, int selectedCount)
{
    QHash<QString, bool> items;
    for (const char *name : {"LCopy", "LMove", "LDelete", "LConvert", "SlideShow2", "ClearList1", "CompressToZIP1",
                             "SendAsAttachments2", "SaveToFile2", "AppendFromFile1"})
        items.insert(QLatin1String(name), entryCount > 0);
    // Removing needs a selection; loading and the panel item stay enabled even for an empty list.
    items.insert(QStringLiteral("Removefromlistbox1"), selectedCount > 0);
    items.insert(QStringLiteral("LoadFromFile1"), true);
    items.insert(QStringLiteral("ShowListboxPanel1"), true);
    return items;
}

} // namespace corvina
