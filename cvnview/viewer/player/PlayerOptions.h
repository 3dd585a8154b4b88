#pragma once
// The options the player reads at the moment it needs them; the main
// window's options dialog provides them from its check boxes.

namespace corvina {

class PlayerOptions {
public:
    virtual ~PlayerOptions() = default;
    virtual bool AutoPlay() const = 0;
    virtual bool AutoRepeat() const = 0;
    virtual bool AutoLoadNext() const = 0;
    virtual bool ShowPlayerPanel() const = 0;
    virtual bool BeepOnError() const = 0;
};

// Fixed values: the factory defaults unless changed; for a player that is
// not wired to an options dialog, and for tests.
class FixedPlayerOptions : public PlayerOptions {
public:
    bool autoPlay = true;
    bool autoRepeat = false;
    bool autoLoadNext = false;
    bool showPlayerPanel = true;
    bool beepOnError = false;

    bool AutoPlay() const override { return autoPlay; }
    bool AutoRepeat() const override { return autoRepeat; }
    bool AutoLoadNext() const override { return autoLoadNext; }
    bool ShowPlayerPanel() const override { return showPlayerPanel; }
    bool BeepOnError() const override { return beepOnError; }
};

} // namespace corvina
