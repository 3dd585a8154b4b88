// Drops on the file list: the uri-list decoding and the drop command over
// real folders and the real file operation engine, fed QMimeData as a drop
// delivers it.

#include "common/AppState.h"
#include "common/CommandHost.h"
#include "common/Dialogs.h"
#include "cvnview/browser/FileDropCommand.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace corvina;
using test::readFile;

namespace {

// Stands in for the host of the drop command. The folder and options come from plain fields, and
// each refresh, list box removal and player move is counted so a test can check what the command
// asked for. playerAside goes up on playerNotOnTop and down on playerOnTop, so 0 after a drop
// means the calls balanced or were never made.
class FakeHost : public test::BasicCommandHost {
public:
    AppState &appState() override { return state; }
    QString currentFolder() const override { return folder; }
    void refreshFileList() override { ++refreshes; }
    void removeSelectedListBoxEntries() override { ++listBoxRemovals; }
    // An option missing from the hash reads as false, because QHash::value returns a default bool.
    bool option(const char *name) const override { return options.value(QLatin1String(name)); }
    void playerNotOnTop() override { ++playerAside; }
    void playerOnTop() override { --playerAside; }

    AppState state;
    QString folder;
    QHash<QString, bool> options;
    int refreshes = 0;
    int listBoxRemovals = 0;
    int playerAside = 0;
};

// By native bytes: a name that is not UTF-8 has no QString spelling.
QByteArray readNative(const QByteArray &path)
{
    QByteArray out;
    // Opens the raw byte path through POSIX, so no QString conversion can touch the name. If the
    // open fails, the result is an empty array.
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return out;
    char buf[256];
    ssize_t n;
    // Appends until read returns 0 at end of file, or a negative value on error.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// The caller owns the returned QMimeData. Only text/uri-list is set, from raw bytes rather than
// through setUrls, so malformed or odd lines reach the decoder exactly as written.
QMimeData *uriList(const QByteArray &lines)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), lines);
    return data;
}

} // namespace

class TestFileDrop : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void decodesUriList_data();
    void decodesUriList();
    void pathTextKeepsBytes_data();
    void pathTextKeepsBytes();
    void copiesIntoTarget_data();
    void copiesIntoTarget();
    void confirmation_data();
    void confirmation();
    void overwriteFollowsOption_data();
    void overwriteFollowsOption();
    void listBoxDragOnlyRemovesEntries();
    void refusedLocationCopiesNothing();
    void vanishedTargetCopiesNothing();

