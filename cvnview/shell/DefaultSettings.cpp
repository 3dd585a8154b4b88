/*
 * Builds the factory defaults as a table of keys with ordered values and writes it to the settings
 * store. defaultsBesideOptions supplies the fixed values, some derived from the screen size and
 * folders in DefaultsContext. defaultSettingsTable slots the option schema's defaults in among
 * them. WriteDefaultSettings walks the result key by key through a RegistryBatch, and its
 * parameterless overload only gathers the context from the running machine.
 */
#include "cvnview/shell/DefaultSettings.h"

#include "common/OptionSchema.h"
#include "common/Paths.h"
#include "common/Registry.h"
#include "common/Settings.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace corvina {

QString defaultLastDir(const QString &workingFolder)
{
    QString dir = workingFolder;
    // A drive-letter path keeps only its root.
    if (dir.size() >= 2 && dir.at(0).toUpper() >= QLatin1Char('A') && dir.at(0).toUpper() <= QLatin1Char('Z')
        && dir.at(1) == QLatin1Char(':')) {
        dir = dir.left(3);
        // "c:\work\x" gives "c:\", while "C:foo" gives "C:" because a third character other than a
        // backslash is cut; paths without a drive letter go to includeTrailingSlash instead.
        if (dir.size() == 3 && dir.at(2) != QLatin1Char('\\'))
            dir = dir.left(2);
        if (dir.size() > 2 && !dir.endsWith(QLatin1Char('\\')))
            dir += QLatin1Char('\\');
        return dir;
    }
    return includeTrailingSlash(dir);
}

namespace {

// The factory defaults that are not options of the options dialog, per key
// in the order the keys are written. The options join their key at their
// slot (common/OptionSchema.h); these values fill the other positions in
// their order here.
std::vector<DefaultKey> defaultsBesideOptions(const DefaultsContext &c)
{
    using V = DefaultValue;
    // Centres the default 550-wide window: on a 1024x768 screen Left is (1024 - 550) / 2 = 237 and
    // Top is (768 - 340) / 2 = 214.
    const int left = (c.screenSize.width() - 550) / 2;
    const int top = (c.screenSize.height() - 340) / 2;
    const QString filter = QStringLiteral("*.BMP;*.JPG;*.GIF;*.PNG;*.PCX;*.ICO;*.WMF;*.TGA;*.TIF;*.PCD;*.WAV;*.MID;*."
                                          "RMI;*.AVI;*.MOV;*.MPG;*.DAT;*.CUR;*.ANI");
    // Keys with empty value lists, such as Playback and Bookmark, are listed so options can join
    // them; options join only keys present in this list.
    return {
        {QString(),
         {{"Version", V::String, QStringLiteral("2.0b")},
          {"InstallDir", V::String, c.programFolder},
          {"Left", V::Integer, left},
          {"Top", V::Integer, top},
          {"Width", V::Integer, 550},
          {"Height", V::Integer, 350},
          {"PlayerLeft", V::Integer, 320},
          {"PlayerTop", V::Integer, 280},
          {"SplitLeft", V::Integer, 224},
          {"ListPanelHeight", V::Integer, 80},
          {"ViewStyle", V::Integer, 4},
          {"SortBy", V::Integer, 1},
          {"WindowState", V::Integer, 0},
          {"ListboxPanel", V::Integer, -1}}},
        {QStringLiteral("\\General"),
         {{"LastDir", V::String, defaultLastDir(c.workingFolder)}, {"ShowThumbnails", V::Integer, 1}}},
        {QStringLiteral("\\Files"), {{"Filter", V::String, filter}}},
        {QStringLiteral("\\Image"), {{"ShowImageToolbar", V::Bool, true}, {"ToolbarKind", V::Integer, 1}}},
        {QStringLiteral("\\Conversion"),
         {{"ConvertTo", V::Integer, 0},
          {"SaveRes", V::Integer, 0},
          {"JPGSaveQuality", V::Integer, 80},
          {"JPGSmoothQuality", V::Integer, 0},
          {"TIFFCompression", V::Integer, 0},
          {"SavePNGInterlaced", V::Bool, false},
          {"PromptOverwrite", V::Bool, false}}},
        {QStringLiteral("\\Playback"), {}},
        {QStringLiteral("\\ZIP"),
         {{"Filename", V::String, QString()},
          {"Action", V::Integer, 0},
          {"Compression", V::Integer, 0},
          {"SpanDisks", V::Bool, false},
          {"ClearDisks", V::Bool, false},
          {"RecurseFolders", V::Bool, true},
          {"MoveFiles", V::Bool, false},
          {"IncludeDirEntries", V::Bool, false},
          {"IncludeVolume", V::Bool, false},
          {"IncludeHidden", V::Bool, false},
          {"Overwrite", V::Bool, false},
          {"UseFoldernames", V::Bool, true},
          {"ExtractDir", V::String, QString()}}},
        {QStringLiteral("\\Bookmark"), {}},
    };
}

DefaultValue optionDefault(const OptionSpec &spec)
{
    // A Bool option stores its default as a number; any nonzero value becomes true.
    if (spec.kind == OptionKind::Bool)
        return {spec.value, DefaultValue::Bool, spec.defaultValue != 0};
    return {spec.value, DefaultValue::Integer, spec.defaultValue};
}

} // namespace

