#pragma once
// Copy, move, delete and rename as one request, shared by cvnview's file
// commands and setup. Paths are native byte strings (QFile::encodeName), so
// names that are not valid UTF-8 pass through untouched.
//
// fileOperation() runs the work on a worker thread and returns when it has
// ended; meanwhile the calling (UI) thread runs a local event loop, so its
// windows stay alive. Questions and error boxes are asked on the calling
// thread through Dialogs; a progress window (Dialogs::progress) appears when
// a request takes longer than about half a second, unless FOF_SILENT.
//
// Result: 0 when everything asked for was done (a file the user chose not
// to overwrite counts as done); otherwise the errno of the first failure
// (a skipped file, or the error at which the user pressed Cancel), or
// 125 (ECANCELED) when the user cancelled a question or the progress window
// before any failure. Up-front refusals (a folder into itself, two sources
// with one destination, a file onto itself, a bad new name) return EINVAL,
// EEXIST for a rename onto an existing name. Every failure is shown in an
// error box that names the file and the reason.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace corvina {

enum FileOpFunction : int {
    FO_MOVE = 1,
    FO_COPY = 2,
    FO_DELETE = 3,
    FO_RENAME = 4,
};

enum FileOpFlag : int {
    FOF_MULTIDESTFILES = 0x0001, // one destination per source
    FOF_SILENT = 0x0004, // no progress window
    FOF_NOCONFIRMATION = 0x0010, // answer Yes to the overwrite and delete questions
    FOF_ALLOWUNDO = 0x0040, // delete to the Trash
};

struct FileOperationRequest {
    int function = FO_COPY;
    QList<QByteArray> sources; // full paths
    // With FOF_MULTIDESTFILES one full target path per source; otherwise one
    // folder that receives every source under its own name (for a single
    // source that is not an existing folder: the target path itself).
    // Unused by FO_DELETE.
    QList<QByteArray> destinations;
    int flags = 0;
};

int fileOperation(const FileOperationRequest &request);

// Splits a list of NUL-terminated paths ended by one more NUL.
QList<QByteArray> splitNulList(const QByteArray &list);
// Joins paths into that form.
QByteArray joinNulList(const QList<QByteArray> &paths);

// Test seam: called before every chunk written to a target file with the
// final target path and the bytes written so far; a non-zero return is taken
// as that errno from the write. Null (the default) writes normally.
void setFileOperationWriteFault(std::function<int(const QByteArray &target, qint64 offset)> fault);

} // namespace corvina
