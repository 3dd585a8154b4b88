// Cursor files: the reader on the corpus, on crafted and on damaged data,
// and the preview that makes a cursor the program's pointer.
#include "cvnview/viewer/preview/CursorFile.h"
#include "cvnview/viewer/preview/CursorPreview.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace corvina;

namespace {

// Tests CursorFile, the reader of static .cur and animated .ani cursors, and CursorPreview, which
// shows a loaded cursor as the application's override cursor. Corpus files come from the shared
// cursors directory. Everything else is built in memory by the helpers below, which write
// little-endian cursor directories, 32-bit bitmaps and RIFF chunks. Single fields can then be
// patched at known offsets to make damaged input. Load results are read through frames(), steps()
// and errorString(). The preview tests watch QGuiApplication's override cursor and the stepChanged
// signal.
const QString kCursors = QStringLiteral(CORVINA_SHARED_DIR "/corpora/cursors/");

// Whole file content, or empty bytes when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Appends a value in little-endian order, the byte order of every numeric field these formats use.
void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// 32-bit DIB with an all-visible mask, as cursor writers store it.
QByteArray dib32(const QImage &src)
{
    // Info header: its own size of 40, the width, and twice the height because the mask rows
    // follow the colour rows in the same bitmap. Then one plane, 32 bits per pixel, and six zero
    // fields starting with compression.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    QByteArray b;
    put32(b, 40);
    put32(b, quint32(img.width()));
    put32(b, quint32(img.height() * 2));
    put16(b, 1);
    put16(b, 32);
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    // Colour rows run from the bottom up, each pixel stored as blue, green, red, alpha.
    for (int y = img.height() - 1; y >= 0; --y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            b.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p))).append(char(qAlpha(p)));
        }
    // Mask rows hold one bit per pixel, padded to 32 bits: an 8-pixel-wide image needs (8 + 31) /
    // 32 * 4 = 4 bytes per row.
    b.append(QByteArray(((img.width() + 31) / 32) * 4 * img.height(), '\0'));
    return b;
}

// One directory entry to write: the picture and its hot spot.
struct Entry {
    QImage image;
    QPoint hot;
};

// Writes a cursor file: a 6-byte header (reserved, type 2, entry count), one 16-byte entry per
// image, then the bitmaps in the same order. Each entry holds one byte each of width and height,
// two zero bytes, the hot spot, the bitmap size and its offset. The first bitmap starts right
// after the directory, at 6 + 16 * 3 = 54 for three entries.
QByteArray curFile(const QList<Entry> &entries)
{
    QByteArray b;
    put16(b, 0);
    put16(b, 2);
    put16(b, quint16(entries.size()));
    QList<QByteArray> bodies;
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (const Entry &e : entries) {
        const QByteArray body = dib32(e.image);
        b.append(char(e.image.width() & 0xff)).append(char(e.image.height() & 0xff));
        b.append('\0').append('\0');
        put16(b, quint16(e.hot.x()));
        put16(b, quint16(e.hot.y()));
        put32(b, quint32(body.size()));
        put32(b, offset);
        offset += quint32(body.size());
        bodies.append(body);
    }
    for (const QByteArray &body : bodies)
        b.append(body);
    return b;
}

QImage solid(int size, QRgb colour)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

// A RIFF chunk: the 4-byte id, the little-endian body size, the body, and one pad byte when the
// size is odd. The size field does not count the pad.
QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray b(id, 4);
    put32(b, quint32(body.size()));
    b.append(body);
    if (body.size() & 1)
        b.append('\0');
    return b;
}

// The 36-byte animation header: its size, the frame count, the step count, four zero fields, the
// default rate in jiffies and the flags. Flag 1 marks frames stored as cursor data.
QByteArray anih(quint32 frames, quint32 steps, quint32 rate, quint32 flags = 1)
{
    QByteArray b;
    put32(b, 36);
    put32(b, frames);
    put32(b, steps);
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    put32(b, rate);
    put32(b, flags);
    return b;
}

