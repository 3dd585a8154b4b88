/*
 * Qt Test cases for TPathComboBox, the editable box that holds the browser's current folder. They
 * check that a set path is normalized with a trailing slash and signalled only on an exact change.
 * They also check that the item list puts the chain from the root down to the current folder above
 * the other volumes, and that going up, picking an item, browsing and typing each set the path.
 * Each test installs its own volume source so the list does not depend on the machine's mounts,
 * except realVolumesSkipKernelTrees. Dialogs go through a ScriptedDialogProvider installed for the
 * scope of a test, which records each request and message and answers from queued replies.
 */
#include "common/Dialogs.h"
#include "cvnview/browser/PathComboBox.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {
// Collects the item texts in display order so a whole list can be checked with one QCOMPARE.
QStringList items(const QComboBox &combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemText(i);
    return out;
}
} // namespace

class TestPathComboBox : public QObject {
    Q_OBJECT
private slots:
    void setPathEmitsOnceAndAppendsSlash();
    void itemsKeepParentAbove();
    void upOneLevel();
    void choosingAnItemSetsThePath();
    // Supplies the given/expected rows; QtTest runs normalizesPaths once per row.
    void normalizesPaths_data();
    void normalizesPaths();
    void realVolumesSkipKernelTrees();
    void browseForFolder();
    void typedFolder_data();
    void typedFolder();
    void escapeAndFocusLossPutThePathBack();
};

