#pragma once
// The options the player reads at the moment it needs them; the main
// window's options dialog provides them from its check boxes.

#include "common/OptionSchema.h"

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
    bool autoPlay = optionDefaultOn(Option::AutoPlay);
    bool autoRepeat = optionDefaultOn(Option::AutoRepeat);
    bool autoLoadNext = optionDefaultOn(Option::AutoLoadNext);
    bool showPlayerPanel = optionDefaultOn(Option::ShowPlayerPanel);
    // Off, unlike the factory default: a player without an options dialog
    // tells why a file failed rather than only beeping.
    bool beepOnError = false;

    bool AutoPlay() const override { return autoPlay; }
    bool AutoRepeat() const override { return autoRepeat; }
    bool AutoLoadNext() const override { return autoLoadNext; }
    bool ShowPlayerPanel() const override { return showPlayerPanel; }
    bool BeepOnError() const override { return beepOnError; }
};

} // namespace corvina
