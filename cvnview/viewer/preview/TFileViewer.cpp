/*
 * Shows a file of any size as text lines or as a hex dump without loading it whole; bytes come
 * through a sliding window read with pread. The view position is top_, the byte offset of the
 * first shown line. Keys, the wheel and scroll-bar steps go through scrollLines or setTop, and
 * slider drags go through scrollContentsBy. A text line ends after a newline, or at a forced break
 * on a multiple of kMaxLineBytes when the block before it holds no newline, so line starts can be
 * found by scanning either way from any offset. The vertical bar counts in unitBytes_ so its int
 * range covers large files, and an accessibility interface exposes the lines in view.
 */
#include "cvnview/viewer/preview/TFileViewer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstring>

#include <unistd.h>

namespace corvina {

namespace {

constexpr int kMargin = 4;
constexpr int kTabWidth = 8;

} // namespace

// The lines in view as one read-only text, lines joined by "\n". Only what
// is shown is offered: the file may be far larger than memory, and a reader
// follows the view as the user scrolls it with the keys.
class FileViewerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit FileViewerAccessible(TFileViewer *viewer)
        : QAccessibleWidget(viewer, QAccessible::EditableText)
    {
    }

    // Registered as a factory in the TFileViewer constructor. It claims only objects with this
    // class name and returns null for every other widget.
    static QAccessibleInterface *create(const QString &className, QObject *object)
    {
        if (className == QLatin1String("corvina::TFileViewer") && object && object->isWidgetType())
            return new FileViewerAccessible(static_cast<TFileViewer *>(object));
        return nullptr;
    }

