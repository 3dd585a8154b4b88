#pragma once
// Texts of the player's status line: the mode names and the time fields.

#include <QString>

namespace corvina {

// The device modes, in the order of their names.
enum class MediaMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

QString MediaModeName(MediaMode mode);

// A field of exactly two characters: one digit gets a leading "0", more
// digits are cut to the first two (123 -> "12").
QString TwoDigitField(qint64 value);

// "mm:ss:xx / mm:ss:xx (mm:ss:ms)" for sounds, milliseconds in.
QString SoundTimeText(qint64 positionMs, qint64 lengthMs);
// "hh:mm:ss / hh:mm:ss (hh:mm:ss)" for videos, milliseconds in.
QString VideoTimeText(qint64 positionMs, qint64 lengthMs);

// Some MPEG-1 streams report positions offset by their start time; what
// the bar and the status show stays within 0..length.
qint64 ClampPosition(qint64 positionMs, qint64 lengthMs);

} // namespace corvina
