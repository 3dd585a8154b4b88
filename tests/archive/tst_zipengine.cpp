/*
 * Exercises LibZipEngine end to end against real files in temporary folders. Archives are built by
 * libzip through makeZip, by Info-ZIP's zip, or by the engine's own add, then listed, extracted,
 * updated or pruned, and checked byte for byte. Recorder stands in for the user: it answers
 * password and replace questions from preset values, can request an abort after a set number of
 * progress calls, and logs what the engine asked and skipped. Damage is made by patching raw
 * archive bytes with patch32 and patchBoth, so each changed header field sits at a fixed offset of
 * the ZIP format. Many cases compare tree() of a folder to show that failed or aborted runs leave
 * no stray temporary files, and external tools run only when haveTool finds them on the path.
 */
#include "cvnview/archive/ZipEngine.h"
#include "tests/support/TestSupport.h"

#include "ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

using namespace corvina;
using test::readFile;
using test::writeFile;

namespace {

// One entry of an archive made with libzip for a test.
struct Item : test::ZipItem {
    // Lets a test write an entry as a short brace list. Mode defaults to 0, encryption to none,
    // password to empty and time to 0, and the ZipItem member between password and time is always
    // left empty here.
    Item(QByteArray n, QByteArray d, quint32 mode = 0, zip_uint16_t em = ZIP_EM_NONE, QByteArray pw = {}, time_t t = 0)
        : ZipItem{std::move(n), std::move(d), mode, em, std::move(pw), {}, t}
    {
    }
};

using test::headerOf;
// Takes a list of Item, so calls such as makeZip(zip, {{"a", "a"}}) can rely on Item's defaults
// before handing the list to the shared fixture.
void makeZip(const QString &path, const QList<Item> &items)
{
    test::makeZip(path, items);
}

// Writes value little-endian over the four bytes starting at at, as ZIP header fields are stored;
// 0x12345678 becomes the bytes 78 56 34 12. The caller must ensure at + 3 lies inside zip.
void patch32(QByteArray &zip, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        zip[at + i] = char((value >> (8 * i)) & 0xff);
}

// Sets a field in both headers of an entry (local offset, central offset).
void patchBoth(QByteArray &zip, const QByteArray &name, int localField, int centralField, quint32 value)
{
    // Local and central headers keep separate copies of each field, and a reader may trust either
    // one, so a patch must hit both for the damage to be seen consistently.
    const qsizetype local = headerOf(zip, name, false);
    const qsizetype central = headerOf(zip, name, true);
    QVERIFY(local >= 0 && central >= 0);
    patch32(zip, local + localField, value);
    patch32(zip, central + centralField, value);
}

// A tool counts as present when QStandardPaths finds an executable of that name on the search
// path; callers skip their external check otherwise.
bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Returns the exit code of a normal exit, and -1 when the program does not finish within 60
// seconds or ends by a crash. Standard output is captured only when output is non-null, and only
// after the process has finished.
int runTool(const QString &program, const QStringList &args, const QString &cwd, QByteArray *output = nullptr)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every name below dir, relative, sorted: shows stray temporary files.
QStringList tree(const QString &dir)
{
    QStringList out;
    // Hidden and System are included so dot-named temporary files, FIFOs and sockets left behind
    // would show up, and NoDotAndDotDot keeps "." and ".." out of the comparison.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The answers a user would give, and what the engine asked and reported.
class Recorder : public ZipEvents {
public:
    // Each passwordQuery takes the front answer and answers Use; once the deque is empty it
    // answers Skip. For example, {"wrong", "secret"} gives two Use answers, and a third query is
    // skipped.
    std::deque<QString> passwords; // answered Use in turn; Skip when empty
    ZipReplaceAnswer replaceAnswer = ZipReplaceAnswer::Skip;
    // With -1, abortRequested never fires. With n >= 0, it fires once progressCalls exceeds n; for
    // example, 1 aborts from the second globalStatus call on.
    int abortAfterProgress = -1;
    int progressCalls = 0;
    QStringList passwordQueries;
    QList<QPair<QString, ZipSkipReason>> skips;
    QStringList statuses;

    // globalStatus only counts calls. The count is what abortRequested compares against, so a
    // subclass that overrides it without counting never triggers an abort.
    void globalStatus(int, int) override { ++progressCalls; }
    void status(const QString &path) override { statuses << path; }
    void skipping(const QString &name, ZipSkipReason reason) override { skips.append({name, reason}); }
    bool abortRequested() override { return abortAfterProgress >= 0 && progressCalls > abortAfterProgress; }
    ZipReplaceAnswer replace(const QString &) override { return replaceAnswer; }
    ZipPasswordAnswer passwordQuery(const QString &entry, QString &password) override
    {
        passwordQueries << entry;
        if (passwords.empty())
            return ZipPasswordAnswer::Skip;
        password = passwords.front();
        passwords.pop_front();
        return ZipPasswordAnswer::Use;
    }
};

// Fills only archive, target and password. Every other field keeps its default, and the tests
// below rely on those defaults to extract every entry with the default replace rule.
ZipExtractRequest extractAll(const QString &archive, const QString &target, const QString &password = {})
{
    ZipExtractRequest r;
    r.archive = archive;
    r.targetDir = target;
    r.password = password;
    return r;
}

// Repeats one sentence and cuts to exactly size bytes. The output depends only on size, so tests
// can rebuild the expected content with a second call, and the repetition makes deflate shrink it
// far below a quarter of its size.
QByteArray compressible(qsizetype size)
{
    QByteArray data;
    data.reserve(size);
    while (data.size() < size)
        data += "Corvina packs this line again and again. ";
    data.truncate(size);
    return data;
}

// A xorshift generator with a fixed seed, so the same size always yields the same bytes. The
// output barely compresses, which makes archive writes of a few MiB take several progress steps.
QByteArray noise(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    return data;
}

} // namespace

// Each slot is one QtTest case; a slot ending in _data feeds rows to the slot of the same name
// without that suffix.
class TestZipEngine : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void namesAreDecodedByGuess_data();
    void namesAreDecodedByGuess();
    void infoZipArchivesWithPassword();
    void wrongPasswordPassingTheCheckByte();
    void aesFromLibzip_data();
    void aesFromLibzip();
    void abortKeepsArchiveByteForByte();
    void sourceVanishingMidWrite();
    void commentKeptUnlessGiven();
    void updateAndFreshenAllowForDosTime();
    void refusedBeforeWriting();
    void sourcesNeverOpenedOrUnreadableAreSkipped();
    void baseDirOnlyDecidesStoredNames();
    void archiveThroughLinkRewrittenAtRealPath();
    void moveFilesDeletesStoredSourcesOnly();
    void selectionActsOnExactEntries();
    void deletingEveryEntry();
    void hostileNames_data();
    void hostileNames();
    void linksStayInside();
    void replaceRulesAndTypeConflicts();
    void damagedArchives_data();
    void damagedArchives();
    void crcErrorOnPlainEntry();
    void bombs();
    void modesAndTimesRestored();
    void extractUpdateAndFreshen();
    void abortDuringExtraction();
    void zip64ManyEntries();
    void zip64EntryOver4GiB();
};