    // Hands out this object as the text interface, so screen readers can query the visible lines.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Marks the view as multi-line, read-only and not editable, whatever the EditableText role
    // given in the constructor suggests.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.editable = false;
        return s;
    }

    // Name falls back to the current mode and Description to the file name when none was set on
    // the widget; Value is the whole visible text.
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            if (!viewer()->accessibleName().isEmpty())
                return viewer()->accessibleName();
            return viewer()->inHexMode() ? QStringLiteral("Binary view") : QStringLiteral("Text view");
        case QAccessible::Description:
            if (!viewer()->accessibleDescription().isEmpty())
                return viewer()->accessibleDescription();
            return viewer()->fileName();
        case QAccessible::Value: return shown();
        default: return QAccessibleWidget::text(t);
        }
    }

    // The scroll bars are the only parts; the viewport is the text itself.
    int childCount() const override { return int(parts().size()); }
    // Children are the visible scroll bars, vertical first. An index therefore shifts when a bar
    // is shown or hidden.
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> p = parts();
        return index >= 0 && index < p.size() ? QAccessible::queryAccessibleInterface(p[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(parts().indexOf(child->object())) : -1;
    }

    // QAccessibleTextInterface: no selection and no caret, the view only.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    // Offsets are clamped into the visible text, and the end is never before the start, so any
    // pair of offsets returns a substring, possibly empty.
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = std::clamp(endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }

    QRect characterRect(int offset) const override
    {
        const QStringList lines = viewer()->visibleLines();
        int line = 0;
        int column = offset;
        while (line < lines.size() && column > lines[line].size()) {
            column -= int(lines[line].size()) + 1;
            ++line;
        }
        if (offset < 0 || line >= lines.size())
            return QRect();
        const int w = viewer()->charWidth();
        const int h = std::max(1, viewer()->fontMetrics().height());
        // Columns have a fixed width: x runs from the margin minus the horizontal scroll, and y is
        // the line times the line height. The result is mapped to screen coordinates.
        const QRect local(kMargin - viewer()->horizontalScrollBar()->value() + column * w, line * h, w, h);
        return QRect(viewer()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    // Inverse of characterRect: the point's row picks the line, the column is clamped into that
    // line, and the lengths of the earlier lines plus one newline each give the offset. Points
    // outside the viewport or below the last line give -1.
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint p = viewer()->viewport()->mapFromGlobal(point);
        if (!viewer()->viewport()->rect().contains(p))
            return -1;
        const QStringList lines = viewer()->visibleLines();
        const int line = p.y() / std::max(1, viewer()->fontMetrics().height());
        if (line >= lines.size())
            return -1;
        const int column = (p.x() - kMargin + viewer()->horizontalScrollBar()->value()) / viewer()->charWidth();
        int offset = 0;
        for (int i = 0; i < line; ++i)
            offset += int(lines[i].size()) + 1;
        return offset + std::clamp(column, 0, int(lines[line].size()));
    }

    void scrollToSubstring(int, int) override { }
    // No text attributes: the whole text forms one run with an empty attribute string.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    TFileViewer *viewer() const { return static_cast<TFileViewer *>(widget()); }
    QString shown() const { return viewer()->visibleLines().join(QLatin1Char('\n')); }
    QList<QWidget *> parts() const
    {
        QList<QWidget *> out;
        for (QScrollBar *bar : {viewer()->verticalScrollBar(), viewer()->horizontalScrollBar()})
            if (bar->isVisible())
                out.append(bar);
        return out;
    }
};

TFileViewer::TFileViewer(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // The function-local static installs the factory once per process, in the first viewer built.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&FileViewerAccessible::create);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setFocusPolicy(Qt::StrongFocus);
    // A fixed font, because widths are computed as columns times the advance of "0".
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Step and page actions of the vertical bar are turned into line-based scrolling by
    // onVerticalAction.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TFileViewer::onVerticalAction);
}

TFileViewer::~TFileViewer() = default;

bool TFileViewer::open(const QString &path)
{
    // The previous file is closed first; fileName_ and error_ stay set when opening fails.
    close();
    fileName_ = path;
    file_.setFileName(path);
    if (QFileInfo(path).isDir()) {
        error_ = QStringLiteral("Is a folder");
        return false;
    }
    if (!file_.open(QIODevice::ReadOnly)) {
        error_ = file_.errorString();
        return false;
    }
    size_ = file_.size();
    // -1 makes the next bytesAt read from the new file.
    windowBase_ = -1;
    open_ = true;
    error_.clear();
    maxWidthSeen_ = 0;
    top_ = 0;
    // Sets the bar's range for the new size before setTop sets its value.
    updateScrollBars();
    setTop(0);
    notifyAccessible(QAccessible::VisibleDataChanged);
    return true;
}

void TFileViewer::close()
{
    window_.clear();
    windowBase_ = -1;
    file_.close();
    size_ = 0;
    open_ = false;
    fileName_.clear();
    top_ = 0;
    maxWidthSeen_ = 0;
    updateScrollBars();
    viewport()->update();
    notifyAccessible(QAccessible::VisibleDataChanged);
}

void TFileViewer::setInHexMode(bool hex)
{
    if (hex == hex_)
        return;
    hex_ = hex;
    // Hex and text lines differ in width, so the width seen so far is forgotten.
    maxWidthSeen_ = 0;
    // Keep showing the same part of the file.
    const qint64 keep = top_;
    updateScrollBars();
    // top_ is realigned to a 16-byte row or a text line start under the new mode, and kept within
    // the last page.
    setTop(std::min(alignedStart(keep), lastPageTop()));
    notifyAccessible(QAccessible::NameChanged);
    notifyAccessible(QAccessible::VisibleDataChanged);
}

void TFileViewer::notifyAccessible(int event) const
{
    // Skipped when no assistive technology is listening, so the event costs nothing then.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent e(const_cast<TFileViewer *>(this), QAccessible::Event(event));
    QAccessible::updateAccessibility(&e);
}

int TFileViewer::charWidth() const
{
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int TFileViewer::offsetDigitsFor(qint64 size)
{
    // At least 8 and at most 16 hex digits, enough for the largest offset, size-1. Example: size
    // 0x100000000 gives the largest offset 0xFFFFFFFF, so 8 digits; one more byte needs 9.
    int digits = 8;
    while (digits < 16 && (size - 1) >> (digits * 4) > 0)
        ++digits;
    return digits;
}

namespace {

// "XX " for every byte value and the character shown for it, built once.
struct HexTables {
    // Each pair holds the two digits and two spaces, so one four-byte memcpy writes a whole
    // column. shown maps printable ASCII to itself and everything else to ".".
    char pair[256][4];
    char shown[256];
    HexTables()
    {
        static const char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            pair[i][0] = digits[i >> 4];
            pair[i][1] = digits[i & 0xf];
            pair[i][2] = ' ';
            pair[i][3] = ' ';
            shown[i] = (i >= 0x20 && i < 0x7f) ? char(i) : '.';
        }
    }
};
// Built during static initialisation, before any viewer formats a line.
const HexTables kHex;

} // namespace

// Writes lines of: offset, two spaces, sixteen "XX " columns with one extra space after the
// eighth, a space, the shown characters, and a newline. out must have room for all of it, and the
// count written is returned. Example: a full line with 8 offset digits takes 8+2+49+1+16+1 = 77
// characters.
qint64 TFileViewer::formatHex(const uchar *data, qint64 size, qint64 baseOffset, int offsetDigits, char *out)
{
    char *p = out;
    for (qint64 line = 0; line < size; line += 16) {
        const qint64 offset = baseOffset + line;
        // With 9 digits, shift starts at 36. One nibble is written alone at 32, then pairs at 24,
        // 16, 8 and 0.
        int shift = offsetDigits * 4;
        // Offsets go two digits at a time; an odd count starts with one.
        if (offsetDigits & 1) {
            shift -= 4;
            *p++ = kHex.pair[(offset >> shift) & 0xf][1];
        }
        while (shift > 0) {
            shift -= 8;
            std::memcpy(p, kHex.pair[(offset >> shift) & 0xff], 2);
            p += 2;
        }
        *p++ = ' ';
        *p++ = ' ';
        const uchar *b = data + line;
        // The last, partial row is written column by column and padded with spaces, so its
        // characters line up with full rows.
        if (size - line >= 16) {
            // Four bytes are stored for each pair; the spare one is overwritten.
            for (int i = 0; i < 8; ++i)
                std::memcpy(p + i * 3, kHex.pair[b[i]], 4);
            p[24] = ' ';
            for (int i = 8; i < 16; ++i)
                std::memcpy(p + 1 + i * 3, kHex.pair[b[i]], 4);
            p += 49;
            p[0] = ' ';
            for (int i = 0; i < 16; ++i)
                p[1 + i] = kHex.shown[b[i]];
            p[17] = '\n';
            p += 18;
            continue;
        }
        const int n = int(size - line);
        for (int i = 0; i < 16; ++i) {
            if (i == 8)
                *p++ = ' ';
            if (i < n) {
                *p++ = kHex.pair[b[i]][0];
                *p++ = kHex.pair[b[i]][1];
            } else {
                *p++ = ' ';
                *p++ = ' ';
            }
            *p++ = ' ';
        }
        *p++ = ' ';
        for (int i = 0; i < n; ++i)
            *p++ = kHex.shown[b[i]];
        *p++ = '\n';
    }
    return p - out;
}

QString TFileViewer::displayText(const char *bytes, qsizetype size)
{
    // Drops trailing CR and LF so the line break itself is not shown.
    while (size > 0 && (bytes[size - 1] == '\n' || bytes[size - 1] == '\r'))
        --size;
    const QString decoded = QString::fromUtf8(bytes, size); // invalid bytes: U+FFFD
    QString out;
    out.reserve(decoded.size());
    for (QChar c : decoded) {
        const char16_t u = c.unicode();
        if (u == '\t') {
            // Pads to the next multiple of kTabWidth counted in output characters; for example,
            // "ab" followed by a tab becomes "ab" plus six spaces.
            out.append(QString(kTabWidth - out.size() % kTabWidth, QLatin1Char(' ')));
        } else if (u < 0x20) {
            // C0 controls map to U+2400 plus their code and DEL to U+2421, so each still takes one
            // column.
            out.append(QChar(char16_t(0x2400 + u))); // the control picture
        } else if (u == 0x7f) {
            out.append(QChar(char16_t(0x2421)));
        } else if ((u >= 0x80 && u < 0xa0) || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069)
                   || u == 0x200e || u == 0x200f) {
            // C1 controls and direction overrides would garble the line.
            out.append(QChar(char16_t(0xfffd)));
        } else {
            out.append(c);
        }
    }
    return out;
}