private:
    // A fresh scripted provider is made for each test, so scripted answers and recorded messages
    // never leak from one test to the next.
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestFileDrop::init()
{
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestFileDrop::cleanup()
{
    // Deletes in reverse order of creation: the scope goes before the provider it was handed.
    delete m_scope;
    delete m_dialogs;
}

void TestFileDrop::decodesUriList_data()
{
    // list holds the raw uri-list bytes, paths holds the native byte paths expected back, and
    // refused says whether any line is reported as refused.
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QList<QByteArray>>("paths");
    QTest::addColumn<bool>("refused");
    using L = QList<QByteArray>;
    QTest::newRow("spaces and CRLF") << QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n")
                                     << L{"/tmp/a b.txt", "/tmp/c"} << false;
    QTest::newRow("not UTF-8, byte for byte")
        << QByteArray("file:///tmp/%FF%FEx%E9.txt\n") << L{"/tmp/\xff\xfex\xe9.txt"} << false;
    QTest::newRow("localhost and short form") << QByteArray("file://localhost/a\nfile:/b\n") << L{"/a", "/b"} << false;
    QTest::newRow("comments skipped") << QByteArray("# from a file manager\nfile:///x\n") << L{"/x"} << false;
    // %3F and %23 decode to a literal ? and #. The bare ?q=1#f is a query and a fragment, and it
    // is cut.
    QTest::newRow("encoded ? and # kept, query cut") << QByteArray("file:///a%3Fb%23c?q=1#f\n") << L{"/a?b#c"} << false;
    QTest::newRow("shell characters") << QByteArray("file:///my%20files/a%20b;$(x).txt\n")
                                      << L{"/my files/a b;$(x).txt"} << false;
    QTest::newRow("web address") << QByteArray("file:///ok\nhttps://example.org/x.png\n") << L{} << true;
    QTest::newRow("another host") << QByteArray("file://fileserver.invalid/share/x\n") << L{} << true;
    QTest::newRow("relative") << QByteArray("file:x.txt\n") << L{} << true;
    // A decoded NUL byte cannot be part of a native path, so the line is refused.
    QTest::newRow("NUL inside") << QByteArray("file:///a%00b\n") << L{} << true;
    QTest::newRow("plain text") << QByteArray("just words\n") << L{} << true;
}

void TestFileDrop::decodesUriList()
{
    QFETCH(QByteArray, list);
    QFETCH(QList<QByteArray>, paths);
    QFETCH(bool, refused);
    const std::unique_ptr<QMimeData> data(uriList(list));
    const DroppedFiles dropped = decodeUriList(data.get());
    QCOMPARE(dropped.paths, paths);
    // Only whether anything was refused is checked, not which lines were.
    QCOMPARE(!dropped.refused.isEmpty(), refused);
}

void TestFileDrop::pathTextKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("raw");
    // bytes is a native path, and raw says whether its text form needs special marks for bytes
    // that are not valid UTF-8.
    QTest::newRow("plain") << QByteArray("/tmp/a b.txt") << false;
    QTest::newRow("UTF-8") << QByteArray("/tmp/\xc3\xa4\xe2\x82\xac") << false;
    QTest::newRow("U+FFFD itself") << QByteArray("/tmp/\xef\xbf\xbd") << false;
    QTest::newRow("Latin-1 bytes") << QByteArray("/tmp/\xff\xfe.txt") << true;
    QTest::newRow("encoded surrogate") << QByteArray("/tmp/\xed\xb3\xbf") << true;
    QTest::newRow("overlong slash") << QByteArray("/tmp/\xc0\xaf") << true;
    QTest::newRow("cut sequence, then ASCII") << QByteArray("/tmp/\xe2\x82x") << true;
}

// The text form of a path stands for its bytes alone: back to the same
// bytes, never equal to another name's text, shown as the file list shows it.
void TestFileDrop::pathTextKeepsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, raw);
    const QString text = pathFromNative(bytes);
    // Text back to bytes must give exactly the bytes that went in, valid UTF-8 or not.
    QCOMPARE(nativeFromPath(text), bytes);
    QCOMPARE(hasRawBytes(text), raw);
    // Valid UTF-8, including a real U+FFFD, maps to its plain decoding. Raw bytes must give a
    // different text than fromUtf8, which would collapse them into replacement characters.
    QCOMPARE(text == QString::fromUtf8(bytes), !raw);
    // The displayed form matches fromUtf8, so raw bytes show as replacement characters, as the
    // file list shows them.
    QCOMPARE(shownPath(text), QString::fromUtf8(bytes));
    // The same bytes must survive a drag: encoded by fileDragData together with a second path,
    // then decoded from the uri-list.
    QCOMPARE(decodeUriList(std::unique_ptr<QMimeData>(fileDragData({bytes, "/x"})).get()).paths,
             (QList<QByteArray>{bytes, "/x"}));
    if (raw) {
        // Another invalid byte in the same place is another text.
        QByteArray other = bytes;
        // Flips the lowest bit of the last byte. For example, "\xc0\xaf" becomes "\xc0\xae", and
        // "\xe2\x82x" becomes "\xe2\x82y". Both are still invalid, yet each must get its own text.
        other[other.size() - 1] = char(other.back() ^ 0x01);
        QVERIFY(pathFromNative(other) != text);
    }
}

void TestFileDrop::copiesIntoTarget_data()
{
    QTest::addColumn<bool>("onFolderItem");
    QTest::newRow("current folder, refreshed") << false;
    QTest::newRow("folder item, not refreshed") << true;
}

