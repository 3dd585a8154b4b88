// Times the file list on a large folder: reading, filtering and sorting
// against `ls -l` on the same folder, memory per entry, and the commands
// that must stay interactive (sort change, select all, invert, status).

#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FileListStatus.h"
#include "cvnview/browser/FolderModel.h"
#include "cvnview/browser/FolderReader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace corvina;

namespace {

// The machine is shared with other builds: CPU time is reported beside
// wall time, since it hardly moves with the load.
double g_lastCpuMs = 0;

// Returns this process's CPU time plus the user and system time of its waited-for children, in
// milliseconds, so work done by `ls` run through QProcess::execute is counted as well.
double cpuNowMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    rusage children;
    getrusage(RUSAGE_CHILDREN, &children);
    // The seconds and microseconds of user and system time are added separately; for example 1 s +
    // 0.25 s of seconds and 300,000 + 50,000 µs give 1,250 + 350 = 1,600 ms.
    const double childMs = (children.ru_utime.tv_sec + children.ru_stime.tv_sec) * 1e3
        + (children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e3;
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6 + childMs;
}

// Runs `work` the given number of times and returns the median wall time; the median CPU time is
// left in g_lastCpuMs for the next report call.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = cpuNowMs();
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuNowMs() - c0);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    // Wall and CPU times are sorted apart, so the two medians may come from different runs; with
    // one run both are simply that run's figures.
    g_lastCpuMs = cpu[cpu.size() / 2];
    return times[times.size() / 2];
}

void report(const char *what, double wallMs, const QString &note = QString())
{
    std::printf("%-32s %8.1f ms wall %8.1f ms cpu  %s\n", what, wallMs, g_lastCpuMs, qPrintable(note));
}

// Fills `dir` with `count` empty-content files of random size and date plus 50 subfolders; the
// fixed seed makes every run build the same folder.
void makeFolder(const QString &dir, int count)
{
    static const char *exts[] = {"jpg", "JPG", "png", "bmp", "txt", "gif", "tif", "wav", "mp3", "dat"};
    std::mt19937 rng(42);
    const QByteArray base = QFile::encodeName(dir) + '/';
    for (int i = 0; i < count; ++i) {
        char name[64];
        // About one name in three starts with "photo " (with a space) and the rest with "IMG_".
        // The hex of `i` after the random six digits keeps each name unique even when the digits
        // repeat; i = 26 ends in "_1a".
        std::snprintf(name, sizeof name, "%s%06d_%x.%s", (i % 3) ? "IMG_" : "photo ", int(rng() % 1000000), i,
                      exts[rng() % 10]);
        const QByteArray path = base + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0)
            continue;
        // The file gets a size under 5,000,000 bytes without any data being written.
        if (::ftruncate(fd, off_t(rng() % 5000000)) != 0)
            std::perror("ftruncate");
        // UTIME_OMIT keeps the access time. The modification time is set to a spread of
        // 200,000,000 seconds, so sorting by date has real work to do.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(1500000000 + rng() % 200000000), 0}};
        ::futimens(fd, times);
        ::close(fd);
    }
    for (int i = 0; i < 50; ++i)
        QDir(dir).mkdir(QStringLiteral("folder %1").arg(i));
}