const uchar *TFileViewer::bytesAt(qint64 from, qint64 to) const
{
    // Returns a pointer to [from, to) inside window_, valid until a later call reloads the window;
    // to must not exceed size_. On a miss, the new window starts a quarter window before from,
    // rounded down to 4096, and spans kWindowBytes, or up to to if that is further, capped at
    // size_.
    if (windowBase_ < 0 || from < windowBase_ || to > windowBase_ + window_.size()) {
        // Some room before the place too: scans go both ways.
        const qint64 base = std::max<qint64>(0, from - kWindowBytes / 4) & ~qint64(4095);
        const qint64 end = std::min(size_, std::max(to, base + kWindowBytes));
        window_.resize(end - base);
        qint64 got = 0;
        const int fd = file_.handle();
        while (got < end - base) {
            // pread reads at an explicit offset without moving the QFile position. A short read is
            // continued, and an error or end of file stops the loop.
            const ssize_t n = ::pread(fd, window_.data() + got, size_t(end - base - got), base + got);
            if (n <= 0)
                break;
            got += n;
        }
        // A file cut short while shown reads as zeros from there on.
        std::memset(window_.data() + got, 0, size_t(end - base - got));
        windowBase_ = base;
    }
    return reinterpret_cast<const uchar *>(window_.constData()) + (from - windowBase_);
}