void TestZipEngine::roundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("password");

    QTest::newRow("ascii") << QByteArray("docs/a.txt") << QString();
    // Names are raw bytes. The last row is deliberately not valid UTF-8, to show the stored name
    // comes back byte for byte.
    QTest::newRow("utf-8") << QByteArray("dossier/\xc3\xa9t\xc3\xa9.txt") << QString();
    QTest::newRow("ascii, password") << QByteArray("docs/a.txt") << QStringLiteral("secret");
    QTest::newRow("utf-8, non-ascii password") << QByteArray("d/\xc3\xbc.txt") << QStringLiteral("p\u00e4ss");
    QTest::newRow("not utf-8") << QByteArray("d/bad\xff.txt") << QString();
}

// Ours in unzip, and back through our own extraction; a stored extension
// stays uncompressed.
void TestZipEngine::roundTrip()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, password);
    QTemporaryDir dir;
    // The path is kept as bytes from here on, so the invalid UTF-8 row can be created and later
    // removed under its exact name.
    const QByteArray src = QFile::encodeName(dir.path()) + "/src/";
    const QByteArray data = compressible(100000);
    // Creates only the parent folder of the entry; for "docs/a.txt" that is src/docs.
    QDir().mkpath(QFile::decodeName(src + name.left(name.lastIndexOf('/'))));
    {
        // By bytes: Qt would turn a name that is not UTF-8 into another name.
        const int fd = ::open((src + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
        ::close(fd);
    }
    // QTemporaryDir removes by QString, which cannot name it.
    const auto cleanup = qScopeGuard([&] { ::unlink((src + name).constData()); });
    // inner.zip holds highly compressible text. If it still ends up stored, the stored/deflated
    // choice must come from its extension, not its content.
    writeFile(QFile::decodeName(src) + QStringLiteral("inner.zip"), compressible(5000));

    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = dir.filePath(QStringLiteral("out.zip"));
    add.baseDir = QFile::decodeName(src);
    // Adds the top folder of the entry (for "docs/a.txt", just "docs") plus inner.zip. The listing
    // below shows the folder yields no entry of its own: only the file and inner.zip, hence
    // processed == 2.
    add.files = {QFile::decodeName(name.left(name.indexOf('/'))), QStringLiteral("inner.zip")};
    add.password = password;
    const ZipRunResult written = engine.add(add, events);
    QCOMPARE(written.code, ZipResult::Ok);
    QCOMPARE(written.processed, 2);
    QVERIFY(events.progressCalls > 0);

    const ZipListing listing = engine.list(add.archive);
    QCOMPARE(listing.code, ZipResult::Ok);
    QCOMPARE(listing.entries.size(), 2);
    QCOMPARE(listing.entries[0].rawName, name);
    QCOMPARE(listing.entries[0].encrypted, !password.isEmpty());
    // compressible(100000) must deflate to under 25000 bytes. Stored inner.zip has packed >=
    // unpacked, since even encryption only adds a header.
    QVERIFY(listing.entries[0].packedSize < listing.entries[0].size / 4);
    QVERIFY(listing.entries[1].packedSize >= listing.entries[1].size); // stored

    if (haveTool("unzip")) {
        QStringList args{QStringLiteral("-t")};
        if (!password.isEmpty())
            args << QStringLiteral("-P") << password;
        args << add.archive;
        QCOMPARE(runTool(QStringLiteral("unzip"), args, dir.path()), 0);
    } else {
        qWarning("unzip not installed: the check by unzip is skipped");
    }

    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const ZipRunResult extracted = engine.extract(extractAll(add.archive, out, password), events);
    QCOMPARE(extracted.code, ZipResult::Ok);
    QCOMPARE(extracted.processed, 2);
    // The password given in the request must serve every entry without a single question.
    QVERIFY(events.passwordQueries.isEmpty());
    // Reads back through the decoded name from the listing, not the raw bytes, because that is the
    // name the extraction writes under.
    QCOMPARE(readFile(out + QLatin1Char('/') + listing.entries[0].name), data);
}

void TestZipEngine::namesAreDecodedByGuess_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("shown");

    QTest::newRow("utf-8") << QByteArray("\xc3\xbc.txt") << QStringLiteral("\u00fc.txt");
    // Bytes that are not valid UTF-8 are decoded as CP437, per the expected strings in these rows.
    // rawName must still return the stored bytes untouched.
    QTest::newRow("cp437") << QByteArray("\x81"
                                         "ber.txt")
                           << QStringLiteral("\u00fcber.txt");
    QTest::newRow("cp437 box drawing") << QByteArray("\xc9\xcd.txt") << QStringLiteral("\u2554\u2550.txt");
}

void TestZipEngine::namesAreDecodedByGuess()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("n.zip"));
    makeZip(zip, {{raw, "x"}});
    LibZipEngine engine;
    const ZipListing listing = engine.list(zip);
    QCOMPARE(listing.code, ZipResult::Ok);
    QCOMPARE(listing.entries.value(0).name, shown);
    QCOMPARE(listing.entries.value(0).rawName, raw);
    Recorder events;
    QCOMPARE(engine.extract(extractAll(zip, dir.path()), events).code, ZipResult::Ok);
    // The extracted file must carry the decoded name, not the raw bytes.
    QCOMPARE(readFile(dir.filePath(shown)), QByteArray("x"));
}

