#pragma once
// Which items of the file context menu are visible, decided before it
// opens. With no focused item the items keep their previous visibility,
// so the caller applies nothing then.

#include <QString>
#include <optional>

namespace corvina {

struct FilePopupVisibility {
    bool exploreFolder = false;        // ExploreFolder (and its separator is the view items' one)
    bool setAsWallpaper = false;       // SetAsDesktopWallpaper1
    bool viewAsTextOrBinary = false;   // ViewAsText, ViewAsBinary and the separator above ExploreFolder
    bool compressAndSend = false;      // CompressToZIP, Send1 and the separator above "View As Text"
    bool zipItems = false;             // ExtractZIP, ViewZIP1
};

struct FilePopupInput {
    bool hasFocusedItem = false;
    bool focusedIsDir = false;
    int currentKind = 7;
    int selectedCount = 0;
    QString currentFile;
};

std::optional<FilePopupVisibility> filePopupVisibility(const FilePopupInput &input);

} // namespace corvina
