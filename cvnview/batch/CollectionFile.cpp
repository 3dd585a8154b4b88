/*
 * Writes and reads collection files. format puts the fixed comment header first, each header line
 * ending in CR LF, then the paths in native byte form with no line end after the last; write saves
 * that through QSaveFile. Reading feeds bytes into LineReader, which splits lines, trims them and
 * drops comments. It keeps its unfinished line and its CR state between feeds, so parseLines can
 * read in 64 KiB pieces; parse then decodes each kept line with decodeLine.
 */
#include "cvnview/batch/CollectionFile.h"

#include "common/NativePath.h"

#include <QIODevice>
#include <QSaveFile>

namespace corvina {

namespace {

const char *const kHeader[] = {
    ";Corvina Collection file",
    ";You can modify this text file as you need",
    ";Just add the file names (no wildcards allowed)",
    "",
};

// Splits into lines by the reading rules, keeping state across pieces.
class LineReader {
public:
    explicit LineReader(QList<QByteArray> &out)
        : m_out(out)
    {
    }

    // False once Ctrl-Z ended the file.
    bool feed(const char *data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            // A CR has already ended the line; an LF right after it is skipped, even when it opens
            // the next piece.
            if (m_afterCr) {
                m_afterCr = false;
                if (c == '\n')
                    continue;
            }
            // Ctrl-Z (code 26) keeps the text before it as a line and ignores every byte after it.
            if (c == 26) {
                finishLine();
                m_ended = true;
                return false;
            }
            if (c == '\r') {
                finishLine();
                m_afterCr = true;
                continue;
            }
            // A lone LF is kept as an ordinary byte, so "a\nb" stays one line.
            m_line.append(c);
        }
        return true;
    }

    void finish()
    {
        // After Ctrl-Z the last line was already finished, so it is not added twice.
        if (!m_ended)
            finishLine();
    }

private:
    void finishLine()
    {
        qsizetype b = 0, e = m_line.size();
        // Bytes 0 to 32 are trimmed from both ends before the comment test, so "  ;x " becomes
        // ";x" and is dropped, while a line of only spaces becomes empty and is dropped too.
        while (b < e && uchar(m_line[b]) <= 32)
            ++b;
        while (e > b && uchar(m_line[e - 1]) <= 32)
            --e;
        if (e > b && m_line[b] != ';')
            m_out << m_line.mid(b, e - b);
        m_line.clear();
    }

    QList<QByteArray> &m_out;
    QByteArray m_line;
    bool m_afterCr = false;
    bool m_ended = false;
};

} // namespace

QByteArray CollectionFile::format(const QStringList &paths)
{
    QByteArray out;
    for (const char *line : kHeader)
        out += QByteArray(line) + "\r\n";
    for (qsizetype i = 0; i < paths.size(); ++i) {
        out += nativeFromPath(paths[i]);
        // Nothing after the last path line.
        if (i + 1 < paths.size())
            out += "\r\n";
    }
    return out;
}

CollectionFile::WriteResult CollectionFile::write(const QString &fileName, const QStringList &paths, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return WriteResult::CannotCreate;
    }
    const QByteArray data = format(paths);
    // A short write counts as a failure like a failed commit; cancelWriting discards the temporary
    // file.
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return WriteResult::WriteFailed;
    }
    return WriteResult::Ok;
}

static QStringList decoded(const QList<QByteArray> &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QByteArray &line : lines)
        out << CollectionFile::decodeLine(line);
    return out;
}

QStringList CollectionFile::parse(const QByteArray &data)
{
    QList<QByteArray> lines;
    LineReader reader(lines);
    // finish runs only when Ctrl-Z did not end the data, since Ctrl-Z has already closed the line.
    if (reader.feed(data.constData(), data.size()))
        reader.finish();
    return decoded(lines);
}

QStringList CollectionFile::parse(QIODevice &device)
{
    return decoded(parseLines(device));
}

QList<QByteArray> CollectionFile::parseLines(QIODevice &device)
{
    QList<QByteArray> out;
    LineReader reader(out);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(buffer.data(), buffer.size());
        // A read error (-1) ends the input just as the end of the data does, and the lines read so
        // far are kept.
        if (n <= 0) {
            reader.finish();
            break;
        }
        // After Ctrl-Z nothing more is read from the device.
        if (!reader.feed(buffer.constData(), n))
            break;
    }
    return out;
}

QString CollectionFile::decodeLine(const QByteArray &bytes)
{
    return latin1Spelling(pathFromNative(bytes));
}

} // namespace corvina
