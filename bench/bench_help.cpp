// Time from asking for help to the help window's first painted page, the
// first time in the process (the window and its pages are made then).
// Run it a few times, each a new process:
//   for i in 1 2 3 4 5; do tests/run-isolated.sh build/bench/bench_help; done
//   tests/run-isolated.sh build/bench/bench_help f1   # by F1 on the file list

#include "common/Application.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/shell/HelpWindow.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/Startup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>

namespace {

// Stops the clock at the first paint of the help page.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer &clock)
        : m_clock(clock)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *help = corvina::helpWindow();
        if (event->type() == QEvent::Paint && !m_done && help && watched == help->browser()->viewport()) {
            m_done = true;
            std::printf("help window painted %.1f ms after the request\n", m_clock.nsecsElapsed() / 1e6);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer &m_clock;
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    corvina::CorvinaApplication app(argc, argv);
    const bool byKey = app.arguments().contains(QStringLiteral("f1"));
    corvina::setHelpProgramFolder(QStringLiteral(CORVINA_PROGRAM_DIR));
    corvina::Startup startup({QStringLiteral("cvnview"), QDir::currentPath()});
    corvina::TMainForm *main = startup.mainForm();
    main->show();
    QElapsedTimer clock;
    FirstPaint probe(clock);
    app.installEventFilter(&probe);
    // Once the main window is up and idle, ask for help.
    QTimer::singleShot(500, main, [&] {
        QWidget *list = main->fileList()->currentView();
        list->setFocus();
        clock.start();
        if (byKey) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : list, &press);
        } else {
            main->action(QStringLiteral("HelpTopics1"))->trigger();
        }
    });
    QTimer::singleShot(10000, &app, [] {
        std::printf("no help window painted within 10 s\n");
        QCoreApplication::exit(1);
    });
    const int rc = corvina::CorvinaApplication::exec();
    app.removeEventFilter(&probe);
    return rc;
}
