#pragma once
// The options of cvnview's options dialog, one row each: where the value is
// stored, its kind and factory default, and how the dialog shows it. The
// dialog's controls, its load and save, the factory defaults and the typed
// accessors are all made from this one table; so are the player's fixed
// options, and the installer takes its first values from it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>

namespace corvina {

enum class OptionKind { Bool, Integer };
enum class OptionKey { General, Files, Image, Playback };
enum class OptionPage { General, FileTypes, Image, AudioVideo };
// Hidden: no widget; the dialog keeps the value (StartupDir, whose radio
// group is never shown).
enum class OptionControl { CheckBox, SpinEdit, Hidden };

struct SpinRange {
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    const char *unit = nullptr; // label beside the spin edit
};

// The table. Rows are in the dialog's order: page, group box, top to bottom.
// Columns:
//   id       the control's object name, also the enum name
//   accessor the typed accessor's name
//   kind     Bool or Integer, as stored
//   key      the subkey of Software\Corvina
//   value    the value name in the store
//   default  the factory default, as stored
//   slot     position among the key's factory defaults; the defaults that
//            are not options take the free positions in their own order
//   load     step of the dialog's load (several keys, opened in step order)
//   save     step of the dialog's OK
//   page, group, control, caption, status text [, spin range]
// clang-format off
#define CORVINA_OPTION_TABLE(X) \
    X(AutoOpen,          autoOpen,          Bool,    General,  "AutoOpen",          1, 1,  1,  1,  General,    "General settings", CheckBox, \
      "Auto open &file", "Auto open file when a file is being selected") \
    X(ClearListAlways,   clearListAlways,   Bool,    General,  "ClearListAlways",   0, 2,  2,  2,  General,    "General settings", CheckBox, \
      "C&lear list box on directory changing", "Clear all files in list box on directory changing") \
    X(AutoUpdateList,    autoUpdateList,    Bool,    General,  "AutoUpdateList",    1, 3,  3,  3,  General,    "General settings", CheckBox, \
      "Auto &update list", "Update list after moving or deleting files") \
    X(ShowListBoxStatus, showListBoxStatus, Bool,    General,  "ShowListBoxStatus", 1, 7,  4,  4,  General,    "General settings", CheckBox, \
      "S&how list box status", "Show or hide list box status") \
    X(BeepOnError,       beepOnError,       Bool,    General,  "BeepOnError",       1, 8,  8,  8,  General,    "General settings", CheckBox, \
      "Bee&p on image or media error", "Just beep on image or media error (don't show error messages)") \
    X(SaveSettings,      saveSettings,      Bool,    General,  "SaveSettings",      1, 9,  9,  9,  General,    "General settings", CheckBox, \
      "&Save settings on exit", "Save program settings on exit") \
    X(ShowToolbar,       showToolbar,       Bool,    General,  "ShowToolbar",       1, 5,  6,  6,  General,    "Appearance",       CheckBox, \
      "Show &toolbar", "Show toolbar on top side") \
    X(ShowListbox,       showListBox,       Bool,    General,  "ShowListBox",       1, 4,  5,  5,  General,    "Appearance",       CheckBox, \
      "Show list &box", "Show list box below file list box") \
    X(ShowStatusbar,     showStatusbar,     Bool,    General,  "ShowStatusbar",     1, 6,  7,  7,  General,    "Appearance",       CheckBox, \
      "Show st&atus bar", "Show status bar on bottom side") \
    X(StartupDir,        startupDir,        Integer, General,  "StartupDir",        2, 10, 10, 10, General,    "Startup Directory", Hidden, \
      "Startup Directory", "Set startup directory when you start Corvina") \
    X(DisplayDir,        displayDir,        Bool,    Files,    "DisplayDir",        1, 1,  26, 11, FileTypes,  "File Types",       CheckBox, \
      "Display &directory", "Display directory in file list box") \
    X(ShowHidden,        showHidden,        Bool,    Files,    "ShowHidden",        0, 2,  27, 12, FileTypes,  "File Types",       CheckBox, \
      "Show &hidden and system files", "Show hidden and system files in current directory") \
    X(AllowUndo,         allowUndo,         Bool,    Files,    "AllowUndo",         1, 3,  28, 13, FileTypes,  "File Operation",   CheckBox, \
      "Delete files to &recycle bin", "Delete files to recycle bin") \
    X(ConfirmOverwrite,  confirmOverwrite,  Bool,    Files,    "ConfirmOverwrite",  1, 4,  29, 14, FileTypes,  "File Operation",   CheckBox, \
      "Confirmation on o&verwriting", "Confirm before overwriting file") \
    X(ConfirmDelete,     confirmDelete,     Bool,    Files,    "ConfirmDelete",     1, 5,  30, 15, FileTypes,  "File Operation",   CheckBox, \
      "Confirmation on de&leting", "Confirm before deleting files") \
    X(ConfirmFileDrop,   confirmFileDrop,   Bool,    Files,    "ConfirmFileDrop",   1, 6,  31, 16, FileTypes,  "File Operation",   CheckBox, \
      "Confirmation on f&ile drop", "Confirm before dropping files") \
    X(DitherImage,       ditherImage,       Bool,    Image,    "DitherImage",       0, 1,  11, 17, Image,      "Image Options",    CheckBox, \
      "&Dither Image", "Dither image to achieve best image quality on lower resolution") \
    X(ShowProgressBar,   showProgressBar,   Bool,    Image,    "ShowProgressBar",   1, 2,  12, 18, Image,      "Image Options",    CheckBox, \
      "Show progress &bar", "Show progress bar when loading image") \
    X(StretchImage,      stretchImage,      Bool,    Image,    "StretchImage",      0, 3,  14, 19, Image,      "Image Options",    CheckBox, \
      "&Stretch image", "Stretch image") \
    X(TileImage,         tileImage,         Bool,    Image,    "TileImage",         0, 4,  13, 20, Image,      "Image Options",    CheckBox, \
      "&Tile image", "Tile image on display window") \
    X(CenterImage,       centerImage,       Bool,    Image,    "CenterImage",       1, 5,  15, 21, Image,      "Image Options",    CheckBox, \
      "C&enter image", "Center image on display window") \
    X(AnimatedGIF,       animatedGif,       Bool,    Image,    "AnimatedGIF",       1, 6,  16, 22, Image,      "Image Options",    CheckBox, \
      "&Animated GIF", "Show animated GIF") \
    X(LoadImageInfo,     loadImageInfo,     Bool,    Image,    "LoadImageInfo",     1, 7,  17, 23, Image,      "Image Options",    CheckBox, \
      "&Load image info", "Load image info") \
    X(ManualSlideShow,   manualSlideShow,   Bool,    Image,    "ManualSlideShow",   0, 10, 18, 24, Image,      "Slide show",       CheckBox, \
      "Change &picture manually", "Change picture manually in slide show") \
    X(RandomSlides,      randomSlides,      Bool,    Image,    "RandomSlides",      0, 11, 19, 25, Image,      "Slide show",       CheckBox, \
      "Select picture &randomly", "") \
    X(DelayTime,         delayTime,         Integer, Image,    "DelayTime",         5, 12, 20, 26, Image,      "Slide show",       SpinEdit, \
      "Delay time between pictures", "Set delay time between pictures", SpinRange{1, 999, 2, "seconds (1-999)"}) \
    X(AutoPlay,          autoPlay,          Bool,    Playback, "AutoPlay",          1, 1,  21, 27, AudioVideo, "Playback Options", CheckBox, \
      "Auto &play audio/video file", "Auto play audio/video file when it is being selected") \
    X(AutoOpenDAT,       autoOpenDat,       Bool,    Playback, "AutoOpenDAT",       0, 5,  25, 28, AudioVideo, "Playback Options", CheckBox, \
      "Auto open &DAT or MPG file", "Auto open DAT or MPG file when it is being selected") \
    X(AutoRepeat,        autoRepeat,        Bool,    Playback, "AutoRepeat",        0, 2,  22, 29, AudioVideo, "Playback Options", CheckBox, \
      "Auto &repeat audio/video file", "Auto repeat playing audio/video file") \
    X(AutoLoadNext,      autoLoadNext,      Bool,    Playback, "AutoLoadNext",      0, 3,  23, 30, AudioVideo, "Playback Options", CheckBox, \
      "&Loading next file automatically", "Loading next file after finished playing") \
    X(ShowPlayerPanel,   showPlayerPanel,   Bool,    Playback, "ShowPlayerPanel",   1, 4,  24, 31, AudioVideo, "Playback Options", CheckBox, \
      "&Show player panel", "Show player panel")
// clang-format on

enum class Option {
#define CORVINA_OPTION_ENUM(id, ...) id,
    CORVINA_OPTION_TABLE(CORVINA_OPTION_ENUM)
#undef CORVINA_OPTION_ENUM
};

struct OptionSpec {
    Option id;
    OptionKind kind;
    OptionKey key;
    const char *value;
    int defaultValue;
    int slot;
    int load;
    int save;
    OptionPage page;
    const char *group;
    OptionControl control;
    const char *controlName;
    const char *caption;
    const char *status;
    SpinRange spin{};
};

inline constexpr OptionSpec kOptions[] = {
#define CORVINA_OPTION_ROW(id, accessor, kind, key, value, def, slot, load, save, page, group, control, caption,       \
                           status, ...)                                                                                \
    {Option::id,                                                                                                       \
     OptionKind::kind,                                                                                                 \
     OptionKey::key,                                                                                                   \
     value,                                                                                                            \
     def,                                                                                                              \
     slot,                                                                                                             \
     load,                                                                                                             \
     save,                                                                                                             \
     OptionPage::page,                                                                                                 \
     group,                                                                                                            \
     OptionControl::control,                                                                                           \
     #id,                                                                                                              \
     caption,                                                                                                          \
     status,                                                                                                           \
     __VA_ARGS__},
    CORVINA_OPTION_TABLE(CORVINA_OPTION_ROW)
#undef CORVINA_OPTION_ROW
};

