/*
 * Reads freedesktop desktop entries and mimeapps association lists to find the applications for a
 * MIME type, and turns an entry's Exec line into a launch request for one file. readKeyFile parses
 * each INI-style file into group, key and raw value. The ApplicationDatabase constructor reads the
 * configuration folders and then the applications folders, each as one Level in precedence order,
 * and collects entries by id, the first folder winning. Lookups expand a MIME type into its chain
 * of names and check explicit defaults, then associations level by level. expandExec splits Exec
 * into words made of quoted and unquoted segments and fills in field codes; applicationRequest
 * finds the program and wraps it in a terminal when the entry asks for one.
 */
#include "cvnview/browser/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeType>
#include <QObject>
#include <QUrl>

namespace corvina {

namespace {

using KeyFile = QHash<QString, QHash<QString, QString>>; // group -> key -> raw value

// A file that cannot be opened gives an empty map, which callers read as having no groups. Keys
// before the first group are skipped, a repeated key keeps its last value, and a repeated group
// merges into the first.
KeyFile readKeyFile(const QString &path)
{
    KeyFile groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[Desktop Entry]" becomes "Desktop Entry".
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq is -1 when there is no '=' and 0 when the key is empty; both lines are dropped.
        if (eq <= 0 || group.isEmpty())
            continue;
        groups[group].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return groups;
}

// The string escapes of desktop files.
QString unescape(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash at the very end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        switch (raw.at(++i).unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        // An unknown escape keeps both characters: "\;" stays "\;".
        default: out += c; out += raw.at(i);
        }
    }
    return out;
}

// "text/plain;image/png;" gives two items; empty and blank items are dropped.
QStringList splitList(const QString &raw)
{
    QStringList out;
    for (const QString &item : raw.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            out << item.trimmed();
    return out;
}

bool isTrue(const QString &raw)
{
    // Only the exact text "true" counts; "True" and "1" are false.
    return raw == QLatin1String("true");
}

QString localised(const QHash<QString, QString> &keys, const QString &key)
{
    // For "de_AT" the lookup tries Name[de_AT], then Name[de], then the plain Name.
    const QString locale = QLocale().name(); // "de_AT"
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    for (const QString &variant : {locale, language}) {
        const auto it = keys.constFind(key + QLatin1Char('[') + variant + QLatin1Char(']'));
        if (it != keys.constEnd())
            return unescape(*it);
    }
    return unescape(keys.value(key));
}

bool programExists(const QString &name)
{
    return !SystemLauncher().findProgram(name).isEmpty();
}

// 'text' for a shell reading it inside a quoted Exec argument.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    // Each single quote becomes close, escaped quote, reopen: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// One run of a word from a single quoting state; expandExec uses quoted to spot a bare %i and to
// decide whether substituted names need shell quoting.
struct Segment {
    QString text;
    bool quoted = false;
};

// Exec's words: blanks separate them, double quotes group (a backslash
// escapes a quote, backquote, dollar or backslash inside), single quotes
// group literally, a backslash outside quotes takes the next character.
std::optional<QList<QList<Segment>>> splitExec(const QString &exec)
{
    QList<QList<Segment>> words;
    QList<Segment> word;
    bool inWord = false;
    // Extends the last unquoted segment or starts a new one, so a"b"c gives three segments: a, b
    // (quoted) and c.
    auto plain = [&](QChar c) {
        if (word.isEmpty() || word.last().quoted)
            word.append(Segment{});
        word.last().text += c;
        inWord = true;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Even "" makes a segment and sets inWord, so an empty quoted argument still counts as
            // a word.
            Segment segment{{}, true};
            qsizetype j = i + 1;
            for (; j < exec.size() && exec.at(j) != c; ++j) {
                if (c == QLatin1Char('"') && exec.at(j) == QLatin1Char('\\') && j + 1 < exec.size()
                    && QStringLiteral("\"`$\\").contains(exec.at(j + 1)))
                    ++j;
                segment.text += exec.at(j);
            }
            // A quote that is never closed makes the whole line unreadable.
            if (j == exec.size())
                return std::nullopt;
            word.append(segment);
            inWord = true;
            i = j;
        } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            // A lone backslash at the end falls through to the last branch and is kept.
            plain(exec.at(++i));
        } else {
            plain(c);
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

} // namespace

XdgDirs XdgDirs::fromEnvironment()
{
    auto folders = [](const char *variable, const QString &fallback) {
        // A variable that is unset, or holds only colons, falls back to the default list.
        const QStringList set = qEnvironmentVariable(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        return set.isEmpty() ? fallback.split(QLatin1Char(':')) : set;
    };
    const QString home = QDir::homePath();
    XdgDirs dirs;
    // Only the first entry of the home variables is used.
    dirs.dataHome = folders("XDG_DATA_HOME", home + QLatin1String("/.local/share")).first();
    dirs.dataDirs = folders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    dirs.configHome = folders("XDG_CONFIG_HOME", home + QLatin1String("/.config")).first();
    dirs.configDirs = folders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString &desktop :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs.desktops << desktop.toLower();
    return dirs;
}

std::optional<DesktopEntry> readDesktopEntry(const QString &file, const QString &id)
{
    const KeyFile groups = readKeyFile(file);
    const auto group = groups.constFind(QStringLiteral("Desktop Entry"));
    if (group == groups.constEnd())
        return std::nullopt;
    const QHash<QString, QString> &keys = *group;
    // An entry that is not an Application or is Hidden gives nothing; readEntries then masks its
    // id.
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application")
        || isTrue(keys.value(QStringLiteral("Hidden"))))
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.file = file;
    // Exec is kept raw; expandExec undoes its escapes when it expands the line.
    entry.exec = keys.value(QStringLiteral("Exec"));
    if (entry.exec.isEmpty())
        return std::nullopt;
    const QString tryExec = unescape(keys.value(QStringLiteral("TryExec")));
    if (!tryExec.isEmpty() && !programExists(tryExec))
        return std::nullopt;
    entry.name = localised(keys, QStringLiteral("Name"));
    if (entry.name.isEmpty())
        entry.name = id;
    entry.icon = unescape(keys.value(QStringLiteral("Icon")));
    entry.workingFolder = unescape(keys.value(QStringLiteral("Path")));
    entry.terminal = isTrue(keys.value(QStringLiteral("Terminal")));
    entry.mimeTypes = splitList(keys.value(QStringLiteral("MimeType")));
    return entry;
}

ExecWords expandExec(const DesktopEntry &entry, const QString &file)
{
    // String escapes are undone first and the quoting rules apply to the result, so "\s" becomes a
    // blank that separates words.
    const auto words = splitExec(unescape(entry.exec));
    if (!words || words->isEmpty())
        return {{}, QObject::tr("The command line of \"%1\" cannot be read: %2").arg(entry.name, entry.exec)};
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    bool fileCode = false;
    ExecWords out;
    for (const QList<Segment> &word : *words) {
        // %i alone stands for two words, or none without an icon.
        if (word.size() == 1 && !word.first().quoted && word.first().text == QLatin1String("%i")) {
            if (!entry.icon.isEmpty())
                out.words << QStringLiteral("--icon") << entry.icon;
            continue;
        }
        QString text;
        bool codes = false;
        bool quoted = false;
        for (const Segment &segment : word) {
            // A word counts as quoted when any of its segments was.
            quoted = quoted || segment.quoted;
            // Inside quotes the argument is usually a shell command: the
            // names go in quoted for that shell.
            auto value = [&](const QString &v) { return segment.quoted ? shellQuoted(v) : v; };
            for (qsizetype i = 0; i < segment.text.size(); ++i) {
                const QChar c = segment.text.at(i);
                if (c != QLatin1Char('%') || i + 1 == segment.text.size()) {
                    text += c;
                    continue;
                }
                // A character outside Latin-1 converts to 0 and lands in the default case, so it
                // is dropped.
                const char code = segment.text.at(++i).toLatin1();
                // "%%" alone does not mark the word as made of codes.
                codes = codes || code != '%';
                switch (code) {
                case '%': text += QLatin1Char('%'); break;
                case 'f':
                case 'F':
                    text += value(file);
                    fileCode = true;
                    break;
                case 'u':
                case 'U':
                    text += value(url);
                    fileCode = true;
                    break;
                case 'c': text += value(entry.name); break;
                case 'k': text += value(entry.file); break;
                default: break; // %i inside a word, the deprecated and unknown codes
                }
            }
        }
        // An unquoted word left empty only by its codes is dropped, for example a lone %d; ""
        // stays as an empty argument.
        if (text.isEmpty() && codes && !quoted)
            continue;
        out.words << text;
    }
    // Programs whose line names no file still get the one they are opening.
    if (!fileCode)
        out.words << file;
    return out;
}

TypedCommand applicationRequest(const Launcher &launcher, const DesktopEntry &entry, const QString &file,
                                const QString &folder)
{
    ExecWords exec = expandExec(entry, file);
    if (!exec.error.isEmpty())
        return {std::nullopt, exec.error};
    // The first word is the program; an empty lookup result is reported as not found.
    const QString program = launcher.findProgram(exec.words.first());
    if (program.isEmpty())
        return {std::nullopt,
                QObject::tr("The program \"%1\" of \"%2\" was not found.").arg(exec.words.first(), entry.name)};
    exec.words.removeFirst();
    // The entry's own Path comes before the caller's folder.
    const QString workingFolder = entry.workingFolder.isEmpty() ? folder : entry.workingFolder;
    if (!entry.terminal)
        return {LaunchRequest{program, exec.words, workingFolder}, {}};
    std::optional<LaunchRequest> terminal = terminalRequest(launcher, workingFolder);
    if (!terminal)
        return {std::nullopt,
                QObject::tr("\"%1\" runs in a terminal, and no terminal program was found.").arg(entry.name)};
    // The program and its arguments follow -e after the terminal's own arguments.
    terminal->arguments << QStringLiteral("-e") << program << exec.words;
    return {terminal, {}};
}

ApplicationDatabase::ApplicationDatabase(const XdgDirs &dirs)
    : m_desktops(dirs.desktops)
{
    // Precedence: the user's configuration, the system's, then the
    // applications folders, the user's first.
    readLevel(dirs.configHome, false);
    for (const QString &folder : dirs.configDirs)
        readLevel(folder, false);
    readLevel(dirs.dataHome + QLatin1String("/applications"), true);
    for (const QString &folder : dirs.dataDirs)
        readLevel(folder + QLatin1String("/applications"), true);
}

// Desktop-specific lists come first, then mimeapps.list, then defaults.list in an applications
// folder; their ids are merged into one Level in that order, so ids from earlier lists come first.
void ApplicationDatabase::readLevel(const QString &folder, bool applicationsFolder)
{
    Level level;
    auto take = [](QHash<QString, QStringList> &into, const QHash<QString, QString> &group) {
        for (auto it = group.constBegin(); it != group.constEnd(); ++it)
            into[it.key()] += splitList(it.value());
    };
    QStringList lists;
    for (const QString &desktop : std::as_const(m_desktops))
        lists << folder + QLatin1Char('/') + desktop + QLatin1String("-mimeapps.list");
    lists << folder + QLatin1String("/mimeapps.list");
    if (applicationsFolder)
        lists << folder + QLatin1String("/defaults.list"); // the older name, below the others
    for (const QString &list : std::as_const(lists)) {
        const KeyFile groups = readKeyFile(list);
        take(level.defaults, groups.value(QStringLiteral("Default Applications")));
        take(level.added, groups.value(QStringLiteral("Added Associations")));
        take(level.removed, groups.value(QStringLiteral("Removed Associations")));
    }
    if (applicationsFolder) {
        take(level.cached, readKeyFile(folder + QLatin1String("/mimeinfo.cache")).value(QStringLiteral("MIME Cache")));
        // The index is set before readEntries, so every entry found here records this data dir.
        level.dataDir = int(m_declared.size());
        m_declared.append(QHash<QString, QStringList>());
        readEntries(folder, level.dataDir);
    }
    // Configuration levels keep dataDir at -1 and contribute only their lists.
    m_levels.append(level);
}

void ApplicationDatabase::readEntries(const QString &applications, int dirIndex)
{
    QStringList files;
    QDirIterator it(applications, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting the recursive listing gives a fixed reading order within the folder.
    files.sort();
    for (const QString &file : std::as_const(files)) {
        // applications/kde/app.desktop gives the id "kde-app.desktop".
        QString id = file.mid(applications.size() + 1);
        id.replace(QLatin1Char('/'), QLatin1Char('-'));
        // The first folder that has an id decides it, also when its entry
        // hides the application.
        if (m_entries.contains(id) || m_masked.contains(id))
            continue;
        std::optional<DesktopEntry> entry = readDesktopEntry(file, id);
        if (!entry) {
            // A masked id also blocks the same id in every folder read later.
            m_masked.insert(id);
            continue;
        }
        for (const QString &type : std::as_const(entry->mimeTypes))
            m_declared[dirIndex][type].append(id);
        m_entryDir.insert(id, dirIndex);
        m_entries.insert(id, *entry);
    }
}

QStringList ApplicationDatabase::chain(const QMimeType &type) const
{
    // The type's own name comes first, then its aliases, then its ancestors, so closer types win
    // in both lookups.
    QStringList types{type.name()};
    types += type.aliases();
    types += type.allAncestors();
    types.removeDuplicates();
    return types;
}

QStringList ApplicationDatabase::associated(const QStringList &types) const
{
    QStringList ids;
    auto add = [&](const QString &id) {
        if (m_entries.contains(id) && !ids.contains(id))
            ids << id;
    };
    for (const QString &type : types) {
        // A removal holds for the folders of lower precedence only.
        QSet<QString> removed;
        for (const Level &level : m_levels) {
            for (const QString &id : level.added.value(type))
                if (!removed.contains(id))
                    add(id);
            for (const QString &id : level.removed.value(type))
                removed.insert(id);
            if (level.dataDir < 0)
                continue;
            // Ids come from mimeinfo.cache and from the entries' own MimeType lines. An id counts
            // only at the level whose folder supplied its entry, so one shadowed by a higher
            // folder is skipped here.
            const QStringList here = level.cached.value(type) + m_declared.at(level.dataDir).value(type);
            for (const QString &id : here)
                if (!removed.contains(id) && m_entryDir.value(id, -1) == level.dataDir)
                    add(id);
        }
    }
    return ids;
}

std::optional<QString> ApplicationDatabase::explicitDefault(const QStringList &types) const
{
    // The first existing default of the closest type wins, checking levels from highest precedence
    // down.
    for (const QString &type : types)
        for (const Level &level : m_levels)
            for (const QString &id : level.defaults.value(type))
                if (m_entries.contains(id))
                    return id;
    return std::nullopt;
}

std::optional<DesktopEntry> ApplicationDatabase::defaultFor(const QMimeType &type) const
{
    const QStringList types = chain(type);
    if (const std::optional<QString> id = explicitDefault(types))
        return m_entries.value(*id);
    const QStringList ids = associated(types);
    if (ids.isEmpty())
        return std::nullopt;
    return m_entries.value(ids.first());
}

QList<DesktopEntry> ApplicationDatabase::applicationsFor(const QMimeType &type) const
{
    const QStringList types = chain(type);
    QStringList ids = associated(types);
    if (const std::optional<QString> id = explicitDefault(types)) {
        // Moves the default to the front without listing it twice.
        ids.removeAll(*id);
        ids.prepend(*id);
    }
    QList<DesktopEntry> out;
    for (const QString &id : std::as_const(ids))
        out << m_entries.value(id);
    return out;
}

} // namespace corvina