bool TFileViewer::isForcedBreak(qint64 offset) const
{
    // A forced line start is a non-zero multiple of kMaxLineBytes inside the file whose
    // kMaxLineBytes preceding bytes hold no newline. This depends only on that block, so scans
    // forward and backward agree on it.
    return offset >= kMaxLineBytes && offset < size_ && offset % kMaxLineBytes == 0
        && !std::memchr(bytesAt(offset - kMaxLineBytes, offset), '\n', kMaxLineBytes);
}

qint64 TFileViewer::textLineStart(qint64 offset) const
{
    // Offsets past the end are treated as the last byte.
    if (offset <= 0 || size_ == 0)
        return 0;
    offset = std::min(offset, size_ - 1);
    // A line start lies within two break lengths before any offset.
    const qint64 low = std::max<qint64>(0, offset - 2 * kMaxLineBytes);
    const uchar *bytes = bytesAt(low, offset);
    const void *nl = memrchr(bytes, '\n', size_t(offset - low));
    // best is the byte after the nearest newline. If there is no newline, best is 0 when the scan
    // reached the file start and -1 otherwise; the final max keeps the result at 0 or above.
    qint64 best = nl ? low + (static_cast<const uchar *>(nl) - bytes) + 1 : (low == 0 ? 0 : -1);
    // Candidates are multiples of kMaxLineBytes, going down from offset. The first forced break
    // found after best is nearer to offset than the newline, so it wins.
    for (qint64 m = offset - offset % kMaxLineBytes; m > best && m > low; m -= kMaxLineBytes) {
        if (isForcedBreak(m)) {
            best = m;
            break;
        }
    }
    return std::max<qint64>(best, 0);
}