// Asked again after a wrong password; the accepted one serves the next entry.
void TestZipEngine::infoZipArchivesWithPassword()
{
    if (!haveTool("zip"))
        QSKIP("zip not installed");
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/sub"));
    writeFile(src + QStringLiteral("/one.txt"), compressible(3000));
    writeFile(src + QStringLiteral("/sub/two.bin"), noise(3000));
    const QString zip = dir.filePath(QStringLiteral("info.zip"));
    // zip -r from inside src stores one.txt and sub/two.bin with relative names, both under
    // traditional encryption with the password "secret".
    QCOMPARE(runTool(QStringLiteral("zip"),
                     {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("secret"), zip,
                      QStringLiteral(".")},
                     src),
             0);

    LibZipEngine engine;
    Recorder events;
    events.passwords = {QStringLiteral("wrong"), QStringLiteral("secret")};
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const ZipRunResult r = engine.extract(extractAll(zip, out), events);
    QCOMPARE(r.code, ZipResult::Ok);
    // The first entry triggers "wrong", and then "secret" on the retry. The second entry reuses
    // the accepted password without a question.
    QCOMPARE(events.passwordQueries.size(), 2); // both for the first entry
    QCOMPARE(readFile(out + QStringLiteral("/one.txt")), compressible(3000));
    QCOMPARE(readFile(out + QStringLiteral("/sub/two.bin")), noise(3000));
    // No partial or temporary file from the wrong attempt remains.
    QCOMPARE(tree(out), (QStringList{QStringLiteral("one.txt"), QStringLiteral("sub"), QStringLiteral("sub/two.bin")}));
}

// Traditional encryption lets one wrong password in 256 through its check;
// the data then fails, and the user is asked again instead of given garbage.
void TestZipEngine::wrongPasswordPassingTheCheckByte()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("t.zip"));
    // Traditional PKWARE encryption with "secret". The 20000 bytes give the deflated stream enough
    // data for a wrong key to fail its checks.
    makeZip(zip, {{"a.txt", compressible(20000), 0, ZIP_EM_TRAD_PKWARE, "secret"}});
    QString impostor;
    {
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &err);
        QVERIFY(za);
        // Tries "guess0", "guess1" and so on until libzip opens the entry, meaning the candidate
        // passed the one-byte header check. At about one in 256 this normally ends long before
        // 100000 tries.
        for (int i = 0; i < 100000 && impostor.isEmpty(); ++i) {
            const QByteArray candidate = "guess" + QByteArray::number(i);
            if (zip_file_t *f = zip_fopen_index_encrypted(za, 0, 0, candidate.constData())) {
                zip_fclose(f);
                impostor = QString::fromLatin1(candidate);
            }
        }
        zip_discard(za);
    }
    QVERIFY(!impostor.isEmpty());
    LibZipEngine engine;
    Recorder events;
    events.passwords = {impostor, QStringLiteral("secret")};
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // The impostor is accepted at open time but must fail on the data. The engine then asks again,
    // gets "secret" and extracts correctly.
    QCOMPARE(engine.extract(extractAll(zip, out), events).code, ZipResult::Ok);
    QCOMPARE(events.passwordQueries.size(), 2);
    QCOMPARE(readFile(out + QStringLiteral("/a.txt")), compressible(20000));
    // The garbage produced by the impostor key must not be left behind under any name.
    QCOMPARE(tree(out), QStringList{QStringLiteral("a.txt")});
}

void TestZipEngine::aesFromLibzip_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("AES-128") << int(ZIP_EM_AES_128);
    QTest::newRow("AES-192") << int(ZIP_EM_AES_192);
    QTest::newRow("AES-256") << int(ZIP_EM_AES_256);
}

void TestZipEngine::aesFromLibzip()
{
    QFETCH(int, method);
    // The second argument asks whether libzip can encode, not only decode, this method; makeZip
    // needs to write it.
    if (!zip_encryption_method_supported(zip_uint16_t(method), 1))
        QSKIP("this libzip writes no AES");
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("aes.zip"));
    // The password is stored as UTF-8 bytes. The second extraction passes it as a QString, so the
    // engine must encode passwords as UTF-8 for the key to match.
    makeZip(zip, {{"a.txt", compressible(4000), 0, zip_uint16_t(method), "k\xc3\xa9y"}});
    LibZipEngine engine;
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    Recorder refused; // wrong password, then skipped: nothing written
    refused.passwords = {QStringLiteral("key")};
    const ZipRunResult skipped = engine.extract(extractAll(zip, out), refused);
    QCOMPARE(skipped.code, ZipResult::FilesSkipped);
    // The first query gets "key" and fails, and the second gets Skip from the empty deque. That
    // makes two queries and one skipped file.
    QCOMPARE(refused.passwordQueries.size(), 2);
    QVERIFY(tree(out).isEmpty());

    Recorder events;
    QCOMPARE(engine.extract(extractAll(zip, out, QStringLiteral("k\u00e9y")), events).code, ZipResult::Ok);
    QCOMPARE(readFile(out + QStringLiteral("/a.txt")), compressible(4000));
}

void TestZipEngine::abortKeepsArchiveByteForByte()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("keep.zip"));
    makeZip(zip, {{"old.txt", "old"}});
    const QByteArray before = readFile(zip);
    // Eight MiB of noise means the write reports progress more than twice, so the abort after the
    // second call lands mid-write.
    writeFile(dir.filePath(QStringLiteral("big.bin")), noise(8 << 20));

    LibZipEngine engine;
    Recorder events;
    events.abortAfterProgress = 1;
    ZipAddRequest add;
    add.archive = zip;
    add.baseDir = dir.path();
    add.files = {QStringLiteral("big.bin")};
    add.comment = QStringLiteral("not kept either");
    QCOMPARE(engine.add(add, events).code, ZipResult::Aborted);
    // Neither the new entry nor the new comment reached the archive, which stays identical byte
    // for byte.
    QCOMPARE(readFile(zip), before);
    QCOMPARE(tree(dir.path()), (QStringList{QStringLiteral("big.bin"), QStringLiteral("keep.zip")}));
}

void TestZipEngine::sourceVanishingMidWrite()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("v.zip"));
    makeZip(zip, {{"old.txt", "old"}});
    const QByteArray before = readFile(zip);
    writeFile(dir.filePath(QStringLiteral("a.bin")), noise(1 << 20));
    writeFile(dir.filePath(QStringLiteral("b.bin")), noise(1 << 20));

    class Vanishing : public Recorder {
    public:
        QString victim;
        // Deletes b.bin at every progress report and never counts calls, so no abort is requested.
        // The write must instead fail when it reaches the missing source.
        void globalStatus(int, int) override { QFile::remove(victim); }
    } events;
    events.victim = dir.filePath(QStringLiteral("b.bin"));
    LibZipEngine engine;
    ZipAddRequest add;
    add.archive = zip;
    add.baseDir = dir.path();
    add.files = {QStringLiteral("a.bin"), QStringLiteral("b.bin")};
    const int code = engine.add(add, events).code;
    // The engine's result codes from 100 up are treated here as failures. The archive must be
    // unchanged and no temporary file may remain.
    QVERIFY2(code >= 100, qPrintable(QString::number(code)));
    QCOMPARE(readFile(zip), before);
    QCOMPARE(tree(dir.path()), (QStringList{QStringLiteral("a.bin"), QStringLiteral("v.zip")}));
}

