#pragma once
// The help pages shipped beside the program: where they are, their contents
// tree, keyword index and context number map, and the check that a target
// ("page.html#section") really exists before the help window shows it.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvina {

struct HelpContentsEntry {
    int level = 1; // 1 is the top
    QString title;
    QString target; // empty for a book (a heading with entries below it)
};

struct HelpIndexEntry {
    QString keyword;
    QString target;
};

// A target checked against the files: the page's URL (with its section as
// fragment) or the message that says what is missing.
struct HelpLocation {
    QUrl url;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class HelpBook {
public:
    // The start page shown by Help Topics and when no topic applies.
    static constexpr const char *kHomePage = "home.html";

    // Where the pages are looked for, first to last: "help" beside the
    // program, then the installed "../share/corvina/help".
    static QStringList candidateFolders(const QString &programDir);
    // Loads the first candidate folder that exists; the clear message when
    // none does or its contents, index or context map is missing.
    static std::optional<HelpBook> locate(const QString &programDir, QString *error);
    static std::optional<HelpBook> load(const QString &folder, QString *error);

    // The page of a topic opened by name ("overview" -> "overview.html").
    static QString topicTarget(const QString &topic);

    const QString &folder() const { return m_folder; }
    const QList<HelpContentsEntry> &contents() const { return m_contents; }
    // Sorted by keyword, case-insensitively.
    const QList<HelpIndexEntry> &index() const { return m_index; }
    QList<int> contextNumbers() const;
    // Empty when the number has no topic.
    QString contextTarget(int number) const { return m_contexts.value(number); }

    HelpLocation resolve(const QString &target) const;
    // A link followed in the help window (a file URL, maybe relative to the
    // page it is on).
    HelpLocation resolveUrl(const QUrl &url) const;

    // Whether a page's HTML names the section (an id or an anchor name).
    static bool pageHasSection(const QString &pageText, const QString &section);

private:
    QString m_folder;
    QList<HelpContentsEntry> m_contents;
    QList<HelpIndexEntry> m_index;
    QHash<int, QString> m_contexts;
};

} // namespace corvina
