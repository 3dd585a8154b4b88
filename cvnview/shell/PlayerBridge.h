#pragma once
// What the player window needs from the main window: the current file,
// stepping to the next file, the preview area and the live options.

#include "cvnview/viewer/player/PlayerHost.h"
#include "cvnview/viewer/player/PlayerOptions.h"

namespace corvina {

class TMainForm;

class PlayerBridge : public PlayerHost, public PlayerOptions {
public:
    explicit PlayerBridge(TMainForm *main)
        : m_main(main)
    {
    }

    QString CurrentFile() const override;
    FileKind CurrentKind() const override;
    void SetDisplayedKind(FileKind kind) override;
    bool StepToFile(int direction, FileKind kind) override;
    void ClosePreview() override;
    QWidget *VideoSurface() override;
    void ShowOptionsAudioVideo() override;
    void SetFullPanel(bool on) override;
    void ShowMediaStatus(const QString &text) override;
    void BringMainForward() override;
    void RestorePointer() override;
    void Beep() override;

    bool AutoPlay() const override;
    bool AutoRepeat() const override;
    bool AutoLoadNext() const override;
    bool ShowPlayerPanel() const override;
    bool BeepOnError() const override;

private:
    TMainForm *m_main;
};

} // namespace corvina
