#pragma once
// Which items of the file context menu are visible, decided before it
// opens. With no focused item the items keep their previous visibility,
// so the caller applies nothing then.

#include "common/AppState.h"

#include <QString>
#include <optional>

namespace corvina {

struct FilePopupVisibility {
    bool exploreFolder = false; // ExploreFolder (and its separator is the view items' one)
    bool setAsWallpaper = false; // SetAsDesktopWallpaper1
    bool viewAsTextOrBinary = false; // ViewAsText, ViewAsBinary and the separator above ExploreFolder
    bool compressAndSend = false; // CompressToZIP, Send1 and the separator above "View As Text"
    bool zipItems = false; // ExtractZIP, ViewZIP1
};

struct FilePopupInput {
    bool hasFocusedItem = false;
    bool focusedIsDir = false;
    FileKind currentKind = FileKind::Other;
    int selectedCount = 0;
    QString currentFile;
};

std::optional<FilePopupVisibility> filePopupVisibility(const FilePopupInput &input);

// The File menu, decided each time it opens.
struct FileMenuInput {
    int selectedCount = 0;
    bool previewShown = false; // something is displayed or the text/archive view is open
    bool focusedIsFile = false; // the list has items and its focused item is a file
    QString currentFile;
};

struct FileMenuState {
    bool selectionCommands = false; // Copy1, Move1, Delete1, Rename1, ConvertImage1 enabled
    bool compressAndSend = false; // CompressToZIP2, SendAsAttachments1 and the separator above the view items
    bool closeFile = false; // CloseFile1 enabled
    bool viewItems = false; // ViewAsText1, ViewAsBinary1 and the separator below them
    bool zipItems = false; // ExtractZIP2, ViewZIP2
};

FileMenuState fileMenuState(const FileMenuInput &input);

// The Edit menu: clipboard items by the current kind, selection items when
// the list has entries.
struct EditMenuState {
    bool copyToClipboard = false;
    bool pasteFromClipboard = false;
    bool selectionCommands = false;
};

EditMenuState editMenuState(FileKind currentKind, bool listHasItems);

} // namespace corvina