QByteArray dwords(const QList<quint32> &values)
{
    QByteArray b;
    for (quint32 v : values)
        put32(b, v);
    return b;
}

// Wraps the chunks in a RIFF form of type ACON; the size counts the form type plus the chunks.
QByteArray riff(const QByteArray &chunks)
{
    QByteArray b("RIFF");
    put32(b, quint32(chunks.size() + 4));
    return b + "ACON" + chunks;
}

// The LIST chunk of type fram, holding one icon chunk per frame.
QByteArray framList(const QList<QByteArray> &icons)
{
    QByteArray body("fram");
    for (const QByteArray &icon : icons)
        body += chunk("icon", icon);
    return chunk("LIST", body);
}

// Three differently coloured frames, sequence 0 2 1 with rates 6, 12, 30.
QByteArray threeFrameAni()
{
    const QList<QByteArray> icons = {curFile({{solid(32, qRgb(255, 0, 0)), {1, 2}}}),
                                     curFile({{solid(32, qRgb(0, 255, 0)), {3, 4}}}),
                                     curFile({{solid(32, qRgb(0, 0, 255)), {5, 6}}})};
    return riff(chunk("anih", anih(3, 3, 10)) + chunk("rate", dwords({6, 12, 30})) + chunk("seq ", dwords({0, 2, 1}))
                + framList(icons));
}

// Bitwise CRC-32 in its reflected form, the checksum that PNG stores after each chunk's type and
// data.
quint32 crc32(const char *p, int n)
{
    quint32 c = 0xffffffffu;
    for (int i = 0; i < n; ++i) {
        c ^= uchar(p[i]);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// True when both images have the same size and the same alpha everywhere, and where a pixel is not
// fully transparent its colours differ by at most 1 per channel. Colours under zero alpha are
// ignored.
bool sameVisiblePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            if (qAlpha(p) != qAlpha(q))
                return false;
            // The references went through premultiplied alpha: allow its rounding.
            if (qAlpha(p)
                && (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1
                    || std::abs(qBlue(p) - qBlue(q)) > 1))
                return false;
        }
    return true;
}

} // namespace