std::vector<DefaultKey> defaultSettingsTable(const DefaultsContext &c)
{
    std::vector<DefaultKey> table = defaultsBesideOptions(c);
    for (DefaultKey &key : table) {
        // Gathers this key's options by comparing the schema's sub-key for each option key with
        // the table's; options whose sub-key is not in the table are never written.
        std::vector<const OptionSpec *> options;
        for (const OptionSpec &spec : kOptions) {
            if (key.subKey == QLatin1String(optionSubKey(spec.key)))
                options.push_back(&spec);
        }
        if (options.empty())
            continue;
        std::sort(options.begin(), options.end(),
                  [](const OptionSpec *a, const OptionSpec *b) { return a->slot < b->slot; });
        std::vector<DefaultValue> merged;
        auto option = options.cbegin();
        auto other = key.values.cbegin();
        // Each slot takes the option that claims it, else the next plain value. Options at slots 2
        // and 4 with plain values A, B, C give A, opt2, B, opt4, C. With one plain value A and an
        // option at slot 5, slots 2 to 4 take nothing, so the list is A, opt5.
        for (int slot = 1; option != options.cend() || other != key.values.cend(); ++slot) {
            if (option != options.cend() && (*option)->slot == slot)
                merged.push_back(optionDefault(**option++));
            else if (other != key.values.cend())
                merged.push_back(*other++);
        }
        key.values = std::move(merged);
    }
    return table;
}

void WriteDefaultSettings(const DefaultsContext &context)
{
    for (const DefaultKey &key : defaultSettingsTable(context)) {
        // One key at a time: open (creating it), write its values, close.
        RegistryBatch batch(RegRoot::CurrentUser, settingsKey(key.subKey));
        for (const DefaultValue &v : key.values) {
            const QString name = QLatin1String(v.name);
            // The declared kind, not the QVariant's own type, picks the write call and the
            // conversion.
            switch (v.kind) {
            case DefaultValue::Bool: batch.writeBool(name, v.value.toBool()); break;
            case DefaultValue::Integer: batch.writeInteger(name, v.value.toInt()); break;
            case DefaultValue::String: batch.writeString(name, v.value.toString()); break;
            }
        }
        // Each key's batch is committed before the loop moves on to the next key.
        batch.commit();
    }
}

void WriteDefaultSettings()
{
    DefaultsContext c;
    // Without a primary screen, the defaults are centred for 1024x768.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        c.screenSize = screen->size();
    else
        c.screenSize = QSize(1024, 768);
    c.programFolder = programFolder();
    // The process's current folder feeds LastDir through defaultLastDir.
    c.workingFolder = QDir::currentPath();
    WriteDefaultSettings(c);
}

} // namespace corvina
