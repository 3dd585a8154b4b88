/*
 * Reads and writes thumbnail PNG entries in a per-user cache, named by the MD5 hex of the file's
 * URI under a folder for each size, plus a failure folder. read() tries the private cache, then a
 * shared repository beside the file. Every read goes through readOwnFile, which follows no link,
 * opens only regular files and limits size. walkPng then checks the chunk structure and gathers
 * text keys, and URI and mtime must match before decoding. Writes create private folders, encode
 * into a temporary file and rename it into place, so readers see the old entry or a complete new
 * one.
 */
#include "cvnview/browser/ThumbnailCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QStandardPaths>

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

namespace {

// Larger entries are not thumbnails; refusing them keeps a planted file
// from costing memory.
constexpr qint64 kMaxEntryBytes = 8 * 1024 * 1024;
// Entries that record a failed thumbnail go under this subfolder of the root.
constexpr const char *kFailureFolder = "fail/corvina-2.0";
// The folder beside a file that holds the shared repository.
constexpr const char *kSharedFolder = ".sh_thumbnails";

const char *sizeFolder(ThumbnailSize size)
{
    // Any size other than Large maps to "normal".
    return size == ThumbnailSize::Large ? "large" : "normal";
}

bool keepsUnescaped(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the string's terminating NUL, so a zero byte is excluded here and
    // escaped instead.
    return std::strchr("!$&'()*+,-./:=@_~", c) != nullptr && c != 0;
}

QByteArray escapePath(const QByteArray &path)
{
    // Uppercase hex digits: a space becomes "%20", and byte 0xC3 becomes "%C3".
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size() + 16);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (keepsUnescaped(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

QByteArray readOwnFile(const QString &path, bool requireOwner)
{
    // No link is followed and nothing but a regular file is opened: a FIFO
    // would hang the reader, a device would never end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Any open failure, such as a link or a missing file, gives an empty array.
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st { };
    // A reader gets bytes only from a non-empty regular file of at most 8 MiB, owned by the
    // effective user when requireOwner is set.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (!requireOwner || st.st_uid == ::geteuid()) && st.st_size > 0
        && st.st_size <= kMaxEntryBytes) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            // A read cut short by a signal is retried.
            if (n < 0 && errno == EINTR)
                continue;
            // End of file or an error stops the read with what was read so far.
            if (n <= 0)
                break;
            got += n;
        }
        // Shrinks the array to the bytes actually read if the file shrank after fstat.
        bytes.truncate(got);
    }
    ::close(fd);
    return bytes;
}

QByteArray inflateText(const char *data, qsizetype size)
{
    // Keys are short; anything that inflates past this is not one of ours.
    constexpr uLong kLimit = 64 * 1024;
    // Output is capped at 64 KiB; a stream that inflates larger fails with Z_BUF_ERROR and gives
    // an empty array.
    QByteArray out(kLimit, Qt::Uninitialized);
    uLongf length = kLimit;
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(data), uLong(size))
        != Z_OK)
        return {};
    out.truncate(qsizetype(length));
    return out;
}

quint32 be32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    // PNG stores chunk lengths big-endian.
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

// Walks the chunks of a PNG: false unless every chunk lies inside the file
// and the last is IEND (a truncated file would otherwise decode as whole).
// Collects the text keys of tEXt, zTXt and iTXt chunks, wherever they are:
// Qt's own reader splits keys at their first ':', which "Thumb::URI" has.
bool walkPng(const QByteArray &bytes, QHash<QByteArray, QByteArray> *texts)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    // A file must start with the 8-byte PNG signature.
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), signature, 8) != 0)
        return false;
    qsizetype at = 8;
    // Each chunk has 12 bytes beyond its data: length, type and CRC. The CRC is not checked.
    while (at + 12 <= bytes.size()) {
        const quint32 length = be32(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        // The data must fit before the file's end. In a 100-byte file, a chunk at 8 may hold at
        // most 80 bytes.
        if (length > quint32(bytes.size() - at - 12))
            return false;
        const char *data = bytes.constData() + at + 8;
        // IEND must end the file exactly; trailing bytes fail the walk.
        if (type == "IEND")
            return at + 12 + qsizetype(length) == bytes.size();
        // fromRawData does not copy; chunk is only searched while bytes lives.
        const QByteArray chunk = QByteArray::fromRawData(data, qsizetype(length));
        const qsizetype nul = chunk.indexOf('\0');
        // nul > 0 rejects chunks with an empty key.
        if (nul > 0 && (type == "tEXt" || type == "zTXt" || type == "iTXt")) {
            const QByteArray key(data, nul);
            if (type == "tEXt") {
                texts->insert(key, QByteArray(data + nul + 1, qsizetype(length) - nul - 1));
            } else if (type == "zTXt" && nul + 2 <= qsizetype(length)) {
                // zTXt keeps one method byte after the key's NUL; the compressed text follows it.
                texts->insert(key, inflateText(data + nul + 2, qsizetype(length) - nul - 2));
            } else if (type == "iTXt" && nul + 3 <= qsizetype(length)) {
                // flag, method, language\0, translated key\0, text
                const bool compressed = data[nul + 1] != 0;
                // The iTXt language text starts after the flag byte and the method byte.
                const qsizetype language = chunk.indexOf('\0', nul + 3);
                const qsizetype translated = language < 0 ? -1 : chunk.indexOf('\0', language + 1);
                if (translated >= 0) {
                    const char *text = data + translated + 1;
                    const qsizetype n = qsizetype(length) - translated - 1;
                    // A key seen again replaces the earlier value.
                    texts->insert(key, compressed ? inflateText(text, n) : QByteArray(text, n));
                }
            }
        }
        at += 12 + qsizetype(length);
    }
    // Data ended without an IEND chunk, or was too short for a chunk header.
    return false;
}

