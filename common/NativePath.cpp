/*
 * Converts between path bytes and the text the program carries, parses and builds file URIs and
 * text/uri-lists, and makes symbolic links so non-UTF-8 paths can be opened by name.
 * pathFromNative and nativeFromPath are inverses: a byte that is not part of a valid UTF-8
 * sequence becomes U+DC00 plus the byte, and only those codes turn back into single bytes.
 * decodeUriList reads lines through uriListLines and localPathOf, and fileDragData writes with
 * fileUriOf, so percent-encoding carries path bytes both ways. openablePath uses the channel's
 * runtime folder for its links.
 */
#include "common/NativePath.h"

#include "common/InstanceChannel.h"

#include <QCryptographicHash>
#include <QFile>

#include <QMimeData>
#include <QStringDecoder>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

namespace {

constexpr char16_t kRawBase = 0xDC00;

bool isRaw(QChar c)
{
    // Only 0xDC80..0xDCFF, because pathFromNative never marks a byte below 0x80 as raw.
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

} // namespace

bool localPathOf(QByteArray uri, QByteArray *path)
{
    // The scheme is matched in any letter case, so "FILE:/p" is accepted.
    if (uri.size() < 5 || qstrnicmp(uri.constData(), "file:", 5) != 0)
        return false;
    uri.remove(0, 5);
    // A raw '?' or '#' starts a query or fragment; in names they are encoded.
    for (const char mark : {'?', '#'}) {
        const qsizetype cut = uri.indexOf(mark);
        if (cut >= 0)
            uri.truncate(cut);
    }
    if (uri.startsWith("//")) {
        const qsizetype slash = uri.indexOf('/', 2);
        const QByteArray host = uri.mid(2, (slash < 0 ? uri.size() : slash) - 2);
        if (!host.isEmpty() && qstricmp(host.constData(), "localhost") != 0) {
            // Zeroed, with one byte held back, so the name stays NUL-terminated even when
            // gethostname truncates it.
            char own[256] = {};
            if (::gethostname(own, sizeof own - 1) != 0 || qstricmp(host.constData(), own) != 0)
                return false;
        }
        // With no slash after the host nothing is left, and the check below refuses it.
        uri = slash < 0 ? QByteArray() : uri.mid(slash);
    }
    if (!uri.startsWith('/'))
        return false;
    *path = QByteArray::fromPercentEncoding(uri);
    // A decoded %00 is refused, since a NUL cannot be part of a path.
    return !path->contains('\0');
}

QString pathFromNative(const QByteArray &bytes)
{
    // Valid UTF-8 (nearly every name) takes the library's fast path.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString fast = utf8.decode(bytes);
    // Only invalid input takes the byte-by-byte decoder below.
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
        // A sequence cut off by the end of the bytes is invalid.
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
        // Only the failing byte is marked and consumed. For example, 0xE9 followed by 'a' fails
        // the continuation check and becomes U+DCE9, then 'a' decodes normally. A stray
        // continuation byte gets len 0 and is marked alone.
        if (!valid) {
            out += QChar(char16_t(kRawBase + c));
            ++i;
            continue;
        }
        out += QString::fromUcs4(&cp, 1);
        i += len;
    }
    return out;
}

QByteArray nativeFromPath(const QString &path)
{
    if (!hasRawBytes(path))
        return path.toUtf8();
    QByteArray out;
    out.reserve(path.size() * 2);
    qsizetype start = 0;
    // Runs one past the end so the last stretch of normal text is flushed. Each raw code ends a
    // stretch and adds its byte, so "a", U+DCE9, "b" gives the bytes 61 E9 62.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isRaw(path[i]))
            continue;
        out += QStringView(path).mid(start, i - start).toUtf8();
        if (i < path.size())
            out += char(path[i].unicode() - kRawBase);
        start = i + 1;
    }
    return out;
}

bool hasRawBytes(const QString &path)
{
    for (QChar c : path)
        if (isRaw(c))
            return true;
    return false;
}

