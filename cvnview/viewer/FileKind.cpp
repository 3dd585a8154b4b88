#include "cvnview/viewer/FileKind.h"

#include "common/AppState.h"
#include "common/Paths.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QHash>

namespace corvina {

int FileTypeOf(const QString &path)
{
    static const QHash<QString, int> table = {
        {QStringLiteral(".BMP"), FtBmp}, {QStringLiteral(".JPG"), FtJpeg}, {QStringLiteral(".JPEG"), FtJpeg},
        {QStringLiteral(".PNG"), FtPng}, {QStringLiteral(".PCX"), FtPcx}, {QStringLiteral(".TIF"), FtTif},
        {QStringLiteral(".TGA"), FtTga}, {QStringLiteral(".WMF"), FtWmf}, {QStringLiteral(".PCD"), FtPcd},
        {QStringLiteral(".ICO"), FtIco}, {QStringLiteral(".MID"), FtMid}, {QStringLiteral(".WAV"), FtWav},
        {QStringLiteral(".RMI"), FtRmi}, {QStringLiteral(".AVI"), FtAvi}, {QStringLiteral(".MOV"), FtMov},
        {QStringLiteral(".MPG"), FtMpg}, {QStringLiteral(".DAT"), FtDat}, {QStringLiteral(".CUR"), FtCur},
        {QStringLiteral(".ANI"), FtAni},
    };
    const QString ext = upperExtension(path);
    if (ext == QLatin1String(".GIF"))
        return TGIFImage::gifFrameCount(path) > 1 ? FtGifAnimated : FtGifStill;
    return table.value(ext, FtOther);
}

int FileKindOf(const QString &path)
{
    switch (FileTypeOf(path)) {
    case FtBmp: return KindBitmap;
    case FtGifAnimated: return KindAnimatedGif;
    case FtMid: case FtWav: case FtRmi: return KindSound;
    case FtAvi: case FtMov: case FtMpg: case FtDat: return KindVideo;
    case FtCur: case FtAni: return KindCursor;
    case FtOther: return KindOther;
    default: return KindStillImage;
    }
}

bool isDatOrMpg(const QString &path)
{
    const QString ext = upperExtension(path);
    return ext == QLatin1String(".DAT") || ext == QLatin1String(".MPG");
}

} // namespace corvina