// Frees the libpng structures on every return from encodePng, including the return after a
// longjmp.
struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteState()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void pngError(png_structp png, png_const_charp message)
{
    auto *error = static_cast<QString *>(png_get_error_ptr(png));
    if (error)
        *error = QString::fromLatin1(message);
    // Jumps back to the setjmp in encodePng, which returns false with the message stored.
    longjmp(png_jmpbuf(png), 1);
}

// Warnings are ignored so they do not stop a write.
void pngWarning(png_structp, png_const_charp) { }

// The entry as 8-bit RGB or RGBA with its keys in tEXt chunks; a fast
// zlib level, since entries are written in bulk and read far more often.
bool encodePng(FILE *out, const QImage &source, const QList<QPair<QByteArray, QByteArray>> &keys, QString *error)
{
    const bool alpha = source.hasAlphaChannel();
    // Byte-ordered formats match the row layout that libpng expects for 8-bit RGB and RGBA.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    PngWriteState s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, pngError, pngWarning);
    if (!s.png)
        return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return false;
    // Any libpng error from here on lands in this branch.
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_init_io(s.png, out);
    png_set_compression_level(s.png, 3);
    png_set_IHDR(s.png, s.info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_text> texts(size_t(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        png_text &t = texts[size_t(i)];
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        // libpng takes non-const pointers; they point into keys, which outlives png_write_info.
        t.key = const_cast<char *>(keys[i].first.constData());
        t.text = const_cast<char *>(keys[i].second.constData());
        t.text_length = size_t(keys[i].second.size());
    }
    // The text chunks go out with the header, before the image rows.
    png_set_text(s.png, s.info, texts.data(), int(texts.size()));
    png_write_info(s.png, s.info);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(s.png, image.constScanLine(y));
    png_write_end(s.png, s.info);
    return true;
}

} // namespace

// An empty root means the default cache; any other root is cleaned.
ThumbnailCache::ThumbnailCache(const QString &root)
    : m_root(root.isEmpty() ? defaultRoot() : QDir::cleanPath(root))
{
}

QString ThumbnailCache::defaultRoot()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // XDG_CACHE_HOME counts only when absolute. "/tmp/c" gives "/tmp/c/thumbnails"; otherwise the
    // root is "~/.cache/thumbnails".
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(base + QStringLiteral("/thumbnails"));
}

QByteArray ThumbnailCache::fileUri(const QByteArray &absolutePath)
{
    return QByteArrayLiteral("file://") + escapePath(absolutePath);
}

QString ThumbnailCache::entryName(const QByteArray &uri)
{
    // The name is 32 lowercase hex digits of the MD5 of the URI bytes, plus ".png".
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
}

QString ThumbnailCache::entryPath(const QByteArray &uri, ThumbnailSize size) const
{
    return m_root + u'/' + QLatin1String(sizeFolder(size)) + u'/' + entryName(uri);
}

QString ThumbnailCache::failurePath(const QByteArray &uri) const
{
    return m_root + u'/' + QLatin1String(kFailureFolder) + u'/' + entryName(uri);
}

bool ThumbnailCache::isInsideCache(const QByteArray &absolutePath) const
{
    // The added '/' keeps a sibling such as "/x/thumbnails2" from counting as inside
    // "/x/thumbnails".
    const QByteArray root = QFile::encodeName(m_root) + '/';
    return absolutePath.startsWith(root);
}

