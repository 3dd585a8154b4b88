/*
 * Gives a path a fine file-type code from its upper-cased extension, then folds those codes into
 * the coarser FileKind that the preview uses. GIF and WebP are the only extensions whose code
 * depends on the file's content, so only they make FileTypeOf open the file. Every other extension
 * is a table lookup.
 */
#include "cvnview/viewer/FileKind.h"

#include "common/AppState.h"
#include "common/Paths.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QHash>

namespace corvina {

int FileTypeOf(const QString &path)
{
    // The table is built on the first call only. Several extensions share a code: ".JPG" and
    // ".JPEG" both give FtJpeg, and ".HEIC", ".HEIF" and ".HIF" all give FtHeic.
    static const QHash<QString, int> table = {
        {QStringLiteral(".BMP"), FtBmp},   {QStringLiteral(".JPG"), FtJpeg},  {QStringLiteral(".JPEG"), FtJpeg},
        {QStringLiteral(".PNG"), FtPng},   {QStringLiteral(".PCX"), FtPcx},   {QStringLiteral(".TIF"), FtTif},
        {QStringLiteral(".TGA"), FtTga},   {QStringLiteral(".WMF"), FtWmf},   {QStringLiteral(".PCD"), FtPcd},
        {QStringLiteral(".ICO"), FtIco},   {QStringLiteral(".MID"), FtMid},   {QStringLiteral(".WAV"), FtWav},
        {QStringLiteral(".RMI"), FtRmi},   {QStringLiteral(".AVI"), FtAvi},   {QStringLiteral(".MOV"), FtMov},
        {QStringLiteral(".MPG"), FtMpg},   {QStringLiteral(".DAT"), FtDat},   {QStringLiteral(".CUR"), FtCur},
        {QStringLiteral(".ANI"), FtAni},   {QStringLiteral(".AVIF"), FtAvif}, {QStringLiteral(".HEIC"), FtHeic},
        {QStringLiteral(".HEIF"), FtHeic}, {QStringLiteral(".HIF"), FtHeic},  {QStringLiteral(".JXL"), FtJxl},
    };
    const QString ext = upperExtension(path);
    // GIF and WebP are tested before the table because their code needs the file: a GIF with 2
    // frames gives FtGifAnimated, and one with 1 frame or fewer gives FtGifStill.
    if (ext == QLatin1String(".GIF"))
        return TGIFImage::gifFrameCount(path) > 1 ? FtGifAnimated : FtGifStill;
    if (ext == QLatin1String(".WEBP"))
        return TGIFImage::isAnimatedWebp(path) ? FtWebpAnimated : FtWebp;
    // Any extension not in the table, including an empty one, gives FtOther.
    return table.value(ext, FtOther);
}

FileKind FileKindOf(const QString &path)
{
    // An animated WebP counts as AnimatedGif. Every code not listed, such as FtJpeg, FtGifStill,
    // FtWebp or FtHeic, falls to default and counts as a still image.
    switch (FileTypeOf(path)) {
    case FtBmp: return FileKind::Bitmap;
    case FtGifAnimated:
    case FtWebpAnimated: return FileKind::AnimatedGif;
    case FtMid:
    case FtWav:
    case FtRmi: return FileKind::Sound;
    case FtAvi:
    case FtMov:
    case FtMpg:
    case FtDat: return FileKind::Video;
    case FtCur:
    case FtAni: return FileKind::Cursor;
    case FtOther: return FileKind::Other;
    default: return FileKind::StillImage;
    }
}

bool isDatOrMpg(const QString &path)
{
    // Only the extension is looked at; the file is not opened.
    const QString ext = upperExtension(path);
    return ext == QLatin1String(".DAT") || ext == QLatin1String(".MPG");
}

} // namespace corvina
