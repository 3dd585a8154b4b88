/*
 * Provides the Scanner interface over SANE. Every call holds one process-wide mutex and shares a
 * single sane_init kept until the program ends. devices lists the scanners; scan opens one,
 * readFrames starts and reads each frame, and addFrame turns the bytes into a QImage, gray or
 * RGB32, with three-pass colour frames merged channel by channel. A cancelled scan returns a null
 * image with an empty error, unlike a failure, which sets the error text.
 */
#include "cvnview/viewer/Scanner.h"

#include <QByteArray>
#include <QMutex>

#include <cstring>
#include <sane/sane.h>

namespace corvina {

namespace {

// One call at a time, as SANE is not reentrant.
QMutex &saneMutex()
{
    // A function-local static is built once on first use, and its construction is thread-safe in
    // C++11.
    static QMutex mutex;
    return mutex;
}

// SANE is started once and left running until the program ends: back ends
// keep state across sane_exit (a restarted test back end reads 1x1 pages).
// Listing still probes afresh, so devices plugged in later are found.
SANE_Status startSane()
{
    struct Session {
        // sane_init runs on the first call only; a failing status is kept and returned on each
        // later call with no retry.
        SANE_Status status = sane_init(nullptr, nullptr);
        ~Session()
        {
            if (status == SANE_STATUS_GOOD)
                sane_exit();
        }
    };
    static Session session;
    return session.status;
}

QString reason(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

// One sample of a row as 0..255; SANE's one-bit gray means black.
int sample(const uchar *row, int index, int depth, bool gray)
{
    switch (depth) {
    case 1: {
        // Bits run from the high bit: index 10 reads byte 1, shift 5. For gray, a set bit gives 0
        // (black) and a clear bit 255.
        const bool bit = (row[index >> 3] >> (7 - (index & 7))) & 1;
        return (bit != gray) ? 255 : 0;
    }
    case 16: {
        quint16 v;
        std::memcpy(&v, row + 2 * index, 2); // native byte order
        // Only the high byte is kept: 0xABCD becomes 0xAB, 171.
        return v >> 8;
    }
    default: return row[index];
    }
}

class SaneScanner : public Scanner {
public:
    bool devices(QList<ScannerDevice> *out, QString *error) override
    {
        QMutexLocker lock(&saneMutex());
        if (const SANE_Status started = startSane(); started != SANE_STATUS_GOOD) {
            *error = reason(started);
            return false;
        }
        const SANE_Device **list = nullptr;
        // SANE_TRUE limits the probe to local devices; the list it fills is null-terminated.
        const SANE_Status status = sane_get_devices(&list, SANE_TRUE);
        if (status != SANE_STATUS_GOOD) {
            *error = reason(status);
            return false;
        }
        out->clear();
        for (int i = 0; list && list[i]; ++i) {
            const SANE_Device *d = list[i];
            // Trimming keeps the label free of a stray space when vendor or model is empty.
            const QString label =
                QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(d->vendor), QString::fromLocal8Bit(d->model));
            out->append({QString::fromLocal8Bit(d->name), label.trimmed()});
        }
        return true;
    }

    QImage scan(const QString &device, const std::atomic_bool &cancel, const Progress &progress,
                QString *error) override
    {
        QMutexLocker lock(&saneMutex());
        if (const SANE_Status started = startSane(); started != SANE_STATUS_GOOD) {
            *error = reason(started);
            return {};
        }
        SANE_Handle handle = nullptr;
        const SANE_Status opened = sane_open(device.toLocal8Bit().constData(), &handle);
        if (opened != SANE_STATUS_GOOD) {
            *error = QStringLiteral("Cannot open scanner %1: %2").arg(device, reason(opened));
            return {};
        }
        QImage image = readFrames(handle, cancel, progress, error);
        // The scan is cancelled and the handle closed on every path, after success as well.
        sane_cancel(handle);
        sane_close(handle);
        return image;
    }

private:
    // Reads frames until the last one: one gray or RGB frame, or a red,
    // green and blue frame each from a three-pass scanner.
    static QImage readFrames(SANE_Handle handle, const std::atomic_bool &cancel, const Progress &progress,
                             QString *error)
    {
        QImage image;
        qint64 done = 0;
        for (;;) {
            // Each frame starts with its own sane_start; a three-pass scanner comes back here for
            // the next colour.
            SANE_Status status = sane_start(handle);
            if (status == SANE_STATUS_GOOD) {
                SANE_Parameters p;
                status = sane_get_parameters(handle, &p);
                if (status == SANE_STATUS_GOOD) {
                    if (p.depth != 1 && p.depth != 8 && p.depth != 16) {
                        *error = QStringLiteral("Unsupported scanner depth %1").arg(p.depth);
                        return {};
                    }
                    const int frames = (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) ? 1 : 3;
                    // The total is -1 when the line count is unknown; 2480 bytes per line, 3508
                    // lines and one frame give 8,699,840.
                    const qint64 total = p.lines > 0 ? qint64(p.bytes_per_line) * p.lines * frames : -1;
                    QByteArray data;
                    if (p.lines > 0)
                        data.reserve(qint64(p.bytes_per_line) * p.lines);
                    // One 64 KiB buffer is reused for every read of the frame.
                    QByteArray chunk(64 * 1024, Qt::Uninitialized);
                    for (;;) {
                        if (cancel) {
                            // Read the frame out rather than sane_cancel mid-frame: back ends
                            // that read in a thread of their own can kill it holding the heap lock.
                            SANE_Int len = 0;
                            while (sane_read(handle, reinterpret_cast<SANE_Byte *>(chunk.data()),
                                             SANE_Int(chunk.size()), &len)
                                   == SANE_STATUS_GOOD) { }
                            // An empty error with a null image tells the caller the scan was
                            // cancelled, not failed.
                            error->clear();
                            return {};
                        }
                        SANE_Int len = 0;
                        status = sane_read(handle, reinterpret_cast<SANE_Byte *>(chunk.data()), SANE_Int(chunk.size()),
                                           &len);
                        // EOF ends the frame normally; any other status falls through to the error
                        // below.
                        if (status != SANE_STATUS_GOOD)
                            break;
                        data.append(chunk.constData(), len);
                        done += len;
                        if (progress)
                            progress(done, total);
                    }
                    if (status == SANE_STATUS_EOF) {
                        if (!addFrame(&image, p, data, error))
                            return {};
                        if (p.last_frame)
                            return image;
                        // A frame that is not the last goes back to sane_start for the next one.
                        continue;
                    }
                }
            }
            // A cancellation reported by the back end while our flag is set counts as a cancel,
            // not a failure.
            if (status == SANE_STATUS_CANCELLED && cancel) {
                error->clear();
                return {};
            }
            *error = QStringLiteral("Cannot scan: ") + reason(status);
            return {};
        }
    }

    static bool addFrame(QImage *image, const SANE_Parameters &p, const QByteArray &data, QString *error)
    {
        if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0) {
            *error = QStringLiteral("The scanner sent no picture");
            return false;
        }
        // Hand scanners report no line count up front: what arrived counts.
        const int lines = int(data.size() / p.bytes_per_line);
        if (lines <= 0) {
            *error = QStringLiteral("The scanner sent no picture");
            return false;
        }
        const bool gray = p.format == SANE_FRAME_GRAY;
        // The first frame fixes the size and format; later frames are clipped to it.
        if (image->isNull()) {
            *image = QImage(p.pixels_per_line, lines, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            if (image->isNull()) {
                *error = QStringLiteral("Not enough memory for the scanned picture");
                return false;
            }
            // Black gives each colour channel a zero start, so separate red, green and blue frames
            // each fill only their own.
            if (!gray)
                image->fill(Qt::black);
        }
        const int width = qMin(p.pixels_per_line, image->width());
        const int height = qMin(lines, image->height());
        const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
        for (int y = 0; y < height; ++y) {
            const uchar *row = bytes + qint64(y) * p.bytes_per_line;
            if (gray) {
                uchar *out = image->scanLine(y);
                for (int x = 0; x < width; ++x)
                    out[x] = uchar(sample(row, x, p.depth, true));
                continue;
            }
            auto *out = reinterpret_cast<QRgb *>(image->scanLine(y));
            for (int x = 0; x < width; ++x) {
                switch (p.format) {
                case SANE_FRAME_RGB:
                    out[x] = qRgb(sample(row, 3 * x, p.depth, false), sample(row, 3 * x + 1, p.depth, false),
                                  sample(row, 3 * x + 2, p.depth, false));
                    break;
                // Each mask keeps the other channels and alpha and replaces one byte: red in bits
                // 16 to 23, green 8 to 15, blue 0 to 7.
                case SANE_FRAME_RED: out[x] = (out[x] & 0xff00ffffu) | (sample(row, x, p.depth, false) << 16); break;
                case SANE_FRAME_GREEN: out[x] = (out[x] & 0xffff00ffu) | (sample(row, x, p.depth, false) << 8); break;
                case SANE_FRAME_BLUE: out[x] = (out[x] & 0xffffff00u) | sample(row, x, p.depth, false); break;
                default: break;
                }
            }
        }
        return true;
    }
};

} // namespace

std::shared_ptr<Scanner> makeSystemScanner()
{
    // Each call builds a new scanner; all of them share the mutex and the SANE session.
    return std::make_shared<SaneScanner>();
}

} // namespace corvina
