#include "cvnview/viewer/imaging/JpegTransform.h"

#include <QFile>
#include <QSaveFile>

#include <turbojpeg.h>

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
    // Perfect only, or nothing: never crop the edge blocks. No markers are
    // copied, so the EXIF orientation goes with them.
    transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjTransform(handle.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                               static_cast<unsigned long>(bytes.size()), 1, &out, &outSize, &transform, 0);
    const std::unique_ptr<unsigned char, void (*)(unsigned char *)> owned(out, tjFree);
    if (rc != 0 || !out || outSize == 0)
        return JpegTurnResult::NotPerfect;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot create %1: %2").arg(target, file.errorString()));
    if (file.write(reinterpret_cast<const char *>(out), qint64(outSize)) != qint64(outSize) || !file.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    return JpegTurnResult::Written;
}

} // namespace corvina