QImage ThumbnailCache::readEntry(const QString &entryPath, const QByteArray &expectedUri, qint64 mtime, int maxSide,
                                 bool requireOwner)
{
    const QByteArray bytes = readOwnFile(entryPath, requireOwner);
    QHash<QByteArray, QByteArray> texts;
    if (!walkPng(bytes, &texts))
        return {};
    bool ok = false;
    // The stored mtime must parse and equal the file's, and the URI must match exactly; otherwise
    // the entry is stale or foreign.
    const qint64 stamp = texts.value("Thumb::MTime").toLongLong(&ok);
    if (!ok || stamp != mtime || texts.value("Thumb::URI") != expectedUri)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Pixels are returned as stored, with no orientation applied.
    reader.setAutoTransform(false);
    // size() reads only the header, so an empty or oversized image is refused before decoding.
    const QSize size = reader.size();
    if (size.isEmpty() || size.width() > maxSide || size.height() > maxSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QImage ThumbnailCache::read(const ThumbnailSource &source, ThumbnailSize size) const
{
    const int side = thumbnailPixels(size);
    const QByteArray uri = fileUri(source.path);
    QImage image = readEntry(entryPath(uri, size), uri, source.mtime, side);
    if (!image.isNull())
        return image;
    // The shared repository beside the file names it relative to itself.
    const qsizetype slash = source.path.lastIndexOf('/');
    // A path without a '/' has no folder beside it to search.
    if (slash < 0)
        return {};
    // "/media/x/a b.jpg" is looked up as "./a%20b.jpg" under "/media/x/.sh_thumbnails/<size>/".
    const QByteArray relative = QByteArrayLiteral("./") + escapePath(source.path.mid(slash + 1));
    const QString shared = QFile::decodeName(source.path.left(slash + 1)) + QLatin1String(kSharedFolder) + u'/'
        + QLatin1String(sizeFolder(size)) + u'/' + entryName(relative);
    // Shared entries belong to whoever made the medium, so no owner check;
    // they are still checked for keys and completeness.
    return readEntry(shared, relative, source.mtime, side, false);
}

bool ThumbnailCache::ensureFolder(const QString &folder, QString *error) const
{
    // The cache's parent may be missing on a fresh account; the cache and
    // its folders are private (0700). Nothing outside m_root is made except
    // the parents of m_root itself.
    const QString parent = QFileInfo(m_root).path();
    if (!QDir().mkpath(parent)) {
        if (error)
            *error = QStringLiteral("Cannot create %1").arg(parent);
        return false;
    }
    QString path = m_root;
    const QStringList parts = QDir(m_root).relativeFilePath(folder).split(u'/', Qt::SkipEmptyParts);
    // i = -1 makes the root itself first. For root + "/large", that means the root, then the root
    // plus "/large".
    for (qsizetype i = -1; i < parts.size(); ++i) {
        if (i >= 0)
            path += u'/' + parts[i];
        // An existing folder is accepted as it is, and its mode is kept.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
    }
    return true;
}

bool ThumbnailCache::writePng(const QString &folder, const QString &name, const QImage &image, const QByteArray &uri,
                              const ThumbnailSource &source, QSize originalSize, QString *error) const
{
    if (!ensureFolder(folder, error))
        return false;
    // The temporary file lies in the target folder, so rename() stays on one file system.
    QByteArray temp = QFile::encodeName(folder) + "/.corvina-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Cannot write in %1: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    FILE *out = ::fdopen(fd, "wb");
    // If fdopen fails, the descriptor is closed and the temporary file removed.
    if (!out) {
        ::close(fd);
        ::unlink(temp.constData());
        return false;
    }
    QList<QPair<QByteArray, QByteArray>> keys{
        {"Thumb::URI", uri},
        {"Thumb::MTime", QByteArray::number(source.mtime)},
        {"Thumb::Size", QByteArray::number(source.size)},
        {"Software", "Corvina"},
    };
    // Image width and height are written only for a valid size; failure entries pass QSize().
    if (originalSize.isValid()) {
        keys.append({"Thumb::Image::Width", QByteArray::number(originalSize.width())});
        keys.append({"Thumb::Image::Height", QByteArray::number(originalSize.height())});
    }
    QString pngError;
    bool ok = encodePng(out, image, keys, &pngError);
    // The file is closed even after an encoding failure, and a failed flush also counts as
    // failure.
    ok = (std::fclose(out) == 0) && ok;
    // rename() replaces any existing entry in one step.
    if (ok && ::rename(temp.constData(), QFile::encodeName(folder + u'/' + name).constData()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.constData());
        // libpng's message is preferred; otherwise a general one names the entry.
        if (error)
            *error = pngError.isEmpty() ? QStringLiteral("Cannot write the thumbnail %1").arg(name) : pngError;
    }
    return ok;
}

bool ThumbnailCache::write(const ThumbnailSource &source, ThumbnailSize size, const QImage &thumbnail,
                           QSize originalSize, QString *error) const
{
    // A null image or a file inside the cache writes nothing and sets no error.
    if (thumbnail.isNull() || isInsideCache(source.path))
        return false;
    const QByteArray uri = fileUri(source.path);
    return writePng(m_root + u'/' + QLatin1String(sizeFolder(size)), entryName(uri), thumbnail, uri, source,
                    originalSize, error);
}

bool ThumbnailCache::hasFailure(const ThumbnailSource &source) const
{
    const QByteArray uri = fileUri(source.path);
    // A maxSide of 1 admits only the 1x1 failure marker.
    return !readEntry(failurePath(uri), uri, source.mtime, 1).isNull();
}

bool ThumbnailCache::writeFailure(const ThumbnailSource &source, QString *error) const
{
    if (isInsideCache(source.path))
        return false;
    // The transparent dot has an alpha channel, so it is encoded as RGBA.
    QImage dot(1, 1, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    const QByteArray uri = fileUri(source.path);
    return writePng(m_root + u'/' + QLatin1String(kFailureFolder), entryName(uri), dot, uri, source, QSize(), error);
}

} // namespace corvina