inline constexpr std::size_t kOptionCount = std::size(kOptions);

constexpr const OptionSpec &optionSpec(Option option)
{
    return kOptions[static_cast<std::size_t>(option)];
}

constexpr bool optionDefaultOn(Option option)
{
    return optionSpec(option).defaultValue != 0;
}

// The subkey under Software\Corvina, with its leading backslash.
constexpr const char *optionSubKey(OptionKey key)
{
    switch (key) {
    case OptionKey::General: return "\\General";
    case OptionKey::Files: return "\\Files";
    case OptionKey::Image: return "\\Image";
    case OptionKey::Playback: return "\\Playback";
    }
    return "";
}

struct OptionPageSpec {
    const char *name; // object name of the page
    const char *caption;
    bool stacked = false; // group boxes one below the other, not side by side
};

inline constexpr OptionPageSpec kOptionPages[] = {
    {"General", "General"},
    {"FileTypes", "File Types", true},
    {"ImageControl", "Image"},
    {"AudioVideo", "Audio/Video"},
};

constexpr const OptionPageSpec &optionPage(OptionPage page)
{
    return kOptionPages[static_cast<std::size_t>(page)];
}

// Group boxes whose boxes stand in columns: the first columns x rows boxes
// fill the columns top to bottom, left to right; the rest go below them.
// Every other group is one column.
struct OptionGroupSpec {
    const char *name;
    int columns;
    int rows;
};

