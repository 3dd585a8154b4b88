/*
 * Maps a key press in the main window to a command through three constant tables. The general rows
 * are tried first, then the media rows for sound and video or the image rows for still images,
 * bitmaps and animated GIFs. A row matches on its key, its exact modifier set (or any set), keypad
 * origin when flagged, no focused text field for keys that edit text, and its condition holding in
 * the KeyContext the caller samples. The first matching row wins; KeyCommand::None means no row
 * applies.
 */
#include "cvnview/shell/KeyDispatch.h"

#include "common/AppState.h"

namespace corvina {

namespace {

// Bit flags combined by modsOf into 0..7; AnyMods (-1) never equals such a value, so it can only
// mean "any".
enum Mods : int { None = 0, Shift = 1, Ctrl = 2, Alt = 4, AnyMods = -1 };

// Keypad and Meta are dropped here, so Ctrl with keypad Plus gives Ctrl (2); keypad origin is
// tested on its own in firstMatch.
int modsOf(Qt::KeyboardModifiers m)
{
    int r = None;
    if (m & Qt::ShiftModifier)
        r |= Shift;
    if (m & Qt::ControlModifier)
        r |= Ctrl;
    if (m & Qt::AltModifier)
        r |= Alt;
    return r;
}

enum class Cond {
    Always,
    FileListFocusedNotEditing,
    NotEditing,
    PlayerInUse,
    StretchVisible,
    TileVisible,
    CenterVisible,
    SaveAsEnabled,
    FullScreenVisible
};

struct Row {
    int key;
    int mods; // AnyMods matches every combination
    bool keypad; // the key must come from the keypad
    Cond cond;
    KeyCommand command;
    bool textKey = false; // edits text: left to a focused text field
};

// Rows that apply whatever is current.
constexpr Row kGeneralRows[] = {
    {Qt::Key_F8, Ctrl, false, Cond::Always, KeyCommand::CopyListBoxFiles},
    {Qt::Key_F7, Ctrl, false, Cond::Always, KeyCommand::MoveListBoxFiles},
    {Qt::Key_F6, Ctrl, false, Cond::Always, KeyCommand::ConvertListBoxImages},
    {Qt::Key_Delete, None, false, Cond::FileListFocusedNotEditing, KeyCommand::DeleteSelected},
    {Qt::Key_Delete, Shift, false, Cond::FileListFocusedNotEditing, KeyCommand::DeleteSelectedForGood},
    {Qt::Key_Delete, Ctrl, false, Cond::NotEditing, KeyCommand::DeleteListBoxFiles, true},
    {Qt::Key_Z, Ctrl, false, Cond::Always, KeyCommand::ClearListBox, true},
};

constexpr Row kMediaRows[] = {
    {Qt::Key_Y, Ctrl, false, Cond::PlayerInUse, KeyCommand::TogglePlayerWindow},
    {Qt::Key_P, Ctrl, false, Cond::Always, KeyCommand::PlayPause, true},
    {Qt::Key_Left, Alt, false, Cond::Always, KeyCommand::PreviousMediaFile},
    {Qt::Key_Up, Alt, false, Cond::Always, KeyCommand::PreviousMediaFile},
    {Qt::Key_Right, Alt, false, Cond::Always, KeyCommand::NextMediaFile},
    {Qt::Key_Down, Alt, false, Cond::Always, KeyCommand::NextMediaFile},
};

constexpr Row kImageRows[] = {
    {Qt::Key_Left, Alt, false, Cond::Always, KeyCommand::PreviousImage},
    {Qt::Key_Up, Alt, false, Cond::Always, KeyCommand::PreviousImage},
    {Qt::Key_Right, Alt, false, Cond::Always, KeyCommand::NextImage},
    {Qt::Key_Down, Alt, false, Cond::Always, KeyCommand::NextImage},
    {Qt::Key_Asterisk, AnyMods, true, Cond::Always, KeyCommand::ReloadImage, true},
    {Qt::Key_Plus, None, true, Cond::Always, KeyCommand::ZoomIn, true},
    {Qt::Key_Minus, None, true, Cond::Always, KeyCommand::ZoomOut, true},
    {Qt::Key_Plus, Ctrl, true, Cond::Always, KeyCommand::IncreaseBrightness},
    {Qt::Key_Minus, Ctrl, true, Cond::Always, KeyCommand::ReduceBrightness},
    {Qt::Key_H, Ctrl, false, Cond::StretchVisible, KeyCommand::Stretch},
    {Qt::Key_T, Ctrl, false, Cond::TileVisible, KeyCommand::Tile},
    {Qt::Key_R, Ctrl, false, Cond::CenterVisible, KeyCommand::Center},
    {Qt::Key_V, Ctrl, false, Cond::SaveAsEnabled, KeyCommand::SaveAs, true},
    {Qt::Key_F4, None, false, Cond::FullScreenVisible, KeyCommand::FullScreen},
};

// Each condition reads one or two flags of the context; the visibility and enabled flags default
// to true, so an unset context lets those rows match.
bool holds(Cond cond, const KeyContext &c)
{
    switch (cond) {
    case Cond::Always: return true;
    case Cond::FileListFocusedNotEditing: return c.fileListFocused && !c.fileListEditing;
    case Cond::NotEditing: return !c.fileListEditing;
    case Cond::PlayerInUse: return c.playerInUse;
    case Cond::StretchVisible: return c.stretchVisible;
    case Cond::TileVisible: return c.tileVisible;
    case Cond::CenterVisible: return c.centerVisible;
    case Cond::SaveAsEnabled: return c.saveAsEnabled;
    case Cond::FullScreenVisible: return c.fullScreenVisible;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// Rows are tried in table order. Ctrl+Delete on an unedited list skips the None and Shift rows on
// modifiers and matches DeleteListBoxFiles.
template <size_t N>
KeyCommand firstMatch(const Row (&rows)[N], int key, Qt::KeyboardModifiers modifiers, const KeyContext &c)
{
    const int mods = modsOf(modifiers);
    const bool fromKeypad = modifiers & Qt::KeypadModifier;
    for (const Row &row : rows) {
        if (row.key != key)
            continue;
        if (row.keypad && !fromKeypad)
            continue;
        if (row.mods != AnyMods && row.mods != mods)
            continue;
        // A text-editing key is left to the focused field, but a later row for the same key may
        // still match.
        if (row.textKey && c.textFieldFocused)
            continue;
        if (holds(row.cond, c))
            return row.command;
    }
    return KeyCommand::None;
}

} // namespace

// The general rows come first, so Ctrl+Z clears the list whatever the current file is, unless a
// text field has the focus. Alt+Left on a sound file gives PreviousMediaFile; on a bitmap,
// PreviousImage.
KeyCommand dispatchKey(int key, Qt::KeyboardModifiers modifiers, const KeyContext &context)
{
    if (KeyCommand c = firstMatch(kGeneralRows, key, modifiers, context); c != KeyCommand::None)
        return c;
    switch (context.currentKind) {
    case FileKind::Sound:
    case FileKind::Video: return firstMatch(kMediaRows, key, modifiers, context);
    case FileKind::StillImage:
    case FileKind::Bitmap:
    case FileKind::AnimatedGif: return firstMatch(kImageRows, key, modifiers, context);
    // Any other kind has no table beyond the general one.
    default: return KeyCommand::None;
    }
}

bool isContextHelpKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Shift, Ctrl or Alt with F1 is not context help; the keypad flag does not matter.
    return key == Qt::Key_F1 && modsOf(modifiers) == None;
}

} // namespace corvina
