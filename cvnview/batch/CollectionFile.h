#pragma once
// The collection file (.RVN): comment header and one full path per line,
// written as UTF-8 with CR LF. Reading: a line ends at CR (an LF right
// after it belongs to the line end, a lone LF does not end a line), Ctrl-Z
// or the physical end ends the file, codes 0 to 32 are trimmed from both
// ends, empty lines and lines starting with ';' are comments. A path that
// is not valid UTF-8 is written as its own bytes; parse() takes such bytes
// as Latin-1, parseLines() gives each path line's bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace corvina {

class CollectionFile {
public:
    // The whole file for these paths, header included.
    static QByteArray format(const QStringList &paths);
    // Writes through a temporary file renamed into place, so a failed
    // write leaves any earlier file as it was. error gets the reason.
    enum class WriteResult { Ok, CannotCreate, WriteFailed };
    static WriteResult write(const QString &fileName, const QStringList &paths, QString *error = nullptr);

    // The path lines of the data, in file order (not checked on disk).
    static QStringList parse(const QByteArray &data);
    // The same, read in pieces from a device.
    static QStringList parse(QIODevice &device);
    static QList<QByteArray> parseLines(QIODevice &device);
    // UTF-8, with each byte of an invalid sequence taken as Latin-1.
    static QString decodeLine(const QByteArray &bytes);
};

} // namespace corvina
