// The slide show's step, timer tick to painted picture, over 12-megapixel
// JPEGs, and its resident memory along a show of 1,000 slides (links to a
// dozen pictures made here). Run with a private config:
//   tests/run-isolated.sh build/bench/viewer/bench_slideshow [steps]

#include "common/AppState.h"
#include "common/CommandHost.h"
#include "cvnview/viewer/SlideForm.h"
#include "cvnview/viewer/SlideShowCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace corvina;

namespace {

// Implements both host interfaces with empty or neutral answers, so the slide form runs without a
// main window.
class BenchHost : public CommandHost, public SlideShowHost {
public:
    AppState state;
    AppState &appState() override { return state; }
    QString currentFolder() const override { return {}; }
    QList<ListedFile> listedFiles(bool) const override { return {}; }
    QStringList operationFiles() const override { return {}; }
    std::optional<ListedFile> focusedFile() const override { return std::nullopt; }
    void refreshFileList() override { }
    void updateStatus() override { }
    void closePreview() override { }
    QWidget *previewArea() override { return nullptr; }
    void focusFileList() override { }
    void reportUnavailable(const QString &) override { }
    bool option(const char *) const override { return false; }
    QWidget *dialogParent() override { return nullptr; }
    void playerNotOnTop() override { }
    void playerOnTop() override { }
    void removeSelectedListBoxEntries() override { }
    QStringList bookmarks() const override { return {}; }
    void pruneMissingFiles() override { }
    void closeSpecialView() override { }
    int delayTime() const override { return 5; }
    void setOptionBox(const char *, bool) override { }
    QStringList listBoxEntries() const override { return {}; }
    bool listBoxContains(const QString &) const override { return false; }
    void addListBoxEntry(const QString &, qint64) override { }
};

// The second field of /proc/self/statm is the resident page count. Multiplied by the page size and
// divided by 1024 * 1024 it gives MB: 25,600 pages of 4096 bytes is 100 MB. Returns 0 if the file
// cannot be opened.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // At least 20 steps, with 100 by default. atoi gives 0 for text that is not a number, which
    // then becomes 20.
    const int steps = argc > 1 ? std::max(20, atoi(argv[1])) : 100;
    QTemporaryDir dir;
    const int pictures = 12;
    for (int i = 0; i < pictures; ++i) {
        // Each 4000 x 3000 (12 MP) picture gets its own hue, i * 30 degrees, so consecutive slides
        // differ.
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter p(&photo);
        p.fillRect(photo.rect(), QColor::fromHsv(i * 30 % 360, 160, 200));
        for (int y = 0; y < 3000; y += 37)
            p.drawLine(0, y, 4000, 3000 - y);
        p.end();
        photo.save(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)), "JPEG", 85);
    }
    QStringList slides;
    // The 1,000 symbolic links cycle through the 12 pictures, so slide0012 points at photo0 again.
    // The zero-padded numbers make the names sort in slide order.
    for (int i = 0; i < 1000; ++i) {
        const QString link = dir.filePath(QStringLiteral("slide%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile::link(dir.filePath(QStringLiteral("photo%1.jpg").arg(i % pictures)), link);
        slides << link;
    }

    BenchHost host;
    // The same host object serves as both the command host and the slide show host.
    TSlideForm form(host, host, slides, true, nullptr);
    form.resize(1920, 1080);
    form.show();
    QCoreApplication::processEvents();
    QElapsedTimer first;
    first.start();
    // The first tick is called by hand, before anything has been prefetched. It is timed together
    // with its repaint.
    form.Timer1Timer();
    form.timer2().stop(); // the bench ticks itself
    form.repaint();
    const double firstMs = first.nsecsElapsed() / 1e6;

    std::vector<double> ticks;
    double rss10 = 0, rss100 = 0;
    std::vector<double> trace; // every tenth step
    for (int i = 1; i <= steps; ++i) {
        // Between ticks the show idles for seconds: the worker is done.
        const QString due = slides[form.sequence().peek(SlideStep::Next)];
        QElapsedTimer wait;
        wait.start();
        while (!form.prefetcher().isReady(due) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer t;
        t.start();
        // repaint paints at once, so the timing ends with the slide painted.
        form.Timer2Timer();
        form.repaint();
        ticks.push_back(t.nsecsElapsed() / 1e6);
        // Events that are still pending run after the timing has stopped.
        QCoreApplication::processEvents();
        // The samples at steps 10 and 100 stay 0 if the run is shorter than that.
        if (i == 10)
            rss10 = residentMb();
        if (i == 100)
            rss100 = residentMb();
        if (i % 10 == 0)
            trace.push_back(residentMb());
    }
    const double rssEnd = residentMb();
    // Sorting puts the median at the middle index and the worst tick at back().
    std::sort(ticks.begin(), ticks.end());
    std::printf("first slide (decoded on the spot): %.1f ms\n", firstMs);
    std::printf("timer tick to painted slide, 12 MP JPEG at 1920x1080: median %.1f ms, worst %.1f ms over %zu steps\n",
                ticks[ticks.size() / 2], ticks.back(), ticks.size());
    std::printf("resident memory: step 10 %.1f MB, step 100 %.1f MB, step %d %.1f MB\n", rss10, rss100, steps, rssEnd);
    std::printf("every tenth step (MB):");
    for (double mb : trace)
        std::printf(" %.1f", mb);
    std::printf("\n");
    return 0;
}