void TestZipEngine::commentKeptUnlessGiven()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("c.zip"));
    writeFile(dir.filePath(QStringLiteral("a")), "a");
    writeFile(dir.filePath(QStringLiteral("b")), "b");
    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = zip;
    add.baseDir = dir.path();
    add.files = {QStringLiteral("a")};
    add.comment = QStringLiteral("first \u00e9");
    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);

    // Opens the archive read-only and returns its comment decoded as UTF-8, or empty when the
    // archive or comment is missing. zip_discard closes without writing anything back.
    auto comment = [&] {
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &err);
        int len = 0;
        const char *c = za ? zip_get_archive_comment(za, &len, 0) : nullptr;
        const QString text = c ? QString::fromUtf8(c, len) : QString();
        if (za)
            zip_discard(za);
        return text;
    };
    QCOMPARE(comment(), QStringLiteral("first \u00e9"));
    add.files = {QStringLiteral("b")};
    // An empty comment in the request means keep the existing one, not erase it.
    add.comment.clear();
    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);
    QCOMPARE(comment(), QStringLiteral("first \u00e9"));
    add.comment = QStringLiteral("second");
    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);
    QCOMPARE(comment(), QStringLiteral("second"));
}

void TestZipEngine::updateAndFreshenAllowForDosTime()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("u.zip"));
    // DOS timestamps count seconds in steps of two, so an even second survives storage exactly.
    const time_t t = 1700000000; // an even second
    makeZip(zip, {{"a.txt", "old", 0, ZIP_EM_NONE, {}, t}});
    auto stamped = [&](const char *name, const QByteArray &data, time_t mtime) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeFile(path, data);
        const utimbuf times{mtime, mtime};
        QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
    };
    auto contentOfA = [&] {
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &err);
        zip_file_t *f = zip_fopen(za, "a.txt", 0);
        char buf[16] = {};
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        zip_fclose(f);
        const zip_int64_t count = zip_get_num_entries(za, 0);
        zip_discard(za);
        return qMakePair(QByteArray(buf, int(n)), count);
    };
    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = zip;
    add.baseDir = dir.path();
    add.files = {QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    stamped("b.txt", "b", t);

    add.mode = ZipAddMode::Freshen; // within the 2-second step: unchanged, b not added
    // a.txt is newer by only one second, which is within the 2-second step. Freshen must treat it
    // as unchanged, and Freshen never adds b.txt, so the entry count stays 1.
    stamped("a.txt", "new", t + 1);
    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);
    QCOMPARE(contentOfA(), qMakePair(QByteArray("old"), zip_int64_t(1)));

    // Four seconds newer is past the step, so Freshen replaces the content and still adds nothing.
    stamped("a.txt", "new", t + 4);
    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);
    QCOMPARE(contentOfA(), qMakePair(QByteArray("new"), zip_int64_t(1)));

    add.mode = ZipAddMode::Update; // adds b; a unchanged since
    // Update adds b.txt, which is missing from the archive. a.txt now matches its entry, so only
    // one file is processed and the count becomes 2.
    QCOMPARE(engine.add(add, events).processed, 1);
    QCOMPARE(contentOfA(), qMakePair(QByteArray("new"), zip_int64_t(2)));
}

void TestZipEngine::refusedBeforeWriting()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("a")), "a");
    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = dir.filePath(QStringLiteral("r.zip"));
    add.baseDir = dir.path();
    add.files = {QStringLiteral("a")};
    add.spanDisks = true;
    // Both refusals must come before any file is created: the last check shows r.zip never
    // appeared.
    QCOMPARE(engine.add(add, events).code, ZipResult::CantSpan);
    add.spanDisks = false;
    add.mode = ZipAddMode::Freshen;
    QCOMPARE(engine.add(add, events).code, ZipResult::NoZipToUpdate);
    QVERIFY(!QFile::exists(add.archive));
}

