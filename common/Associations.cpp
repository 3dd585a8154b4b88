/*
 * Makes the program the desktop's handler for a fixed list of image and audio extensions. It
 * writes two desktop entry class files and, when the MIME database lacks the RMI type, a MIME
 * package declaring it. It edits the Default Applications entries of mimeapps.list while keeping
 * every other byte as it was. The former entries go into a TRegistry ClassesRoot store, together
 * with markers for the file or group that Corvina created, so that unchecking an extension later
 * puts them back. apply orders these steps so that a failure partway undoes what the call itself
 * did.
 */
#include "common/Associations.h"

#include "common/Logging.h"
#include "common/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace corvina {

namespace {

// The class names double as desktop file base names. An id is the name plus ".desktop".
const QString kImageClass = QStringLiteral("CVN_Image_File");
const QString kAudioClass = QStringLiteral("CVN_Audio_File");
// Debian's MIME database has no type for RIFF MIDI files.
const QString kRmiType = QStringLiteral("audio/x-rmi");
// Only keys under this header are read or changed; keyLines skips every other group.
const QByteArray kDefaultGroup = "Default Applications";
// Notes of what Corvina added to mimeapps.list, so that letting go of the
// last type leaves the file as it was.
const QString kMarkerKey = QStringLiteral("\\CVN_MimeApps");
// Marker values under the marker key: CreatedFile records that mimeapps.list did not exist before
// Corvina wrote it, and CreatedGroup records that addKey added the group. Backup, stored under
// each extension key, holds that type's former values.
const QString kCreatedFile = QStringLiteral("CreatedFile");
const QString kCreatedGroup = QStringLiteral("CreatedGroup");
const QString kBackup = QStringLiteral("Backup");

// Exact comparison only, so callers trim the id before passing it.
bool isOwnId(const QByteArray &id)
{
    return id == kImageClass.toUtf8() + ".desktop" || id == kAudioClass.toUtf8() + ".desktop";
}

// The store key for one extension: "JPG" gives "\.JPG", with the case kept as passed.
QString extensionKey(const QString &extension)
{
    return QStringLiteral("\\.") + extension;
}

// mimeapps.list as its lines, each with its own line end, so that what
// Corvina does not touch is written back byte for byte: comments, garbage,
// CRLF, duplicate keys and groups.
class MimeAppsText {
public:
    struct Line {
        QByteArray text; // without the line end
        QByteArray end; // "\n", "\r\n" or "" for a last line without one
    };

    // Splits at each LF and moves a CR just before it into the line end. For example, "a\r\nb"
    // gives {"a","\r\n"} and {"b",""}, so bytes() rebuilds the input exactly. Empty input gives no
    // lines.
    explicit MimeAppsText(const QByteArray &bytes)
    {
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype nl = bytes.indexOf('\n', start);
            Line line;
            if (nl < 0) {
                line.text = bytes.mid(start);
                start = bytes.size();
            } else {
                line.text = bytes.mid(start, nl - start);
                line.end = "\n";
                start = nl + 1;
                if (line.text.endsWith('\r')) {
                    line.text.chop(1);
                    line.end = "\r\n";
                }
            }
            m_lines.append(line);
        }
        // Added lines take the first line's ending, or LF when there are no lines.
        m_style = !m_lines.isEmpty() && m_lines.first().end == "\r\n" ? QByteArray("\r\n") : QByteArray("\n");
    }

    QByteArray bytes() const
    {
        QByteArray out;
        for (const Line &line : m_lines)
            out += line.text + line.end;
        return out;
    }

    bool isEmpty() const { return m_lines.isEmpty(); }

    // A trimmed line in brackets is a header: "[Default Applications]" yields "Default
    // Applications", with the inside left untrimmed.
    static std::optional<QByteArray> header(const QByteArray &text)
    {
        const QByteArray t = text.trimmed();
        if (t.startsWith('[') && t.endsWith(']'))
            return t.mid(1, t.size() - 2);
        return std::nullopt;
    }

    // Blank lines, comments and lines without '=' give an empty key, which never equals a MIME
    // type. "image/png=x.desktop;" gives "image/png".
    static QByteArray keyOf(const QByteArray &text)
    {
        const QByteArray t = text.trimmed();
        const qsizetype eq = text.indexOf('=');
        if (t.isEmpty() || t.startsWith('#') || eq <= 0)
            return {};
        return text.left(eq).trimmed();
    }

