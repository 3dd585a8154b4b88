// Photos with an EXIF orientation: showing a 12-megapixel JPEG tagged to be
// turned against the same file untagged, and a lossless quarter turn saved
// to a new file against jpegtran doing the same in the same run.
#include "bench/imaging/BenchPhoto.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageOps.h"
#include "cvnview/viewer/imaging/JpegTransform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace corvina;
using bench::photo;

namespace {

// 4032 x 3024, a phone camera's 12 megapixels.
constexpr int kWidth = 4032, kHeight = 3024;

// The JPEG with an APP1 block holding one orientation entry.
QByteArray tagged(const QByteArray &jpeg, int orientation)
{
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + char(orientation)
        + QByteArray("\0\0\0\0\0\0\0", 7);
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(exif.size()) + 2;
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif + jpeg.mid(2);
}

struct Fixture {
    QTemporaryDir dir{QFileInfo(QStringLiteral("/dev/shm")).isDir()
                          ? QStringLiteral("/dev/shm/corvina-bench-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/corvina-bench-XXXXXX")};
    QString photos[9];
    QString turned;
    Fixture()
    {
        const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
        WriteSettings quality;
        quality.jpegQuality = 92;
        saveImage(photo(kWidth, kHeight), plain, QStringLiteral("JPG"), quality);
        QFile in(plain);
        in.open(QIODevice::ReadOnly);
        const QByteArray jpeg = in.readAll();
        for (int o = 1; o <= 8; ++o) {
            photos[o] = dir.filePath(QStringLiteral("o%1.jpg").arg(o));
            QFile out(photos[o]);
            out.open(QIODevice::WriteOnly);
            out.write(tagged(jpeg, o));
        }
        turned = dir.filePath(QStringLiteral("turned.jpg"));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Arguments: the orientation tag, and 1 to decode for a 1280 x 800 screen.
void BM_ShowPhoto12MP(benchmark::State &state)
{
    LoadOptions options;
    if (state.range(1))
        options.targetSize = QSize(1280, 800);
    const QString &path = fixture().photos[state.range(0)];
    for (auto _ : state) {
        LoadResult r = loadImage(path, options);
        if (!r.ok())
            state.SkipWithError(qPrintable(r.error));
        benchmark::DoNotOptimize(r.image.constBits());
    }
}
BENCHMARK(BM_ShowPhoto12MP)
    ->ArgsProduct({{1, 6, 3, 8}, {0, 1}})
    ->ArgNames({"orientation", "screen"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// The way around: decode the untagged file, then turn the whole picture.
void BM_DecodeThenTurn12MP(benchmark::State &state)
{
    for (auto _ : state) {
        const QImage turned = ImageOps::rotate90(loadImage(fixture().photos[1]).image);
        benchmark::DoNotOptimize(turned.constBits());
    }
}
BENCHMARK(BM_DecodeThenTurn12MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_LosslessTurnSave12MP(benchmark::State &state)
{
    for (auto _ : state) {
        QString error;
        if (turnJpegFile(fixture().photos[6], JpegTurn{false, 1}, fixture().turned, &error) != JpegTurnResult::Written)
            state.SkipWithError("the turn was not lossless");
    }
}
BENCHMARK(BM_LosslessTurnSave12MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The reference: the whole jpegtran process, as a user would run it.
void BM_Jpegtran12MP(benchmark::State &state)
{
    const QString jpegtran = QStandardPaths::findExecutable(QStringLiteral("jpegtran"));
    if (jpegtran.isEmpty()) {
        state.SkipWithError("jpegtran is not installed (libjpeg-turbo-progs)");
        return;
    }
    const QStringList args{QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-outfile"),
                           fixture().dir.filePath(QStringLiteral("jpegtran.jpg")), fixture().photos[6]};
    // Its processor time too, comparable with the in-process CPU figure
    // of the turn above on a busy machine.
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state)
        if (QProcess::execute(jpegtran, args) != 0)
            state.SkipWithError("jpegtran failed");
    getrusage(RUSAGE_CHILDREN, &after);
    auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    const double cpu = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    state.counters["jpegtran_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_Jpegtran12MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