// A FIFO would block an open forever; the archive inside the tree must not
// swallow itself.
void TestZipEngine::sourcesNeverOpenedOrUnreadableAreSkipped()
{
    QTemporaryDir dir;
    const QString src = dir.path();
    writeFile(src + QStringLiteral("/ok.txt"), "ok");
    writeFile(src + QStringLiteral("/.hidden"), "h");
    // Seven candidates surround ok.txt: a dot file, a FIFO, a bound Unix socket, a file with no
    // permissions, a dangling link, the archive itself inside the tree, and /dev/null.
    QCOMPARE(::mkfifo(QFile::encodeName(src + QStringLiteral("/fifo")).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(src + QStringLiteral("/sock"));
    QVERIFY(size_t(sockPath.size()) < sizeof addr.sun_path);
    memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    QCOMPARE(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    writeFile(src + QStringLiteral("/locked.txt"), "x");
    QFile::setPermissions(src + QStringLiteral("/locked.txt"), {});
    QVERIFY(QFile::link(src + QStringLiteral("/vanished"), src + QStringLiteral("/gone")));
    // Root can read locked.txt despite its empty permissions, so it is stored there and one fewer
    // skip is counted.
    const bool rootReadsAll = ::geteuid() == 0;
    const QString zip = src + QStringLiteral("/self.zip");
    makeZip(zip, {{"first", "1"}});

    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = zip;
    // BaseDir is the parent of src, so stored names start with src's own folder name.
    add.baseDir = QFileInfo(src).path();
    add.files = {src, QStringLiteral("/dev/null")};
    const ZipRunResult r = engine.add(add, events);
    ::close(sock);
    // Five skips (four under root), while six or seven candidates are left out: the rest are
    // dropped without counting as skips. Only "first" and ok.txt (plus locked.txt under root) end
    // up in the archive.
    QCOMPARE(r.skipped, rootReadsAll ? 4 : 5);
    QCOMPARE(r.code, ZipResult::FilesSkipped);
    QStringList names;
    for (const ZipEntry &e : engine.list(zip).entries)
        names << e.name;
    const QString top = QFileInfo(src).fileName();
    QStringList expected{QStringLiteral("first"), top + QStringLiteral("/ok.txt")};
    if (rootReadsAll)
        expected.insert(1, top + QStringLiteral("/locked.txt"));
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
}

// Sources are read by their full path whatever the current folder; a file
// outside BaseDir keeps its path without the leading "/".
void TestZipEngine::baseDirOnlyDecidesStoredNames()
{
    QTemporaryDir dir;
    for (const char *sub : {"base", "cwd", "other"})
        QDir(dir.path()).mkdir(QString::fromLatin1(sub));
    writeFile(dir.filePath(QStringLiteral("base/in.txt")), "base");
    writeFile(dir.filePath(QStringLiteral("cwd/in.txt")), "cwd");
    writeFile(dir.filePath(QStringLiteral("other/out.txt")), "out");
    const QString oldCwd = QDir::currentPath();
    // The current folder holds its own in.txt with different content, to show relative names
    // resolve against BaseDir and not against the current folder.
    QDir::setCurrent(dir.filePath(QStringLiteral("cwd")));
    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = dir.filePath(QStringLiteral("b.zip"));
    add.baseDir = dir.filePath(QStringLiteral("base"));
    add.files = {QStringLiteral("in.txt"), dir.filePath(QStringLiteral("other/out.txt"))};
    const ZipRunResult r = engine.add(add, events);
    // Restored before any check, because a failing QCOMPARE returns at once and would otherwise
    // leave the process in the wrong folder.
    QDir::setCurrent(oldCwd);
    QCOMPARE(r.code, ZipResult::Ok);
    const ZipListing listing = engine.list(add.archive);
    QCOMPARE(listing.entries.size(), 2);
    QCOMPARE(listing.entries[0].name, QStringLiteral("in.txt"));
    // "base" is 4 bytes and "cwd" is 3, so the size alone tells which in.txt was read.
    QCOMPARE(listing.entries[0].size, quint64(4)); // "base", not "cwd"
    // The outside file keeps its absolute path with only the leading "/" removed; mid(1) drops
    // that slash from dir's path.
    QCOMPARE(listing.entries[1].name, dir.filePath(QStringLiteral("other/out.txt")).mid(1));
}

void TestZipEngine::archiveThroughLinkRewrittenAtRealPath()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("store/real.zip"));
    QDir().mkpath(dir.filePath(QStringLiteral("store")));
    makeZip(real, {{"first", "1"}});
    const QString link = dir.filePath(QStringLiteral("link.zip"));
    QVERIFY(QFile::link(real, link));
    writeFile(dir.filePath(QStringLiteral("second")), "2");
    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = link;
    add.baseDir = dir.path();
    add.files = {QStringLiteral("second")};
    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);
    // The link itself must still be a link: the new archive replaced real.zip at its target, not
    // the link.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(engine.list(real).entries.size(), 2);
    // No temporary file is left beside real.zip in its own folder.
    QCOMPARE(tree(dir.filePath(QStringLiteral("store"))), QStringList{QStringLiteral("real.zip")});
}

void TestZipEngine::moveFilesDeletesStoredSourcesOnly()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("m"));
    writeFile(dir.filePath(QStringLiteral("m/a.txt")), "a");
    writeFile(dir.filePath(QStringLiteral("m/.h")), "h");
    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = dir.filePath(QStringLiteral("m.zip"));
    add.baseDir = dir.path();
    add.files = {QStringLiteral("m")};
    add.moveFiles = true;

    // A failed write removes nothing.
    QDir().mkpath(dir.filePath(QStringLiteral("m.zip/x")));
    QVERIFY(engine.add(add, events).code >= 100);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("m/a.txt"))));
    QDir(dir.filePath(QStringLiteral("m.zip"))).removeRecursively();

    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("m/a.txt"))));
    // The engine left the dot file out of the archive, and with moveFiles only files actually
    // stored are deleted.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("m/.h")))); // not stored, not removed
}

// Names with wildcards and duplicate names: exactly the entries chosen.
void TestZipEngine::selectionActsOnExactEntries()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("s.zip"));
    // "a*.txt" is a literal name that would match "ab.txt" as a pattern. The rename below gives
    // two entries the name dupA: since "dupB" has the same length, the raw replace renames both
    // headers without shifting offsets.
    makeZip(zip, {{"a*.txt", "star"}, {"ab.txt", "ab"}, {"dupA", "first"}, {"dupB", "second"}});
    QByteArray bytes = readFile(zip);
    bytes.replace("dupB", "dupA");
    writeFile(zip, bytes);

    LibZipEngine engine;
    Recorder events;
    ZipListing listing = engine.list(zip);
    QCOMPARE(listing.entries.size(), 4);
    QCOMPARE(listing.entries[3].name, QStringLiteral("dupA"));

    ZipExtractRequest ex = extractAll(zip, dir.filePath(QStringLiteral("out")));
    QDir().mkpath(ex.targetDir);
    // Entries are picked by index and name together. Index 3 is the second dupA, whose content is
    // "second".
    ex.selected = QList<ZipEntryRef>{{0, "a*.txt"}, {3, "dupA"}};
    ex.expected = listing.stamp;
    QCOMPARE(engine.extract(ex, events).code, ZipResult::Ok);
    // ab.txt is not extracted, so "a*.txt" was never treated as a pattern.
    QCOMPARE(tree(ex.targetDir), (QStringList{QStringLiteral("a*.txt"), QStringLiteral("dupA")}));
    QCOMPARE(readFile(ex.targetDir + QStringLiteral("/dupA")), QByteArray("second"));

    // A name that no longer sits at its index: nothing done.
    ex.selected = QList<ZipEntryRef>{{1, "a*.txt"}};
    QCOMPARE(engine.extract(ex, events).code, ZipResult::ArchiveChanged);
    ZipDeleteRequest del{zip, {{1, "a*.txt"}}, listing.stamp};
    QCOMPARE(engine.remove(del, events).code, ZipResult::ArchiveChanged);
    QCOMPARE(readFile(zip), bytes);

    // Removes the literal a*.txt and the first dupA at index 2, leaving ab.txt and the dupA
    // holding "second".
    del.selected = {{0, "a*.txt"}, {2, "dupA"}};
    const ZipRunResult r = engine.remove(del, events);
    QCOMPARE(r.code, ZipResult::Ok);
    QCOMPARE(r.processed, 2);
    listing = engine.list(zip);
    QCOMPARE(listing.entries.size(), 2);
    QCOMPARE(listing.entries[0].name, QStringLiteral("ab.txt"));
    QCOMPARE(listing.entries[1].size, quint64(6)); // "second" stayed

    // The file changed since that listing: refused, not acted on.
    ZipListing stale = listing;
    writeFile(dir.filePath(QStringLiteral("other")), "x");
    ZipAddRequest add;
    add.archive = zip;
    add.baseDir = dir.path();
    add.files = {QStringLiteral("other")};
    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);
    del = {zip, {{0, "ab.txt"}}, stale.stamp};
    QCOMPARE(engine.remove(del, events).code, ZipResult::ArchiveChanged);
    QCOMPARE(engine.list(zip).entries.size(), 3);
}

