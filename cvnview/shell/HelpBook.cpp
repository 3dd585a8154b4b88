/*
 * Finds and loads the help folder and answers lookups into it. locate tries candidateFolders in
 * order and hands the first existing folder to load. load reads the contents, keyword and context
 * files through readLines and skips malformed lines with a warning. resolve splits a
 * "page#section" target into a file URL for resolveUrl, which checks the page and, through
 * pageHasSection, its section. Failures come back as translated messages.
 */
#include "cvnview/shell/HelpBook.h"

#include "cvnview/shell/ShellLog.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace corvina {

namespace {

// The three small text files of the help folder. Each holds one entry a
// line; '#' starts a comment line.
constexpr const char *kContentsFile = "contents.txt"; // "LEVEL Title[=target]"
constexpr const char *kIndexFile = "keywords.txt"; // "keyword=target"
constexpr const char *kContextFile = "contexts.txt"; // "number=target"

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

std::optional<QStringList> readLines(const QString &folder, const char *name, QString *error)
{
    QFile file(QDir(folder).filePath(QLatin1String(name)));
    // A file that cannot be opened is reported through error, which may be null, and ends the
    // load.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QObject::tr("The help in %1 is incomplete: the file %2 is missing or cannot be read.")
                         .arg(shown(folder), QLatin1String(name));
        return std::nullopt;
    }
    QStringList lines;
    const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : all) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

// "left=right" split at the first '='; false when there is none.
bool splitPair(const QString &line, QString *left, QString *right)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq <= 0 also rejects a line that begins with '=', so a pair always has a left side.
    if (eq <= 0)
        return false;
    *left = line.left(eq).trimmed();
    *right = line.mid(eq + 1).trimmed();
    return !left->isEmpty() && !right->isEmpty();
}

} // namespace

QStringList HelpBook::candidateFolders(const QString &programDir)
{
    const QDir dir(programDir);
    // cleanPath resolves "..": from "/opt/corvina/bin" the candidates are "/opt/corvina/bin/help"
    // and "/opt/corvina/share/corvina/help".
    return {QDir::cleanPath(dir.filePath(QStringLiteral("help"))),
            QDir::cleanPath(dir.filePath(QStringLiteral("../share/corvina/help")))};
}

std::optional<HelpBook> HelpBook::locate(const QString &programDir, QString *error)
{
    const QStringList candidates = candidateFolders(programDir);
    // Stops at the first folder that exists; if loading it fails, its error is returned and the
    // next candidate is not tried.
    for (const QString &folder : candidates)
        if (QFileInfo(folder).isDir())
            return load(folder, error);
    if (error)
        *error = QObject::tr("Corvina cannot find its help pages.\n\nThey belong in %1 or in %2.")
                     .arg(shown(candidates.value(0)), shown(candidates.value(1)));
    return std::nullopt;
}

std::optional<HelpBook> HelpBook::load(const QString &folder, QString *error)
{
    const auto contents = readLines(folder, kContentsFile, error);
    if (!contents)
        return std::nullopt;
    const auto index = readLines(folder, kIndexFile, error);
    if (!index)
        return std::nullopt;
    const auto contexts = readLines(folder, kContextFile, error);
    if (!contexts)
        return std::nullopt;

    HelpBook book;
    book.m_folder = folder;
    for (const QString &line : *contents) {
        bool numeric = false;
        // "2 Saving files=save.html" gives level 2, title "Saving files" and target "save.html".
        // "1 Getting started" has no '=' and becomes a book with an empty target. A non-numeric or
        // zero level, or a lone number, is skipped.
        const int level = line.section(QLatin1Char(' '), 0, 0).toInt(&numeric);
        const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
        if (!numeric || level < 1 || rest.isEmpty()) {
            qCWarning(lcShell) << "help contents: line ignored:" << line;
            continue;
        }
        HelpContentsEntry entry;
        entry.level = level;
        if (!splitPair(rest, &entry.title, &entry.target))
            entry.title = rest;
        book.m_contents << entry;
    }
    for (const QString &line : *index) {
        HelpIndexEntry entry;
        if (splitPair(line, &entry.keyword, &entry.target))
            book.m_index << entry;
        else
            qCWarning(lcShell) << "help index: line ignored:" << line;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort, so entries with the same keyword keep their order from the file.
    std::stable_sort(book.m_index.begin(), book.m_index.end(), [&](const HelpIndexEntry &a, const HelpIndexEntry &b) {
        return collator.compare(a.keyword, b.keyword) < 0;
    });
    for (const QString &line : *contexts) {
        QString number;
        QString target;
        bool numeric = false;
        // The comma expression parses number only to set numeric. "12=intro.html#top" maps 12 to
        // that target, and a later line with the same number replaces the earlier one.
        if (splitPair(line, &number, &target) && (void(number.toInt(&numeric)), numeric))
            book.m_contexts.insert(number.toInt(), target);
        else
            qCWarning(lcShell) << "help context map: line ignored:" << line;
    }
    return book;
}

QString HelpBook::topicTarget(const QString &topic)
{
    return topic + QStringLiteral(".html");
}

QList<int> HelpBook::contextNumbers() const
{
    // Sorted because QHash keys come in no fixed order.
    QList<int> numbers = m_contexts.keys();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool HelpBook::pageHasSection(const QString &pageText, const QString &section)
{
    // The section is escaped so characters such as '.' match literally; "tips" matches id="tips"
    // or name = 'tips'.
    const QRegularExpression pattern(
        QStringLiteral("\\b(?:id|name)\\s*=\\s*[\"']%1[\"']").arg(QRegularExpression::escape(section)));
    return pattern.match(pageText).hasMatch();
}

HelpLocation HelpBook::resolve(const QString &target) const
{
    // "save.html#step2" gives page "save.html" and section "step2"; everything after the first '#'
    // is the section.
    const QString page = target.section(QLatin1Char('#'), 0, 0);
    const QString section = target.section(QLatin1Char('#'), 1);
    // A ':' in the page, as in a scheme or a drive letter, is refused before any file URL is
    // built.
    if (page.isEmpty() || page.contains(QLatin1Char(':')))
        return {{}, QObject::tr("The help link \"%1\" does not name a help page.").arg(target)};
    QUrl url = QUrl::fromLocalFile(QDir(m_folder).filePath(page));
    if (!section.isEmpty())
        url.setFragment(section);
    return resolveUrl(url);
}

HelpLocation HelpBook::resolveUrl(const QUrl &url) const
{
    if (!url.isLocalFile())
        return {{}, QObject::tr("The help link \"%1\" does not name a help page.").arg(url.toDisplayString())};
    const QString path = url.toLocalFile();
    QString name = QDir(m_folder).relativeFilePath(path);
    // Pages inside the folder are named relative to it in messages; pages outside it are named by
    // their full native path.
    if (name.startsWith(QLatin1String("..")))
        name = shown(path);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {{}, QObject::tr("The help page %1 is missing from %2.").arg(name, shown(m_folder))};
    const QString section = url.fragment();
    // The whole page is read as UTF-8 only when a fragment must be checked.
    if (!section.isEmpty() && !pageHasSection(QString::fromUtf8(file.readAll()), section))
        return {{}, QObject::tr("The help page %1 has no section \"%2\".").arg(name, section)};
    return {url, {}};
}

} // namespace corvina
