#pragma once
// What the player asks of the main window: the preview's current file and
// kinds, stepping to the next file of a kind, closing the preview, the
// video surface, and a few window services.

#include "common/AppState.h"

#include <QString>

class QWidget;

namespace corvina {

class PlayerHost {
public:
    virtual ~PlayerHost() = default;

    virtual QString CurrentFile() const = 0;
    virtual FileKind CurrentKind() const = 0;
    virtual void SetDisplayedKind(FileKind kind) = 0;

    // Moves the file list to the previous (-1) or next (+1) file of the
    // kind, with wrap-around, and previews it when auto-open allows;
    // false when there is none.
    virtual bool StepToFile(int direction, FileKind kind) = 0;
    // Empties the preview; it calls the player's ClosePlayer.
    virtual void ClosePreview() = 0;

    // The preview widget the video picture is drawn into.
    virtual QWidget *VideoSurface() = 0;

    // The options dialog at its Audio/Video page, General page afterwards.
    virtual void ShowOptionsAudioVideo() = 0;
    // Hides (on) or shows the file pane and its splitter.
    virtual void SetFullPanel(bool on) = 0;
    // The main status bar's third pane.
    virtual void ShowMediaStatus(const QString &text) = 0;
    // Shows the main window and brings it forward.
    virtual void BringMainForward() = 0;
    // The mouse pointer back to the default after a failed open.
    virtual void RestorePointer() = 0;
    // The system beep (BeepOnError).
    virtual void Beep() = 0;
};

} // namespace corvina
