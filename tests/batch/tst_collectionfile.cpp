/*
 * Tests the collection list file: the text that is written, the rules for parsing it, and loading
 * and saving it through ListBoxFileCommands into a ListBoxModel. Each test starts with a fresh
 * folder holding three 4-byte files, an empty model, and scripted dialogs. The scripted file
 * answers stand in for the user, and the recorded messages are checked. Loading skips comments,
 * missing paths and duplicates. Names that are not UTF-8 keep their bytes through display, drag,
 * save and load. A file that cannot be opened or created gives an error and leaves the model and
 * any earlier file as they were.
 */
#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/NativePath.h"
#include "cvnview/batch/CollectionFile.h"
#include "cvnview/batch/ListBoxFileCommands.h"
#include "cvnview/batch/ListBoxModel.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvina;
using test::writeFile;

namespace {

} // namespace

class TestCollectionFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void threeEntriesMakeSevenLines();
    void parseRules_data();
    void parseRules();
    void parseInPiecesMatchesWhole();
    void saveLoadRoundTrip();
    void loadSkipsMissingDuplicatesAndComments();
    void namesNotUtf8KeepTheirBytes();
    void appendKeepsLoadEmpties();
    void badCollectionFiles_data();
    void badCollectionFiles();
    void cannotOpenOrCreate();

private:
    QTemporaryDir *m_dir = nullptr;
    ListBoxModel *m_model = nullptr;
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestCollectionFile::init()
{
    m_dir = new QTemporaryDir;
    m_model = new ListBoxModel;
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
    // Three files of 4 bytes each. The round-trip test relies on their 12-byte total.
    for (const char *name : {"a.jpg", "b c.png", "\xc3\xa4.gif"})
        writeFile(m_dir->filePath(QString::fromUtf8(name)), "1234");
}

void TestCollectionFile::cleanup()
{
    delete m_scope;
    delete m_dialogs;
    delete m_model;
    // The helper clears the tree before the QTemporaryDir object goes.
    test::removeTree(m_dir->path());
    delete m_dir;
}

void TestCollectionFile::threeEntriesMakeSevenLines()
{
    // Four header lines, then one line per path, joined by CR LF with none after the last. Split
    // on LF, three paths give 7 pieces.
    const QByteArray data = CollectionFile::format({"/x/1", "/x/2", QString::fromUtf8("/x/\xc3\xa4")});
    const QList<QByteArray> lines = data.split('\n');
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QByteArray(";Corvina Collection file\r"));
    QCOMPARE(lines[1], QByteArray(";You can modify this text file as you need\r"));
    QCOMPARE(lines[2], QByteArray(";Just add the file names (no wildcards allowed)\r"));
    QCOMPARE(lines[3], QByteArray("\r"));
    QCOMPARE(lines[4], QByteArray("/x/1\r"));
    QCOMPARE(lines[6], QByteArray("/x/\xc3\xa4")); // UTF-8, nothing after the last path
    QVERIFY(!data.contains("\n\n"));
}

void TestCollectionFile::parseRules_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("CR LF") << QByteArray("/a\r\n/b\r\n") << QStringList{"/a", "/b"};
    QTest::newRow("CR alone ends a line") << QByteArray("/a\r/b") << QStringList{"/a", "/b"};
    // A lone LF stays inside the path.
    QTest::newRow("lone LF does not") << QByteArray("/a\n/b\n") << QStringList{"/a\n/b"};
    // Blanks, tabs and control characters such as 0x01 and 0x1F are trimmed from both ends.
    QTest::newRow("blanks and tabs trimmed") << QByteArray(" \t/a b \t\r\n\x01/c\x1f") << QStringList{"/a b", "/c"};
    // A line is a comment when its first character after trimming is ';'. Empty and all-blank
    // lines are dropped.
    QTest::newRow("comment after trimming") << QByteArray("  ;/a\r\n;x\r\n\r\n   \r\n/b") << QStringList{"/b"};
    QTest::newRow("semicolon inside is a path") << QByteArray("/a;b") << QStringList{"/a;b"};
    // 0x1A stops the parse. "/c" after it is never read.
    QTest::newRow("Ctrl-Z ends the file") << QByteArray("/a\r\n/b\x1a\r\n/c") << QStringList{"/a", "/b"};
    QTest::newRow("CR then CR is an empty line") << QByteArray("/a\r\r/b") << QStringList{"/a", "/b"};
    QTest::newRow("UTF-8") << QByteArray("/\xc3\xa4\xe2\x82\xac")
                           << QStringList{QString::fromUtf8("/\xc3\xa4\xe2\x82\xac")};
    // A line that is not valid UTF-8 is taken byte for byte as Latin-1.
    QTest::newRow("invalid UTF-8 as Latin-1")
        << QByteArray("/\xe4x\xc3") << QStringList{QString::fromLatin1("/\xe4x\xc3")};
    QTest::newRow("overlong form as Latin-1")
        << QByteArray("/\xc0\xaf") << QStringList{QString::fromLatin1("/\xc0\xaf")};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestCollectionFile::parseRules()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, paths);
    QCOMPARE(CollectionFile::parse(data), paths);
}

