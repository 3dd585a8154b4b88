/*
 * Exercises the status-bar and menu-rule helpers around the file browser: size and image texts
 * from FileListStatus, the filename and type labels, the selection and image panes produced by
 * FileListStatus::update, and the enable or visibility flags from filePopupVisibility,
 * fileMenuState and editMenuState. Data-driven slots pair with a `_data` table whose rows feed
 * QFETCH. The menu tests pack the boolean flags into a string of 0 and 1 digits so each row
 * compares them in one step.
 */
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FileListStatus.h"
#include "cvnview/browser/FilePopupRules.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

class TestFileListStatus : public QObject {
    Q_OBJECT
private slots:
    void sizeText_data();
    void sizeText();
    void imageText_data();
    void imageText();
    void labelsFollowFocusAndCurrentFile();
    void updateCountsSelectionAndQueriesImages();
    void playerOwnsImagePaneWhilePlaying();
    void popupVisibility_data();
    void popupVisibility();
    void fileMenuRules_data();
    void fileMenuRules();
    void editMenuRules_data();
    void editMenuRules();
};

// Sizes below 1024 bytes are shown as grouped whole bytes. Sizes below 1048576 bytes are shown as
// KB with one decimal, and larger ones as MB. No GB step appears even past 2 GB.
void TestFileListStatus::sizeText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("zero") << us << qint64(0) << "0 bytes";
    QTest::newRow("500 bytes") << us << qint64(500) << "500 bytes";
    QTest::newRow("1023 bytes") << us << qint64(1023) << "1,023 bytes";
    // 1024 is the first value shown in KB, so the KB/MB steps are powers of 1024, not 1000.
    QTest::newRow("1 KB") << us << qint64(1024) << "1.0 KB";
    QTest::newRow("1.5 KB") << us << qint64(1536) << "1.5 KB";
    // 1048575 / 1024 = 1023.999, which rounds to "1,024.0" yet stays in KB because the MB step
    // starts only at 1048576.
    QTest::newRow("just under 1 MB") << us << qint64(1048575) << "1,024.0 KB";
    QTest::newRow("1 MB") << us << qint64(1048576) << "1.0 MB";
    // 5000000000 / 1048576 = 4768.37, so the unit stays MB and the figure is grouped, and a value
    // beyond 32-bit range must not overflow.
    QTest::newRow("above 2 GB") << us << qint64(5000000000) << "4,768.4 MB";
    QTest::newRow("german separators") << de << qint64(1536) << "1,5 KB";
    // 2000000000 / 1048576 = 1907.35. The German locale swaps the separators, giving "1.907,3".
    QTest::newRow("german grouping") << de << qint64(2000000000) << "1.907,3 MB";
    // QLocale::c() normally omits group separators, so this row requires the helper to force
    // grouping on.
    QTest::newRow("C locale still groups") << QLocale::c() << qint64(1023) << "1,023 bytes";
}

void TestFileListStatus::sizeText()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(FileListStatus::sizeText(bytes, locale), expected);
}

// Each row sets the format, depth, colour count, compression and FileKind, with the size fixed at
// 640x480. Fields are joined by two spaces, and a compression of "None" becomes an empty trailing
// field.
void TestFileListStatus::imageText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("bpp");
    QTest::addColumn<qint64>("colors");
    QTest::addColumn<QString>("compression");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // Depth 24 is named "True color" and 16 "High color". Depths 8 and 4 print the colour count,
    // and any other depth prints "N bits/pixel".
    QTest::newRow("true colour") << "JPEG" << 24 << qint64(16777216) << "JPEG" << 0
                                 << "JPEG  640x480  True color  JPEG";
    QTest::newRow("no compression") << "BMP" << 8 << qint64(256) << "None" << 1 << "BMP  640x480  256 color  ";
    QTest::newRow("16 colours") << "PCX" << 4 << qint64(16) << "RLE" << 0 << "PCX  640x480  16 color  RLE";
    QTest::newRow("high colour") << "BMP" << 16 << qint64(65536) << "None" << 0 << "BMP  640x480  High color  ";
    QTest::newRow("other depth") << "PNG" << 32 << qint64(16777216) << "Deflate" << 0
                                 << "PNG  640x480  32 bits/pixel  Deflate";
    // A depth of 0 drops the colour and compression fields, leaving only the format and size.
    QTest::newRow("no depth") << "PCD" << 0 << qint64(0) << "None" << 0 << "PCD  640x480  ";
    QTest::newRow("animated") << "GIF" << 8 << qint64(256) << "LZW" << 2 << "Animated GIF  640x480  256 color  LZW";
    QTest::newRow("animated WebP") << "WebP" << 32 << qint64(16777216) << "" << 2
                                   << "Animated WebP  640x480  32 bits/pixel  ";
    // For these formats the rows expect the format name alone, with no size, colour or
    // compression.
    QTest::newRow("metafile alone") << "WMF" << -1 << qint64(-1) << "None" << 0 << "WMF";
    QTest::newRow("icon alone") << "ICO" << 32 << qint64(0) << "None" << 0 << "ICO";
    // A negative depth or a negative colour count on a format not treated specially yields an
    // empty text.
    QTest::newRow("negative depth") << "TGA" << -1 << qint64(0) << "None" << 0 << "";
    QTest::newRow("negative colours") << "TGA" << 24 << qint64(-1) << "None" << 0 << "";
}