// Three files (one named in bytes that are not UTF-8) in one request; the
// sources stay.
void TestFileDrop::copiesIntoTarget()
{
    QFETCH(bool, onFolderItem);
    test::TempFolder source;
    test::TempFolder current;
    // The folder item is a subfolder of the shown folder; it has no trailing slash.
    const QString item = current.slashPath() + QStringLiteral("sub");
    QVERIFY(QDir().mkpath(item));
    const QString a = source.write(QStringLiteral("a b.txt"), "aaa");
    const QString c = source.write(QStringLiteral("c;$(x).txt"), "ccc");
    // Built from raw bytes because \xe9 alone is not UTF-8 and has no QString spelling to create
    // the file with.
    const QByteArray odd = QFile::encodeName(source.path()) + "/caf\xe9.txt";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "odd", 3), ssize_t(3));
    ::close(fd);

    QByteArray list;
    for (const QString &p : {a, c})
        list += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    list += "file://" + QByteArray(odd).toPercentEncoding("/") + "\r\n";
    const std::unique_ptr<QMimeData> data(uriList(list));

    FakeHost host;
    host.folder = current.slashPath();
    FileDropCommand command(host);
    // An empty target means the drop landed on the shown folder rather than on a folder item.
    QVERIFY(command.DragFilesTrgFLDrop(data.get(), onFolderItem ? QFile::encodeName(item) : QByteArray()));

    const QString target = onFolderItem ? item + QLatin1Char('/') : current.slashPath();
    QCOMPARE(readFile(target + QStringLiteral("a b.txt")), QByteArray("aaa"));
    QCOMPARE(readFile(target + QStringLiteral("c;$(x).txt")), QByteArray("ccc"));
    QCOMPARE(readNative(QFile::encodeName(target) + "caf\xe9.txt"), QByteArray("odd"));
    // All three sources still exist, so the drop copied and did not move.
    QVERIFY(QFileInfo::exists(a) && QFileInfo::exists(c) && ::access(odd.constData(), F_OK) == 0);
    // Only a drop into the shown folder refreshes the list. A drop on a subfolder leaves the
    // visible entries unchanged.
    QCOMPARE(host.refreshes, onFolderItem ? 0 : 1);
    QCOMPARE(host.playerAside, 0);
    // A successful copy shows no message box.
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestFileDrop::confirmation_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("copied");
    QTest::newRow("asked, yes") << true << int(MbYes) << true;
    QTest::newRow("asked, no") << true << int(MbNo) << false;
    // MbNo is scripted here but never asked for, so the copy goes ahead.
    QTest::newRow("not asked") << false << int(MbNo) << true;
}

void TestFileDrop::confirmation()
{
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QFETCH(bool, copied);
    test::TempFolder source;
    test::TempFolder current;
    const QString a = source.write(QStringLiteral("a"), "1");
    const QString b = source.write(QStringLiteral("b"), "2");
    const std::unique_ptr<QMimeData> data(new QMimeData);
    // setUrls fills the same text/uri-list format that the decoder reads.
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    FakeHost host;
    host.folder = current.slashPath();
    host.options.insert(QStringLiteral("ConfirmFileDrop"), confirm);
    // The scripted answer is consumed by the first message box shown.
    m_dialogs->messageAnswers = {answer};
    FileDropCommand(host).DragFilesTrgFLDrop(data.get(), {});
    if (confirm) {
        QCOMPARE(m_dialogs->messages.size(), 1);
        // The question names the item count, 2 here, and the folder the items are dropped into.
        QCOMPARE(m_dialogs->messages.first().text,
                 QStringLiteral("Are you sure you want to drop 2 item(s)\nto %1?").arg(current.slashPath()));
    } else {
        QVERIFY(m_dialogs->messages.isEmpty());
    }
    QCOMPARE(QFileInfo::exists(current.filePath(QStringLiteral("a"))), copied);
    QCOMPARE(QFileInfo::exists(current.filePath(QStringLiteral("b"))), copied);
    // A declined drop neither copies nor refreshes.
    QCOMPARE(host.refreshes, copied ? 1 : 0);
    QCOMPARE(host.playerAside, 0);
}

void TestFileDrop::overwriteFollowsOption_data()
{
    QTest::addColumn<bool>("confirmOverwrite");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("asked, declined") << true << QByteArray("old");
    QTest::newRow("not asked") << false << QByteArray("new");
}

