#include "cvnview/viewer/imaging/JpegTransform.h"

#include <QFile>
#include <QSaveFile>

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace corvina {

JpegTurn JpegTurn::fromExifOrientation(int orientation)
{
    switch (orientation) {
    case 2: return {true, 0};
    case 3: return {false, 2};
    case 4: return {true, 2};
    case 5: return {true, 3}; // transpose
    case 6: return {false, 1};
    case 7: return {true, 1}; // transverse
    case 8: return {false, 3};
    default: return {};
    }
}

namespace {

int turboOperation(JpegTurn turn)
{
    static const int plain[] = {TJXOP_NONE, TJXOP_ROT90, TJXOP_ROT180, TJXOP_ROT270};
    static const int mirrored[] = {TJXOP_HFLIP, TJXOP_TRANSVERSE, TJXOP_VFLIP, TJXOP_TRANSPOSE};
    return (turn.mirror ? mirrored : plain)[turn.quarterTurns & 3];
}

// The copied EXIF block of a turned JPEG: its orientation becomes 1, as
// the pixels are now upright, and its thumbnail (the second directory) is
// unlinked, as it still shows the old turn. Both are edited in place, so
// the camera's other fields stay byte for byte; a block that lies about
// its sizes is left alone where it lies.
void markExifUpright(unsigned char *d, std::size_t n, bool dropThumbnail)
{
    std::size_t pos = 2;
    while (pos + 4 <= n && d[pos] == 0xFF) {
        const int m = d[pos + 1];
        if (m == 0xDA || m == 0xD9)
            return;
        const std::size_t len = (std::size_t(d[pos + 2]) << 8) | d[pos + 3];
        if (len < 2 || pos + 2 + len > n)
            return;
        if (m == 0xE1 && len >= 2 + 6 + 8 && std::memcmp(d + pos + 4, "Exif\0\0", 6) == 0) {
            unsigned char *tiff = d + pos + 10;
            const std::size_t size = len - 8;
            const bool big = tiff[0] == 'M' && tiff[1] == 'M';
            if (!big && !(tiff[0] == 'I' && tiff[1] == 'I'))
                return;
            auto u16 = [&](std::size_t at) {
                return big ? unsigned(tiff[at] << 8 | tiff[at + 1]) : unsigned(tiff[at + 1] << 8 | tiff[at]);
            };
            auto u32 = [&](std::size_t at) {
                return big ? (quint32(u16(at)) << 16 | u16(at + 2)) : (quint32(u16(at + 2)) << 16 | u16(at));
            };
            const quint32 ifd = u32(4);
            if (ifd < 8 || std::size_t(ifd) + 2 > size)
                return;
            const unsigned count = u16(ifd);
            const std::size_t end = std::size_t(ifd) + 2 + std::size_t(count) * 12;
            for (std::size_t e = ifd + 2; e + 12 <= std::min(end, size); e += 12)
                if (u16(e) == 0x0112 && u16(e + 2) == 3 && u32(e + 4) == 1) {
                    tiff[e + 8] = big ? 0 : 1;
                    tiff[e + 9] = big ? 1 : 0;
                }
            if (dropThumbnail && end + 4 <= size)
                std::memset(tiff + end, 0, 4);
            return;
        }
        pos += 2 + len;
    }
}

} // namespace

JpegTurnResult turnJpegFile(const QString &source, JpegTurn turn, const QString &target, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return JpegTurnResult::Failed;
    };
    // Whatever keeps the source from being turned as it is, the picture can
    // still be encoded the usual way: only writing the target fails the save.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return JpegTurnResult::NotPerfect;
    const QByteArray bytes = in.readAll();
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitTransform(), tjDestroy);
    if (bytes.isEmpty() || !handle)
        return JpegTurnResult::NotPerfect;
    tjtransform transform{};
    transform.op = turboOperation(turn);
    // Perfect only, or nothing: never crop the edge blocks. The markers are
    // copied (camera data, colour profile), the orientation then reset.
    transform.options = TJXOPT_PERFECT;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjTransform(handle.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                               static_cast<unsigned long>(bytes.size()), 1, &out, &outSize, &transform, 0);
    const std::unique_ptr<unsigned char, void (*)(unsigned char *)> owned(out, tjFree);
    if (rc != 0 || !out || outSize == 0)
        return JpegTurnResult::NotPerfect;
    markExifUpright(out, outSize, !turn.isIdentity());
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot create %1: %2").arg(target, file.errorString()));
    if (file.write(reinterpret_cast<const char *>(out), qint64(outSize)) != qint64(outSize) || !file.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    return JpegTurnResult::Written;
}

} // namespace corvina