void TestFileListStatus::imageText()
{
    QFETCH(QString, format);
    QFETCH(int, bpp);
    QFETCH(qint64, colors);
    QFETCH(QString, compression);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    ImageInfo info;
    info.ok = true;
    info.formatName = format;
    info.width = 640;
    info.height = 480;
    info.bitsPerPixel = bpp;
    info.colors = colors;
    info.compression = compression;
    // Kind 2 prefixes "Animated " to the format name, as in the GIF and WebP rows.
    QCOMPARE(FileListStatus::imageText(info, FileKind(kind)), expected);
    info.ok = false;
    // With ok cleared, every row must give an empty string, whatever the other fields hold.
    QCOMPARE(FileListStatus::imageText(info, FileKind(kind)), QString());
}

// Each label ends in one trailing space. The directory is written with a trailing slash.
void TestFileListStatus::labelsFollowFocusAndCurrentFile()
{
    QTemporaryDir dir;
    test::writeFile(dir.path() + "/a.txt");
    TFileList list;
    list.setDirectory(dir.path());
    const QString folder = dir.path() + u'/';

    // With no focused item and no current file, the labels describe the directory itself.
    FileLabelTexts labels = FileListStatus::fileLabels(list, QString());
    QCOMPARE(labels.fileName, folder + u' ');
    QCOMPARE(labels.fileType, QStringLiteral("File Folder "));

    // Focusing the only entry switches the labels to that file and to the list's own type name.
    list.setFocusedIndex(0);
    labels = FileListStatus::fileLabels(list, QString());
    QCOMPARE(labels.fileName, folder + "a.txt ");
    QCOMPARE(labels.fileType, list.typeName(0) + u' ');
    QVERIFY(labels.fileType.size() > 1);

    // A non-empty current file overrides the focused entry. Its type comes from typeNameOfPath and
    // must differ from the focused file's type.
    labels = FileListStatus::fileLabels(list, "/elsewhere/x.png");
    QCOMPARE(labels.fileName, QStringLiteral("/elsewhere/x.png "));
    QCOMPARE(labels.fileType, list.typeNameOfPath("/elsewhere/x.png") + u' ');
    QVERIFY(labels.fileType != list.typeName(0) + u' ');
}

// Covers the selection count and summed size of the selected entries, and when the header-query
// callback is run.
void TestFileListStatus::updateCountsSelectionAndQueriesImages()
{
    QTemporaryDir dir;
    // Files of 1000, 536 and 7 bytes. Selecting the first two gives 1536 bytes, shown as "1.5 KB".
    for (auto [name, size] : {std::pair{"a.bmp", 1000}, std::pair{"b.bmp", 536}, std::pair{"c.txt", 7}})
        test::writeSizedFile(dir.path() + "/" + name, size);
    TFileList list;
    list.setDirectory(dir.path());
    list.setSelected(0, true);
    list.setSelected(1, true);

    QStringList queried;
    FileListStatus status;
    // The lambda records every path it is asked about, so the test can count how often update
    // reads an image header.
    status.setHeaderQuery([&](const QString &path) {
        queried << path;
        ImageInfo info;
        info.ok = true;
        info.formatName = "BMP";
        info.width = 640;
        info.height = 480;
        info.bitsPerPixel = 24;
        info.colors = 16777216;
        info.compression = "None";
        return info;
    });
    FileListStatus::CurrentState state;
    state.currentFile = list.path(0);
    state.currentKind = FileKind(1);
    state.loadImageInfo = true;
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    StatusTexts texts = status.update(list, state, us);
    QCOMPARE(texts.selection, QStringLiteral("2 file(s) selected"));
    QCOMPARE(texts.size, QStringLiteral("1.5 KB"));
    QCOMPARE(texts.image, std::optional<QString>("BMP  640x480  True color  "));
    // Exactly one header query is made, for the current file.
    QCOMPARE(queried, QStringList{list.path(0)});

    // With loadImageInfo off, the image text is an empty string rather than absent, and no query
    // is made.
    state.loadImageInfo = false;
    texts = status.update(list, state, us);
    QCOMPARE(texts.image, std::optional<QString>(QString()));
    state.loadImageInfo = true;
    // Kind 7 also yields an empty image text without a query. The final count of 1 proves neither
    // later update called the callback.
    state.currentKind = FileKind(7);
    texts = status.update(list, state, us);
    QCOMPARE(texts.image, std::optional<QString>(QString()));
    QCOMPARE(queried.size(), 1);
}