qint64 TFileViewer::nextTextLine(qint64 lineStart) const
{
    if (lineStart >= size_)
        return size_;
    // The next line starts after the first newline within two break lengths, unless a forced break
    // comes first. Example with a break length of 4: from 0 in "abcdefgh", offset 4 has no newline
    // in 0..3, so the next line starts at 4.
    const qint64 limit = std::min<qint64>(size_, lineStart + 2 * kMaxLineBytes);
    const uchar *bytes = bytesAt(lineStart, limit);
    const void *nl = std::memchr(bytes, '\n', size_t(limit - lineStart));
    const qint64 afterNl = nl ? lineStart + (static_cast<const uchar *>(nl) - bytes) + 1 : limit;
    for (qint64 m = (lineStart / kMaxLineBytes + 1) * kMaxLineBytes; m < afterNl; m += kMaxLineBytes)
        if (isForcedBreak(m))
            return m;
    return afterNl;
}

qint64 TFileViewer::previousTextLine(qint64 lineStart) const
{
    // Returns 0 at the file start, so repeated calls stop there.
    return lineStart <= 0 ? 0 : textLineStart(lineStart - 1);
}

qint64 TFileViewer::lineAfter(qint64 start) const
{
    // Hex rows are 16 bytes, clamped to the file; text lines use the scanning helpers.
    return hex_ ? std::min(start + 16, size_) : nextTextLine(start);
}

qint64 TFileViewer::lineBefore(qint64 start) const
{
    return hex_ ? std::max<qint64>(0, start - 16) : previousTextLine(start);
}

qint64 TFileViewer::alignedStart(qint64 offset) const
{
    if (size_ == 0)
        return 0;
    offset = std::clamp<qint64>(offset, 0, size_ - 1);
    // Example in hex mode: 0x1234 aligns to 0x1230.
    return hex_ ? offset & ~qint64(15) : textLineStart(offset);
}

int TFileViewer::visibleLineCount() const
{
    // At least one line, even when the viewport is shorter than a line.
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().height()));
}

qint64 TFileViewer::lastPageTop() const
{
    if (size_ == 0)
        return 0;
    // Walks back visibleLineCount()-1 lines from the last line, so the final page is full when the
    // file is long enough. Example in hex mode with 10 visible lines and size 1000: the last row
    // starts at 992, and nine rows back gives 848.
    qint64 top = alignedStart(size_ - 1);
    for (int i = 1; i < visibleLineCount() && top > 0; ++i)
        top = lineBefore(top);
    return top;
}

int TFileViewer::valueFor(qint64 offset) const
{
    // Truncates, so every offset within one unit maps to the same slider value.
    return int(offset / unitBytes_);
}

