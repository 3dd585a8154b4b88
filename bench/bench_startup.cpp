// Time from process start to the first paint of the main window, with the
// real start-up sequence. Run it several times (it starts a new process
// each time) from an empty folder:
//   for i in 1 2 3 4 5; do (cd "$(mktemp -d)" && bench_startup .); done

#include "bench/FirstPaint.h"
#include "common/Application.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/Startup.h"

int main(int argc, char **argv)
{
    corvina::CorvinaApplication app(argc, argv);
    corvina::Startup startup(corvina::CorvinaApplication::arguments());
    corvina::bench::FirstPaint probe("first paint, ms from process start:");
    startup.mainForm()->installEventFilter(&probe);
    startup.mainForm()->show();
    const int rc = corvina::CorvinaApplication::exec();
    startup.mainForm()->removeEventFilter(&probe);
    return rc;
}