// The image text is optional: std::nullopt means the image pane is left alone, while an empty
// string clears it.
void TestFileListStatus::playerOwnsImagePaneWhilePlaying()
{
    TFileList list;
    FileListStatus status;
    FileListStatus::CurrentState state;
    state.currentFile = "/x.wav";
    state.currentKind = FileKind(3);
    state.playerInUse = true;
    // While the player is in use but hidden, update returns no image text at all.
    QCOMPARE(status.update(list, state).image, std::nullopt);
    state.playerVisible = true;
    // Once the player is visible, the pane is cleared with an empty string.
    QCOMPARE(status.update(list, state).image, std::optional<QString>(QString()));
    state.currentKind = FileKind(4);
    state.playerVisible = false;
    state.playerInUse = false;
    // Without the player, kind 4 still gets an empty image text. The overload without a locale
    // also reports 0 selected for an empty list.
    QCOMPARE(status.update(list, state).image, std::optional<QString>(QString()));
    QCOMPARE(status.update(list, state).selection, QStringLiteral("0 file(s) selected"));
}

// Each expected digit follows the column order named in the comment. The folder row turns on only
// explore and compress.
void TestFileListStatus::popupVisibility_data()
{
    QTest::addColumn<bool>("dir");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected"); // explore wallpaper view compress zip
    QTest::newRow("folder") << true << 7 << 1 << "/a/sub"
                            << "10010";
    QTest::newRow("still image") << false << 0 << 2 << "/a/x.jpg"
                                 << "01110";
    QTest::newRow("animated gif") << false << 2 << 1 << "/a/x.gif"
                                  << "01110";
    QTest::newRow("sound") << false << 3 << 1 << "/a/x.wav"
                           << "00110";
    // The zip flag depends on a case-insensitive ".zip" ending of the current path.
    QTest::newRow("zip any case") << false << 7 << 1 << "/a/x.Zip"
                                  << "00111";
    QTest::newRow("nothing selected") << false << 7 << 0 << "/a/x.txt"
                                      << "00100";
}

void TestFileListStatus::popupVisibility()
{
    QFETCH(bool, dir);
    QFETCH(int, kind);
    QFETCH(int, selected);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    FilePopupInput input{true, dir, FileKind(kind), selected, current};
    const auto v = filePopupVisibility(input);
    QVERIFY(v);
    const QString got = QString::number(v->exploreFolder) + QString::number(v->setAsWallpaper)
        + QString::number(v->viewAsTextOrBinary) + QString::number(v->compressAndSend) + QString::number(v->zipItems);
    QCOMPARE(got, expected);
    input.hasFocusedItem = false;
    QVERIFY(!filePopupVisibility(input));
}

// The aggregate passed to fileMenuState holds the selected count, whether a preview is shown,
// whether a file is focused and the current path. The selection and compress digits follow a
// non-zero selection, and close follows the shown flag.
void TestFileListStatus::fileMenuRules_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("focusedFile");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected"); // selection compress close view zip
    QTest::newRow("nothing") << 0 << false << false << ""
                             << "00000";
    QTest::newRow("selection, folder focused") << 2 << false << false << "/a/x.jpg"
                                               << "11000";
    QTest::newRow("preview shown") << 0 << true << true << "/a/x.jpg"
                                   << "00110";
    QTest::newRow("zip any case") << 1 << true << true << "/a/b.zIp"
                                  << "11111";
    // Only the file name's extension counts for zip, so ".zip" in a folder component leaves the
    // zip digit at 0.
    QTest::newRow("zip in the folder name only") << 1 << false << true << "/a.zip/b"
                                                 << "11010";
}

void TestFileListStatus::fileMenuRules()
{
    QFETCH(int, selected);
    QFETCH(bool, shown);
    QFETCH(bool, focusedFile);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    const FileMenuState m = fileMenuState({selected, shown, focusedFile, current});
    const QString got = QString::number(m.selectionCommands) + QString::number(m.compressAndSend)
        + QString::number(m.closeFile) + QString::number(m.viewItems) + QString::number(m.zipItems);
    QCOMPARE(got, expected);
}

// The selection digit follows the items flag in every row, while copy and paste depend only on the
// kind. Kinds 0 and 1 allow both, kind 2 allows copy only, and kinds 3, 5 and 7 allow neither.
void TestFileListStatus::editMenuRules_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("items");
    QTest::addColumn<QString>("expected"); // copy paste selection
    QTest::newRow("still image") << 0 << true << "111";
    QTest::newRow("bitmap, empty list") << 1 << false << "110";
    QTest::newRow("animated gif") << 2 << true << "101";
    QTest::newRow("sound") << 3 << true << "001";
    QTest::newRow("cursor") << 5 << true << "001";
    QTest::newRow("other") << 7 << false << "000";
}

void TestFileListStatus::editMenuRules()
{
    QFETCH(int, kind);
    QFETCH(bool, items);
    QFETCH(QString, expected);
    const EditMenuState m = editMenuState(FileKind(kind), items);
    const QString got = QString::number(m.copyToClipboard) + QString::number(m.pasteFromClipboard)
        + QString::number(m.selectionCommands);
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestFileListStatus)
#include "tst_filelist_status.moc"