// Bytes the allocator reports as in use.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // The temporary folder is made in any case, but it is used only when no folder is given.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/corvina-bench-XXXXXX"));
    // A folder given on the command line is filled only when it is empty,
    // so repeated runs can share one.
    if (dir.isEmpty())
        dir = temp.path();
    else
        QDir().mkpath(dir);
    // Hidden entries count too, so a folder holding only dot files is not refilled.
    if (QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QElapsedTimer t;
        t.start();
        makeFolder(dir, count);
        std::printf("made %d files in %s (%.0f ms)\n", count, qPrintable(dir), double(t.elapsed()));
    }

    const QString lsCommand = QStringLiteral("ls -l '%1' > /dev/null").arg(dir);
    auto runLs = [&] { QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), lsCommand}); };
    // This untimed run leaves the folder's metadata in the cache, so the five timed runs all start
    // warm.
    runLs(); // warm the cache
    std::printf("\n");
    const double ls = medianMs(5, runLs);
    // Kept before the next report, because every later medianMs call overwrites g_lastCpuMs.
    const double lsCpu = g_lastCpuMs;
    report("ls -l", ls);
    // With the C locale, ls sorts by bytes instead of collating, which shows how much of its time
    // goes to locale-aware sorting.
    report("ls -l, LC_ALL=C", medianMs(5, [&] {
               QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("LC_ALL=C ") + lsCommand});
           }));

    FolderReadOptions all;
    all.displayDirs = true;
    report("read only (readdir + stat)", medianMs(5, [&] { FolderReader::read(dir, all); }));

    FolderModel model;
    const double readSortAll =
        medianMs(5, [&] { model.setEntries(FolderReader::read(dir, all).entries, SortOrder::Name); });
    // Both factors compare against `ls -l`. For example, 300 ms against 200 ms of wall time prints
    // 1.50.
    report("read + sort by name, mask *", readSortAll,
           QStringLiteral("%1 x ls -l wall, %2 x cpu")
               .arg(readSortAll / ls, 0, 'f', 2)
               .arg(g_lastCpuMs / lsCpu, 0, 'f', 2));
    // Taken after the mask "*" read, so this count covers every entry, before the masked reads
    // change it.
    const int entries = model.count();
    for (SortOrder order : {SortOrder::Size, SortOrder::Date, SortOrder::Type, SortOrder::Name}) {
        // Indexed by the enum's integer value; the empty first entry fills index 0.
        static const char *names[] = {"", "name", "size", "date", "type"};
        // Each sort starts from the order the previous one left, and the loop ends on Name.
        const double t = medianMs(1, [&] { model.sortEntries(order); });
        report(qPrintable(QStringLiteral("model sort by %1").arg(QLatin1String(names[int(order)]))), t);
    }

    FolderReadOptions factory = all;
    factory.mask = FileMask(QStringLiteral("*.BMP;*.JPG;*.GIF;*.PNG;*.PCX;*.ICO;*.WMF;*.TGA;*.TIF;*.PCD;*.WAV;"
                                           "*.MID;*.RMI;*.AVI;*.MOV;*.MPG;*.DAT;*.CUR;*.ANI"));
    report("read + sort, factory mask",
           medianMs(5, [&] { model.setEntries(FolderReader::read(dir, factory).entries, SortOrder::Name); }),
           QStringLiteral("%1 listed").arg(model.count()));
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << QStringLiteral("*%1?X*").arg(i);
    FolderReadOptions fiveHundred = all;
    fiveHundred.mask = FileMask(many.join(u';'));
    report("read + sort, 500 patterns",
           medianMs(3, [&] { model.setEntries(FolderReader::read(dir, fiveHundred).entries, SortOrder::Name); }));

    model.clear();
    // The model is emptied and free memory is returned first, so the difference that follows
    // counts mostly what the model keeps after one read.
    malloc_trim(0);
    const size_t before = heapInUse();
    model.setEntries(FolderReader::read(dir, all).entries, SortOrder::Name);
    const size_t after = heapInUse();
    model.clear();
    std::printf("entries listed: %d, heap per entry %.0f bytes\n\n", entries,
                double(after - before) / std::max(entries, 1));

    TFileList list;
    list.resize(800, 600);
    list.show();
    // The first show and layout are paid here, outside the timing.
    app.processEvents();
    report("TFileList::setDirectory + paint", medianMs(3, [&] {
               list.setDirectory(dir);
               app.processEvents();
           }));

    list.setFocusedIndex(list.count() / 2);
    // Each of the ten extensions is equally likely, so three of them select about 30% of the
    // files, as the labels below say.
    list.selectByMask(QStringLiteral("*.txt;*.gif;*.png"), true);
    for (SortOrder order : {SortOrder::Size, SortOrder::Date, SortOrder::Type, SortOrder::Name}) {
        static const char *names[] = {"", "name", "size", "date", "type"};
        const double t = medianMs(1, [&] {
            list.setSortOrder(order);
            app.processEvents();
        });
        report(qPrintable(QStringLiteral("sort by %1, 30% selected").arg(QLatin1String(names[int(order)]))), t);
    }
    list.invertSelection();
    // Reused for each single-figure report below.
    double t = 0;
    report("select all", medianMs(3, [&] {
               list.selectAll();
               app.processEvents();
           }));
    report("invert (all <-> none)", medianMs(3, [&] {
               list.invertSelection();
               app.processEvents();
           }));
    // Two inverts cancel out and leave the selection as it was.
    list.invertSelection();
    list.invertSelection();
    list.selectByMask(QStringLiteral("*.dat"), true);
    // The number of selected ranges is read before timing, so the note shows how scattered the
    // selection being inverted is.
    const size_t ranges = list.selectedRanges().size();
    report("invert, 10% scattered",
           medianMs(3,
                    [&] {
                        list.invertSelection();
                        app.processEvents();
                    }),
           QStringLiteral("%1 ranges").arg(ranges));
    list.invertSelection();
    list.invertSelection();
    t = medianMs(1, [&] {
        list.selectByMask(QStringLiteral("*.jpg"), true);
        app.processEvents();
    });
    // The count is read after the timed call, so it is the selection that call made.
    report("select by mask *.jpg", t, QStringLiteral("%1 selected").arg(list.selectedCount()));

    FileListStatus status;
    FileListStatus::CurrentState state;
    state.currentFile = list.focusedPath();
    state.currentKind = FileKind::Other;
    // Everything is selected, so the status has to total the largest selection.
    list.selectAll();
    StatusTexts texts;
    t = medianMs(5, [&] { texts = status.update(list, state); });
    report("status refresh, all selected", t, texts.selection + QStringLiteral(", ") + texts.size);
    list.invertSelection();
    list.selectByMask(QStringLiteral("*.txt;*.gif;*.png"), true);
    t = medianMs(5, [&] { texts = status.update(list, state); });
    report("status refresh, 30% scattered", t, texts.selection + QStringLiteral(", ") + texts.size);
    report("selectedPaths, 30% scattered", medianMs(3, [&] { (void)list.selectedPaths(); }));

    // Every style is timed once, switching from the style before; the names are indexed by the
    // enum's value as above.
    for (ViewStyle style : {ViewStyle::LargeIcons, ViewStyle::SmallIcons, ViewStyle::List, ViewStyle::Details}) {
        static const char *names[] = {"", "large icons", "small icons", "list", "details"};
        const double t = medianMs(1, [&] {
            list.setViewStyle(style);
            app.processEvents();
        });
        report(qPrintable(QStringLiteral("view style %1").arg(QLatin1String(names[int(style)]))), t);
    }
    report("refresh (re-read)", medianMs(3, [&] {
               list.refresh();
               app.processEvents();
           }));
    return 0;
}