    // Everything after the first '='. Callers pass only lines from keyLines, which contain one.
    QByteArray valueAt(int index) const
    {
        const QByteArray &text = m_lines.at(index).text;
        return text.mid(text.indexOf('=') + 1);
    }

    // Every line of key in the default groups, first to last.
    QList<int> keyLines(const QByteArray &key) const
    {
        QList<int> out;
        // Every header resets inGroup, so keys in all duplicate default groups count and keys in
        // other groups are ignored.
        bool inGroup = false;
        for (int i = 0; i < m_lines.size(); ++i) {
            if (const auto group = header(m_lines.at(i).text)) {
                inGroup = *group == kDefaultGroup;
                continue;
            }
            if (inGroup && keyOf(m_lines.at(i).text) == key)
                out << i;
        }
        return out;
    }

    // The first application named for key, as readers of the first line see it.
    QByteArray firstId(const QByteArray &key) const
    {
        const QList<int> lines = keyLines(key);
        if (lines.isEmpty())
            return {};
        // "a.desktop;b.desktop;" gives "a.desktop". With no line at all, the id is empty.
        return valueAt(lines.first()).split(';').first().trimmed();
    }

    void setValue(int index, const QByteArray &value)
    {
        QByteArray &text = m_lines[index].text;
        // The key and the '=' stay as written, including surrounding spaces; only the value is
        // replaced.
        text = text.left(text.indexOf('=') + 1) + value;
    }

    // The first default group's header line, or -1.
    int groupHeader() const
    {
        for (int i = 0; i < m_lines.size(); ++i)
            if (header(m_lines.at(i).text) == kDefaultGroup)
                return i;
        return -1;
    }

    // One more line after index; a last line without a line end keeps
    // that shape, so taking the line out again restores it.
    void insertAfter(int index, const QByteArray &text)
    {
        Line line{text, m_style};
        // If the line at index is the unterminated last line, it gets the style ending and the new
        // line becomes the unterminated one. An index of -1 inserts at the front.
        if (index >= 0 && m_lines.at(index).end.isEmpty()) {
            m_lines[index].end = m_style;
            line.end.clear();
        }
        m_lines.insert(index + 1, line);
    }

    void removeLine(int index)
    {
        // When the unterminated last line goes, the line before loses its ending, which mirrors
        // insertAfter.
        if (m_lines.at(index).end.isEmpty() && index > 0)
            m_lines[index - 1].end.clear();
        m_lines.removeAt(index);
    }

    // Adds key=value to the first default group, after its last key; creates
    // the group at the end when there is none. Returns true when it did.
    bool addKey(const QByteArray &key, const QByteArray &value)
    {
        int at = groupHeader();
        bool created = false;
        if (at < 0) {
            // With no group, the header goes after the last line, or first in an empty file, and
            // at becomes its index.
            insertAfter(int(m_lines.size()) - 1, '[' + kDefaultGroup + ']');
            at = int(m_lines.size()) - 1;
            created = true;
        }
        int last = at;
        // last ends at the last non-blank line before the next header, so the key lands after the
        // group's keys but before its trailing blank lines.
        for (int i = at + 1; i < m_lines.size() && !header(m_lines.at(i).text); ++i)
            if (!m_lines.at(i).text.trimmed().isEmpty())
                last = i;
        insertAfter(last, key + '=' + value);
        return created;
    }

    // Removes the first default group when nothing is left in it.
    void removeEmptyGroup()
    {
        const int at = groupHeader();
        if (at < 0)
            return;
        // The group is empty only when its header is the last line or is directly followed by
        // another header. A blank or comment line keeps it.
        if (at + 1 < m_lines.size() && !header(m_lines.at(at + 1).text))
            return;
        removeLine(at);
    }

private:
    QList<Line> m_lines;
    QByteArray m_style;
};

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place. error gets the native path and the reason.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QCoreApplication::translate("FileAssociations", "Cannot write %1: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

QByteArray readWhole(const QString &path, bool *exists, QString *error)
{
    QFile file(path);
    *exists = file.exists();
    // A missing file is not an error: exists is false, error stays untouched and the result is
    // empty.
    if (!*exists)
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("FileAssociations", "Cannot read %1: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return {};
    }
    return file.readAll();
}

// Desktop entry string escapes.
QString escapedValue(const QString &text)
{
    // Backslash, newline, tab and CR become two-character escapes; other characters pass through
    // unchanged.
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

bool runTool(const QString &program, const QStringList &arguments)
{
    // A tool not found on PATH gives false without running anything. A run longer than 30 s is
    // killed. A non-zero exit logs the merged output.
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(found, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        qCWarning(lcCommon) << program << "did not finish";
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(lcCommon) << program << "failed:" << process.readAll();
        return false;
    }
    return true;
}

} // namespace

// The data home, config home and this program's path. The constructor takes these, so all paths
// derive from one value.
FileAssociations::Places FileAssociations::currentPlaces()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
            QCoreApplication::applicationFilePath()};
}

