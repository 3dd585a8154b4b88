// Image operations on a decoded 24-megapixel (6000 x 4000) picture as the
// image menu runs them on the preview, each effect at its default amount
// (what the effects dialog's OK does), the first operation on a picture
// shown reduced, and F4 to the first painted full-screen frame. Meant for
// one core:
//   taskset -c 0 tests/run-isolated.sh build/bench/viewer/bench_imageops [repeats]

#include "common/Application.h"
#include "common/Dialogs.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/Startup.h"
#include "cvnview/viewer/FullScreenForm.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "cvnview/viewer/imaging/ImageOps.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

using namespace corvina;

namespace {

QImage photo()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 6000, 4000);
    g.setColorAt(0, QColor(200, 80, 40));
    g.setColorAt(1, QColor(30, 90, 220));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::white, 3));
    for (int y = 0; y < 4000; y += 41)
        p.drawLine(0, y, 6000, 4000 - y);
    return image;
}

// Sees the picture's first paint event; the paint itself has run when the
// event loop returns.
struct PaintSpy : QObject {
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Median wall time and median CPU time of this thread: on a busy machine
// the second is what one core of its own would take.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing timeIt(int repeats, const std::function<void()> &op)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        const double c = threadCpuMs();
        t.start();
        op();
        wall.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - c);
    }
    return {median(wall), median(cpu)};
}

void report(const char *name, Timing t, const char *note = "")
{
    std::printf("  %-16s %8.1f %8.1f  %s\n", name, t.wall, t.cpu, note);
}

} // namespace

int main(int argc, char **argv)
{
    // One full HD screen.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/screens-XXXXXX.json"));
    if (screens.open()) {
        screens.write(R"({"screens": [{"name": "hd", "x": 0, "y": 0, "width": 1920, "height": 1080}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screens.fileName().toLocal8Bit());
    }
    CorvinaApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QImage picture = photo();

    TPMultiImage view;
    view.resize(1200, 800);
    view.show();
    view.setPicture(picture, false);
    QCoreApplication::processEvents();
    std::printf("6000 x 4000, median of %d, ms: wall, CPU of this thread\n", repeats);
    report("flip", timeIt(repeats, [&] { view.mirror(); }));
    report("rotate 90", timeIt(repeats, [&] { view.rotate(90); }));
    report("brightness +10", timeIt(repeats, [&] { view.changeBrightness(10); }));
    report("brightness -10", timeIt(repeats, [&] { view.changeBrightness(-10); }));
    for (const ImageOps::ImageEffect &effect : ImageOps::imageEffects()) {
        const QByteArray name = effect.name.toUtf8();
        report(name.constData(),
               timeIt(repeats, [&] { view.setPicture(effect.apply(view.picture(), effect.defaultAmount), false); }));
    }

    // A big JPEG shown stretched is held reduced; the first operation
    // decodes the whole file first.
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    picture.save(jpeg, "JPEG", 90);
    view.setStretch(true);
    view.setStretchRatio(true);
    std::vector<double> first, firstCpu;
    for (int i = 0; i < repeats; ++i) {
        view.setImageName(jpeg);
        const Timing one = timeIt(1, [&] { view.mirror(); });
        first.push_back(one.wall);
        firstCpu.push_back(one.cpu);
    }
    report("first flip", {median(first), median(firstCpu)}, "on a JPEG shown reduced, its decode included");

    // Load + operation + save of the JPEG, against GraphicsMagick on one
    // thread doing the same in the same run (its -flop is our left-right
    // flip).
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    const struct {
        const char *name;
        QImage (*op)(const QImage &);
        const char *gmOption;
        const char *gmArgument;
    } fileOps[] = {{"file flip", ImageOps::mirror, "-flop", nullptr},
                   {"file rotate 90", ImageOps::rotate90, "-rotate", "90"}};
    for (const auto &op : fileOps) {
        const QString out = dir.filePath(QStringLiteral("out.jpg"));
        WriteSettings settings;
        settings.jpegQuality = 90;
        const Timing ours = timeIt(repeats, [&] {
            const LoadResult loaded = loadImage(jpeg);
            saveImage(op.op(loaded.image), out, QStringLiteral("JPG"), settings);
        });
        if (gm.isEmpty()) {
            report(op.name, ours, "load, operation, save; gm not installed");
            continue;
        }
        QStringList args{
            QStringLiteral("convert"), QStringLiteral("-limit"), QStringLiteral("threads"), QStringLiteral("1"), jpeg,
            QLatin1String(op.gmOption)};
        if (op.gmArgument)
            args << QLatin1String(op.gmArgument);
        args << QStringLiteral("-quality") << QStringLiteral("90") << dir.filePath(QStringLiteral("gm.jpg"));
        std::vector<double> gmWall;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer g;
            g.start();
            QProcess::execute(gm, args);
            gmWall.push_back(g.nsecsElapsed() / 1e6);
        }
        char note[96];
        std::snprintf(note, sizeof note, "load, operation, save; gm %.1f ms wall, ratio %.2f", median(gmWall),
                      ours.wall / median(gmWall));
        report(op.name, ours, note);
    }

    // F4 on the main window with that JPEG shown: to the first painted frame.
    Startup startup({QStringLiteral("cvnview"), dir.path()});
    TMainForm *main = startup.mainForm();
    main->resize(1200, 800);
    main->show();
    QCoreApplication::processEvents();
    main->OpenFile(jpeg);
    QElapsedTimer wait;
    wait.start();
    while (main->imageView()->isReduced() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ScriptedDialogProvider dialogs;
    ScopedDialogProvider scope(&dialogs);
    std::vector<double> f4, f4Cpu;
    QElapsedTimer t;
    double cpuStart = 0;
    dialogs.dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TFullScreenForm *>(dialog);
        PaintSpy spy;
        form->Image1->installEventFilter(&spy);
        form->show();
        while (!spy.painted && t.elapsed() < 10000)
            QCoreApplication::processEvents();
        f4.push_back(t.nsecsElapsed() / 1e6);
        f4Cpu.push_back(threadCpuMs() - cpuStart);
        form->close();
        return int(QDialog::Rejected);
    };
    for (int i = 0; i < repeats; ++i) {
        cpuStart = threadCpuMs();
        t.start();
        main->FullScreen1Click();
    }
    report("full screen", {median(f4), median(f4Cpu)},
           main->imageView()->isReduced() ? "F4 to the first painted frame, the preview held reduced"
                                          : "F4 to the first painted frame, the whole picture held");
    // The same while the preview holds the JPEG reduced (stretched).
    main->action(QStringLiteral("StretchImage1"))->trigger();
    main->OpenFile(jpeg);
    f4.clear();
    f4Cpu.clear();
    for (int i = 0; i < repeats; ++i) {
        cpuStart = threadCpuMs();
        t.start();
        main->FullScreen1Click();
    }
    report("full screen", {median(f4), median(f4Cpu)},
           main->imageView()->isReduced() ? "F4 to the first painted frame, the preview held reduced"
                                          : "F4 to the first painted frame, the whole picture held");
    return 0;
}
