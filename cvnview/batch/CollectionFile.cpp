#include "cvnview/batch/CollectionFile.h"

#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>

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
    explicit LineReader(QStringList &out)
        : m_out(out)
    {
    }

    // False once Ctrl-Z ended the file.
    bool feed(const char *data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            if (m_afterCr) {
                m_afterCr = false;
                if (c == '\n')
                    continue;
            }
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
            m_line.append(c);
        }
        return true;
    }

    void finish()
    {
        if (!m_ended)
            finishLine();
    }

private:
    void finishLine()
    {
        qsizetype b = 0, e = m_line.size();
        while (b < e && uchar(m_line[b]) <= 32)
            ++b;
        while (e > b && uchar(m_line[e - 1]) <= 32)
            --e;
        if (e > b && m_line[b] != ';')
            m_out << CollectionFile::decodeLine(m_line.mid(b, e - b));
        m_line.clear();
    }

    QStringList &m_out;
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
        out += paths[i].toUtf8();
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
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return WriteResult::WriteFailed;
    }
    return WriteResult::Ok;
}

QStringList CollectionFile::parse(const QByteArray &data)
{
    QStringList out;
    LineReader reader(out);
    if (reader.feed(data.constData(), data.size()))
        reader.finish();
    return out;
}

QStringList CollectionFile::parse(QIODevice &device)
{
    QStringList out;
    LineReader reader(out);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(buffer.data(), buffer.size());
        if (n <= 0) {
            reader.finish();
            break;
        }
        if (!reader.feed(buffer.constData(), n))
            break;
    }
    return out;
}

QString CollectionFile::decodeLine(const QByteArray &bytes)
{
    // Valid UTF-8 (nearly every line) takes the library's fast path.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString fast = utf8.decode(bytes);
    if (!utf8.hasError())
        return fast;
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            out += QChar(c);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        }
        bool valid = len > 0 && i + len <= n;
        for (int k = 1; valid && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // No overlong forms, surrogates or values past Unicode.
        if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += QChar(c); // Latin-1
            ++i;
            continue;
        }
        out += QString::fromUcs4(&cp, 1);
        i += len;
    }
    return out;
}

} // namespace corvina
