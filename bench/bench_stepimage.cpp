// Time from "next image" to the new picture on screen, stepping through a
// folder of 12-megapixel JPEGs (made here). Run with a private config:
//   XDG_CONFIG_HOME=$(mktemp -d) bench_stepimage [count]

#include "common/Application.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/Startup.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    corvina::CorvinaApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, atoi(argv[1])) : 6;
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i) {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter p(&photo);
        p.fillRect(photo.rect(), QColor::fromHsv(i * 40 % 360, 160, 200));
        for (int y = 0; y < 3000; y += 37)
            p.drawLine(0, y, 4000, 3000 - y);
        p.end();
        photo.save(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)), "JPEG", 85);
    }
    corvina::Startup startup({QStringLiteral("cvnview"), dir.path()});
    corvina::TMainForm *main = startup.mainForm();
    main->resize(1200, 800);
    main->show();
    QCoreApplication::processEvents();
    std::vector<double> shown;
    for (int i = 0; i < count * 2; ++i) {
        QElapsedTimer t;
        t.start();
        main->Nextimage1Click();
        main->imageView()->repaint(); // on screen: painted
        shown.push_back(t.nsecsElapsed() / 1e6);
        // Let the whole picture arrive before the next step, as a viewer would.
        QElapsedTimer wait;
        wait.start();
        while (main->imageView()->isReduced() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::sort(shown.begin(), shown.end());
    std::printf("next image on screen: median %.1f ms, worst %.1f ms over %zu steps\n", shown[shown.size() / 2],
                shown.back(), shown.size());
    return 0;
}
