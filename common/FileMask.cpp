/*
 * Matches file names against masks such as "*.JPG;*.PNG" regardless of case. Mask text is split on
 * ';' or ',', trimmed and uppercased, and compile sorts each pattern into one of three places. "*"
 * or "*.*" sets a match-all flag, a plain "*.EXT" goes into a set of extensions looked up
 * directly, and every other pattern goes into a list checked by a wildcard matcher with one
 * backtrack point. matches() uppercases the name itself, while matchesUpper() expects an already
 * uppercase name.
 */
#include "common/FileMask.h"

namespace corvina {

namespace {

// Examples: "*.JPG" qualifies, while "*.J?G", "*.TAR.GZ" and "A*.JPG" do not and go to the general
// list.
bool isExtensionPattern(const QString &p)
{
    // "*.EXT" with no further wildcard or dot in EXT
    if (p.size() < 2 || p[0] != u'*' || p[1] != u'.')
        return false;
    for (qsizetype i = 2; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == u'*' || c == u'?' || c == u'.')
            return false;
    }
    return true;
}

QStringView extensionOf(QStringView upperName)
{
    const qsizetype dot = upperName.lastIndexOf(u'.');
    // Takes the text after the last dot, so "A.TAR.GZ" gives "GZ"; a name without a dot gives an
    // empty view.
    return dot < 0 ? QStringView() : upperName.mid(dot + 1);
}

} // namespace

FileMask::FileMask() = default;

FileMask::FileMask(const QString &maskText)
{
    compile(splitPatterns(maskText));
}

FileMask FileMask::fromPatterns(const QStringList &patterns)
{
    FileMask mask;
    mask.compile(patterns);
    return mask;
}

QStringList FileMask::splitPatterns(const QString &maskText)
{
    QStringList patterns;
    QString text = maskText;
    // Commas count as separators too, so "*.jpg, *.png" yields "*.JPG" and "*.PNG".
    text.replace(u',', u';');
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed().toUpper();
        if (!p.isEmpty())
            patterns.append(p);
    }
    // An empty text, or one of separators only, shows everything.
    if (patterns.isEmpty())
        patterns.append(QStringLiteral("*"));
    return patterns;
}

QStringList FileMask::completeSelectPatterns(const QString &maskText)
{
    QStringList patterns = splitPatterns(maskText);
    for (QString &p : patterns) {
        const bool star = p.contains(u'*');
        const bool wild = star || p.contains(u'?');
        const bool dot = p.contains(u'.');
        // Examples: "FOO" becomes "*FOO*" and "F?O" becomes "F?O*", while "*.TXT" and "A*" stay as
        // they are.
        if (!wild && !dot)
            p = u'*' + p + u'*';
        else if (wild && !dot && !p.endsWith(u'*'))
            p += u'*';
    }
    return patterns;
}

void FileMask::compile(const QStringList &patterns)
{
    // Resets all three parts, so compiling again keeps nothing from the earlier patterns.
    m_all = false;
    m_extensions.clear();
    m_general.clear();
    for (const QString &p : patterns) {
        if (p == u"*" || p == u"*.*") {
            m_all = true;
        } else if (isExtensionPattern(p)) {
            m_extensions.insert(p.mid(2));
        } else if (!m_general.contains(p)) {
            m_general.append(p);
        }
    }
    // An empty list matches everything, the same result splitPatterns gives for empty text.
    if (patterns.isEmpty())
        m_all = true;
}

bool FileMask::wildcardMatch(QStringView pattern, QStringView name)
{
    // Greedy match with one backtrack point (the last '*'): linear in
    // practice, never exponential.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    const qsizetype pn = pattern.size(), nn = name.size();
    // Example, "A*C" against "ABC": A matches, the star is recorded at name position 1, and C
    // fails on B. The star then absorbs B, and C matches C.
    while (n < nn) {
        if (p < pn && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pn && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder, so "AB*" matches "AB".
    while (p < pn && pattern[p] == u'*')
        ++p;
    return p == pn;
}

bool FileMask::matches(const QString &name) const
{
    if (m_all)
        return true;
    return matchesUpper(name.toUpper());
}

bool FileMask::matchesUpper(QStringView upperName) const
{
    if (m_all)
        return true;
    // Names without a dot skip the extension lookup and go straight to the general patterns.
    if (!m_extensions.isEmpty() && upperName.contains(u'.')) {
        // QSet<QString> lookup needs a QString; extensions are short.
        if (m_extensions.contains(extensionOf(upperName).toString()))
            return true;
    }
    for (const QString &p : m_general) {
        if (wildcardMatch(p, upperName))
            return true;
    }
    return false;
}

} // namespace corvina
