#pragma once
// Turning and mirroring a JPEG file without decoding it: TurboJPEG moves
// the DCT blocks, so no quality is lost.

#include <QString>

namespace corvina {

// A turn of the picture: first mirrored left to right when mirror is set,
// then quarterTurns times 90 degrees clockwise. The eight of them are all
// the ways of flipping and turning a rectangle.
struct JpegTurn {
    bool mirror = false;
    int quarterTurns = 0; // 0..3

    bool isIdentity() const { return !mirror && quarterTurns == 0; }
    // This turn followed by a left-right mirror, or by 90 degrees clockwise.
    JpegTurn thenMirror() const { return {!mirror, (4 - quarterTurns) % 4}; }
    JpegTurn thenRotate90() const { return {mirror, (quarterTurns + 1) % 4}; }
    // The turn that shows a photo of this EXIF orientation (1-8) upright.
    static JpegTurn fromExifOrientation(int orientation);
    friend bool operator==(const JpegTurn &, const JpegTurn &) = default;
};

enum class JpegTurnResult {
    Written,
    // Nothing written: the picture's size does not divide into whole blocks
    // along the edges the turn moves (a lossless turn would crop it), or the
    // source cannot be turned as it is. The caller encodes it as usual.
    NotPerfect,
    // The target could not be written; the error says why.
    Failed,
};

// Writes source turned to target (temporary file, then renamed over it).
// The copy keeps the source's markers (EXIF camera data, colour profile),
// but its EXIF orientation is 1, so no viewer turns it a second time, and
// the EXIF thumbnail that showed the old turn is gone.
JpegTurnResult turnJpegFile(const QString &source, JpegTurn turn, const QString &target, QString *error);

} // namespace corvina
