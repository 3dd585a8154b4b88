// Text and hex viewer: dump format, safe text, line finding around any
// offset, keyboard and scroll bar navigation, modes switched in place, and
// files that are empty, missing or far larger than memory.
#include "cvnview/viewer/preview/TFileViewer.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvina;

namespace {

QString hexOf(const QByteArray &bytes, qint64 base = 0, int digits = 8)
{
    // The buffer holds one hex line per 16 bytes plus one more line, so a trailing partial line
    // always fits: 19 bytes get room for 19/16+1 = 2 lines, and 16 bytes also get 2 lines with one
    // left unused.
    QByteArray out(TFileViewer::hexLineLength(digits) * (bytes.size() / 16 + 1), '\0');
    const qint64 n = TFileViewer::formatHex(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), base,
                                            digits, out.data());
    // Only the n characters that formatHex reports are kept, so the unused NUL tail of the buffer
    // never reaches the comparison.
    return QString::fromLatin1(out.constData(), n);
}

} // namespace

class TestFileViewer : public QObject {
    Q_OBJECT
    test::TempFolder dir_;
    QString lines_; // "line 0" ... "line 999"

    // Sends the click straight to the viewer widget, so the tests do not depend on which widget
    // has focus.
    static void press(TFileViewer &v, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(&v, Qt::Key(key), mods);
    }

private slots:
    void initTestCase()
    {
        QByteArray text;
        for (int i = 0; i < 1000; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        lines_ = dir_.write("lines.txt", text);
    }

    void hexDumpLayout()
    {
        // The explicit length of 19 keeps the embedded NUL and the bytes after it. Each dump line
        // holds 16 bytes with an extra space after the eighth, then an ASCII column where
        // unprintable bytes show as dots. The 3-byte second line is padded so its ASCII column
        // lines up with the first.
        const QByteArray bytes("Hello, world!\n\0\x01\x7f\x80\xff", 19);
        QCOMPARE(hexOf(bytes, 0x120),
                 QStringLiteral("00000120  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0A 00 01  Hello, world!...\n"
                                "00000130  7F 80 FF                                          ...\n"));
        // At least 8 digits are always used. 0x100000000 still gets 8 and one more gets 9, so the
        // width follows the value minus one: 0xFFFFFFFF fits in 8 digits, 0x100000000 needs 9.
        QCOMPARE(TFileViewer::offsetDigitsFor(1), 8);
        QCOMPARE(TFileViewer::offsetDigitsFor(0x100000000LL), 8);
        QCOMPARE(TFileViewer::offsetDigitsFor(0x100000001LL), 9);
    }

    void unsafeTextIsMadeVisible_data()
    {
        // Each row gives raw bytes and the exact string displayText must return for them.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain with LF") << QByteArray("abc\n") << QStringLiteral("abc");
        QTest::newRow("CRLF") << QByteArray("abc\r\n") << QStringLiteral("abc");
        QTest::newRow("UTF-8") << QByteArray("gr\xc3\xbc\xc3\x9f") << QStringLiteral("grüß");
        QTest::newRow("invalid UTF-8") << QByteArray("a\xff\xc3z") << QStringLiteral("a\uFFFD\uFFFDz");
        // C0 controls become the Control Pictures character at U+2400 plus their code, and DEL
        // becomes U+2421, so an escape sequence such as ESC [0m cannot reach the screen as a
        // command.
        QTest::newRow("controls") << QByteArray("a\x01\x1b[0m\x7f", 7) << QStringLiteral("a\u2401\u241B[0m\u2421");
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QStringLiteral("a\u2400b");
        // Tabs expand to stops every 8 columns: "ab" is followed by 6 spaces to reach column 8,
        // and "c" by 7 spaces to reach column 16.
        QTest::newRow("tabs") << QByteArray("ab\tc\td") << QStringLiteral("ab      c       d");
        // The C1 control NEL and the right-to-left override are each replaced by U+FFFD rather
        // than shown as a picture.
        QTest::newRow("C1 and direction override")
            << QByteArray("x\xc2\x85y\xe2\x80\xaez") << QStringLiteral("x\uFFFDy\uFFFDz");
    }
    void unsafeTextIsMadeVisible()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(TFileViewer::displayText(bytes.constData(), bytes.size()), shown);
    }

