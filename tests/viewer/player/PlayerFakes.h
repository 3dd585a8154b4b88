/*
 * Test doubles for the player. FakeMediaBackend plays the media device: its state sits in public
 * fields, and each command it receives is logged as a text line in calls. FakeHost plays the main
 * window: it counts or records each request the player makes of it. Tests set fields such as
 * openResult, len, pos or stepFinds before acting, then read the logs. FakeHost must be given the
 * TPlayer it serves, because ClosePreview and openFile call back into it, and it hands out its own
 * surface widget as the video surface.
 */
#pragma once
// Doubles for the player's media device and its main window.

#include "common/AppState.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/player/MediaBackend.h"
#include "cvnview/viewer/player/PlayerHost.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace corvina::test {

class FakeMediaBackend : public MediaBackend {
public:
    // Only Failed makes open return before a file is taken; any other result, ErrorCode included,
    // leaves the file recorded and the mode Stopped.
    OpenResult openResult = OpenResult::Opened;
    // Length in milliseconds; the tests' expected texts such as 01:01:50 are worked from this
    // 61500.
    qint64 len = 61500;
    qint64 pos = 0;
    MediaMode state = MediaMode::NotReady;
    bool ended = false;
    QString file;
    // One line per command in call order, e.g. "open /m/a.wav 0", "seek 5000", "step -1", "play";
    // setDisplay and runToEnd add nothing here.
    QStringList calls;
    QWidget *displayWindow = nullptr;
    QRect displayRect;
    int displayCount = 0;

    // Clears the file, position, end flag and mode before looking at openResult, so a failed open
    // leaves nothing loaded. The bool goes through the integer arg overload, so a sound open logs
    // "0" and a video open logs "1".
    OpenResult open(const QString &path, bool video) override
    {
        calls << QStringLiteral("open %1 %2").arg(path).arg(video);
        file.clear();
        pos = 0;
        ended = false;
        state = MediaMode::NotReady;
        if (openResult == OpenResult::Failed)
            return openResult;
        file = path;
        state = MediaMode::Stopped;
        return openResult;
    }
    void close() override
    {
        calls << QStringLiteral("close");
        file.clear();
        state = MediaMode::NotReady;
    }
    QString fileName() const override { return file; }
    void play() override
    {
        calls << QStringLiteral("play");
        state = MediaMode::Playing;
        ended = false;
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        state = MediaMode::Paused;
    }
    // Seeking clears the end flag, so a seek after runToEnd makes atEnd false again.
    void seek(qint64 ms) override
    {
        calls << QStringLiteral("seek %1").arg(ms);
        pos = ms;
        ended = false;
    }
    // Each frame counts as 40 ms, clamped to [0, len]. From 10000, step(1) gives 10040 and
    // step(-1) gives 9960; from 20, step(-1) gives 0.
    void step(int frames) override
    {
        calls << QStringLiteral("step %1").arg(frames);
        state = MediaMode::Paused;
        pos = std::clamp<qint64>(pos + frames * 40, 0, len);
    }
    qint64 length() const override { return len; }
    qint64 position() const override { return pos; }
    MediaMode mode() const override { return state; }
    bool atEnd() const override { return ended; }
    // displayCount lets tests see that the display was set again even when the window and
    // rectangle did not change.
    void setDisplay(QWidget *window, const QRect &rect) override
    {
        displayWindow = window;
        displayRect = rect;
        ++displayCount;
    }

    // Playback ran to the end of the file.
    void runToEnd()
    {
        pos = len;
        ended = true;
        state = MediaMode::Stopped;
    }
};

class FakeHost : public PlayerHost {
public:
    explicit FakeHost(TPlayer *player)
        : player(player)
    {
    }

    TPlayer *player;
    QString currentFile;
    // Kinds kept as their numbers, for table comparisons.
    int currentKind = int(FileKind::Other);
    int displayedKind = int(FileKind::NothingShown);
    QList<QPair<int, int>> steps; // (direction, kind)
    // Value StepToFile returns, i.e. whether another file of that kind is found.
    bool stepFinds = true;
    int closePreviews = 0;
    int optionsShown = 0;
    QList<bool> fullPanel;
    QString mediaStatus = QStringLiteral("untouched");
    int bringForward = 0;
    int pointerRestored = 0;
    int beeps = 0;
    QWidget surface;

    QString CurrentFile() const override { return currentFile; }
    FileKind CurrentKind() const override { return FileKind(currentKind); }
    void SetDisplayedKind(FileKind kind) override { displayedKind = int(kind); }
    // The step is recorded even when stepFinds is false, so tests can see an attempt that found
    // nothing.
    bool StepToFile(int direction, FileKind kind) override
    {
        steps.append({direction, int(kind)});
        return stepFinds;
    }
    // Calls back into the player before resetting the kinds, as the main window would on emptying
    // its preview. When the player itself triggers this, ClosePlayer is entered again from inside
    // its own close.
    void ClosePreview() override
    {
        ++closePreviews;
        player->ClosePlayer();
        currentKind = int(FileKind::Other);
        displayedKind = int(FileKind::NothingShown);
    }
    QWidget *VideoSurface() override { return &surface; }
    void ShowOptionsAudioVideo() override { ++optionsShown; }
    void SetFullPanel(bool on) override { fullPanel.append(on); }
    void ShowMediaStatus(const QString &text) override { mediaStatus = text; }
    void BringMainForward() override { ++bringForward; }
    void RestorePointer() override { ++pointerRestored; }
    void Beep() override { ++beeps; }

    // What OpenFile does for a sound or video file.
    void openFile(const QString &path, int kind) { openFile(path, FileKind(kind)); }
    // currentFile and currentKind are set before the player is called, so the player's CurrentFile
    // and CurrentKind queries already see the new file. Every kind other than Sound goes to
    // PlayVideo.
    void openFile(const QString &path, FileKind kind)
    {
        currentFile = path;
        currentKind = int(kind);
        if (kind == FileKind::Sound)
            player->PlaySound(path);
        else
            player->PlayVideo(path);
    }
};

} // namespace corvina::test