void TestZipEngine::deletingEveryEntry()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("e.zip"));
    makeZip(zip, {{"a", "a"}, {"b", "b"}});
    LibZipEngine engine;
    Recorder events;
    const ZipListing listing = engine.list(zip);
    // Selecting both entries leaves the archive empty. The engine reports EmptyZip and deletes the
    // file instead of writing an archive with no entries.
    const ZipRunResult r = engine.remove({zip, {{0, "a"}, {1, "b"}}, listing.stamp}, events);
    QCOMPARE(r.code, ZipResult::EmptyZip);
    QVERIFY(!QFile::exists(zip));
    QCOMPARE(zipResultMessage(QStringLiteral("Deletion"), r.code, 0, 0).text,
             QStringLiteral("Warning: empty zip file."));
}

void TestZipEngine::hostileNames_data()
{
    QTest::addColumn<QByteArray>("name");
    // The target is two levels deep (t/u), so a "../x" that escaped would land in t and show up in
    // tree().
    QTest::addColumn<QString>("landsAt"); // empty: skipped

    QTest::newRow("../x") << QByteArray("../x") << QString();
    QTest::newRow("a/../../x") << QByteArray("a/../../x") << QString();
    QTest::newRow("..\\x") << QByteArray("..\\x") << QString();
    QTest::newRow("a\\..\\..\\x") << QByteArray("a\\..\\..\\x") << QString();
    QTest::newRow("/tmp/x") << QByteArray("/tmp/x") << QStringLiteral("tmp/x");
    QTest::newRow("drive") << QByteArray("C:\\w\\x") << QStringLiteral("w/x");
    // Leading slashes and drive prefixes are stripped, backslashes act as separators, and "."
    // parts and empty parts are dropped. "./a//./x" lands at a/x.
    QTest::newRow("dot parts") << QByteArray("./a//./x") << QStringLiteral("a/x");
}

void TestZipEngine::hostileNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, landsAt);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("h.zip"));
    makeZip(zip, {{name, "payload"}});
    const QString target = dir.filePath(QStringLiteral("t/u"));
    QDir().mkpath(target);
    LibZipEngine engine;
    Recorder events;
    const ZipRunResult r = engine.extract(extractAll(zip, target), events);
    if (landsAt.isEmpty()) {
        QCOMPARE(r.code, ZipResult::FilesSkipped);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(events.skips.value(0).second, ZipSkipReason::UnsafeName);
        // Nothing was written outside or inside the target: only the archive and the two target
        // folders exist.
        QCOMPARE(tree(dir.path()), (QStringList{QStringLiteral("h.zip"), QStringLiteral("t"), QStringLiteral("t/u")}));
    } else {
        QCOMPARE(r.code, ZipResult::Ok);
        QCOMPARE(readFile(target + QLatin1Char('/') + landsAt), QByteArray("payload"));
    }
}

// A link is made only when it points inside; nothing goes through a link,
// not even one already below the target.
void TestZipEngine::linksStayInside()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("l.zip"));
    // A Unix mode with the link type bit marks the entry as a symbolic link whose data is the link
    // target.
    const quint32 link = S_IFLNK | 0777;
    makeZip(zip,
            {{"esc", "../outside", link},
             {"esc/f", "through"},
             {"abs", "/etc", link},
             {"pre/g", "through"},
             {"sub/file", "inside"},
             {"ok", "sub/file", link}});
    const QString target = dir.filePath(QStringLiteral("t"));
    QDir().mkpath(target);
    QDir().mkpath(dir.filePath(QStringLiteral("outside")));
    // An existing link inside the target points at the outside folder. "pre/g" must not be written
    // through it even though the link was not made by this extraction.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), target + QStringLiteral("/pre")));
    LibZipEngine engine;
    Recorder events;
    const ZipRunResult r = engine.extract(extractAll(zip, target), events);
    QCOMPARE(r.code, ZipResult::FilesSkipped);
    // The three skips are esc (points to ../outside), abs (points to /etc) and pre/g (would go
    // through the existing link).
    QCOMPARE(r.skipped, 3);
    for (const auto &skip : events.skips)
        QCOMPARE(skip.second, ZipSkipReason::UnsafeLink);
    QVERIFY(tree(dir.filePath(QStringLiteral("outside"))).isEmpty());
    // symLinkTarget resolves to an absolute path; "ok" must point at sub/file inside the target.
    QCOMPARE(QFileInfo(target + QStringLiteral("/ok")).symLinkTarget(), target + QStringLiteral("/sub/file"));
    // With the esc link refused, esc/f creates esc as an ordinary folder holding the file.
    QCOMPARE(readFile(target + QStringLiteral("/esc/f")), QByteArray("through")); // a plain folder
}

void TestZipEngine::replaceRulesAndTypeConflicts()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("d.zip"));
    // "folder" is a file entry meeting an existing folder, and "file/" is a folder entry meeting
    // an existing file. After the raw rename, dupA appears twice with "first" then "second".
    makeZip(zip, {{"dupA", "first"}, {"dupB", "second"}, {"folder", "file"}, {"file/", {}}});
    QByteArray bytes = readFile(zip);
    bytes.replace("dupB", "dupA");
    writeFile(zip, bytes);
    LibZipEngine engine;

    struct Case {
        ZipOverwrite overwrite;
        ZipReplaceAnswer answer;
        QByteArray expected;
        int skipped;
    };
    // Ask defers to the Recorder's answer. Never and Always ignore it, so Never keeps "first" even
    // with ReplaceAll, and Always takes "second" even with Skip.
    const Case cases[] = {
        {ZipOverwrite::Ask, ZipReplaceAnswer::Skip, "first", 1},
        {ZipOverwrite::Ask, ZipReplaceAnswer::ReplaceAll, "second", 0},
        {ZipOverwrite::Never, ZipReplaceAnswer::ReplaceAll, "first", 1},
        {ZipOverwrite::Always, ZipReplaceAnswer::Skip, "second", 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString target = dir.filePath(QStringLiteral("t%1").arg(n++));
        QDir().mkpath(target + QStringLiteral("/folder"));
        writeFile(target + QStringLiteral("/file"), "kept");
        Recorder events;
        events.replaceAnswer = c.answer;
        ZipExtractRequest ex = extractAll(zip, target);
        ex.overwrite = c.overwrite;
        const ZipRunResult r = engine.extract(ex, events);
        QCOMPARE(readFile(target + QStringLiteral("/dupA")), c.expected);
        // Both type conflicts are always skipped, whatever the rule, adding two to the dupA
        // outcome.
        QCOMPARE(r.skipped, c.skipped + 2); // the folder and the file never swap
        QVERIFY(QFileInfo(target + QStringLiteral("/folder")).isDir());
        QCOMPARE(readFile(target + QStringLiteral("/file")), QByteArray("kept"));
        // Only dupA, file and folder exist: nothing was renamed aside or left half-written.
        QCOMPARE(tree(target).size(), 3);
    }

    Recorder aborting;
    aborting.replaceAnswer = ZipReplaceAnswer::Abort;
    // t0 still holds dupA = "first" from the first case. The replace question for the first dupA
    // gets Abort, so the run stops with the file untouched.
    const QString target = dir.filePath(QStringLiteral("t0"));
    QCOMPARE(engine.extract(extractAll(zip, target), aborting).code, ZipResult::Aborted);
    QCOMPARE(readFile(target + QStringLiteral("/dupA")), QByteArray("first"));
}

