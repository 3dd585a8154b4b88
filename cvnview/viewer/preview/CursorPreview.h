#pragma once

#include "cvnview/viewer/preview/CursorFile.h"

#include <QCursor>
#include <QList>
#include <QObject>
#include <QTimer>

namespace corvina {

// Shows a cursor file by making it the mouse pointer of the whole program,
// with its hot spot; an animated cursor steps through its sequence at its
// own rates. Closing (or destroying) the preview gives back the pointer that
// was in force before.
class CursorPreview : public QObject {
    Q_OBJECT

public:
    explicit CursorPreview(QObject *parent = nullptr);
    ~CursorPreview() override;

    // Loads the file and applies it. On failure the pointer is left as it was
    // (a cursor already shown is closed first) and errorString() says why.
    bool open(const QString &path);
    void close();

    bool isOpen() const { return applied_; }
    QString errorString() const { return error_; }
    const CursorFile &file() const { return file_; }
    int currentStep() const { return step_; }
    QCursor currentCursor() const;
    // Time the current step stays on screen; 0 for a static cursor.
    int currentIntervalMs() const;

    static int jiffiesToMs(int jiffies) { return (jiffies * 1000 + 30) / 60; }

signals:
    void stepChanged(int step);

private:
    void advance();
    void scheduleStep();

    CursorFile file_;
    QList<QCursor> cursors_; // one per frame
    QTimer timer_;
    int step_ = 0;
    bool applied_ = false;
    QString error_;
};

} // namespace corvina