void TestPathComboBox::setPathEmitsOnceAndAppendsSlash()
{
    TPathComboBox combo;
    // An empty volume source leaves only the path and its ancestors in the list.
    combo.setVolumeSource([] { return QStringList(); });
    QSignalSpy spy(&combo, &TPathComboBox::pathChanged);
    combo.setPath("/no/such/folder"); // kept even though unreadable
    // The slash is appended even though the folder does not exist.
    QCOMPARE(combo.path(), QStringLiteral("/no/such/folder/"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("/no/such/folder/"));
    // The same path with its slash already present is no change, so the count stays at one.
    combo.setPath("/no/such/folder/");
    QCOMPARE(spy.count(), 1);
    // Exact comparison: another letter case is another folder.
    combo.setPath("/no/such/Folder/");
    QCOMPARE(spy.count(), 2);
}

void TestPathComboBox::itemsKeepParentAbove()
{
    TPathComboBox combo;
    // Volumes are given unsorted, and /home/ is also an ancestor of the path set below.
    combo.setVolumeSource([] { return QStringList{"/", "/mnt/usb/", "/home/", "/boot/"}; });
    combo.setPath("/home/u/pics");
    // The chain "/", "/home/", "/home/u/", "/home/u/pics/" comes first, then the remaining volumes
    // sorted; /home/ appears once although it is both a volume and an ancestor.
    QCOMPARE(items(combo), (QStringList{"/", "/home/", "/home/u/", "/home/u/pics/", "/boot/", "/mnt/usb/"}));
    QCOMPARE(combo.currentText(), QStringLiteral("/home/u/pics/"));
    // The parent item is the entry just above the current one in the chain.
    QCOMPARE(combo.parentItemPath(), QStringLiteral("/home/u/"));

    combo.setPath("/");
    // At the root the chain is only "/", so every volume follows it sorted and the current row is
    // 0.
    QCOMPARE(items(combo), (QStringList{"/", "/boot/", "/home/", "/mnt/usb/"}));
    QCOMPARE(combo.currentIndex(), 0);
}

void TestPathComboBox::upOneLevel()
{
    TPathComboBox combo;
    combo.setVolumeSource([] { return QStringList{"/mnt/usb/"}; });
    // Going up from /mnt/usb/photos/ takes three steps: /mnt/usb/, /mnt/, then /.
    combo.setPath("/mnt/usb/photos/");
    QVERIFY(combo.upOneLevel());
    QCOMPARE(combo.path(), QStringLiteral("/mnt/usb/"));
    QVERIFY(combo.upOneLevel());
    QVERIFY(combo.upOneLevel());
    QCOMPARE(combo.path(), QStringLiteral("/"));
    QSignalSpy spy(&combo, &TPathComboBox::pathChanged);
    // At the root upOneLevel returns false and emits nothing.
    QVERIFY(!combo.upOneLevel());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(combo.path(), QStringLiteral("/"));
}

void TestPathComboBox::choosingAnItemSetsThePath()
{
    TPathComboBox combo;
    combo.setVolumeSource([] { return QStringList{"/mnt/usb/"}; });
    combo.setPath("/home/u/");
    QSignalSpy spy(&combo, &TPathComboBox::pathChanged);
    // /mnt/usb/ is not an ancestor of /home/u/, so it sits among the volumes below the chain.
    const int usb = int(items(combo).indexOf("/mnt/usb/"));
    // Emitting activated stands for the user picking that row; the combo sets its path from the
    // row's text.
    emit combo.activated(usb);
    QCOMPARE(combo.path(), QStringLiteral("/mnt/usb/"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(combo.currentText(), QStringLiteral("/mnt/usb/"));
}

void TestPathComboBox::normalizesPaths_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dot-dot") << "/a/b/../c"
                             << "/a/c/";
    QTest::newRow("double slash") << "/a//b/"
                                  << "/a/b/";
    QTest::newRow("root") << "/"
                          << "/";
    // Spaces belong to folder names: neither the leading nor the trailing one is trimmed.
    QTest::newRow("spaces kept") << "/a b/ c "
                                 << "/a b/ c /";
}

void TestPathComboBox::normalizesPaths()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    // normalized is static, so no widget is needed.
    QCOMPARE(TPathComboBox::normalized(given), expected);
}

void TestPathComboBox::realVolumesSkipKernelTrees()
{
    // Reads this machine's real mounts; with none the loop checks nothing, and otherwise each
    // entry must end in a slash and lie outside /proc and /sys.
    const QStringList volumes = TPathComboBox::mountedVolumes();
    for (const QString &v : volumes) {
        QVERIFY(v.endsWith(u'/'));
        QVERIFY2(!v.startsWith("/proc") && !v.startsWith("/sys"), qPrintable(v));
    }
}

void TestPathComboBox::browseForFolder()
{
    QTemporaryDir dir;
    ScriptedDialogProvider provider;
    // With no answer queued in fileAnswers, the folder request comes back as a cancel.
    ScopedDialogProvider scope(&provider);
    TPathComboBox combo;
    combo.setVolumeSource([] { return QStringList(); });
    combo.setPath(dir.path());
    QSignalSpy spy(&combo, &TPathComboBox::pathChanged);

    // Cancelled: nothing changes.
    QVERIFY(!combo.browseForFolder());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(provider.fileRequests.size(), 1);
    QCOMPARE(provider.fileRequests.first().mode, FileRequest::Folder);
    QCOMPARE(provider.fileRequests.first().title, QStringLiteral("Select directory"));
    // The dialog starts in the current path, slash included.
    QCOMPARE(provider.fileRequests.first().directory, dir.path() + u'/');

    // The queued answer /tmp is normalized to /tmp/ before it becomes the path.
    provider.fileAnswers.append(QStringList{"/tmp"});
    QVERIFY(combo.browseForFolder());
    QCOMPARE(combo.path(), QStringLiteral("/tmp/"));
    QCOMPARE(spy.count(), 1);

    // A folder that no longer exists is no starting point.
    combo.setPath(dir.path() + "/gone");
    combo.browseForFolder();
    // A start folder that does not exist is passed as an empty string; the return value is not
    // checked here.
    QCOMPARE(provider.fileRequests.last().directory, QString());
}

void TestPathComboBox::typedFolder_data()
{
    QTest::addColumn<QString>("typed"); // "@" stands for the temporary folder
    QTest::addColumn<QString>("path"); // the path afterwards; "@" as above
    QTest::addColumn<QString>("message"); // the error box, empty for none
    QTest::newRow("existing folder") << "@/sub"
                                     << "@/sub/"
                                     << "";
    QTest::newRow("with dot-dot") << "@/sub/../sub/inner/"
                                  << "@/sub/inner/"
                                  << "";
    // "~" expands to the home folder with a slash appended.
    QTest::newRow("home") << "~" << QDir::homePath() + "/"
                          << "";
    // On failure the path stays at the folder set before typing, and the message shows the typed
    // path normalized with its slash.
    QTest::newRow("missing") << "@/nothing"
                             << "@/"
                             << "The folder @/nothing/ does not exist.";
    // The folder was made as "sub", and the expected outcome is that "SUB" is reported missing.
    QTest::newRow("case differs") << "@/SUB"
                                  << "@/"
                                  << "The folder @/SUB/ does not exist.";
    // A file gets its own message, and its name gets no trailing slash.
    QTest::newRow("a file") << "@/file.txt"
                            << "@/"
                            << "@/file.txt is not a folder.";
}

void TestPathComboBox::typedFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // mkpath creates both sub and sub/inner in one call.
    QDir(dir.path()).mkpath("sub/inner");
    QFile file(dir.filePath("file.txt"));
    // An empty file for the "a file" row.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString root = dir.path();
    // The placeholder is replaced in all three columns, so the expectations hold whatever the
    // temporary folder's name.
    typed.replace('@', root);
    path.replace('@', root);
    message.replace('@', root);

    ScriptedDialogProvider provider;
    ScopedDialogProvider scope(&provider);
    // Key clicks need a shown, focused widget, so the combo sits in a real window.
    QWidget window;
    auto *combo = new TPathComboBox(&window);
    combo->setVolumeSource([] { return QStringList(); });
    combo->setPath(root);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->setFocus();
    QSignalSpy spy(combo, &TPathComboBox::pathChanged);

    // Selecting all makes the typed text replace the shown path rather than append to it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, typed);
    // Before Return the text is exactly what was typed, not yet normalized.
    QCOMPARE(combo->currentText(), typed);
    QTest::keyClick(combo, Qt::Key_Return);

    QCOMPARE(combo->path(), path);
    // One signal on success, none when an error box is shown.
    QCOMPARE(spy.count(), message.isEmpty() ? 1 : 0);
    if (message.isEmpty()) {
        QVERIFY(provider.messages.isEmpty());
        QCOMPARE(combo->currentText(), path);
        // Typed folders are not added to the chain of folders.
        QCOMPARE(items(*combo).last(), path);
    } else {
        QCOMPARE(provider.messages.size(), 1);
        QCOMPARE(provider.messages[0].kind, MsgKind::Error);
        QCOMPARE(provider.messages[0].text, message);
        // The text stays for mending.
        QCOMPARE(combo->currentText(), typed);
    }
}