void TestCollectionFile::parseInPiecesMatchesWhole()
{
    // A CR LF split across read pieces must still count once.
    QByteArray data(65535, 'x');
    // The first path is 65,536 bytes, so its CR LF falls at offsets 65,536 and 65,537.
    data.prepend('/');
    data += "\r\n/second\r\n;c\r\n/third";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QStringList pieces = CollectionFile::parse(buffer);
    QCOMPARE(pieces, CollectionFile::parse(data));
    // The comment line is dropped, leaving three paths.
    QCOMPARE(pieces.size(), 3);
    QCOMPARE(pieces[1], QString("/second"));
}

void TestCollectionFile::saveLoadRoundTrip()
{
    const QStringList paths = {m_dir->filePath("b c.png"), m_dir->filePath(QString::fromUtf8("\xc3\xa4.gif")),
                               m_dir->filePath("a.jpg")};
    m_model->addPaths(paths);
    ListBoxFileCommands commands(*m_model);
    // No extension is given. The save adds ".RVN".
    m_dialogs->fileAnswers = {{m_dir->filePath("list")}};
    QVERIFY(commands.SaveToFile2Click());
    QVERIFY(QFile::exists(m_dir->filePath("list.RVN"))); // default extension
    m_dialogs->fileAnswers = {{m_dir->filePath("list.RVN")}};
    // The load replaces the list, keeps the saved order, and reports the count.
    QCOMPARE(commands.LoadFromFile1Click(), 3);
    QCOMPARE(m_model->paths(), paths);
    QCOMPARE(m_model->totalSize(), 12);
    QCOMPARE(m_dialogs->messages.last().text, QString("Adding 3 item(s)"));
}

void TestCollectionFile::loadSkipsMissingDuplicatesAndComments()
{
    const QString a = m_dir->filePath("a.jpg");
    m_model->addPaths({a});
    // Of these lines, the listed path, the comment, the missing file and the repeated ä.gif add
    // nothing. Only the folder and one ä.gif are added.
    const QByteArray text = "\t " + a.toUtf8() + "\r\n" + // already listed
        ";" + m_dir->filePath("b c.png").toUtf8() + "\r\n" + // comment
        m_dir->filePath("gone.jpg").toUtf8() + "\r\n" + "  " + m_dir->path().toUtf8() + "\r\n" + // a folder is taken
        m_dir->filePath(QString::fromUtf8("\xc3\xa4.gif")).toUtf8() + "\r\n"
        + m_dir->filePath(QString::fromUtf8("\xc3\xa4.gif")).toUtf8() + "\r\n";
    writeFile(m_dir->filePath("c.rvn"), text);
    ListBoxFileCommands commands(*m_model);
    QCOMPARE(commands.readFrom(m_dir->filePath("c.rvn"), true), 2);
    QCOMPARE(m_model->paths(), QStringList({a, m_dir->path(), m_dir->filePath(QString::fromUtf8("\xc3\xa4.gif"))}));
    QCOMPARE(m_dialogs->messages.last().text, QString("Adding 2 item(s)"));
}

// Two names that differ only in bytes that are not UTF-8, and the file their
// lossy spelling names, are three entries; each one's size, drag and saved
// line are its own file's. A list that spelled such a byte in Latin-1 still
// loads.
void TestCollectionFile::namesNotUtf8KeepTheirBytes()
{
    const QByteArray dir = QFile::encodeName(m_dir->path()) + '/';
    test::writeNativeFile(dir + "\xff.txt", "1");
    test::writeNativeFile(dir + "\xfe.txt", "22");
    test::writeNativeFile(dir + "\xef\xbf\xbd.txt", "333"); // U+FFFD, what both show as
    const QStringList paths = {pathFromNative(dir + "\xff.txt"), pathFromNative(dir + "\xfe.txt"),
                               QString::fromUtf8(dir + "\xef\xbf\xbd.txt")};
    // The three names stay distinct entries, and their sizes add to 1 + 2 + 3 = 6.
    QCOMPARE(m_model->addPaths(paths), 3);
    QCOMPARE(m_model->totalSize(), 6);
    // Row 0 holds the 0xFF file. Its shown text equals the third path's text, since both show as
    // U+FFFD.
    QCOMPARE(m_model->data(m_model->index(0)).toString(), paths[2]);
    const std::unique_ptr<QMimeData> drag(m_model->mimeData({m_model->index(1)}));
    // A drag carries the exact native bytes of row 1's name.
    QCOMPARE(decodeUriList(drag.get()).paths, QList<QByteArray>{dir + "\xfe.txt"});

    const QString list = m_dir->filePath("odd.rvn");
    ListBoxFileCommands commands(*m_model);
    QVERIFY(commands.saveTo(list));
    // Saved lines carry each name's raw bytes.
    QVERIFY(
        test::readFile(list).endsWith("\r\n" + dir + "\xff.txt\r\n" + dir + "\xfe.txt\r\n" + dir + "\xef\xbf\xbd.txt"));
    QCOMPARE(commands.readFrom(list, false), 3);
    QCOMPARE(m_model->paths(), paths);
    QCOMPARE(m_model->totalSize(), 6);

    // Written before: the byte 0xE4 stood for the name "\xc3\xa4.gif".
    writeFile(m_dir->filePath("old.rvn"), dir + "\xe4.gif\r\n" + dir + "\xff.txt");
    // The 0xE4 line finds the file whose name is UTF-8 ä.gif. The 0xFF line still finds the file
    // named by that raw byte.
    QCOMPARE(commands.readFrom(m_dir->filePath("old.rvn"), false), 2);
    QCOMPARE(m_model->paths(), (QStringList{m_dir->filePath(QString::fromUtf8("\xc3\xa4.gif")), paths[0]}));
}