    void keyboardNavigationInText()
    {
        TFileViewer v;
        v.resize(400, 200);
        QVERIFY(v.open(lines_));
        // page is how many lines fit into 200 pixels. The later expectations are written in terms
        // of it, so they hold for any font size.
        const int page = v.visibleLineCount();
        QVERIFY(page > 3);
        QCOMPARE(v.visibleLines().first(), QStringLiteral("line 0"));

        press(v, Qt::Key_Up);
        QCOMPARE(v.topOffset(), 0);
        press(v, Qt::Key_Down);
        press(v, Qt::Key_Down);
        QCOMPARE(v.visibleLines().first(), QStringLiteral("line 2"));
        press(v, Qt::Key_PageDown);
        // A page keeps one line of the previous page in view.
        QCOMPARE(v.visibleLines().first(), QStringLiteral("line %1").arg(2 + page - 1));
        press(v, Qt::Key_PageUp);
        QCOMPARE(v.visibleLines().first(), QStringLiteral("line 2"));

        press(v, Qt::Key_End, Qt::ControlModifier);
        QStringList shown = v.visibleLines();
        QCOMPARE(shown.first(), QStringLiteral("line %1").arg(1000 - page));
        QCOMPARE(shown.at(page - 1), QStringLiteral("line 999"));
        press(v, Qt::Key_Down); // the last page does not scroll further
        QCOMPARE(v.visibleLines().first(), shown.first());
        press(v, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(v.topOffset(), 0);
    }

    // A screen reader finds a named read-only text holding the lines in view,
    // follows the keys, and maps characters to places on the screen.
    void screenReaderReadsTheLinesInView()
    {
        TFileViewer v;
        v.resize(400, 200);
        // The widget is shown and exposed before character rectangles are checked against
        // a->rect().
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QVERIFY(v.open(lines_));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&v);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::EditableText);
        QVERIFY(a->state().readOnly);
        QVERIFY(a->state().focusable);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Text view"));
        // The accessible description carries the open file's path.
        QCOMPARE(a->text(QAccessible::Description), lines_);
        QAccessibleTextInterface *t = a->textInterface();
        QVERIFY(t);
        const QString joined = v.visibleLines().join(QLatin1Char('\n'));
        // The text interface exposes the visible lines joined by '\n' with no trailing newline, so
        // characterCount equals the joined string's length.
        QCOMPARE(t->characterCount(), int(joined.size()));
        QCOMPARE(t->text(0, t->characterCount()), joined);
        QVERIFY(joined.startsWith(QStringLiteral("line 0\nline 1\n")));
        int start = -1, end = -1;
        QCOMPARE(t->textAtOffset(8, QAccessible::LineBoundary, &start, &end).trimmed(), QStringLiteral("line 1"));

        press(v, Qt::Key_Down);
        QVERIFY(t->text(0, t->characterCount()).startsWith(QStringLiteral("line 1\nline 2\n")));

        // "line 2" begins at offset 7; its rectangle leads back to it.
        const QRect r = t->characterRect(7);
        QVERIFY(r.isValid());
        QVERIFY(a->rect().contains(r.center()));
        QCOMPARE(t->offsetAtPoint(r.center()), 7);
        // An offset past the end gives a null rectangle, not a clamped one.
        QVERIFY(t->characterRect(t->characterCount() + 5).isNull());

