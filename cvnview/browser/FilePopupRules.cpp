/*
 * Turns plain facts about the list (focus, selection, current file and its kind) into which menu
 * items show or are enabled; the functions read no widgets, so the caller gathers the input and
 * applies the result.
 */
#include "cvnview/browser/FilePopupRules.h"

#include "common/Paths.h"

namespace corvina {

std::optional<FilePopupVisibility> filePopupVisibility(const FilePopupInput &input)
{
    // Returning nothing tells the caller to leave every item as it was.
    if (!input.hasFocusedItem)
        return std::nullopt;
    FilePopupVisibility v;
    v.exploreFolder = input.focusedIsDir;
    v.setAsWallpaper = isImageKind(input.currentKind);
    v.viewAsTextOrBinary = !v.exploreFolder;
    v.compressAndSend = input.selectedCount > 0;
    // Matches a name ending in .zip in any case, e.g. "a.Zip".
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

EditMenuState editMenuState(FileKind currentKind, bool listHasItems)
{
    EditMenuState s;
    s.copyToClipboard = isImageKind(currentKind);
    s.pasteFromClipboard = currentKind == FileKind::StillImage || currentKind == FileKind::Bitmap;
    s.selectionCommands = listHasItems;
    return s;
}

} // namespace corvina
