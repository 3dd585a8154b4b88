#include "cvnview/viewer/imaging/MagickCodec.h"

#include "cvnview/viewer/imaging/ImagingLog.h"
#include "cvnview/viewer/imaging/TiffWriter.h"

#include <Magick++.h>

#include <mutex>

namespace corvina {

void MagickCodec::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // Bounds for hostile headers: no side may pass 64K, no picture the
        // kit's pixel limit, and the pixel cache may not spill to disk.
        Magick::ResourceLimits::width(65535);
        Magick::ResourceLimits::height(65535);
        Magick::ResourceLimits::area(MagickCore::MagickSizeType(kMaxImagePixels));
        Magick::ResourceLimits::memory(MagickCore::MagickSizeType(2048) * 1024 * 1024);
        Magick::ResourceLimits::map(MagickCore::MagickSizeType(2048) * 1024 * 1024);
        Magick::ResourceLimits::disk(0);
        Magick::ResourceLimits::thread(1); // the kit parallelises across files
        // Load the TIFF coder now, so the libtiff handlers it installs can be
        // replaced once, before any other thread uses libtiff.
        MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
        MagickCore::GetMagickInfo("TIFF", exception);
        MagickCore::DestroyExceptionInfo(exception);
        TiffWriter::installErrorHandlers();
    });
}

QSize MagickCodec::ping(const uchar *data, qint64 size, const char *magick)
{
    initialize();
    Magick::Image image;
    try {
        image.quiet(true);
        image.magick(magick);
        image.ping(Magick::Blob(data, size_t(size)));
    } catch (const Magick::Error &) {
        // Metafiles report missing fonts as errors; the size is still known.
    } catch (const std::exception &e) {
        qCWarning(lcImaging) << "header not readable:" << e.what();
        return {};
    }
    try {
        return QSize(int(image.columns()), int(image.rows()));
    } catch (const std::exception &) {
        return {};
    }
}

LoadResult MagickCodec::read(const uchar *data, qint64 size, const char *magick, int frame)
{
    initialize();
    LoadResult result;
    Magick::Image image;
    const bool metafile = qstrcmp(magick, "WMF") == 0;
    try {
        image.quiet(true);
        image.magick(magick);
        if (frame > 0) {
            // Scene selection is ignored by some readers (ICO): read all, pick one.
            std::vector<Magick::Image> frames;
            Magick::readImages(&frames, Magick::Blob(data, size_t(size)));
            if (size_t(frame) >= frames.size()) {
                result.error =
                    QStringLiteral("%1: no image %2 in the file").arg(QString::fromLatin1(magick)).arg(frame);
                return result;
            }
            image = frames[size_t(frame)];
        } else {
            image.read(Magick::Blob(data, size_t(size)));
        }
    } catch (const Magick::Error &e) {
        // The metafile renderer reports missing fonts as errors after drawing
        // everything else; the picture is still good.
        if (!(metafile && image.isValid() && image.columns() > 0)) {
            result.error = QStringLiteral("%1: %2").arg(QString::fromLatin1(magick), QString::fromLocal8Bit(e.what()));
            return result;
        }
    } catch (const std::exception &e) {
        result.error = QStringLiteral("%1: %2").arg(QString::fromLatin1(magick), QString::fromLocal8Bit(e.what()));
        return result;
    }
    try {
        // Photo CD arrives as PhotoYCC, some TIFFs as CMYK: pixels must be sRGB.
        // Gamma tags are not applied (a linear grey file keeps its values), as
        // the other readers do.
        const Magick::ColorspaceType space = image.colorSpace();
        if (space == Magick::CMYKColorspace || space == Magick::YCCColorspace || space == Magick::YCbCrColorspace
            || space == Magick::YUVColorspace)
            image.colorSpace(Magick::sRGBColorspace);
        const int w = int(image.columns()), h = int(image.rows());
        if (w <= 0 || h <= 0) {
            result.error = QStringLiteral("%1: no image in the file").arg(QString::fromLatin1(magick));
            return result;
        }
        if (qint64(w) * h > kMaxImagePixels) {
            result.error = QString::fromLatin1(kPixelLimitMessage).arg(w).arg(h);
            return result;
        }
        const bool alpha = image.matte();
        if (!alpha && image.classType() == Magick::PseudoClass && image.colorMapSize() > 0
            && image.colorMapSize() <= 256) {
            // Keep the palette.
            const MagickCore::PixelPacket *pixels = image.getConstPixels(0, 0, size_t(w), size_t(h));
            const MagickCore::IndexPacket *indexes = image.getConstIndexes();
            if (pixels && indexes) {
                QImage out(w, h, QImage::Format_Indexed8);
                if (out.isNull()) {
                    result.error = QStringLiteral("Not enough memory for %1 x %2 pixels").arg(w).arg(h);
                    return result;
                }
                const int n = int(image.colorMapSize());
                QList<QRgb> table(n);
                for (int i = 0; i < n; ++i) {
                    const Magick::ColorRGB c = image.colorMap(size_t(i));
                    table[i] = qRgb(int(c.red() * 255 + 0.5), int(c.green() * 255 + 0.5), int(c.blue() * 255 + 0.5));
                }
                out.setColorTable(table);
                for (int y = 0; y < h; ++y) {
                    uchar *line = out.scanLine(y);
                    const MagickCore::IndexPacket *src = indexes + qint64(y) * w;
                    for (int x = 0; x < w; ++x)
                        line[x] = uchar(std::min<int>(int(src[x]), n - 1));
                }
                result.image = out;
                return result;
            }
        }
        QImage out(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (out.isNull()) {
            result.error = QStringLiteral("Not enough memory for %1 x %2 pixels").arg(w).arg(h);
            return result;
        }
        // ARGB32 is B, G, R, A in memory on little-endian machines.
        image.write(0, 0, size_t(w), size_t(h), Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "BGRA" : "ARGB", Magick::CharPixel,
                    out.bits());
        result.image = out;
    } catch (const std::exception &e) {
        result.error = QStringLiteral("%1: %2").arg(QString::fromLatin1(magick), QString::fromLocal8Bit(e.what()));
    }
    return result;
}

} // namespace corvina