class TestCursorFile : public QObject {
    Q_OBJECT
    test::TempFolder dir_;

private slots:
    void corpusStaticCursors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QSize>("size");
        QTest::newRow("32-bit with alpha") << "deerstalker.cur" << true << QSize(32, 32);
        QTest::newRow("1-bit with mask") << "mask_1.cur" << true << QSize(1, 4);
        QTest::newRow("8-bit with mask") << "mask_L.cur" << true << QSize(1, 4);
        QTest::newRow("empty directory") << "no_cursors.cur" << false << QSize();
    }
    void corpusStaticCursors()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(QSize, size);
        CursorFile file;
        // The corpus files are all static, so isAnimated stays false whether the load succeeds or
        // not.
        QCOMPARE(file.load(kCursors + "cur/" + name), valid);
        QCOMPARE(file.isAnimated(), false);
        if (!valid) {
            QVERIFY(!file.errorString().isEmpty());
            QVERIFY(file.frames().isEmpty());
            return;
        }
        QCOMPARE(file.frames().size(), 1);
        QCOMPARE(file.frames()[0].image.size(), size);
        const QByteArray raw = readAll(kCursors + "cur/" + name);
        // The expected hot spot comes from the first directory entry at bytes 10 and 12 and is
        // clamped to the last pixel: an x of 5 on a 1-pixel-wide image becomes 0.
        QCOMPARE(file.frames()[0].hotSpot,
                 QPoint(std::min(qFromLittleEndian<quint16>(raw.constData() + 10), quint16(size.width() - 1)),
                        std::min(qFromLittleEndian<quint16>(raw.constData() + 12), quint16(size.height() - 1))));
    }

    void maskMakesPixelsTransparent()
    {
        // mask_1.cur: 1x4, palette white/black, the mask hides some rows.
        CursorFile file;
        QVERIFY(file.load(kCursors + "cur/mask_1.cur"));
        const QImage img = file.frames()[0].image;
        int transparent = 0, opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            (qAlpha(img.pixel(0, y)) ? opaque : transparent)++;
        QVERIFY2(transparent > 0 && opaque > 0, "the AND mask must decide visibility");
    }

    void corpusAnimatedCursorMatchesReferenceFrames()
    {
        CursorFile file;
        QVERIFY2(file.load(kCursors + "ani/test.ani"), qPrintable(file.errorString()));
        QVERIFY(file.isAnimated());
        QCOMPARE(file.frames().size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage ref(kCursors + QStringLiteral("ani/test_%1.png").arg(i + 1));
            QVERIFY(!ref.isNull());
            // Each frame is compared with its PNG reference by visible pixels only, with the
            // rounding tolerance of sameVisiblePixels.
            QVERIFY2(sameVisiblePixels(file.frames()[i].image, ref), qPrintable(QString::number(i)));
        }
        // seq 0 1 2 1 with rates 10 20 10 10 jiffies.
        QList<QPair<int, int>> steps;
        for (const CursorStep &s : file.steps())
            steps.append({s.frame, s.jiffies});
        QCOMPARE(steps, (QList<QPair<int, int>>{{0, 10}, {1, 20}, {2, 10}, {1, 10}}));
    }

    void picksEntryNearestToCursorSizeAndKeepsHotSpot()
    {
        // Entries of 16, 48 and 32 pixels; the 32-pixel one, listed last, must be the one chosen,
        // with its own hot spot.
        const QByteArray data = curFile({{solid(16, qRgb(1, 1, 1)), {1, 1}},
                                         {solid(48, qRgb(3, 3, 3)), {40, 40}},
                                         {solid(32, qRgb(2, 2, 2)), {31, 7}}});
        CursorFile file;
        QVERIFY(file.loadFromData(data));
        QCOMPARE(file.frames()[0].image.size(), QSize(32, 32));
        QCOMPARE(file.frames()[0].image.pixel(0, 0), qRgb(2, 2, 2));
        QCOMPARE(file.frames()[0].hotSpot, QPoint(31, 7));
    }

    void damagedBestEntryGivesWayToNext()
    {
        QByteArray data = curFile({{solid(32, qRgb(2, 2, 2)), {0, 0}}, {solid(16, qRgb(1, 1, 1)), {0, 0}}});
        // Break the 32x32 entry's bit depth.
        const quint32 offset = qFromLittleEndian<quint32>(data.constData() + 6 + 12);
        data[offset + 14] = 7;
        CursorFile file;
        QVERIFY(file.loadFromData(data));
        QCOMPARE(file.frames()[0].image.size(), QSize(16, 16));
    }

    void sequenceAndRatesOfCraftedAnimation()
    {
        CursorFile file;
        // threeFrameAni has rates 6, 12, 30 and sequence 0 2 1, so step 1 shows frame 2 for 12
        // jiffies.
        QVERIFY2(file.loadFromData(threeFrameAni()), qPrintable(file.errorString()));
        QCOMPARE(file.steps().size(), 3);
        QCOMPARE(file.steps()[1].frame, 2);
        QCOMPARE(file.steps()[1].jiffies, 12);
        QCOMPARE(file.frames()[2].image.pixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(file.frames()[2].hotSpot, QPoint(5, 6));

        // Without rate and seq: frames in order at the header's display rate.
        const QByteArray plain =
            riff(chunk("anih", anih(2, 2, 4))
                 + framList({curFile({{solid(8, qRgb(9, 9, 9)), {}}}), curFile({{solid(8, qRgb(8, 8, 8)), {}}})}));
        // Loading again on the same object replaces the earlier animation: three steps become two.
        QVERIFY(file.loadFromData(plain));
        QCOMPARE(file.steps().size(), 2);
        QCOMPARE(file.steps()[1].frame, 1);
        QCOMPARE(file.steps()[1].jiffies, 4);
    }

    void malformedAnimationsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Each row below breaks one rule of an otherwise well-formed animation built around this
        // one small icon.
        const QByteArray icon = curFile({{solid(8, qRgb(9, 9, 9)), {}}});
        QTest::newRow("no header") << riff(framList({icon}));
        QTest::newRow("no frames") << riff(chunk("anih", anih(1, 1, 5)));
        // Frame and step counts far beyond the data that is actually present.
        QTest::newRow("huge frame count") << riff(chunk("anih", anih(0x7fffffff, 1, 5)) + framList({icon}));
        QTest::newRow("huge step count") << riff(chunk("anih", anih(1, 0xffffffff, 5)) + framList({icon}));
        QTest::newRow("zero steps") << riff(chunk("anih", anih(1, 0, 5)) + framList({icon}));
        QTest::newRow("short header") << riff(chunk("anih", anih(1, 1, 5).left(20)) + framList({icon}));
        // Flags 0 says the frames are raw bitmaps instead of cursor data.
        QTest::newRow("raw bitmap frames") << riff(chunk("anih", anih(1, 1, 5, 0)) + framList({icon}));
        QTest::newRow("sequence names missing frame")
            << riff(chunk("anih", anih(1, 2, 5)) + chunk("seq ", dwords({0, 4})) + framList({icon}));
        QTest::newRow("sequence shorter than steps")
            << riff(chunk("anih", anih(1, 3, 5)) + chunk("seq ", dwords({0})) + framList({icon}));
        // A seq chunk of 5000 entries for a header that declares one step.
        QTest::newRow("oversized seq chunk")
            << riff(chunk("anih", anih(1, 1, 5)) + chunk("seq ", QByteArray(4 * 5000, '\0')) + framList({icon}));
        QByteArray lying = riff(chunk("anih", anih(1, 1, 5)) + framList({icon}));
        // The icon chunk comes last and its body is icon.size() bytes, so its size field sits 4
        // bytes before the body. It is overwritten with a size far past the end.
        qToLittleEndian<quint32>(0x7ffffff0, lying.data() + lying.size() - icon.size() - 4);
        QTest::newRow("icon chunk size beyond data") << lying;
        QByteArray lyingList = riff(chunk("anih", anih(1, 1, 5)) + framList({icon}));
        // The 12-byte RIFF header, plus the 8-byte anih chunk header and its 36-byte body, reach
        // the LIST id; 4 bytes further on is the LIST size.
        qToLittleEndian<quint32>(0xfffffff0, lyingList.data() + 12 + 8 + 36 + 4);
        QTest::newRow("list size beyond data") << lyingList;
        QTest::newRow("icon not a cursor")
            << riff(chunk("anih", anih(1, 1, 5)) + framList({QByteArray("garbage garbage garbage")}));
        QTest::newRow("not ACON") << QByteArray("RIFF\x04\0\0\0WAVE", 12);
    }
    void malformedAnimationsAreRefused()
    {
        QFETCH(QByteArray, data);
        CursorFile file;
        // A refused file leaves nothing behind: it is not valid and has no steps.
        QVERIFY(!file.loadFromData(data));
        QVERIFY(!file.errorString().isEmpty());
        QVERIFY(!file.isValid());
        QVERIFY(file.steps().isEmpty());
    }

    void malformedStaticCursorsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = curFile({{solid(8, qRgb(9, 9, 9)), {}}});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("wrong type") << QByteArray("\0\0\3\0\1\0", 6);
        QTest::newRow("count beyond data") << QByteArray("\0\0\2\0\xff\xff", 6) + QByteArray(40, 'x');
        QByteArray farOffset = good;
        // The first entry's bitmap offset is moved far past the data.
        qToLittleEndian<quint32>(0xffffff00, farOffset.data() + 6 + 12);
        QTest::newRow("offset beyond data") << farOffset;
        QByteArray wide = good;
        // With one entry the bitmap begins at 22 (a 6-byte header plus one 16-byte entry); the
        // width lies 4 bytes in, the height 8 and the compression field 16.
        qToLittleEndian<qint32>(100000, wide.data() + 22 + 4);
        QTest::newRow("bitmap too wide") << wide;
        QByteArray tall = good;
        qToLittleEndian<qint32>(-0x7fffffff - 1, tall.data() + 22 + 8);
        QTest::newRow("height INT_MIN") << tall;
        // Cuts the data 10 bytes into the pixels that follow the 40-byte info header.
        QTest::newRow("pixels cut off") << good.left(22 + 40 + 10);
        QByteArray rle = good;
        qToLittleEndian<quint32>(1, rle.data() + 22 + 16);
        QTest::newRow("compressed bitmap") << rle;
        // A PNG entry that claims 60000 x 60000 pixels.
        QImage big(1, 1, QImage::Format_ARGB32);
        QByteArray png;
        {
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            big.save(&buf, "PNG");
        }
        // PNG width and height sit at bytes 16 and 20 (8-byte signature, 4-byte length, 4-byte
        // type). The checksum covers the 17 bytes of type and data from byte 12 and is stored at
        // 29.
        qToBigEndian<quint32>(60000, png.data() + 16);
        qToBigEndian<quint32>(60000, png.data() + 20);
        // Valid checksum, so only the size check can refuse it.
        qToBigEndian<quint32>(crc32(png.constData() + 12, 17), png.data() + 29);
        // One directory entry with zero size bytes and a zero hot spot, pointing at the PNG placed
        // right after it at offset 22.
        QByteArray pngCur;
        put16(pngCur, 0);
        put16(pngCur, 2);
        put16(pngCur, 1);
        pngCur.append(QByteArray(8, '\0'));
        put32(pngCur, quint32(png.size()));
        put32(pngCur, 22);
        QTest::newRow("PNG entry too large") << pngCur + png;
    }
    void malformedStaticCursorsAreRefused()
    {
        QFETCH(QByteArray, data);
        CursorFile file;
        QVERIFY(!file.loadFromData(data));
        QVERIFY(!file.errorString().isEmpty());
    }

    void truncatedAndCorruptedCorpusNeverCrashes()
    {
        const QByteArray ani = readAll(kCursors + "ani/test.ani");
        const QByteArray cur = readAll(kCursors + "cur/deerstalker.cur");
        QVERIFY(!ani.isEmpty() && !cur.isEmpty());
        CursorFile file;
        // Every prefix, in steps of 7 bytes, must either be refused with a message or load into
        // steps that only name existing frames.
        for (const QByteArray &whole : {ani, cur, threeFrameAni()}) {
            for (qsizetype len = 0; len < whole.size(); len += 7) {
                if (!file.loadFromData(whole.left(len))) {
                    QVERIFY(!file.errorString().isEmpty());
                    continue;
                }
                for (const CursorStep &s : file.steps())
                    QVERIFY(s.frame >= 0 && s.frame < file.frames().size());
            }
        }
        // A fixed seed makes the 3000 damaged inputs the same on every run.
        QRandomGenerator rng(1234);
        for (int round = 0; round < 3000; ++round) {
            // Odd rounds damage the corpus animation, and even rounds the crafted one.
            QByteArray damaged = round % 2 ? ani : threeFrameAni();
            const int hits = 1 + int(rng.bounded(8));
            for (int i = 0; i < hits; ++i) {
                // Favour the chunk headers, where sizes and counts live.
                const int at = int(rng.bounded(round % 3 ? 256 : int(damaged.size())));
                damaged[at] = char(rng.bounded(256));
            }
            // Whatever still loads must be usable: at least one step, each step naming a real
            // frame and lasting at least one jiffy, and no frame larger than kMaxDimension.
            if (file.loadFromData(damaged)) {
                QVERIFY(!file.steps().isEmpty());
                for (const CursorStep &s : file.steps()) {
                    QVERIFY(s.frame >= 0 && s.frame < file.frames().size());
                    QVERIFY(s.jiffies >= 1);
                }
                for (const CursorFrame &f : file.frames())
                    QVERIFY(f.image.width() <= CursorFile::kMaxDimension
                            && f.image.height() <= CursorFile::kMaxDimension);
            }
        }
    }

    void missingFileIsAnError()
    {
        CursorFile file;
        QVERIFY(!file.load(dir_.filePath("gone.cur")));
        QVERIFY(!file.errorString().isEmpty());
    }

    // The preview: the whole program's pointer.

    void previewSetsAndRestoresProgramPointer()
    {
        // The test starts with no override cursor, so any left over from earlier code would show
        // up here.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        {
            CursorPreview preview;
            QVERIFY(preview.open(kCursors + "cur/deerstalker.cur"));
            QVERIFY(QGuiApplication::overrideCursor() != nullptr);
            const QCursor *shown = QGuiApplication::overrideCursor();
            QCOMPARE(shown->shape(), Qt::BitmapCursor);
            QCOMPARE(shown->hotSpot(), preview.file().frames()[0].hotSpot);
            QCOMPARE(shown->pixmap().size(), QSize(32, 32));
            // A static cursor has no animation interval.
            QCOMPARE(preview.currentIntervalMs(), 0);

            // Opening another cursor replaces, never stacks.
            QVERIFY(preview.open(dir_.write("a.ani", threeFrameAni())));
            // The hot spot is that of the animation's first frame in threeFrameAni.
            QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 2));
            preview.close();
            QVERIFY(QGuiApplication::overrideCursor() == nullptr);
            QVERIFY(preview.open(kCursors + "cur/deerstalker.cur"));
        }
        QVERIFY2(QGuiApplication::overrideCursor() == nullptr, "destroying the preview restores the pointer");

        // A pointer set by someone else before the preview is what comes back.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        CursorPreview preview;
        QVERIFY(preview.open(kCursors + "cur/deerstalker.cur"));
        // close removes only what the preview set, so the wait cursor set earlier stays.
        preview.close();
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Removes the wait cursor set above, so nothing is left for later tests.
        QGuiApplication::restoreOverrideCursor();
    }

    void previewOfBadFileLeavesPointerAlone()
    {
        CursorPreview preview;
        // no_cursors.cur has an empty directory, so open fails before the pointer is touched.
        QVERIFY(!preview.open(kCursors + "cur/no_cursors.cur"));
        QVERIFY(!preview.errorString().isEmpty());
        QVERIFY(!preview.isOpen());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    void previewAnimatesThroughSequenceAtItsRates()
    {
        CursorPreview preview;
        QVERIFY(preview.open(dir_.write("b.ani", threeFrameAni())));
        QSignalSpy spy(&preview, &CursorPreview::stepChanged);
        // Intervals are counted in jiffies of 1/60 s: 6 gives 100 ms and 12 gives 200 ms.
        QCOMPARE(preview.currentIntervalMs(), 100); // 6 jiffies
        QCOMPARE(QGuiApplication::overrideCursor()->pixmap().toImage().pixel(0, 0), qRgb(255, 0, 0));
        // Waits for the first step change; the 100 ms interval is well inside the 2 s limit.
        QVERIFY(spy.wait(2000));
        QCOMPARE(preview.currentStep(), 1);
        QCOMPARE(preview.currentIntervalMs(), 200); // 12 jiffies
        // Step 1 shows frame 2 with its own hot spot.
        QCOMPARE(QGuiApplication::overrideCursor()->pixmap().toImage().pixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(5, 6));
        // Two more changes go through step 2 and back to step 0, wrapping the three-step sequence.
        QVERIFY(spy.wait(2000));
        QVERIFY(spy.wait(2000));
        QCOMPARE(preview.currentStep(), 0); // wrapped around
        preview.close();
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        // After close, no step change arrives within 300 ms.
        QVERIFY(!spy.wait(300)); // stopped
    }
};

QTEST_MAIN(TestCursorFile)
#include "tst_cursorfile.moc"