void TestPathComboBox::escapeAndFocusLossPutThePathBack()
{
    QTemporaryDir dir;
    QWidget window;
    auto *combo = new TPathComboBox(&window);
    auto *other = new QLineEdit(&window);
    // Moved below the combo so the two widgets do not overlap and focus can pass between them.
    other->move(0, 60);
    combo->setVolumeSource([] { return QStringList(); });
    combo->setPath(dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Focus-out events only arrive in an active window.
    window.activateWindow();
    combo->setFocus();
    // Nothing is selected, so the keys append to the shown path: "<dir>/" plus "xyz" gives
    // "<dir>/xyz".
    QTest::keyClicks(combo, "xyz");
    QCOMPARE(combo->currentText(), dir.path() + "/xyz");
    QTest::keyClick(combo, Qt::Key_Escape);
    QCOMPARE(combo->currentText(), dir.path() + "/");

    QTest::keyClicks(combo, "abc");
    other->setFocus();
    // Focus moves through the event loop, so the text is polled until it returns to the path.
    QTRY_COMPARE(combo->currentText(), dir.path() + "/");
    // The abandoned text "abc" did not become the path.
    QCOMPARE(combo->path(), dir.path() + "/");
}

// QTEST_MAIN creates the application and runs every private slot in turn.
QTEST_MAIN(TestPathComboBox)
#include "tst_pathcombobox.moc"
