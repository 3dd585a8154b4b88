/*
 * Turns media modes and millisecond times into the player's status texts. Both clocks build each
 * field with TwoDigitField, so every field is two characters wide however large its value.
 */
#include "cvnview/viewer/player/PlayerTime.h"

#include <algorithm>

namespace corvina {

QString MediaModeName(MediaMode mode)
{
    switch (mode) {
    case MediaMode::NotReady: return QStringLiteral("Not ready");
    case MediaMode::Stopped: return QStringLiteral("Stopped");
    case MediaMode::Playing: return QStringLiteral("Playing");
    case MediaMode::Recording: return QStringLiteral("Recording");
    case MediaMode::Seeking: return QStringLiteral("Seeking");
    case MediaMode::Paused: return QStringLiteral("Paused");
    case MediaMode::Open: return QStringLiteral("Open");
    }
    return QString();
}

QString TwoDigitField(qint64 value)
{
    const QString digits = QString::number(value);
    if (digits.size() == 1)
        return QLatin1Char('0') + digits;
    // Three or more digits keep the first two, so 123 gives 12, not 23.
    return digits.left(2);
}

namespace {

QString soundClock(qint64 t)
{
    // The fields are minutes, seconds and milliseconds. For example, 75250 gives 01:15:25, with
    // the 250 cut to 25.
    return TwoDigitField(t / 60000) + QLatin1Char(':') + TwoDigitField((t / 1000) % 60) + QLatin1Char(':')
        + TwoDigitField(t % 1000);
}

QString videoClock(qint64 t)
{
    // The fields are hours, minutes and seconds. For example, 3725000 gives 01:02:05.
    return TwoDigitField(t / 3600000) + QLatin1Char(':') + TwoDigitField((t / 60000) % 60) + QLatin1Char(':')
        + TwoDigitField((t / 1000) % 60);
}

} // namespace

QString SoundTimeText(qint64 positionMs, qint64 lengthMs)
{
    return soundClock(positionMs) + QStringLiteral(" / ") + soundClock(lengthMs) + QStringLiteral(" (mm:ss:ms)");
}

QString VideoTimeText(qint64 positionMs, qint64 lengthMs)
{
    return videoClock(positionMs) + QStringLiteral(" / ") + videoClock(lengthMs) + QStringLiteral(" (hh:mm:ss)");
}

qint64 ClampPosition(qint64 positionMs, qint64 lengthMs)
{
    // A negative length counts as 0, which makes the result 0.
    return std::clamp<qint64>(positionMs, 0, std::max<qint64>(lengthMs, 0));
}

} // namespace corvina