void TestZipEngine::damagedArchives_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("listCode"); // -1: any code of 100 or more

    QByteArray good;
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath(QStringLiteral("g.zip"));
        makeZip(zip, {{"a.txt", compressible(20000)}, {"b.bin", noise(20000)}});
        good = readFile(zip);
    }
    QTest::newRow("zero bytes") << QByteArray() << int(ZipResult::NoZip);
    QTest::newRow("text named .zip") << QByteArray("just some text\n") << int(ZipResult::NoZip);
    // Cuts that leave 10 bytes, half the archive, or lose the end record's last 30 or 10 bytes
    // must each fail with some error code, not a specific one.
    for (const qsizetype cut : {qsizetype(10), good.size() / 2, good.size() - 30, good.size() - 10})
        QTest::addRow("cut at %lld", qlonglong(cut)) << good.left(cut) << -1;
    QByteArray inflated = good; // the directory claims more entries than it holds
    const qsizetype eocd = inflated.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The end record stores entries on this disk at offset 8 and total entries at offset 10, both
    // 16-bit little-endian. The true count of 2 has a zero high byte, so writing the low byte
    // alone sets each count to 5.
    inflated[eocd + 8] = 5;
    inflated[eocd + 10] = 5;
    QTest::newRow("entry count too high") << inflated << -1;
    QByteArray split = good; // "this disk" not 0: one part of a split set
    // Offsets 4 and 6 are the number of this disk and of the disk where the central directory
    // starts; non-zero marks one part of a split set.
    split[eocd + 4] = 2;
    split[eocd + 6] = 2;
    QTest::newRow("split set") << split << int(ZipResult::CantSpan);
}

// A clear code, no crash, nothing left in the target.
void TestZipEngine::damagedArchives()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, listCode);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("bad.zip"));
    writeFile(zip, bytes);
    LibZipEngine engine;
    const ZipListing listing = engine.list(zip);
    if (listCode >= 0)
        QCOMPARE(listing.code, listCode);
    else
        QVERIFY2(listing.code >= 100, qPrintable(QString::number(listing.code)));
    const QString target = dir.filePath(QStringLiteral("t"));
    QDir().mkpath(target);
    Recorder events;
    const ZipRunResult r = engine.extract(extractAll(zip, target), events);
    // Extraction may fail outright or skip entries, but must never report plain success.
    QVERIFY(r.code >= 100 || r.code == ZipResult::FilesSkipped);
    // A leftover name starting with "." would be a hidden temporary file from an interrupted
    // write.
    for (const QString &name : tree(target))
        QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
}

void TestZipEngine::crcErrorOnPlainEntry()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("crc.zip"));
    makeZip(zip, {{"good.txt", "fine"}, {"bad.txt", compressible(5000)}});
    QByteArray bytes = readFile(zip);
    // Offset 14 in the local header and 16 in the central header hold the CRC-32. Only bad.txt
    // gets the wrong checksum, so its data fails verification after decompression.
    patchBoth(bytes, "bad.txt", 14, 16, 0x12345678);
    writeFile(zip, bytes);
    const QString target = dir.filePath(QStringLiteral("t"));
    QDir().mkpath(target);
    LibZipEngine engine;
    Recorder events;
    const ZipRunResult r = engine.extract(extractAll(zip, target), events);
    QCOMPARE(r.code, ZipResult::FilesSkipped);
    QCOMPARE(r.processed, 1);
    QCOMPARE(r.skipped, 1);
    QCOMPARE(r.damaged, QStringList{QStringLiteral("bad.txt")});
    // bad.txt is reported as damaged and its partly written file is removed; good.txt is extracted
    // normally.
    QCOMPARE(tree(target), QStringList{QStringLiteral("good.txt")});
}

void TestZipEngine::bombs()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("bomb.zip"));
    makeZip(zip, {{"small", "s"}, {"zeros", QByteArray(1 << 20, '\0')}});
    const QString target = dir.filePath(QStringLiteral("t"));
    QDir().mkpath(target);
    LibZipEngine engine;
    Recorder events;

    // Declared total beyond the free space: nothing written at all.
    engine.setFreeSpace([](const QString &) { return std::optional<quint64>(1000); });
    QCOMPARE(engine.extract(extractAll(zip, target), events).code, ZipResult::DiskFull);
    QVERIFY(tree(target).isEmpty());
    engine.setFreeSpace({});

    // A declared size far below the data: stopped, nothing kept.
    QByteArray bytes = readFile(zip);
    // Offsets 22 and 24 hold the uncompressed size in the local and central headers. Declaring 100
    // bytes for a 1 MiB stream of zeros must stop decompression at the declared size and discard
    // the entry.
    patchBoth(bytes, "zeros", 22, 24, 100);
    writeFile(zip, bytes);
    const ZipRunResult r = engine.extract(extractAll(zip, target), events);
    QCOMPARE(r.code, ZipResult::FilesSkipped);
    QCOMPARE(r.damaged, QStringList{QStringLiteral("zeros")});
    // small is extracted by this second run, since the first one wrote nothing.
    QCOMPARE(tree(target), QStringList{QStringLiteral("small")});
}

