#include "cvnview/browser/FilePopupRules.h"

namespace corvina {

std::optional<FilePopupVisibility> filePopupVisibility(const FilePopupInput &input)
{
    if (!input.hasFocusedItem)
        return std::nullopt;
    FilePopupVisibility v;
    v.exploreFolder = input.focusedIsDir;
    v.setAsWallpaper = input.currentKind >= 0 && input.currentKind <= 2;
    v.viewAsTextOrBinary = !v.exploreFolder;
    v.compressAndSend = input.selectedCount > 0;
    v.zipItems = input.currentFile.toUpper().endsWith(QStringLiteral(".ZIP"));
    return v;
}

} // namespace corvina