inline constexpr OptionGroupSpec kOptionGroupColumns[] = {
    {"Playback Options", 2, 2},
};

// The options ordered by one of the step columns (load or save).
constexpr std::array<Option, kOptionCount> optionsInOrder(int OptionSpec::*step)
{
    std::array<Option, kOptionCount> order{};
    for (std::size_t i = 0; i < kOptionCount; ++i)
        order[i] = kOptions[i].id;
    std::sort(order.begin(), order.end(),
              [step](Option a, Option b) { return optionSpec(a).*step < optionSpec(b).*step; });
    return order;
}

inline constexpr auto kOptionLoadOrder = optionsInOrder(&OptionSpec::load);
inline constexpr auto kOptionSaveOrder = optionsInOrder(&OptionSpec::save);

namespace option_schema_check {

constexpr bool idsMatchRows()
{
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        if (static_cast<std::size_t>(kOptions[i].id) != i)
            return false;
    }
    return true;
}

// Each step column numbers the options 1..n without gaps or repeats.
constexpr bool isSequence(const std::array<Option, kOptionCount> &order, int OptionSpec::*step)
{
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        if (optionSpec(order[i]).*step != int(i) + 1)
            return false;
    }
    return true;
}

// Slots are unique within a key; a key's saved values stay together.
constexpr bool slotsUnique()
{
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        for (std::size_t j = i + 1; j < kOptionCount; ++j) {
            if (kOptions[i].key == kOptions[j].key && kOptions[i].slot == kOptions[j].slot)
                return false;
        }
    }
    return true;
}

constexpr bool keysContiguous(const std::array<Option, kOptionCount> &order)
{
    for (std::size_t i = 1; i < kOptionCount; ++i) {
        const OptionKey k = optionSpec(order[i]).key;
        if (k == optionSpec(order[i - 1]).key)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (optionSpec(order[j]).key == k)
                return false;
        }
    }
    return true;
}

static_assert(idsMatchRows());
static_assert(isSequence(kOptionLoadOrder, &OptionSpec::load));
static_assert(isSequence(kOptionSaveOrder, &OptionSpec::save));
static_assert(slotsUnique());
static_assert(keysContiguous(kOptionLoadOrder) && keysContiguous(kOptionSaveOrder));

} // namespace option_schema_check

template <OptionKind Kind>
using OptionValueType = std::conditional_t<Kind == OptionKind::Bool, bool, int>;

// Typed reading of the options, one accessor per row (options.autoOpen(),
// options.delayTime()), from wherever the live values are kept. Values are
// in their stored form (startupDir() is 1 or 2).
class OptionValues {
public:
    virtual int optionValue(Option option) const = 0;

#define CORVINA_OPTION_ACCESSOR(id, accessor, kind, ...)                                                               \
    OptionValueType<OptionKind::kind> accessor() const                                                                 \
    {                                                                                                                  \
        return static_cast<OptionValueType<OptionKind::kind>>(optionValue(Option::id));                                \
    }
    CORVINA_OPTION_TABLE(CORVINA_OPTION_ACCESSOR)
#undef CORVINA_OPTION_ACCESSOR

protected:
    ~OptionValues() = default;
};

} // namespace corvina