void TestCollectionFile::appendKeepsLoadEmpties()
{
    const QString a = m_dir->filePath("a.jpg");
    const QString b = m_dir->filePath("b c.png");
    writeFile(m_dir->filePath("b.rvn"), b.toUtf8());
    m_model->addPaths({a});
    ListBoxFileCommands commands(*m_model);
    // The first answer is empty, which cancels the dialog. The next two pick b.rvn.
    m_dialogs->fileAnswers = {{}, {m_dir->filePath("b.rvn")}, {m_dir->filePath("b.rvn")}};
    QCOMPARE(commands.AppendFromFile1Click(), -1); // cancelled
    QCOMPARE(m_model->paths(), QStringList({a}));
    QCOMPARE(commands.LoadFromFile1Click(), 1); // still replaces
    QCOMPARE(m_model->paths(), QStringList({b}));
    m_model->ClearListBox();
    m_model->addPaths({a});
    QCOMPARE(commands.AppendFromFile1Click(), 1);
    QCOMPARE(m_model->paths(), QStringList({a, b}));
}

void TestCollectionFile::badCollectionFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("added");
    // Multiplying by an odd number mod 256 cycles through every byte value, NUL, CR and LF
    // included.
    QByteArray junk(200000, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919 + 13) % 256);
    QTest::newRow("binary junk") << junk << 0;
    // The long line names no file. Only the line after it is added.
    QTest::newRow("100,000-character line") << (QByteArray(100000, 'q') + "\r\nA") << 1;
    // LF alone ends no line, so the whole text is one path that does not exist.
    QTest::newRow("LF-only ends") << QByteArray("A\nA\n") << 0;
    // /dev/null is added as well as a.jpg.
    QTest::newRow("special file") << QByteArray("/dev/null\r\nA") << 2;
}

void TestCollectionFile::badCollectionFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(int, added);
    data.replace("A", m_dir->filePath("a.jpg").toUtf8());
    writeFile(m_dir->filePath("bad.rvn"), data);
    ListBoxFileCommands commands(*m_model);
    QCOMPARE(commands.readFrom(m_dir->filePath("bad.rvn"), false), added);
    QCOMPARE(m_model->count(), added);
}

void TestCollectionFile::cannotOpenOrCreate()
{
    const QString a = m_dir->filePath("a.jpg");
    m_model->addPaths({a});
    ListBoxFileCommands commands(*m_model);

    const QString missing = m_dir->filePath("none.rvn");
    // -1 means nothing was read, and the list is left alone.
    QCOMPARE(commands.readFrom(missing, false), -1);
    QCOMPARE(m_dialogs->messages.last().text, "Cannot open " + missing + "!");
    QCOMPARE(m_dialogs->messages.last().kind, MsgKind::Error);
    QCOMPARE(m_model->paths(), QStringList({a})); // Load did not empty it

    // A pipe would block the reader: refused the same way.
    const QString fifo = m_dir->filePath("pipe.rvn");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(commands.readFrom(fifo, false), -1);
    QCOMPARE(m_model->count(), 1);

    const QString bad = m_dir->filePath("no/such/folder/x.rvn");
    QVERIFY(!commands.saveTo(bad));
    QCOMPARE(m_dialogs->messages.last().text, "Cannot create " + bad + "!");

    // A failed save keeps the earlier file whole (root ignores permissions).
    if (geteuid() == 0)
        return;
    const QString kept = m_dir->filePath("kept.rvn");
    writeFile(kept, "old");
    // The folder becomes read-only while kept.rvn itself stays writable. The save still fails, and
    // the old bytes survive, so the save does not write over the file in place.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(!commands.saveTo(kept));
    // Restores write access so cleanup can remove the folder.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile f(kept);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
}

QTEST_MAIN(TestCollectionFile)
#include "tst_collectionfile.moc"
