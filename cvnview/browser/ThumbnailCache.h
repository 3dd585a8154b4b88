#pragma once
// The freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails), shared with
// other programs: entries are PNGs named by the MD5 of the file's URI and
// trusted only when their URI and modification time match the file. Pure
// file logic, thread-safe, no widgets; paths are native bytes so names that
// are not UTF-8 keep their own URI.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace corvina {

enum class ThumbnailSize { Normal = 128, Large = 256 };

inline int thumbnailPixels(ThumbnailSize size)
{
    return static_cast<int>(size);
}

// What is known of the original when its thumbnail is checked or written.
struct ThumbnailSource {
    QByteArray path; // absolute, native bytes
    qint64 mtime = 0; // seconds since the epoch
    qint64 size = 0; // bytes
};

class ThumbnailCache {
public:
    // root: the "thumbnails" folder; empty: $XDG_CACHE_HOME/thumbnails
    // ($HOME/.cache when the variable is unset or not absolute).
    explicit ThumbnailCache(const QString &root = {});
    static QString defaultRoot();
    QString root() const { return m_root; }

    // "file://" and the path with every byte outside A-Z a-z 0-9 and
    // "!$&'()*+,-./:=@_~" percent-encoded (upper-case hex), as the other
    // programs of the desktop spell it.
    static QByteArray fileUri(const QByteArray &absolutePath);
    // The entry's file name: the lower-case hex MD5 of the URI and ".png".
    static QString entryName(const QByteArray &uri);
    QString entryPath(const QByteArray &uri, ThumbnailSize size) const;
    QString failurePath(const QByteArray &uri) const;

    // Files inside the cache are never thumbnailed (the standard says so:
    // it would feed on itself).
    bool isInsideCache(const QByteArray &absolutePath) const;

    // The entry for the file: null unless it is a regular PNG owned by this
    // user, complete, no larger than the size, and its Thumb::URI and
    // Thumb::MTime match. A read-only shared repository (".sh_thumbnails"
    // beside the file, as on removable and network media) is looked at
    // when the user's cache has none.
    QImage read(const ThumbnailSource &source, ThumbnailSize size) const;
    // Writes the entry atomically (a temporary file in the same folder,
    // renamed), mode 0600 in folders of mode 0700. originalSize: the
    // picture's full width and height.
    bool write(const ThumbnailSource &source, ThumbnailSize size, const QImage &thumbnail, QSize originalSize,
               QString *error = nullptr) const;

    // Failures of this program, so a broken file is not decoded on every
    // visit; a changed file (other MTime) is tried again.
    bool hasFailure(const ThumbnailSource &source) const;
    bool writeFailure(const ThumbnailSource &source, QString *error = nullptr) const;

    // Reads a PNG entry checked as above; expectedUri is compared with
    // Thumb::URI. requireOwner: the file must belong to this user.
    static QImage readEntry(const QString &entryPath, const QByteArray &expectedUri, qint64 mtime, int maxSide,
                            bool requireOwner = true);

private:
    bool writePng(const QString &folder, const QString &name, const QImage &image, const QByteArray &uri,
                  const ThumbnailSource &source, QSize originalSize, QString *error) const;
    bool ensureFolder(const QString &folder, QString *error) const;

    QString m_root;
};

} // namespace corvina
