// Helper process of tst_fileoperation: runs one file operation request so
// the test can kill it mid-way or run it as another user.
//   fileop_child FUNCTION FLAGS SLOW_MS MARKER SOURCE DEST
// Each chunk written waits SLOW_MS; MARKER is created when the first chunk
// is about to be written. Every message shown is printed on standard output;
// the exit code is the request's result.

#include "common/Dialogs.h"
#include "common/FileOperation.h"

#include <QApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace corvina;

int main(int argc, char **argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: fileop_child FUNCTION FLAGS SLOW_MS MARKER SOURCE DEST\n");
        return 2;
    }
    QApplication app(argc, argv);
    const int slowMs = std::atoi(argv[3]);
    const QByteArray marker = argv[4];
    setFileOperationWriteFault([slowMs, marker](const QByteArray &, qint64) {
        static bool marked = false;
        if (!marked) {
            marked = true;
            ::close(::open(marker.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        QThread::msleep(slowMs);
        return 0;
    });
    ScriptedDialogProvider dialogs;
    dialogs.defaultMessageAnswer = MbCancel;
    ScopedDialogProvider scope(&dialogs);
    FileOperationRequest r;
    r.function = std::atoi(argv[1]);
    r.flags = std::atoi(argv[2]) | FOF_MULTIDESTFILES;
    r.sources = {QByteArray(argv[5])};
    r.destinations = {QByteArray(argv[6])};
    const int result = fileOperation(r);
    for (const auto &m : dialogs.messages)
        std::printf("%s\n", m.text.toUtf8().constData());
    std::fflush(stdout);
    return result;
}
