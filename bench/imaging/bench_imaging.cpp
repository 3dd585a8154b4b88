// Header query per file over a folder of 1,000 pictures of every format,
// and reduced-scale against full JPEG decoding of a 24-megapixel photo.
#include "bench/imaging/BenchPhoto.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvina;
using bench::photo;

namespace {

// Built once, on the first call to fixture(), so its setup cost stays outside every timed loop.
// The temporary folder and all its files last until the program exits.
struct Fixture {
    QTemporaryDir dir;
    QStringList files;
    QString bigJpeg;
    Fixture()
    {
        // 1,000 files: the seven written formats plus icons, metafiles and PCD
        // copies from the corpora when present.
        const QStringList formats = writableFormats();
        // One small seed is written in each format, so the header query reads real files of every
        // kind instead of one large file.
        const QImage small = photo(320, 240);
        QStringList sources;
        for (const QString &f : formats) {
            const QString path = dir.filePath(QStringLiteral("seed") + extensionForFormat(f));
            saveImage(small, path, f, WriteSettings());
            sources << path;
        }
        // The icon and the metafile from the shared corpora join the sources only when they exist,
        // so the mix of files depends on the checkout.
        const QString shared = QStringLiteral(CORVINA_SHARED_DIR "/corpora/");
        for (const QString &extra :
             {QStringLiteral("ico/pillow/hopper.ico"), QStringLiteral("wmf/libwmf-examples/ant.wmf")})
            if (QFile::exists(shared + extra))
                sources << shared + extra;
        // The copies take the sources in turn. With 9 sources, files 0, 9 and 18 are copies of the
        // same seed. Each copy keeps its source's suffix.
        for (int i = 0; i < 1000; ++i) {
            const QString &src = sources[i % sources.size()];
            const QString copy = dir.filePath(QStringLiteral("f%1.%2").arg(i).arg(QFileInfo(src).suffix()));
            QFile::copy(src, copy);
            files << copy;
        }
        bigJpeg = dir.filePath(QStringLiteral("big.jpg"));
        // This 6000 x 4000 picture is the 24-megapixel photo that BM_JpegDecode24MP decodes.
        saveImage(photo(6000, 4000), bigJpeg, QStringLiteral("JPG"), WriteSettings());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_HeaderQueryPerFile(benchmark::State &state)
{
    const QStringList &files = fixture().files;
    qsizetype i = 0;
    for (auto _ : state) {
        // The index wraps around all 1,000 files, so each iteration queries a different file and
        // format instead of repeating one.
        ImageInfo info = queryImageInfo(files[i++ % files.size()]);
        benchmark::DoNotOptimize(info.width);
    }
}
BENCHMARK(BM_HeaderQueryPerFile)->Unit(benchmark::kMicrosecond);

void BM_JpegDecode24MP(benchmark::State &state)
{
    LoadOptions o;
    // Arg 1 leaves targetSize unset, which gives a full decode. Arg 4 asks for 1500 x 1000, a
    // quarter of each side.
    if (state.range(0) > 1)
        o.targetSize = QSize(6000 / int(state.range(0)), 4000 / int(state.range(0)));
    for (auto _ : state) {
        LoadResult r = loadImage(fixture().bigJpeg, o);
        benchmark::DoNotOptimize(r.image.constBits());
    }
}
BENCHMARK(BM_JpegDecode24MP)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Created before any benchmark runs, because the fixture and the codec work through Qt.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
