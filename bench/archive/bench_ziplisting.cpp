// Times View ZIP on an archive of 100,000 entries: from the command to the
// table and summary filled and painted (goal: under 300 ms), then a sort by
// the Size column for reference.
// Usage: bench_ziplisting [ENTRIES] [ROUNDS]   (defaults 100000, 5; median)

#include "common/AppState.h"
#include "cvnview/archive/ZipListingPane.h"
#include "cvnview/archive/ZipViewCommand.h"
#include "tests/support/BasicCommandHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>
#include <zip.h>

using namespace corvina;

namespace {

// Closes the listing only when it is the current special view, then resets the view to None, so
// every round opens from nothing. main sets command before the first call.
class Host : public test::BasicCommandHost {
public:
    ZipViewCommand *command = nullptr;
    void closePreview() override
    {
        if (appState().specialView() == SpecialView::ZipListing)
            command->CloseZipListing();
        appState().setSpecialView(SpecialView::None);
    }
};

// Entry i goes to folder i/1000, padded to three digits, so each folder holds 1000 entries;
// i=12345 becomes folder012/entry12345.txt. Its length is i % sizeof data, and sizeof counts the
// terminating NUL, so lengths cycle from 0 to sizeof-1.
bool makeArchive(const QString &path, int entries)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    static const char data[] = "Corvina benchmark entry, a line of text that packs a little.";
    for (int i = 0; i < entries; ++i) {
        const QByteArray name =
            QStringLiteral("folder%1/entry%2.txt").arg(i / 1000, 3, 10, QLatin1Char('0')).arg(i).toUtf8();
        // freep 0 leaves the buffer to the caller. It is static, so it lives on until zip_close
        // reads it.
        zip_source_t *src = zip_source_buffer(za, data, zip_uint64_t(i % int(sizeof data)), 0);
        if (zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // On failure the source was not taken over by the archive, so it is freed here.
            // zip_discard then drops the archive without writing it.
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    // The archive is written at zip_close; 0 means success.
    return zip_close(za) == 0;
}

// Wall time suffers on a busy machine; the thread's CPU time shows the
// work itself.
struct Clock {
    QElapsedTimer wall;
    double cpu0 = 0;
    static double cpuNow()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        // Thread CPU time in milliseconds, the same unit as wallMs.
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    void restart()
    {
        wall.start();
        cpu0 = cpuNow();
    }
    double wallMs() const { return double(wall.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return cpuNow() - cpu0; }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir temp;
    const QString archive = temp.filePath(QStringLiteral("many.zip"));
    if (!makeArchive(archive, entries)) {
        std::fprintf(stderr, "could not make the archive\n");
        return 1;
    }

    Host host;
    ZipViewCommand command(host);
    host.command = &command;
    ZipListingPane pane;
    pane.resize(800, 600);
    command.setPane(&pane);
    // Sets the archive as the current file before any round.
    host.appState().setCurrentFile(archive);

    std::vector<double> view, viewCpu, sort, list, listCpu;
    for (int r = 0; r < rounds; ++r) {
        // Closing first makes each ViewZIP1Click build the listing anew.
        host.closePreview();
        QApplication::processEvents();
        Clock t;
        t.restart();
        command.ViewZIP1Click();
        // repaint paints synchronously, so the paint falls inside the timing; processEvents then
        // runs what was queued.
        pane.repaint();
        QApplication::processEvents();
        view.push_back(t.wallMs());
        viewCpu.push_back(t.cpuMs());
        // Checked after the clock is read, so the check adds nothing to the time. A row count
        // other than entries, or an empty summary, ends the run with 1.
        if (pane.model()->rowCount() != entries || pane.summaryText().isEmpty()) {
            std::fprintf(stderr, "listing incomplete: %d rows\n", pane.model()->rowCount());
            return 1;
        }
        t.restart();
        // Times the engine alone on the same archive, for comparison with the full view.
        LibZipEngine().list(archive);
        list.push_back(t.wallMs());
        listCpu.push_back(t.cpuMs());
        t.restart();
        // Sorting is timed by wall clock only.
        pane.model()->sortByColumn(ZipListModel::Size);
        pane.repaint();
        sort.push_back(t.wallMs());
    }
    std::printf("view %d entries, table and summary painted: %8.1f ms wall, %8.1f ms CPU, median of %d (goal < 300 "
                "ms)\n",
                entries, median(view), median(viewCpu), rounds);
    std::printf("  the engine's read alone:                   %8.1f ms wall, %8.1f ms CPU\n", median(list),
                median(listCpu));
    std::printf("sort %d entries by Size:                     %8.1f ms median of %d\n", entries, median(sort), rounds);
    std::printf("%s\n", qPrintable(pane.summaryText()));
    return 0;
}
