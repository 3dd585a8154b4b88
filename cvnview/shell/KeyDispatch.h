#pragma once
// The main window's own key table, consulted before the focused control.

#include "common/AppState.h"

#include <Qt>

namespace corvina {

enum class KeyCommand {
    None,
    CopyListBoxFiles,
    MoveListBoxFiles,
    ConvertListBoxImages,
    DeleteSelected,
    DeleteSelectedForGood,
    DeleteListBoxFiles,
    ClearListBox,
    TogglePlayerWindow,
    PlayPause,
    PreviousMediaFile,
    NextMediaFile,
    PreviousImage,
    NextImage,
    ReloadImage,
    ZoomIn,
    ZoomOut,
    IncreaseBrightness,
    ReduceBrightness,
    Stretch,
    Tile,
    Center,
    SaveAs,
    FullScreen,
};

// What the table's conditions look at, sampled at the key press.
struct KeyContext {
    FileKind currentKind = FileKind::Other; // kind of the current file
    bool fileListFocused = false;
    bool fileListEditing = false;
    // A text field (the path box, a spin box) has the focus: keys that edit
    // text go to it.
    bool textFieldFocused = false;
    bool playerInUse = false;
    bool stretchVisible = true;
    bool tileVisible = true;
    bool centerVisible = true;
    bool saveAsEnabled = true;
    bool fullScreenVisible = true;
};

// The first matching row, with exact modifiers: Ctrl means Ctrl alone and
// no modifier means none of Shift, Ctrl and Alt.
KeyCommand dispatchKey(int key, Qt::KeyboardModifiers modifiers, const KeyContext &context);

// F1 alone asks for the help of the focused control, in every window of
// the program, whatever has the focus.
bool isContextHelpKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace corvina
