/*
 * Checks wildcard matching by FileMask and the completion of typed select patterns, including
 * their use on archive rows by SelectFilesCommand. A mask is a list of patterns split by ';' or
 * ',' with blanks trimmed. A name matches if any pattern matches it case-insensitively, and a mask
 * with no patterns matches everything.
 */
#include "common/FileMask.h"
#include "cvnview/browser/SelectFilesCommand.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace corvina;

class TestFileMask : public QObject {
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void manyPatterns();
    void backtrackingStaysLinear();
    void completion_data();
    void completion();
    void archiveRows_data();
    void archiveRows();
};

// Matching is against the whole name, case-insensitive even for non-ASCII letters. '?' stands for
// exactly one character and '*' for any run, including a newline.
void TestFileMask::matches_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty text shows all") << ""
                                          << "anything" << true;
    QTest::newRow("lone separator shows all") << ";"
                                              << "x.bmp" << true;
    QTest::newRow("blanks only show all") << "  ,  "
                                          << "x" << true;
    QTest::newRow("star") << "*"
                          << "noext" << true;
    // "*.*" is special-cased to match names without a dot, while "*." still requires a literal
    // trailing dot, as the next rows show.
    QTest::newRow("star dot star without a dot") << "*.*"
                                                 << "noext" << true;
    QTest::newRow("lower pattern, upper name") << "*.bmp"
                                               << "A.BMP" << true;
    QTest::newRow("upper pattern, lower name") << "*.BMP"
                                               << "a.bmp" << true;
    QTest::newRow("longer extension") << "*.bmp"
                                      << "a.bmpx" << false;
    QTest::newRow("extension without a dot") << "*.bmp"
                                             << "bmp" << false;
    QTest::newRow("second pattern, blanks") << "*.BMP ; *.jpg "
                                            << "x.JPG" << true;
    QTest::newRow("comma separates") << "*.BMP,*.JPG"
                                     << "x.jpg" << true;
    QTest::newRow("no pattern matches") << "*.BMP;*.JPG"
                                        << "x.png" << false;
    QTest::newRow("question mark is one") << "a?c"
                                          << "abc" << true;
    QTest::newRow("question mark not zero") << "a?c"
                                            << "ac" << false;
    QTest::newRow("question mark not two") << "a?c"
                                           << "abbc" << false;
    QTest::newRow("two extensions") << "*.tar.gz"
                                    << "x.TAR.GZ" << true;
    QTest::newRow("stars in order") << "a*b*c"
                                    << "aXXbYYc" << true;
    QTest::newRow("stars out of order") << "a*b*c"
                                        << "aXXcYYb" << false;
    QTest::newRow("no wildcard is exact") << "readme"
                                          << "README" << true;
    QTest::newRow("no wildcard, other name") << "readme"
                                             << "README.TXT" << false;
    QTest::newRow("hidden name") << ".*"
                                 << ".bashrc" << true;
    QTest::newRow("trailing dot") << "*."
                                  << "A." << true;
    QTest::newRow("trailing dot needs it") << "*."
                                           << "A" << false;
    QTest::newRow("hidden file with extension only") << "*.bmp"
                                                     << ".bmp" << true;
    QTest::newRow("non-ASCII upper-cased") << QString::fromUtf8("é*") << QString::fromUtf8("École.txt") << true;
    QTest::newRow("non-ASCII extension") << "*.jpg" << QString::fromUtf8("été.JPG") << true;
    QTest::newRow("newline in name") << "*.txt"
                                     << "a\nb.txt" << true;
}

void TestFileMask::matches()
{
    QFETCH(QString, mask);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(FileMask(mask).matches(name), expected);
}

// The mask holds 1000 patterns. "N%1-?*" needs at least one character after the dash, so "n499-"
// fails, and "x.e500" fails because the exponents stop at 499.
void TestFileMask::manyPatterns()
{
    QStringList patterns;
    for (int i = 0; i < 500; ++i)
        patterns << QStringLiteral("*.E%1").arg(i) << QStringLiteral("N%1-?*").arg(i);
    const FileMask mask(patterns.join(u';'));
    QVERIFY(!mask.matchesAll());
    QVERIFY(mask.matches("x.e499"));
    QVERIFY(mask.matches("n499-ab"));
    QVERIFY(!mask.matches("x.e500"));
    QVERIFY(!mask.matches("n499-"));
}

void TestFileMask::backtrackingStaysLinear()
{
    // A naive recursive matcher takes exponential time here.
    const QString name(4000, u'A');
    // Both patterns use the same run of stars and letters, so only the final letter differs: no
    // 'B' exists, so the first must fail, and any 'A' run satisfies the second.
    QVERIFY(!FileMask::wildcardMatch(u"*A*A*A*A*A*A*A*A*A*A*B", name));
    QVERIFY(FileMask::wildcardMatch(u"*A*A*A*A*A*A*A*A*A*A*A", name));
}

// Completion upper-cases each pattern. A bare word becomes "*WORD*". A pattern with a leading star
// or a '?' but no ending star gains a trailing '*'. A pattern ending in a star, or containing a
// dot without wildcards, is kept. An empty mask becomes "*".
void TestFileMask::completion_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("bare word contains") << "cat" << QStringList{"*CAT*"};
    QTest::newRow("extension kept") << "*.bmp" << QStringList{"*.BMP"};
    QTest::newRow("ending star kept") << "a*" << QStringList{"A*"};
    QTest::newRow("question mark gets star") << "a?" << QStringList{"A?*"};
    QTest::newRow("leading star gets star") << "*x" << QStringList{"*X*"};
    QTest::newRow("dotted name kept") << "a.b" << QStringList{"A.B"};
    QTest::newRow("list") << "cat; *.bmp" << QStringList{"*CAT*", "*.BMP"};
    QTest::newRow("empty is all") << "" << QStringList{"*"};
}

void TestFileMask::completion()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    QCOMPARE(FileMask::completeSelectPatterns(mask), expected);
}

void TestFileMask::archiveRows_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("name without folder") << "readme*"
                                         << "docs/readme.txt" << true;
    QTest::newRow("whole stored name") << "docs/*"
                                       << "docs/readme.txt" << true;
    QTest::newRow("backslash folder") << "a.bmp"
                                      << "PICS\\A.bmp" << true;
    QTest::newRow("no match") << "*.bmp"
                              << "docs/readme.txt" << false;
}

// The typed mask is completed before matching. A row matches on its whole stored name or on the
// part after the last '/' or '\\', so "a.bmp" becomes "A.BMP" and matches "PICS\\A.bmp".
void TestFileMask::archiveRows()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(bool, expected);
    const FileMask m = FileMask::fromPatterns(FileMask::completeSelectPatterns(mask));
    QCOMPARE(SelectFilesCommand::archiveRowMatches(m, stored), expected);
}

QTEST_GUILESS_MAIN(TestFileMask)
#include "tst_filemask.moc"
