#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

namespace corvina {

// One picture of a cursor with the point that clicks.
struct CursorFrame {
    QImage image; // ARGB32
    QPoint hotSpot;
};

// One step of an animation: which frame to show and for how long.
struct CursorStep {
    int frame = 0;
    int jiffies = 0; // 1/60 s; 0 for a static cursor
};

// Reader for Windows cursor files: static .CUR (also .ICO, an icon directory
// without hot spots) and animated .ANI (RIFF "ACON"). Every size and count
// read from the file is checked against the data actually present and
// against the limits below before anything is allocated, so a damaged or
// hostile file is refused with an error text and never crashes.
class CursorFile {
public:
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
    static constexpr int kMaxFrames = 1024;
    static constexpr int kMaxSteps = 4096;
    static constexpr int kMaxEntries = 256; // directory entries of one cursor
    static constexpr int kMaxDimension = 256; // width and height of a frame
    static constexpr int kDefaultJiffies = 10; // ANI without a display rate

    bool load(const QString &path);
    bool loadFromData(const QByteArray &data);
    void clear();

    bool isValid() const { return !frames_.isEmpty(); }
    bool isAnimated() const { return animated_; }
    QString errorString() const { return error_; }

    const QList<CursorFrame> &frames() const { return frames_; }
    // Always at least one step for a valid file; a static cursor has one.
    const QList<CursorStep> &steps() const { return steps_; }

    // Reads one icon or cursor directory and decodes the entry nearest to
    // preferredSize (the larger one on a tie, then the deepest).
    static bool readIconDirectory(const uchar *data, qint64 size, CursorFrame *frame, QString *error,
                                  int preferredSize = 32);

private:
    bool readAni(const uchar *data, qint64 size);
    bool fail(const QString &text);

    QList<CursorFrame> frames_;
    QList<CursorStep> steps_;
    bool animated_ = false;
    QString error_;
};

} // namespace corvina