FileAssociations::FileAssociations(Places places)
    : m_places(std::move(places))
{
}

// Upper-case names. This order also sets the order of the MIME types in the class files.
const QStringList &FileAssociations::extensions()
{
    static const QStringList list{QStringLiteral("BMP"), QStringLiteral("JPG"), QStringLiteral("GIF"),
                                  QStringLiteral("PNG"), QStringLiteral("PCX"), QStringLiteral("TIF"),
                                  QStringLiteral("TGA"), QStringLiteral("PCD"), QStringLiteral("MID"),
                                  QStringLiteral("WAV"), QStringLiteral("RMI")};
    return list;
}

bool FileAssociations::isAudio(const QString &extension)
{
    const QString upper = extension.toUpper();
    return upper == QLatin1String("MID") || upper == QLatin1String("WAV") || upper == QLatin1String("RMI");
}

QString FileAssociations::className(const QString &extension)
{
    return isAudio(extension) ? kAudioClass : kImageClass;
}

QString FileAssociations::desktopId(const QString &extension)
{
    return className(extension) + QLatin1String(".desktop");
}

QString FileAssociations::mimeType(const QString &extension)
{
    // Matches on the extension alone through the dummy name "x.<ext>". An RMI type the database
    // does not know falls back to kRmiType; other unknown extensions give the default type's name.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QLatin1String("x.") + extension.toLower(), QMimeDatabase::MatchExtension);
    if (type.isDefault() && extension.compare(QLatin1String("RMI"), Qt::CaseInsensitive) == 0)
        return kRmiType;
    return type.name();
}

