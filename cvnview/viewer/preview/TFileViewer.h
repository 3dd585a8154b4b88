#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace corvina {

// Shows any file as text or as a hexadecimal dump (offset, 16 bytes in hex,
// their printable characters). The file is read a window at a time around
// what is shown (never whole, and not mapped: a file cut short while shown
// would kill the program with SIGBUS on a mapped page), and
// the view keeps only a byte offset as its position: text lines are found
// by scanning around that offset, so a file of many gigabytes opens and
// jumps to its end at once. Switching modes keeps the position.
// Screen readers see the lines in view as a read-only text.
class TFileViewer : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Long text lines are broken at every multiple of this offset that ends
    // this many bytes without a line end, so a shown line holds at most twice
    // this and finding a line start never scans further. The rule depends
    // only on the bytes nearby, so scanning up and down gives the same lines.
    static constexpr int kMaxLineBytes = 4096;
    // Bytes read at once around the place looked at.
    static constexpr qint64 kWindowBytes = 256 * 1024;

    explicit TFileViewer(QWidget *parent = nullptr);
    ~TFileViewer() override;

    bool open(const QString &path);
    void close();
    bool isOpen() const { return open_; }
    QString fileName() const { return fileName_; }
    QString errorString() const { return error_; }
    qint64 fileSize() const { return size_; }

    void setInHexMode(bool hex);
    bool inHexMode() const { return hex_; }

    // Position: the byte offset of the first line shown.
    qint64 topOffset() const { return top_; }
    void scrollToOffset(qint64 offset); // to the line holding offset
    void scrollLines(qint64 lines); // negative: up
    void scrollPages(int pages);
    void scrollToStart();
    void scrollToEnd(); // last page
    int visibleLineCount() const;

    // The lines as they are drawn, top to bottom.
    QStringList visibleLines() const;

    // Start of the text line holding offset, and of the line after or before
    // the one starting at lineStart.
    qint64 textLineStart(qint64 offset) const;
    qint64 nextTextLine(qint64 lineStart) const;
    qint64 previousTextLine(qint64 lineStart) const;

    // A text line made safe to draw: invalid UTF-8 becomes U+FFFD, control
    // characters their visible symbols, tabs spaces; a line end is dropped.
    static QString displayText(const char *bytes, qsizetype size);
    // Hex dump lines of 16 bytes each, "\n"-terminated, as drawn; returns the
    // bytes written to out (hexLineLength(offsetDigits) per line).
    static qint64 formatHex(const uchar *data, qint64 size, qint64 baseOffset, int offsetDigits, char *out);
    static int hexLineLength(int offsetDigits) { return offsetDigits + 2 + 16 * 3 + 1 + 1 + 16 + 1; }
    static int offsetDigitsFor(qint64 size);

signals:
    void topOffsetChanged(qint64 offset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class FileViewerAccessible;
    // Screen readers are told that what is shown changed.
    void notifyAccessible(int event) const;
    int charWidth() const;
    void setTop(qint64 offset);
    qint64 alignedStart(qint64 offset) const;
    bool isForcedBreak(qint64 offset) const;
    qint64 lastPageTop() const;
    qint64 lineAfter(qint64 start) const;
    qint64 lineBefore(qint64 start) const;
    // maxBytes limits what is decoded of a long line (-1: all of it).
    QString lineText(qint64 start, qint64 *next, qint64 maxBytes = -1) const;
    QStringList linesInView(qint64 maxBytes) const;
    void updateScrollBars();
    void onVerticalAction(int action);
    int valueFor(qint64 offset) const;

    QFile file_;
    // Bytes [from, to) of the file, valid until the next call; to - from is
    // at most a few line lengths. Bytes the file no longer has read as 0.
    const uchar *bytesAt(qint64 from, qint64 to) const;

    mutable QByteArray window_;
    mutable qint64 windowBase_ = -1;
    qint64 size_ = 0;
    bool open_ = false;
    QString fileName_;
    QString error_;
    bool hex_ = false;
    qint64 top_ = 0;
    qint64 unitBytes_ = 1; // bytes per vertical scroll bar unit
    bool syncing_ = false;
    int maxWidthSeen_ = 0;
};

} // namespace corvina