void TestZipEngine::modesAndTimesRestored()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("m.zip"));
    // The mode includes setuid and setgid bits on top of 0755.
    makeZip(zip, {{"tool", "#!/bin/sh\n", S_IFREG | 06755, ZIP_EM_NONE, {}, 1600000000}});
    LibZipEngine engine;
    Recorder events;
    QCOMPARE(engine.extract(extractAll(zip, dir.path()), events).code, ZipResult::Ok);
    struct stat st { };
    QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("tool"))).constData(), &st), 0);
    // Only 0755 survives: the setuid and setgid bits are dropped while the executable bits and the
    // stored time are restored.
    QCOMPARE(st.st_mode & 07777, mode_t(0755));
    QCOMPARE(st.st_mtime, time_t(1600000000));
}

// Older files are brought up to date without a question; freshen adds none.
void TestZipEngine::extractUpdateAndFreshen()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("f.zip"));
    const time_t t = 1700000000;
    makeZip(zip, {{"a", "new a", 0, ZIP_EM_NONE, {}, t}, {"b", "new b", 0, ZIP_EM_NONE, {}, t}});
    const QString a = dir.filePath(QStringLiteral("a"));
    writeFile(a, "old a");
    const utimbuf older{t - 100, t - 100};
    QCOMPARE(::utime(QFile::encodeName(a).constData(), &older), 0);
    LibZipEngine engine;
    Recorder events;
    // Any replace question would abort the run, so Ok proves that neither mode asked one.
    events.replaceAnswer = ZipReplaceAnswer::Abort; // must not be asked
    ZipExtractRequest ex = extractAll(zip, dir.path());
    ex.mode = ZipExtractMode::Freshen;
    QCOMPARE(engine.extract(ex, events).code, ZipResult::Ok);
    QCOMPARE(readFile(a), QByteArray("new a"));
    // Freshen replaces only the existing older file a and creates nothing new, so b stays absent.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b"))));

    writeFile(a, "newer here");
    const utimbuf newer{t + 100, t + 100};
    QCOMPARE(::utime(QFile::encodeName(a).constData(), &newer), 0);
    // Update keeps a because the local copy is newer than the entry, and creates b. Only b counts
    // as processed.
    ex.mode = ZipExtractMode::Update;
    const ZipRunResult r = engine.extract(ex, events);
    QCOMPARE(r.code, ZipResult::Ok);
    QCOMPARE(r.processed, 1);
    QCOMPARE(readFile(a), QByteArray("newer here"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("b"))), QByteArray("new b"));
}

void TestZipEngine::abortDuringExtraction()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    makeZip(zip, {{"big", noise(4 << 20)}});
    const QString target = dir.filePath(QStringLiteral("t"));
    QDir().mkpath(target);
    writeFile(target + QStringLiteral("/big"), "previous");
    LibZipEngine engine;
    Recorder events;
    // Four MiB of noise gives several progress calls, so the abort after the second lands partway
    // through writing big.
    events.abortAfterProgress = 2;
    ZipExtractRequest ex = extractAll(zip, target);
    ex.overwrite = ZipOverwrite::Always;
    QCOMPARE(engine.extract(ex, events).code, ZipResult::Aborted);
    QCOMPARE(tree(target), QStringList{QStringLiteral("big")});
    // The old file is replaced only once a complete new copy exists, so an abort keeps "previous"
    // and leaves no partial file.
    QCOMPARE(readFile(target + QStringLiteral("/big")), QByteArray("previous"));
}

// More entries than the classic end record counts (65,535): written with
// Zip64, listed whole, and read by Info-ZIP.
void TestZipEngine::zip64ManyEntries()
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(src));
    const int count = 70000;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(src) + "/f" + QByteArray::number(i);
        // O_EXCL makes the test fail if a file already exists. Each file is empty, so the archive
        // size comes mostly from its headers.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = dir.filePath(QStringLiteral("many.zip"));
    add.baseDir = dir.path();
    add.files = {QStringLiteral("many")};
    const ZipRunResult written = engine.add(add, events);
    QCOMPARE(written.code, ZipResult::Ok);
    // 70000 is above 65535, the largest count a 16-bit field of the classic end record can hold,
    // so the count must go to Zip64 records.
    QCOMPARE(written.processed, count);
    const ZipListing listing = engine.list(add.archive);
    QCOMPARE(listing.code, ZipResult::Ok);
    QCOMPARE(listing.entries.size(), count);
    if (!haveTool("unzip"))
        QSKIP("unzip not installed");
    QByteArray out;
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), add.archive}, dir.path(), &out), 0);
}

// An entry larger than 4 GiB (a sparse file: no disk is spent on it) gets
// Zip64 sizes; Info-ZIP tests it whole and the listing's sizes are 64-bit.
// Packing and testing 4 GiB takes about half a minute of CPU, so it runs on
// demand: CORVINA_LARGE_TESTS=1.
void TestZipEngine::zip64EntryOver4GiB()
{
    if (!qEnvironmentVariableIsSet("CORVINA_LARGE_TESTS"))
        QSKIP("4 GiB entry: set CORVINA_LARGE_TESTS=1 to run it");
    if (!haveTool("unzip"))
        QSKIP("unzip not installed");
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    // 4 GiB + 12345 bytes, just past what a 32-bit size field can hold.
    const qint64 size = (qint64(4) << 30) + 12345;
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing a new empty file extends it without writing data.
        QVERIFY(f.resize(size));
    }
    LibZipEngine engine;
    Recorder events;
    ZipAddRequest add;
    add.archive = dir.filePath(QStringLiteral("big.zip"));
    add.baseDir = dir.path();
    add.files = {QStringLiteral("big.bin")};
    // Level 1 is the fastest deflate setting, which keeps packing 4 GiB of zeros short.
    add.level = 1;
    QCOMPARE(engine.add(add, events).code, ZipResult::Ok);
    // The source is removed first, so the listing and unzip check below read only what the archive
    // holds.
    QVERIFY(QFile::remove(big));
    const ZipListing listing = engine.list(add.archive);
    QCOMPARE(listing.code, ZipResult::Ok);
    QCOMPARE(listing.entries.size(), 1);
    QCOMPARE(listing.entries[0].size, quint64(size));
    QCOMPARE(listing.totalSize, quint64(size));
    QByteArray out;
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), add.archive}, dir.path(), &out), 0);
}

// Builds a main on QCoreApplication, since the engine and these tests need no GUI.
QTEST_GUILESS_MAIN(TestZipEngine)
#include "tst_zipengine.moc"