        v.setInHexMode(true);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Binary view"));
        QVERIFY2(t->text(0, 30).startsWith(QStringLiteral("00000000  6C 69 6E 65 20 30")), qPrintable(t->text(0, 30)));
        v.setAccessibleName(QStringLiteral("File contents"));
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("File contents"));
        // The parts a reader walks are the scroll bars, never a nameless filler.
        for (int i = 0; i < a->childCount(); ++i)
            QCOMPARE(a->child(i)->role(), QAccessible::ScrollBar);
    }

    void scrollBarStepsByLinesAndDragFindsALineStart()
    {
        TFileViewer v;
        v.resize(400, 200);
        QVERIFY(v.open(lines_));
        QScrollBar *bar = v.verticalScrollBar();
        // One single step of the bar moves the top by exactly one text line.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(v.visibleLines().first(), QStringLiteral("line 1"));
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(v.visibleLines().first(), QStringLiteral("line 2"));
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(v.visibleLines().first(), QStringLiteral("line 1"));

        // Dragging to the middle lands on a whole line near the middle.
        bar->setValue(bar->maximum() / 2 + 3);
        QFile f(lines_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // The byte before the new top is a newline, so a dragged position is always moved to a
        // line start.
        QCOMPARE(all.at(v.topOffset() - 1), '\n');
        // With 8890 bytes, the top must land within 444 bytes of 4445.
        QVERIFY(qAbs(v.topOffset() - all.size() / 2) < all.size() / 20);
        QVERIFY(v.visibleLines().first().startsWith(QStringLiteral("line ")));
        // The bar's maximum places the last line on the bottom row, just as Ctrl+End does.
        bar->setValue(bar->maximum());
        QCOMPARE(v.visibleLines().last(), QStringLiteral("line 999"));
    }

    void longLinesBreakTheSameWayInBothDirections()
    {
        const int L = TFileViewer::kMaxLineBytes;
        // The first line is 2L+100 bytes and is cut into pieces of L, L and 100 bytes plus its
        // newline. "end\n" follows, so the data is 2L+105 bytes long.
        const QByteArray data = QByteArray(2 * L + 100, 'a') + "\nend\n";
        TFileViewer v;
        QVERIFY(v.open(dir_.write("long.txt", data)));
        QList<qint64> forward{0};
        // The loop stops once the next line start reaches the end of the data, so the start of
        // "end" at 2L+101 is the last entry in the list.
        while (v.nextTextLine(forward.last()) < data.size())
            forward.append(v.nextTextLine(forward.last()));
        QCOMPARE(forward, (QList<qint64>{0, L, 2 * L, 2 * L + 101}));
        QList<qint64> backward{forward.last()};
        // previousTextLine must find the very breaks the forward walk made. That means it measures
        // pieces from the real line start, not backwards from its argument.
        while (backward.last() > 0)
            backward.append(v.previousTextLine(backward.last()));
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(backward, forward);
        QCOMPARE(v.textLineStart(2 * L + 50), qint64(2 * L));
        QCOMPARE(v.textLineStart(2 * L + 100), qint64(2 * L)); // its own line end

        // An ordinary line across a multiple of the break length stays whole.
        const QByteArray straddle = QByteArray(L - 3, 'x') + "\nstraddle\n";
        QVERIFY(v.open(dir_.write("straddle.txt", straddle)));
        // The second line starts at L-2 and spans "straddle\n", 9 bytes, so it ends at L+7. It
        // crosses offset L without being cut there.
        QCOMPARE(v.nextTextLine(L - 2), qint64(L + 7));
        QCOMPARE(v.textLineStart(L + 3), qint64(L - 2));
        QCOMPARE(v.previousTextLine(L + 7), qint64(L - 2));
    }

    void modesSwitchInPlace()
    {
        TFileViewer v;
        v.resize(400, 200);
        QVERIFY(v.open(lines_));
        v.scrollLines(500);
        const qint64 textTop = v.topOffset();
        QCOMPARE(v.visibleLines().first(), QStringLiteral("line 500"));

        v.setInHexMode(true);
        QVERIFY(v.inHexMode());
        // Hex mode rounds the top down to a multiple of 16 so the first row starts a dump line.
        QCOMPARE(v.topOffset(), textTop & ~qint64(15));
        QVERIFY(v.visibleLines().first().startsWith(
            QStringLiteral("%1  ").arg(textTop & ~qint64(15), 8, 16, QLatin1Char('0')).toUpper()));
        press(v, Qt::Key_Down);
        // In hex mode one Down moves the top by 16 bytes.
        QCOMPARE(v.topOffset(), (textTop & ~qint64(15)) + 16);

        v.setInHexMode(false);
        // Back on the text line that holds the hex line's first byte.
        QCOMPARE(v.topOffset(), v.textLineStart((textTop & ~qint64(15)) + 16));
        // Switching modes keeps the same file open.
        QCOMPARE(v.fileName(), lines_);
    }

    void hexModeEndsOnPartialLine()
    {
        TFileViewer v;
        v.resize(600, 200);
        // The file is 643 bytes: 40 full dump lines, then a 3-byte line at 16*40 = 640 = 0x280.
        QVERIFY(v.open(dir_.write("odd.bin", QByteArray(16 * 40 + 3, 'Z'))));
        v.setInHexMode(true);
        press(v, Qt::Key_End, Qt::ControlModifier);
        const QStringList shown = v.visibleLines();
        // Ctrl+End still fills every row, with the partial line at the bottom.
        QCOMPARE(shown.size(), v.visibleLineCount());
        QVERIFY(shown.last().startsWith(QStringLiteral("00000280  5A 5A 5A  ")));
        QVERIFY(shown.last().endsWith(QStringLiteral(" ZZZ")));
    }

    void emptyMissingAndSpecialFiles()
    {
        TFileViewer v;
        v.resize(400, 200);
        // An empty file opens without error and shows no lines.
        QVERIFY(v.open(dir_.write("empty.txt", {})));
        QVERIFY(v.isOpen());
        QVERIFY(v.visibleLines().isEmpty());
        // Every key, each with Ctrl held, is pressed on the empty file; none of them moves the top
        // from 0.
        for (int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up})
            press(v, key, Qt::ControlModifier);
        v.setInHexMode(true);
        QCOMPARE(v.topOffset(), 0);

        // Both a missing file and a directory fail to open. Each leaves the viewer closed, with an
        // error text and no lines.
        for (const QString &bad : {dir_.filePath("missing.txt"), dir_.path()}) {
            QVERIFY(!v.open(bad));
            QVERIFY(!v.isOpen());
            QVERIFY(!v.errorString().isEmpty());
            QVERIFY(v.visibleLines().isEmpty());
        }

        // A file the kernel generates reports size 0 yet has content; it shows
        // as empty rather than failing.
        QVERIFY(v.open(QStringLiteral("/proc/self/status")));
        v.close();
        QVERIFY(!v.isOpen());
    }

    void fileCutShortWhileShown()
    {
        // Far larger than one read window, then truncated under the viewer:
        // the bytes that vanished show as NUL, nothing faults.
        QByteArray text;
        // The text grows until it passes three read windows, so the end of the file lies outside
        // the first window that was read.
        for (int i = 0; text.size() < 3 * TFileViewer::kWindowBytes; ++i)
            text += "row " + QByteArray::number(i) + "\n";
        const QString path = dir_.write("shrinking.txt", text);
        TFileViewer v;
        v.resize(400, 200);
        QVERIFY(v.open(path));
        QCOMPARE(v.visibleLines().first(), QStringLiteral("row 0"));
        // The file is truncated to 100 bytes while the viewer still holds its old size.
        QVERIFY(QFile::resize(path, 100));
        press(v, Qt::Key_End, Qt::ControlModifier);
        const QStringList shown = v.visibleLines();
        QVERIFY(!shown.isEmpty());
        // Bytes past the new end read as NUL, which displayText shows as U+2400.
        QVERIFY(shown.last().startsWith(QChar(0x2400)));
        v.setInHexMode(true);
        QVERIFY(v.visibleLines().last().contains(QStringLiteral(" 00 00 ")));
        // Grabbing paints the widget, so the paint path also runs on the truncated file.
        v.grab();
    }

    void hugeSparseFileOpensAtOnceAndShowsItsEnd()
    {
        // 3 GiB of holes: beyond 32-bit sizes and offsets, never read whole.
        const QString path = dir_.filePath("huge.bin");
        // 3 GiB is 0xC0000000, which is a multiple of 16. The final 9 bytes therefore start a dump
        // line of their own.
        const qint64 size = 3LL * 1024 * 1024 * 1024 + 9;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Resizing an empty file creates the hole. Where the file system refuses, the test is
            // skipped.
            if (!f.resize(size - 9))
                QSKIP("no sparse files here");
            QVERIFY(f.seek(size - 9));
            f.write("\nTHE END\n");
        }
        TFileViewer v;
        v.resize(600, 200);
        QVERIFY(v.open(path));
        // fileSize reports the full 64-bit size.
        QCOMPARE(v.fileSize(), size);
        press(v, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v.visibleLines().last(), QStringLiteral("THE END"));
        press(v, Qt::Key_PageUp);
        // One PageUp from the end moves the top back into the zero bytes that come before the
        // final 9 bytes.
        QVERIFY(v.topOffset() < size - 9);

        v.setInHexMode(true);
        press(v, Qt::Key_End, Qt::ControlModifier);
        // chopped(1) removes the newline that hexOf leaves at the end of the line, which
        // visibleLines does not include. The largest offset is below 0x100000000, so 8 digits are
        // used, as offsetDigitsFor shows.
        QCOMPARE(v.visibleLines().last(), hexOf("\nTHE END\n", 0xC0000000LL).chopped(1));
        QVERIFY(v.visibleLines().last().startsWith(QStringLiteral("C0000000  0A 54 48")));
        // The slider maps its int range over the whole file.
        QScrollBar *bar = v.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        // Half the slider range must land within 1% of half the file, and the hex top stays
        // 16-aligned.
        QVERIFY(qAbs(v.topOffset() - size / 2) < size / 100);
        QCOMPARE(v.topOffset() % 16, 0);
    }
};

QTEST_MAIN(TestFileViewer)
#include "tst_fileviewer.moc"
