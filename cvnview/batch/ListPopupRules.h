#pragma once
// ListPopupPopup: which items of the list box's context menu are enabled
// for the entries present and selected.

#include <QHash>
#include <QString>

namespace corvina {

class ListPopupRules {
public:
    // Item object name -> enabled, for every item the rule covers.
    static QHash<QString, bool> enabledItems(int entryCount, int selectedCount);
};

} // namespace corvina
