#pragma once
// Classification of files by extension for the preview.

#include "common/AppState.h"

#include <QString>

namespace corvina {

// Finer codes behind the kinds; 2 and 21 are not used.
enum FileType : int {
    FtBmp = 0,
    FtJpeg = 1,
    FtGifStill = 3,
    FtGifAnimated = 4,
    FtPng = 5,
    FtPcx = 6,
    FtTif = 7,
    FtTga = 8,
    FtWmf = 9,
    FtPcd = 10,
    FtIco = 11,
    FtMid = 12,
    FtWav = 13,
    FtRmi = 14,
    FtAvi = 15,
    FtMov = 16,
    FtMpg = 17,
    FtDat = 18,
    FtCur = 19,
    FtAni = 20,
    FtOther = 22,
    // The newer picture formats.
    FtWebp = 23,
    FtWebpAnimated = 24,
    FtAvif = 25,
    FtHeic = 26,
    FtJxl = 27,
};

// By the upper-cased extension; a GIF is animated when it has more than
// one frame as played (images without delays build one frame), a WebP when
// it has an animation chunk, read from the file without decoding.
int FileTypeOf(const QString &path);
// The kind of a path.
FileKind FileKindOf(const QString &path);
// ".MPG" and ".DAT" open on selection only with their own option.
bool isDatOrMpg(const QString &path);

} // namespace corvina
