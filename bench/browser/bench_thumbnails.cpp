// Thumbnails of a folder of 12-megapixel JPEGs:
//   cold cache, 256 px, both threads, against `vipsthumbnail --size 256`
//   over the same files in the same run (two processes, one per core);
//   warm cache: opening the folder in the large-icon view until every
//   visible thumbnail is painted (goal: under 100 ms);
//   opening and scrolling the folder with thumbnails on and off, and the
//   same for a folder of many other files (default 100,000).
// Run on demand, in private folders:
//   tests/run-isolated.sh ./build/bench/browser/bench_thumbnails /data/photos [count] [other files]
// The photos are made once into the folder given (count, default 1,000).

#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FileListThumbnails.h"
#include "cvnview/browser/FolderModel.h"
#include "cvnview/browser/ThumbnailCache.h"
#include "cvnview/browser/ThumbnailLoader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageWriter>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <cstdio>
#include <random>

using namespace corvina;

namespace {

// 4000 × 3000 is 12,000,000 pixels, the "12 MP" the output reports.
constexpr QSize kPhotoSize(4000, 3000);

QString photoName(int i)
{
    // Pads to four digits, so photoName(7) is "photo-0007.jpg" and names sort in numeric order up
    // to 9999.
    return QStringLiteral("photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

// A picture with detail (gradients and noise), so files are the size of
// real photos and decoding has real work to do.
void makePhoto(const QString &path, int seed)
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    std::mt19937 random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Masking with 31 gives noise from 0 to 31. Each channel wraps with & 255, so the
            // gradients repeat instead of clipping.
            const int noise = int(random() & 31);
            line[x] = qRgb((x * 255 / image.width() + seed * 7 + noise) & 255, (y * 255 / image.height() + noise) & 255,
                           ((x + y) / 32 + seed * 13 + noise) & 255);
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.write(image);
}

// Returns all `count` paths but only makes the files that do not exist yet, so later runs over the
// same folder skip this step.
QStringList ensurePhotos(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    QStringList missing;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(photoName(i));
        paths << path;
        if (!QFileInfo::exists(path))
            missing << path;
    }
    if (!missing.isEmpty()) {
        std::printf("making %lld photos of 12 MP in %s...\n", qlonglong(missing.size()), qPrintable(folder));
        std::fflush(stdout);
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        // Each photo is written under a ".part" name and then renamed. An interrupted run
        // therefore leaves no half-written file under the final name, and the next run remakes it.
        QtConcurrent::blockingMap(&pool, missing, [](const QString &path) {
            makePhoto(path + QStringLiteral(".part"), int(qHash(path) & 0xFFFF));
            QFile::rename(path + QStringLiteral(".part"), path);
        });
    }
    return paths;
}

// Clears the cache root first, so every thumbnail is decoded and stored fresh. Returns the wall
// time until the loader has reported once for each path.
double coldThumbnails(const QStringList &paths, const QString &cacheRoot, ThumbnailSize size)
{
    QDir(cacheRoot).removeRecursively();
    ThumbnailLoader loader{ThumbnailCache(cacheRoot)};
    loader.setThumbnailSize(size);
    QList<ThumbnailSource> wanted;
    for (const QString &p : paths)
        wanted << ThumbnailSource{QFile::encodeName(p), 0, 0};
    int done = 0;
    int failed = 0;
    QEventLoop loop;
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady, &loop, [&](const QByteArray &, const QImage &image) {
        // A null image still counts toward `done`, so a file without a thumbnail does not keep the
        // loop waiting.
        failed += image.isNull() ? 1 : 0;
        if (++done == paths.size())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    loader.want(wanted);
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (failed)
        std::printf("  (%d without a thumbnail)\n", failed);
    return ms;
}

double vipsThumbnails(const QStringList &paths)
{
    // Output goes to /dev/shm, so writing the thumbnails costs memory, not disk time.
    QTemporaryDir out(QStringLiteral("/dev/shm/bench-vips-XXXXXX"));
    // One process per core, each on half the files, one thread each: the
    // same two cores as the loader's two threads.
    QElapsedTimer timer;
    timer.start();
    QList<QProcess *> runs;
    for (int half = 0; half < 2; ++half) {
        QStringList args{QStringLiteral("--size"), QStringLiteral("256"), QStringLiteral("-o"),
                         out.path() + QStringLiteral("/%s.png")};
        // The first process takes the even indices and the second the odd ones; 1,000 paths give
        // 500 each.
        for (qsizetype i = half; i < paths.size(); i += 2)
            args << paths[i];
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral("vipsthumbnail"), args);
        runs << p;
    }
    bool ok = true;
    for (QProcess *p : runs) {
        // waitForFinished comes first in the expression, so every process is waited for and
        // deleted even after one has failed.
        ok = p->waitForFinished(-1) && p->exitCode() == 0 && ok;
        delete p;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // The -1 is how timePhotos tells that the tool did not run or failed.
    return ok ? ms : -1;
}

// Samples the centre of each grid cell across the viewport and stops at the first visible entry
// without a thumbnail.
bool allVisibleDone(TFileList &list)
{
    auto *view = static_cast<QListView *>(list.currentView());
    const QRect area = view->viewport()->rect();
    const QSize grid = view->gridSize();
    int seen = 0;
    for (int y = grid.height() / 2; y < area.height(); y += grid.height()) {
        for (int x = grid.width() / 2; x < area.width(); x += grid.width()) {
            const QModelIndex index = view->indexAt(QPoint(x, y));
            if (!index.isValid())
                continue;
            ++seen;
            if (!list.model()->hasThumbnail(list.model()->entry(index.row()).name))
                return false;
        }
    }
    // An empty view counts as not done, so the wait in warmOpen goes on until items are laid out.
    return seen > 0;
}

// Opening the folder until every visible thumbnail is painted.
double warmOpen(TFileList &list, const QString &folder, int *visible)
{
    // Moving to the root first means every timed run switches folders, rather than setting the
    // folder already shown.
    list.setDirectory(QDir::rootPath());
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    list.setDirectory(folder);
    // Gives up after 20 seconds and handles events in slices of up to 5 ms.
    while (!allVisibleDone(list) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A synchronous repaint makes the time include the paint of the last thumbnails.
    list.currentView()->viewport()->repaint();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *visible = 0;
    // Counts every entry in the model that has a thumbnail, not only the ones on screen.
    for (int row = 0; row < list.count(); ++row)
        *visible += list.model()->hasThumbnail(list.model()->entry(row).name) ? 1 : 0;
    return ms;
}

// Reading the folder, then page by page to its end, each page painted.
void openAndScroll(TFileList &list, const QString &folder, double *openMs, double *scrollMs, int *pages)
{
    list.setDirectory(QDir::rootPath());
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    list.setDirectory(folder);
    list.currentView()->viewport()->repaint();
    *openMs = double(timer.nsecsElapsed()) / 1e6;
    QScrollBar *bar = list.currentView()->verticalScrollBar();
    timer.restart();
    *pages = 0;
    // Steps one page at a time; the max of 1 keeps a page step of zero from looping forever. A
    // maximum of 5,000 with a page step of 600 gives the values 0 to 4,800, which is 9 pages; a
    // folder that fits on one screen gives 1.
    for (int v = 0; v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
        bar->setValue(v);
        list.currentView()->viewport()->repaint();
        QCoreApplication::processEvents();
        ++*pages;
    }
    *scrollMs = double(timer.nsecsElapsed()) / 1e6;
}

void timePhotos(TFileList &list, const QString &folder, const QStringList &paths, const QString &cacheRoot)
{
    const int count = int(paths.size());
    // Both read the files once first, so neither pays for the disk alone.
    vipsThumbnails(paths.mid(0, std::min<qsizetype>(paths.size(), 4)));
    const double vips = vipsThumbnails(paths);
    const double ours = coldThumbnails(paths, cacheRoot, ThumbnailSize::Large);
    // vipsthumbnail runs once before and once after the loader, and the ratio uses their mean. For
    // example, 8,000 and 9,000 ms against 10,200 ms of ours gives 10,200 / 8,500 = 1.20.
    const double vipsAgain = vipsThumbnails(paths);
    std::printf("cold cache, 256 px, 2 threads: %.0f ms (%.1f ms a photo)\n", ours, ours / count);
    if (vips < 0)
        std::printf("vipsthumbnail --size 256: not run (is libvips-tools installed?)\n");
    else
        std::printf("vipsthumbnail --size 256, 2 processes: %.0f ms before, %.0f ms after (ratio %.2f)\n", vips,
                    vipsAgain, ours / ((vips + vipsAgain) / 2));

    // The large-icon view asks for 128 px ones (at a device pixel ratio of 1).
    {
        // Unlike coldThumbnails, no size is set here. The cache keeps the 256 px ones already made
        // and gains these, so the warm runs below find their thumbnails stored.
        ThumbnailLoader fill{ThumbnailCache(cacheRoot)};
        QList<ThumbnailSource> wanted;
        for (const QString &p : paths)
            wanted << ThumbnailSource{QFile::encodeName(p), 0, 0};
        int done = 0;
        QEventLoop loop;
        QObject::connect(&fill, &ThumbnailLoader::thumbnailReady, &loop, [&] {
            if (++done == paths.size())
                loop.quit();
        });
        fill.want(wanted);
        loop.exec();
    }

    std::vector<double> warm;
    int visible = 0;
    // Five runs, so the median is the third after sorting; `visible` keeps the count from the last
    // run.
    for (int run = 0; run < 5; ++run)
        warm.push_back(warmOpen(list, folder, &visible));
    std::sort(warm.begin(), warm.end());
    std::printf("warm cache, opening the folder until %d visible thumbnails are painted: median %.1f ms (best %.1f)\n",
                visible, warm[warm.size() / 2], warm.front());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHOTO_FOLDER [COUNT [OTHER_FILES]]\n", argv[0]);
        return 2;
    }
    // Made absolute, so list.setDirectory and the `where == folder` test below see the same path.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // A count of 0 times only the folder of other files.
    const int count = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1000;
    const QStringList paths = ensurePhotos(folder, count);
    const QString cacheRoot = ThumbnailCache().root();
    std::printf("%d photos of %dx%d in %s; cache %s\n", count, kPhotoSize.width(), kPhotoSize.height(),
                qPrintable(folder), qPrintable(cacheRoot));

    TFileList list;
    list.resize(1024, 700);
    // The "*.*" mask lists every file, and large icons with thumbnails on are the view that the
    // warm-cache timing needs.
    list.setMask(QStringLiteral("*.*"));
    list.setViewStyle(ViewStyle::LargeIcons);
    list.setShowThumbnails(true);
    list.show();
    QCoreApplication::processEvents();
    if (count > 0)
        timePhotos(list, folder, paths, cacheRoot);

    const int others = argc > 3 ? std::max(0, std::atoi(argv[3])) : 100000;
    QTemporaryDir many;
    for (int i = 0; i < others; ++i) {
        // The files stay empty; opening each one for writing is enough to create it. The six-digit
        // padding gives names such as "file-000042.dat".
        QFile f(many.filePath(QStringLiteral("file-%1.dat").arg(i, 6, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
    }
    for (const auto &[what, where] : {std::pair{"photos", folder}, std::pair{"other files", many.path()}}) {
        // With a count of 0 no photos were made, so only the folder of other files is timed.
        if (count == 0 && where == folder)
            continue;
        // Off comes first, then on, for each folder; openAndScroll moves to the root each time, so
        // both are timed as fresh opens.
        for (const bool on : {false, true}) {
            list.setShowThumbnails(on);
            double open = 0, scroll = 0;
            int pages = 0;
            openAndScroll(list, where, &open, &scroll, &pages);
            std::printf("%s, large icons, thumbnails %s: open %.1f ms, scroll %d pages %.1f ms (%.2f ms a page)\n",
                        what, on ? "on " : "off", open, pages, scroll, scroll / std::max(1, pages));
        }
    }
    return 0;
}