QString FileAssociations::execArgument(const QString &argument)
{
    QString text = argument;
    text.replace(QLatin1Char('%'), QLatin1String("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = text.isEmpty();
    for (const QChar c : std::as_const(text))
        quote = quote || reserved.contains(c);
    if (!quote)
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

QString FileAssociations::desktopFile(const QString &name) const
{
    return m_places.dataHome + QLatin1String("/applications/") + name + QLatin1String(".desktop");
}

QString FileAssociations::mimeAppsFile() const
{
    return m_places.configHome + QLatin1String("/mimeapps.list");
}

QString FileAssociations::mimePackageFile() const
{
    return m_places.dataHome + QLatin1String("/mime/packages/Corvina.xml");
}

QSet<QString> FileAssociations::associated() const
{
    // An unreadable or missing file reads as empty, so no extension is reported. An extension
    // counts only when its type's first default line names a Corvina class first.
    bool exists = false;
    QString error;
    const MimeAppsText text(readWhole(mimeAppsFile(), &exists, &error));
    QSet<QString> out;
    for (const QString &extension : extensions())
        if (isOwnId(text.firstId(mimeType(extension).toUtf8())))
            out.insert(extension);
    return out;
}

QString FileAssociations::writeClasses(const QSet<QString> &checked, const AssociationOptions &options,
                                       bool *mimeChanged)
{
    // Both class files are written on every call, even one that claims no types.
    QString error;
    // RMI's declared type goes in first, so the entry naming it is valid.
    if (checked.contains(QStringLiteral("RMI")) && mimeType(QStringLiteral("RMI")) == kRmiType) {
        const QByteArray package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                   "  <mime-type type=\""
            + kRmiType.toUtf8()
            + "\">\n"
              "    <comment>RIFF MIDI audio</comment>\n"
              "    <glob pattern=\"*.rmi\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n";
        bool exists = false;
        QString ignored;
        // When the package is already byte for byte the same, nothing is written and mimeChanged
        // is left alone.
        if (readWhole(mimePackageFile(), &exists, &ignored) != package) {
            QDir().mkpath(QFileInfo(mimePackageFile()).path());
            if (!writeWhole(mimePackageFile(), package, &error))
                return error;
            *mimeChanged = true;
        }
    }
    QDir().mkpath(m_places.dataHome + QLatin1String("/applications"));
    // Quoted for Exec, then string-escaped: a path "a\b" is quoted with two backslashes and ends
    // up with four in the file.
    const QString program = escapedValue(execArgument(m_places.program));
    // The main Exec gets --fastopen before %f when quick open is chosen. The actions use the
    // unflagged program.
    const QString open = program + (options.quickOpen ? QLatin1String(" --fastopen %f") : QLatin1String(" %f"));
    for (const QString &name : {kImageClass, kAudioClass}) {
        const bool image = name == kImageClass;
        QStringList types;
        for (const QString &extension : extensions())
            if (checked.contains(extension) && className(extension) == name)
                types << mimeType(extension);
        QStringList actions;
        // Only the image class gets actions; the audio entry never has any.
        if (image && options.editing)
            actions << QStringLiteral("Edit");
        if (image && options.printing)
            actions << QStringLiteral("Print");
        QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Corvina\n");
        entry += QLatin1String("Comment=") + (image ? QLatin1String("Image File") : QLatin1String("Audio File"))
            + QLatin1Char('\n');
        entry += QLatin1String("Icon=") + (image ? QLatin1String("image-x-generic") : QLatin1String("audio-x-generic"))
            + QLatin1Char('\n');
        entry += QLatin1String("Exec=") + open + QLatin1Char('\n');
        entry += QLatin1String("NoDisplay=true\n");
        // With no checked extension in this class, the MimeType line is left out, so the file
        // exists but claims nothing.
        if (!types.isEmpty())
            entry += QLatin1String("MimeType=") + types.join(QLatin1Char(';')) + QLatin1String(";\n");
        if (!actions.isEmpty())
            entry += QLatin1String("Actions=") + actions.join(QLatin1Char(';')) + QLatin1String(";\n");
        if (image && options.editing)
            entry += QLatin1String("\n[Desktop Action Edit]\nName=Edit Image\nExec=") + program
                + QLatin1String(" --edit %f\n");
        if (image && options.printing)
            entry += QLatin1String("\n[Desktop Action Print]\nName=Print Image\nExec=") + program
                + QLatin1String(" --print %f\n");
        if (!writeWhole(desktopFile(name), entry.toUtf8(), &error))
            return error;
    }
    return {};
}

QString FileAssociations::removeClasses(bool *mimeChanged)
{
    QStringList failed;
    // Every failure is collected instead of stopping at the first. mimeChanged is set only when
    // the package was actually removed.
    for (const QString &file : {desktopFile(kImageClass), desktopFile(kAudioClass)})
        if (QFile::exists(file) && !QFile::remove(file))
            failed << QDir::toNativeSeparators(file);
    if (QFile::exists(mimePackageFile())) {
        if (QFile::remove(mimePackageFile()))
            *mimeChanged = true;
        else
            failed << QDir::toNativeSeparators(mimePackageFile());
    }
    if (failed.isEmpty())
        return {};
    return QCoreApplication::translate("FileAssociations", "Cannot remove %1.").arg(failed.join(QLatin1String(", ")));
}

void FileAssociations::refreshDatabases(bool mimeChanged) const
{
    // Tool results are ignored; a missing tool just skips that refresh.
    if (mimeChanged)
        runTool(QStringLiteral("update-mime-database"), {m_places.dataHome + QLatin1String("/mime")});
    const QString applications = m_places.dataHome + QLatin1String("/applications");
    if (QFileInfo(applications).isDir())
        runTool(QStringLiteral("update-desktop-database"), {applications});
}

QString FileAssociations::apply(const QSet<QString> &checked, const AssociationOptions &options)
{
    QString error;
    bool existed = false;
    // A read failure returns before anything changes. A missing file gives empty text with existed
    // false.
    const QByteArray before = readWhole(mimeAppsFile(), &existed, &error);
    if (!error.isEmpty())
        return error;
    MimeAppsText text(before);
    TRegistry classes(RegRoot::ClassesRoot);

    // Store writes made before mimeapps.list, undone should it fail.
    QStringList newBackups;
    QStringList newMarkers;
    QStringList restored;
    // Deletes only what this call wrote: its new Backup values and its new markers. A store error
    // during the undo is logged and swallowed.
    auto undoStore = [&] {
        try {
            for (const QString &extension : std::as_const(newBackups))
                if (classes.OpenKey(extensionKey(extension), false)) {
                    classes.DeleteValue(kBackup);
                    classes.CloseKey();
                }
            if (classes.OpenKey(kMarkerKey, false)) {
                for (const QString &marker : std::as_const(newMarkers))
                    classes.DeleteValue(marker);
                classes.CloseKey();
            }
        } catch (const RegistryError &e) {
            qCWarning(lcCommon) << "associations: store not undone:" << e.message();
        }
    };

    try {
        for (const QString &extension : extensions()) {
            const QByteArray type = mimeType(extension).toUtf8();
            const QList<int> lines = text.keyLines(type);
            // Decided from the text before this extension's edits: does the first default entry
            // already name a Corvina class?
            const bool ours = isOwnId(text.firstId(type));
            const QByteArray value = desktopId(extension).toUtf8() + ';';
            if (checked.contains(extension)) {
                // Corvina's own entry is never the default to go back to.
                if (!ours) {
                    if (!classes.OpenKey(extensionKey(extension), true))
                        throw RegistryError(QStringLiteral("Failed to create key '%1'").arg(extensionKey(extension)));
                    // An existing Backup is kept, so checking again never overwrites the real
                    // former default.
                    if (!classes.ValueExists(kBackup)) {
                        QStringList former;
                        for (const int line : lines)
                            former << QString::fromUtf8(text.valueAt(line));
                        // One part per duplicate line, joined by newlines: two lines give
                        // "a.desktop;\nb.desktop;". Restoring maps part i back to line i.
                        classes.WriteString(kBackup, former.join(QLatin1Char('\n')));
                        newBackups << extension;
                    }
                    classes.CloseKey();
                }
                // addKey returns true only when it had to create the group, which is recorded as
                // CreatedGroup. Existing lines all get Corvina's value, so duplicates agree.
                if (lines.isEmpty()) {
                    if (text.addKey(type, value))
                        newMarkers << kCreatedGroup;
                } else {
                    for (const int line : lines)
                        text.setValue(line, value);
                }
            } else if (ours) {
                QStringList former;
                if (classes.OpenKey(extensionKey(extension), false)) {
                    if (classes.ValueExists(kBackup))
                        former = classes.ReadString(kBackup).split(QLatin1Char('\n'));
                    classes.CloseKey();
                }
                // Each line that names Corvina gets its own former value, or
                // goes when there was none; the last line first, so the
                // indexes stay valid.
                for (qsizetype i = lines.size() - 1; i >= 0; --i) {
                    const int line = lines.at(i);
                    if (!isOwnId(text.valueAt(line).split(';').first().trimmed()))
                        continue;
                    // A missing or empty part removes that line, so with no Backup at all every
                    // Corvina line is removed.
                    const QString formerValue = i < former.size() ? former.at(i) : QString();
                    if (formerValue.isEmpty())
                        text.removeLine(line);
                    else
                        text.setValue(line, formerValue.toUtf8());
                }
                restored << extension;
            }
        }
        // CreatedFile is noted only when the file did not exist and now has content.
        if (!existed && !text.isEmpty())
            newMarkers << kCreatedFile;
        if (!newMarkers.isEmpty()) {
            if (!classes.OpenKey(kMarkerKey, true))
                throw RegistryError(QStringLiteral("Failed to create key '%1'").arg(kMarkerKey));
            for (const QString &marker : std::as_const(newMarkers))
                classes.WriteString(marker, QStringLiteral("1"));
            classes.CloseKey();
        }
    } catch (const RegistryError &e) {
        undoStore();
        return QCoreApplication::translate("FileAssociations", "The former file types could not be kept: %1")
            .arg(e.message());
    }

    // Whatever Corvina added and is empty again goes.
    bool createdFile = false;
    bool createdGroup = false;
    try {
        // The markers are read back from the store, so markers from earlier calls count too. A
        // store error here reads as no markers.
        if (classes.OpenKey(kMarkerKey, false)) {
            createdFile = classes.ValueExists(kCreatedFile);
            createdGroup = classes.ValueExists(kCreatedGroup);
            classes.CloseKey();
        }
    } catch (const RegistryError &) {
    }
    if (createdGroup)
        text.removeEmptyGroup();
    // The file goes only if Corvina created it, nothing but whitespace is left, and no extension
    // is checked.
    const bool removeFile = createdFile && text.bytes().trimmed().isEmpty() && checked.isEmpty();

    // Until mimeapps.list lets them go, the types being given back still
    // name Corvina: its entries keep declaring them meanwhile.
    QSet<QString> declared = checked;
    // Types being given back stay declared until mimeapps.list has let them go; the final
    // writeClasses drops them.
    for (const QString &extension : std::as_const(restored))
        declared.insert(extension);
    // The class files as they were, put back on a failure: an entry left
    // declaring types that mimeapps.list does not give it would still be
    // picked for them by the desktop's cache.
    struct Saved {
        QString path;
        bool existed;
        QByteArray bytes;
    };
    QList<Saved> saved;
    // Snapshot of the three files, so undoFiles can restore or delete each one.
    for (const QString &path : {desktopFile(kImageClass), desktopFile(kAudioClass), mimePackageFile()}) {
        bool was = false;
        QString ignored;
        const QByteArray bytes = readWhole(path, &was, &ignored);
        saved.append({path, was, bytes});
    }
    bool mimeChanged = false;
    auto undoFiles = [&] {
        for (const Saved &file : std::as_const(saved)) {
            QString ignored;
            if (file.existed)
                writeWhole(file.path, file.bytes, &ignored);
            else
                QFile::remove(file.path);
        }
        // Refreshes with whatever mimeChanged the failed write had set.
        refreshDatabases(mimeChanged);
    };
    // With nothing checked, the class files are left alone here and removed at the end.
    if (!checked.isEmpty()) {
        error = writeClasses(declared, options, &mimeChanged);
        if (!error.isEmpty()) {
            undoStore();
            undoFiles();
            return error;
        }
        refreshDatabases(mimeChanged);
    }

    const QByteArray after = text.bytes();
    if (removeFile) {
        // A file that was never there needs no removal.
        if (existed && !QFile::remove(mimeAppsFile())) {
            undoStore();
            return QCoreApplication::translate("FileAssociations", "Cannot remove %1.")
                .arg(QDir::toNativeSeparators(mimeAppsFile()));
        }
    } else if (after != before || !existed) {
        // A file that never existed is not created empty.
        if (!existed && after.isEmpty()) {
            // nothing to write
        } else {
            QDir().mkpath(m_places.configHome);
            if (!writeWhole(mimeAppsFile(), after, &error)) {
                undoStore();
                undoFiles();
                return error;
            }
        }
    }

    // mimeapps.list no longer names what went back: its backups go, and
    // with no type left the classes and Corvina's notes go too.
    try {
        for (const QString &extension : std::as_const(restored)) {
            if (!classes.OpenKey(extensionKey(extension), false))
                continue;
            classes.DeleteValue(kBackup);
            // The extension key itself goes only when the Backup was all it held.
            const bool empty = classes.GetValueNames().isEmpty() && classes.GetKeyNames().isEmpty();
            classes.CloseKey();
            if (empty)
                classes.DeleteKey(extensionKey(extension));
        }
        // With nothing checked, the whole marker key goes. Otherwise only CreatedGroup goes, once
        // no default group remains.
        if (checked.isEmpty())
            classes.DeleteKey(kMarkerKey);
        else if (createdGroup && text.groupHeader() < 0 && classes.OpenKey(kMarkerKey, false)) {
            classes.DeleteValue(kCreatedGroup);
            classes.CloseKey();
        }
    } catch (const RegistryError &e) {
        qCWarning(lcCommon) << "associations: backups not cleared:" << e.message();
    }

    // With nothing checked, the class files go and any removal error is returned. If types were
    // given back, the classes are rewritten with only the checked types; a failure at this stage
    // is only logged.
    if (checked.isEmpty()) {
        error = removeClasses(&mimeChanged);
        refreshDatabases(mimeChanged);
    } else if (declared != checked) {
        const QString late = writeClasses(checked, options, &mimeChanged);
        if (!late.isEmpty())
            qCWarning(lcCommon) << "associations:" << late;
        refreshDatabases(mimeChanged);
    }
    return error;
}

} // namespace corvina
