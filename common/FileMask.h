#pragma once
// File name patterns: a mask text is a list of patterns separated by ';'
// (',' counts as ';'), blanks around a pattern ignored, an empty text means
// "*". '*' matches any run of characters, '?' exactly one. Names are
// compared after upper-casing, so "*.bmp" matches "A.BMP".

#include <QSet>
#include <QString>
#include <QStringList>

namespace corvina {

class FileMask {
public:
    FileMask(); // matches everything
    explicit FileMask(const QString &maskText);

    // The patterns of a mask text, upper-cased; never empty.
    static QStringList splitPatterns(const QString &maskText);
    // The select dialog's completion: a pattern without '*', '?' and '.'
    // becomes "*pattern*"; one with a wildcard but no '.' that does not end
    // with '*' gets a '*' appended.
    static QStringList completeSelectPatterns(const QString &maskText);
    // Builds a mask from ready (already upper-cased) patterns.
    static FileMask fromPatterns(const QStringList &patterns);

    // One pattern against an upper-cased name.
    static bool wildcardMatch(QStringView pattern, QStringView upperName);

    bool matchesAll() const { return m_all; }
    bool matches(const QString &name) const;
    // For callers that already hold the upper-cased name.
    bool matchesUpper(QStringView upperName) const;

private:
    void compile(const QStringList &patterns);

    bool m_all = true;
    // "*.EXT" patterns are looked up by extension instead of matched.
    QSet<QString> m_extensions;
    QStringList m_general;
};

} // namespace corvina