void TestFileDrop::overwriteFollowsOption()
{
    QFETCH(bool, confirmOverwrite);
    QFETCH(QByteArray, after);
    test::TempFolder source;
    test::TempFolder current;
    const QString a = source.write(QStringLiteral("a"), "new");
    current.write(QStringLiteral("a"), "old");
    const std::unique_ptr<QMimeData> data(new QMimeData);
    data->setUrls({QUrl::fromLocalFile(a)});
    FakeHost host;
    host.folder = current.slashPath();
    host.options.insert(QStringLiteral("ConfirmOverwrite"), confirmOverwrite);
    // MbNo answers the overwrite question and is only used when ConfirmOverwrite is on. Without
    // the option the copy replaces "old" silently.
    m_dialogs->messageAnswers = {MbNo};
    FileDropCommand(host).DragFilesTrgFLDrop(data.get(), {});
    QCOMPARE(m_dialogs->messages.size(), confirmOverwrite ? 1 : 0);
    QCOMPARE(readFile(current.filePath(QStringLiteral("a"))), after);
}

// List box entries dropped on the file list leave the list box and the disk
// as it was.
void TestFileDrop::listBoxDragOnlyRemovesEntries()
{
    test::TempFolder source;
    test::TempFolder current;
    const QString a = source.write(QStringLiteral("a"), "1");
    const std::unique_ptr<QMimeData> data(new QMimeData);
    data->setUrls({QUrl::fromLocalFile(a)});
    FakeHost host;
    host.folder = current.slashPath();
    host.options.insert(QStringLiteral("ConfirmFileDrop"), true);
    // The drag is marked as coming from the list box, so the command removes those entries instead
    // of copying. The confirm option is on, yet no dialog may appear.
    host.state.setDragFromListBox(true);
    QVERIFY(FileDropCommand(host).DragFilesTrgFLDrop(data.get(), {}));
    QCOMPARE(host.listBoxRemovals, 1);
    // The command clears the flag, so a later drop is treated as a normal file drop.
    QVERIFY(!host.state.dragFromListBox());
    QVERIFY(QDir(current.path()).isEmpty());
    QVERIFY(QFileInfo::exists(a));
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(host.refreshes, 0);
}

void TestFileDrop::refusedLocationCopiesNothing()
{
    test::TempFolder source;
    test::TempFolder current;
    const QString a = source.write(QStringLiteral("a"), "1");
    // One valid local file plus an smb location: the one refused line stops the whole drop, so
    // even the local file is not copied.
    const std::unique_ptr<QMimeData> data(uriList(QUrl::fromLocalFile(a).toEncoded() + "\r\nsmb://server/share/b\r\n"));
    FakeHost host;
    host.folder = current.slashPath();
    QVERIFY(!FileDropCommand(host).DragFilesTrgFLDrop(data.get(), {}));
    QCOMPARE(m_dialogs->messages.size(), 1);
    // The error text names the refused location.
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QVERIFY(m_dialogs->messages.first().text.contains(QLatin1String("smb://server/share/b")));
    QVERIFY(QDir(current.path()).isEmpty());
    QCOMPARE(host.refreshes, 0);
}

// A folder item that is gone by the time of the drop is not made afresh.
void TestFileDrop::vanishedTargetCopiesNothing()
{
    test::TempFolder source;
    test::TempFolder current;
    const QString a = source.write(QStringLiteral("a"), "1");
    const std::unique_ptr<QMimeData> data(new QMimeData);
    data->setUrls({QUrl::fromLocalFile(a)});
    FakeHost host;
    host.folder = current.slashPath();
    const QString gone = current.slashPath() + QStringLiteral("gone");
    // Receives an action the command wants run after the drop event returns. The drop itself
    // returns false at once.
    std::function<void()> later;
    QVERIFY(!FileDropCommand(host).DragFilesTrgFLDrop(data.get(), QFile::encodeName(gone), later));
    QVERIFY(m_dialogs->messages.isEmpty()); // told after the drop event
    QVERIFY(later);
    // Run by hand here, the way the caller would run it once the drop event is done. Only then is
    // the missing target reported, with its trailing slash.
    later();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages.first().text.contains(gone + QLatin1Char('/')));
    // The vanished folder is not recreated, and nothing lands in the shown folder.
    QVERIFY(QDir(current.path()).isEmpty());
    QCOMPARE(host.playerAside, 0);
}

QTEST_MAIN(TestFileDrop)
#include "tst_filedrop.moc"