void TFileViewer::updateScrollBars()
{
    QScrollBar *v = verticalScrollBar();
    // syncing_ tells scrollContentsBy that the value changes below come from here, not from the
    // user.
    syncing_ = true;
    // The scroll bar counts in int: big files get coarser units.
    unitBytes_ = hex_ ? 16 : 1;
    // Example: an 8 GiB (2^33 byte) text file ends up with 16-byte units.
    while (size_ / unitBytes_ > INT_MAX / 2)
        unitBytes_ *= 2;
    v->setRange(0, valueFor(lastPageTop()));
    v->setSingleStep(1);
    // Page step: visible lines times 16 bytes in hex, or an estimate of 64 bytes per text line,
    // converted to units.
    v->setPageStep(std::max(1, int(qint64(visibleLineCount()) * (hex_ ? 16 : 64) / unitBytes_)));
    v->setValue(valueFor(top_));
    syncing_ = false;

    // Measured in columns of the fixed font: shaping thousands of
    // characters per line on every scroll is far too slow.
    const QFontMetrics fm = fontMetrics();
    qsizetype columns = 0;
    if (hex_) {
        // Hex lines all have the same length. For text, only the lines in view are measured, each
        // as its bytes plus seven extra columns per tab.
        columns = hexLineLength(offsetDigitsFor(size_));
    } else {
        // Bytes are an upper bound of the characters, except for tabs.
        const int lineHeight = std::max(1, fm.height());
        qint64 pos = top_;
        for (int i = 0; i * lineHeight < viewport()->height() && pos < size_; ++i) {
            const qint64 next = nextTextLine(pos);
            const uchar *bytes = bytesAt(pos, next);
            const qsizetype tabs = std::count(bytes, bytes + (next - pos), uchar('\t'));
            columns = std::max<qsizetype>(columns, (next - pos) + tabs * (kTabWidth - 1));
            pos = next;
        }
    }
    const int charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    const qint64 width = qint64(columns) * charWidth + 2 * kMargin;
    // maxWidthSeen_ only grows, so the horizontal range does not shrink while scrolling.
    maxWidthSeen_ = std::max(maxWidthSeen_, int(std::min<qint64>(width, INT_MAX / 2)));
    horizontalScrollBar()->setRange(0, std::max(0, maxWidthSeen_ - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fm.averageCharWidth() * 4);
}

void TFileViewer::setTop(qint64 offset)
{
    const qint64 old = top_;
    // Clamped to the last byte, not to a line start, so callers pass aligned offsets. Signals are
    // sent only when the offset changed.
    top_ = std::clamp<qint64>(offset, 0, std::max<qint64>(0, size_ - 1));
    syncing_ = true;
    verticalScrollBar()->setValue(valueFor(top_));
    syncing_ = false;
    if (!hex_)
        updateScrollBars(); // new lines may be wider
    viewport()->update();
    if (top_ != old) {
        notifyAccessible(QAccessible::VisibleDataChanged);
        emit topOffsetChanged(top_);
    }
}

void TFileViewer::scrollToOffset(qint64 offset)
{
    setTop(std::min(alignedStart(offset), lastPageTop()));
}

void TFileViewer::scrollLines(qint64 lines)
{
    qint64 top = top_;
    // Hex mode moves 16 bytes per line at once. Text mode walks one line at a time, forward up to
    // lastPageTop and backward down to the file start.
    if (hex_) {
        top = std::clamp<qint64>(top + lines * 16, 0, lastPageTop());
    } else if (lines > 0) {
        const qint64 last = lastPageTop();
        for (qint64 i = 0; i < lines && top < last; ++i)
            top = nextTextLine(top);
        top = std::min(top, last);
    } else {
        for (qint64 i = 0; i < -lines && top > 0; ++i)
            top = previousTextLine(top);
    }
    setTop(top);
}

void TFileViewer::scrollPages(int pages)
{
    // Pages overlap by one line but always move at least one line.
    scrollLines(qint64(pages) * std::max(1, visibleLineCount() - 1));
}

void TFileViewer::scrollToStart()
{
    setTop(0);
}

void TFileViewer::scrollToEnd()
{
    setTop(lastPageTop());
}

QString TFileViewer::lineText(qint64 start, qint64 *next, qint64 maxBytes) const
{
    if (hex_) {
        // One row with up to 16 offset digits takes at most 85 characters, which fits in 128. The
        // trailing newline is dropped.
        char buf[128];
        const qint64 n = std::min<qint64>(16, size_ - start);
        const qint64 len = formatHex(bytesAt(start, start + n), n, start, offsetDigitsFor(size_), buf);
        *next = start + n;
        return QString::fromLatin1(buf, len - 1);
    }
    *next = nextTextLine(start);
    // The text may be cut to maxBytes before decoding, while next still receives the full line
    // end.
    const qint64 length = maxBytes < 0 ? *next - start : std::min(*next - start, maxBytes);
    return displayText(reinterpret_cast<const char *>(bytesAt(start, start + length)), length);
}

QStringList TFileViewer::visibleLines() const
{
    return linesInView(-1);
}

QStringList TFileViewer::linesInView(qint64 maxBytes) const
{
    QStringList lines;
    const int lineHeight = std::max(1, fontMetrics().height());
    // Rounds up, so a partly visible last line is included.
    const int count = (viewport()->height() + lineHeight - 1) / lineHeight;
    qint64 pos = top_;
    for (int i = 0; i < count && pos < size_; ++i)
        lines.append(lineText(pos, &pos, maxBytes));
    return lines;
}

void TFileViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics fm = fontMetrics();
    // Only the columns in view are drawn; lines can be thousands long.
    const int charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    const int scrolled = horizontalScrollBar()->value();
    // Example: charWidth 8 and scrolled 100 give firstColumn (100-4)/8 = 12 and x = 4-100+96 = 0.
    const int firstColumn = std::max(0, (scrolled - kMargin) / charWidth);
    const int columns = viewport()->width() / charWidth + 2;
    const int x = kMargin - scrolled + firstColumn * charWidth;
    int y = fm.ascent();
    // A character takes at most four bytes, so this prefix covers the view.
    for (const QString &line : linesInView(qint64(firstColumn + columns) * 4)) {
        painter.drawText(x, y, line.mid(firstColumn, columns));
        y += fm.height();
    }
}

void TFileViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TFileViewer::scrollContentsBy(int, int dy)
{
    // Ignores changes made while syncing_. Otherwise the bar value maps back to bytes and is
    // aligned to a line start; the maximum always means the last page, because a unit can cover
    // several lines.
    if (dy != 0 && !syncing_) {
        // The slider was dragged or set: estimate the place and find its line.
        QScrollBar *v = verticalScrollBar();
        if (v->value() != valueFor(top_)) {
            const qint64 target =
                v->value() >= v->maximum() ? lastPageTop() : alignedStart(qint64(v->value()) * unitBytes_);
            const qint64 old = top_;
            top_ = target;
            if (!hex_)
                updateScrollBars();
            if (top_ != old) {
                notifyAccessible(QAccessible::VisibleDataChanged);
                emit topOffsetChanged(top_);
            }
        }
    }
    viewport()->update();
}

void TFileViewer::onVerticalAction(int action)
{
    // Steps and pages move by lines, which the byte-based slider cannot know.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: scrollLines(1); break;
    case QAbstractSlider::SliderSingleStepSub: scrollLines(-1); break;
    case QAbstractSlider::SliderPageStepAdd: scrollPages(1); break;
    case QAbstractSlider::SliderPageStepSub: scrollPages(-1); break;
    case QAbstractSlider::SliderToMinimum: scrollToStart(); break;
    case QAbstractSlider::SliderToMaximum: scrollToEnd(); break;
    default: return;
    }
    // Moves the slider to top_ in place of the byte-based move the slider would apply for this
    // action.
    verticalScrollBar()->setSliderPosition(valueFor(top_));
}

void TFileViewer::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    QScrollBar *h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Down: scrollLines(1); break;
    case Qt::Key_Up: scrollLines(-1); break;
    case Qt::Key_PageDown: scrollPages(1); break;
    case Qt::Key_PageUp: scrollPages(-1); break;
    // With Ctrl, Home and End jump to the ends of the file; without it, they jump to the ends of
    // the horizontal range. Unhandled keys pass to the base class unaccepted.
    case Qt::Key_Home: ctrl ? scrollToStart() : h->setValue(0); break;
    case Qt::Key_End: ctrl ? scrollToEnd() : h->setValue(h->maximum()); break;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void TFileViewer::wheelEvent(QWheelEvent *event)
{
    // A standard notch of 120 gives 3 lines; deltas under 40 go to the base class.
    const int steps = event->angleDelta().y() / 40; // three lines a notch
    if (steps != 0) {
        scrollLines(-steps);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace corvina
