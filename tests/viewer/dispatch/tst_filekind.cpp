// File kinds by extension, with the GIF frame test on real files.

#include "common/AppState.h"
#include "cvnview/viewer/FileKind.h"
#include "cvnview/viewer/PreviewStep.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace corvina;

// Checks the file type and kind given to names, the still-or-animated kind of real GIF samples,
// and where stepTarget lands in a list of kinds.
class TestFileKind : public QObject {
    Q_OBJECT
private slots:
    void byExtension_data();
    void byExtension();
    void gifFrames();
    void stepTarget_data();
    void stepTarget();
};

void TestFileKind::byExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kind");
    QTest::newRow("X.JPEG") << "X.JPEG" << int(FtJpeg) << int(FileKind::StillImage);
    QTest::newRow("x.jpg") << "x.jpg" << int(FtJpeg) << int(FileKind::StillImage);
    // Only the listed spellings count: .jpeg and .jpg are JPEG, but .tiff, .midi and .mpeg fall to
    // FtOther.
    QTest::newRow("X.TIFF is other") << "X.TIFF" << int(FtOther) << int(FileKind::Other);
    QTest::newRow("pic.Bmp") << "pic.Bmp" << int(FtBmp) << int(FileKind::Bitmap);
    QTest::newRow("song.mid") << "song.mid" << int(FtMid) << int(FileKind::Sound);
    QTest::newRow("song.midi is other") << "song.midi" << int(FtOther) << int(FileKind::Other);
    QTest::newRow("clip.mpg") << "clip.mpg" << int(FtMpg) << int(FileKind::Video);
    QTest::newRow("vcd.DAT") << "vcd.DAT" << int(FtDat) << int(FileKind::Video);
    QTest::newRow("clip.mpeg is other") << "clip.mpeg" << int(FtOther) << int(FileKind::Other);
    QTest::newRow("arrow.ani") << "arrow.ani" << int(FtAni) << int(FileKind::Cursor);
    QTest::newRow("no extension") << "README" << int(FtOther) << int(FileKind::Other);
    // The dot in a.b belongs to the folder, so README still has no extension.
    QTest::newRow("dot folder name") << "a.b/README" << int(FtOther) << int(FileKind::Other);
    QTest::newRow("archive") << "x.ZIP" << int(FtOther) << int(FileKind::Other);
    QTest::newRow("photo.webp") << "photo.webp" << int(FtWebp) << int(FileKind::StillImage);
    QTest::newRow("photo.AVIF") << "photo.AVIF" << int(FtAvif) << int(FileKind::StillImage);
    QTest::newRow("photo.heic") << "photo.heic" << int(FtHeic) << int(FileKind::StillImage);
    QTest::newRow("photo.HEIF") << "photo.HEIF" << int(FtHeic) << int(FileKind::StillImage);
    QTest::newRow("photo.jxl") << "photo.jxl" << int(FtJxl) << int(FileKind::StillImage);
}

void TestFileKind::byExtension()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, kind);
    // The enums are compared as int since the data columns hold int.
    QCOMPARE(FileTypeOf(QStringLiteral("/some/folder/") + name), type);
    QCOMPARE(int(FileKindOf(QStringLiteral("/some/folder/") + name)), kind);
}

void TestFileKind::gifFrames()
{
    const QString suite = QStringLiteral(CORVINA_SHARED_DIR "/corpora/gif/pygif-suite");
    QDir dir(suite);
    if (!dir.exists())
        QSKIP("GIF corpus not present");
    // Each sample's frame list in its .conf says how many frames it has.
    int animated = 0;
    int still = 0;
    QStringList composite;
    for (const QString &conf : dir.entryList({QStringLiteral("*.conf")})) {
        QFile f(dir.filePath(conf));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const auto m = QRegularExpression(QStringLiteral("(?m)^frames = (.*)$")).match(text);
        // chopped(5) strips .conf, so a.conf pairs with a.gif.
        const QString gif = dir.filePath(conf.chopped(5) + QStringLiteral(".gif"));
        // Samples missing a frames line or their GIF are left out of every count.
        if (!m.hasMatch() || !QFile::exists(gif))
            continue;
        // Frames are counted by commas: frames = a, b, c gives 3.
        const int count = int(m.captured(1).split(QLatin1Char(',')).size());
        const int kind = int(FileKindOf(gif));
        // GIF87a has no delays: its images are taken as one still picture.
        if (count > 1 && conf == QLatin1String("gif87a-animation.conf"))
            QEXPECT_FAIL("", "images without delays or looping build one still", Continue);
        // A single-frame sample of any kind other than StillImage is collected rather than failed
        // at once, so every offender shows in one message.
        if (count > 1)
            QVERIFY2(kind == int(FileKind::AnimatedGif), qPrintable(gif));
        else if (kind != int(FileKind::StillImage))
            composite << conf;
        (count > 1 ? animated : still) += 1;
    }
    // Both counts above zero show the corpus held samples of each sort.
    QVERIFY(still > 0);
    // Pictures built from several image blocks without delays are one frame.
    QVERIFY2(composite.isEmpty(), qPrintable(composite.join(QLatin1Char(' '))));
    QVERIFY(animated > 0);
}

void TestFileKind::stepTarget_data()
{
    // One letter per row: i image, s sound, o other.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("includeStart");
    QTest::addColumn<int>("expected");
    // Only image rows are targets; row 4 of ioois is a sound. Next from 0 skips 1 and 2 to reach
    // 3; next from 3 skips 4 and wraps to 0; previous from 0 wraps to 4, skips it and lands on 3.
    QTest::newRow("next skips others") << "ioois" << 0 << 1 << false << 3;
    QTest::newRow("next wraps") << "ioois" << 3 << 1 << false << 0;
    QTest::newRow("previous wraps") << "ioois" << 0 << -1 << false << 3;
    // With includeStart false the start row is never the answer, so the only image gives -1.
    QTest::newRow("only itself") << "oio" << 1 << 1 << false << -1;
    QTest::newRow("start counts when nothing focused") << "ioi" << 0 << 1 << true << 0;
    // includeStart lets the start row win only when it is a wanted kind; row 0 of oii is other, so
    // the search moves on to 1.
    QTest::newRow("start not wanted") << "oii" << 0 << 1 << true << 1;
    QTest::newRow("none of the kinds") << "oos" << 0 << 1 << true << -1;
    // With zero rows the answer is -1; kindAt would be out of range for any row.
    QTest::newRow("empty list") << "" << 0 << 1 << true << -1;
}

void TestFileKind::stepTarget()
{
    QFETCH(QString, rows);
    QFETCH(int, from);
    QFETCH(int, direction);
    QFETCH(bool, includeStart);
    QFETCH(int, expected);
    auto kindAt = [&rows](int row) {
        const QChar c = rows.at(row);
        return c == u'i' ? FileKind::StillImage : c == u's' ? FileKind::Sound : FileKind::Other;
    };
    // Bitmap and AnimatedGif are wanted too, though the letters only ever produce StillImage,
    // Sound or Other.
    QCOMPARE(corvina::stepTarget(int(rows.size()), from, direction, includeStart, kindAt,
                                 {FileKind::StillImage, FileKind::Bitmap, FileKind::AnimatedGif}),
             expected);
}

QTEST_GUILESS_MAIN(TestFileKind)
#include "tst_filekind.moc"
