#include "cvnview/browser/FilePopupRules.h"

#include "common/Paths.h"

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

FileMenuState fileMenuState(const FileMenuInput &input)
{
    FileMenuState s;
    s.selectionCommands = input.selectedCount > 0;
    s.compressAndSend = input.selectedCount > 0;
    s.closeFile = input.previewShown;
    s.viewItems = input.focusedIsFile;
    s.zipItems = upperExtension(input.currentFile) == QLatin1String(".ZIP");
    return s;
}

EditMenuState editMenuState(int currentKind, bool listHasItems)
{
    EditMenuState s;
    s.copyToClipboard = currentKind >= 0 && currentKind <= 2;     // still image kinds
    s.pasteFromClipboard = currentKind == 0 || currentKind == 1;  // not the animated GIF
    s.selectionCommands = listHasItems;
    return s;
}

} // namespace corvina