QString shownPath(const QString &path)
{
    // The replacement marks exactly where and as the file list puts them.
    return hasRawBytes(path) ? QString::fromUtf8(nativeFromPath(path)) : path;
}

QString latin1Spelling(const QString &path)
{
    if (!hasRawBytes(path))
        return path;
    QString out = path;
    for (QChar &c : out)
        if (isRaw(c))
            c = QChar(char16_t(c.unicode() - kRawBase));
    return out;
}

QByteArray fileUriOf(const QByteArray &native)
{
    // Bytes outside the unreserved set, such as a space or 0xE9, become %20 and %E9, so
    // localPathOf decodes them back to the same bytes.
    return "file://" + native.toPercentEncoding("/");
}

QMimeData *fileDragData(const QList<QByteArray> &natives)
{
    QByteArray list;
    for (const QByteArray &path : natives)
        list += fileUriOf(path) + "\r\n";
    // Made without a parent; whoever receives it must own it.
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), list);
    return data;
}

QList<QByteArray> uriListLines(const QMimeData *data)
{
    QList<QByteArray> out;
    if (!data)
        return out;
    for (const QByteArray &raw : data->data(QStringLiteral("text/uri-list")).split('\n')) {
        // Trimming also drops the '\r' of CRLF line ends.
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            out << line;
    }
    return out;
}

DroppedFiles decodeUriList(const QMimeData *data)
{
    DroppedFiles out;
    for (const QByteArray &line : uriListLines(data)) {
        QByteArray path;
        if (!localPathOf(line, &path)) {
            // A single non-local line refuses the whole drop.
            out.paths.clear();
            out.refused = QString::fromUtf8(line.left(300));
            return out;
        }
        out.paths.append(path);
    }
    return out;
}

QString openablePath(const QByteArray &native)
{
    const QString text = QString::fromUtf8(native);
    // The bytes are valid UTF-8 exactly when decoding and re-encoding returns them unchanged.
    if (text.toUtf8() == native)
        return text;
    const channel::Place place = channel::place();
    if (place.folder.isEmpty())
        return QString();
    const QByteArray folder = QFile::encodeName(place.folder) + "/cvnview-names";
    QString error;
    if (!channel::checkOwnFolder(folder, true, &error))
        return QString();
    // The extension tells readers the kind, so the link keeps a plain one.
    QByteArray suffix;
    const qsizetype dot = native.lastIndexOf('.');
    // The suffix is kept only when the last dot lies after the last slash, is at most 10 bytes
    // with the dot, and is followed only by letters and digits. "/x/a.jpg" keeps ".jpg", while
    // "/x/a.tar-gz" keeps nothing.
    if (dot > native.lastIndexOf('/') && native.size() - dot <= 10) {
        suffix = native.mid(dot);
        for (const char c : suffix.mid(1))
            if (!std::isalnum(static_cast<unsigned char>(c)))
                suffix.clear();
    }
    const QByteArray link =
        folder + '/' + QCryptographicHash::hash(native, QCryptographicHash::Sha256).toHex().left(32) + suffix;
    // A link already there from an earlier preview points at these bytes
    // (its name is their hash); anything else there is replaced.
    char current[4096];
    // readlink does not add a NUL, so only its n bytes are compared.
    const ssize_t n = ::readlink(link.constData(), current, sizeof current);
    if (n == native.size() && QByteArray::fromRawData(current, n) == native)
        return QFile::decodeName(link);
    // Threads of this process may make links at once: each its own name.
    static std::atomic<unsigned> serial{0};
    const QByteArray temporary =
        link + ".new" + QByteArray::number(::getpid()) + '-' + QByteArray::number(serial.fetch_add(1));
    ::unlink(temporary.constData());
    // The link is built under a temporary name and then renamed over the final name, so the name
    // is replaced in one step and never half made.
    if (::symlink(native.constData(), temporary.constData()) != 0)
        return QString();
    if (::rename(temporary.constData(), link.constData()) != 0) {
        ::unlink(temporary.constData());
        return QString();
    }
    return QFile::decodeName(link);
}

} // namespace corvina
