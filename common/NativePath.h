#pragma once
// Paths whose bytes are not valid UTF-8, carried as text. Each byte of an
// invalid sequence is kept as the code U+DC00 + byte (U+DC80..U+DCFF), a
// lone surrogate that no decoding ever produces, so such a text stands for
// exactly one byte path and converts back to it. Valid names are plain text.
//
// Also: file drags and drops as text/uri-list, built from and read into
// path bytes.

#include <QByteArray>
#include <QList>
#include <QString>

class QMimeData;

namespace corvina {

// Bytes to text: valid UTF-8 decoded, each other byte kept as above.
QString pathFromNative(const QByteArray &bytes);
// The exact bytes of a text made by pathFromNative (any other text: UTF-8).
QByteArray nativeFromPath(const QString &path);
// Whether the text keeps bytes that are not UTF-8.
bool hasRawBytes(const QString &path);
// For showing: the bytes decoded with replacement marks, as the file list
// shows such names.
QString shownPath(const QString &path);
// Each kept byte as the Latin-1 character of that byte, the reading of
// lists written before such names were kept.
QString latin1Spelling(const QString &path);

// A name that programs taking text paths can open for these bytes: the
// path itself when its bytes are UTF-8, else a symbolic link to it in a
// private folder of the user's runtime folder (kept for the session, one
// per path, with the file's extension). Empty when none can be made.
QString openablePath(const QByteArray &native);

// "file://" and the path's bytes percent-encoded, '/' kept.
QByteArray fileUriOf(const QByteArray &native);
// A drag's data for these paths: a text/uri-list that carries their bytes.
QMimeData *fileDragData(const QList<QByteArray> &natives);

// The location lines of a text/uri-list (comments and blank lines left out).
QList<QByteArray> uriListLines(const QMimeData *data);
// The path bytes of "file:///p", "file://localhost/p" (or this host's
// name) and "file:/p", percent-decoded; false for anything else.
bool localPathOf(QByteArray uri, QByteArray *path);

// The locations of a text/uri-list as native path bytes, percent-decoded
// byte for byte, so names that are not UTF-8 arrive unchanged.
struct DroppedFiles {
    QList<QByteArray> paths; // in delivered order
    QString refused; // the first location that is no local file; then paths is empty
};
DroppedFiles decodeUriList(const QMimeData *data);

} // namespace corvina
