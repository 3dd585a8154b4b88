/*
 * Exercises ThumbnailCache and ThumbnailLoader against real files in a fresh temporary folder for
 * each test. Pictures are written with Qt's image writers and thumbnailed through
 * ThumbnailLoader::make or the queued loader. The resulting PNG entries, failure records and
 * folder trees are then inspected on disk. The cache is rooted at cache/thumbnails and photos live
 * in photos/, so a test can compare whole trees before and after. Helpers build JPEGs, including
 * one with a hand-assembled EXIF block that holds its own small thumbnail, and set mtimes to fixed
 * seconds so staleness checks do not depend on timing.
 */
#include "cvnview/browser/ThumbnailCache.h"
#include "cvnview/browser/ThumbnailLoader.h"
#include "cvnview/viewer/imaging/ImageCodec.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImageReader>
#include <QImageWriter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace corvina;

namespace {

// Encodes one flat colour at the given size and quality entirely in memory; a flat fill keeps the
// decoded centre pixel close to that colour despite compression, which isMostly relies on.
QByteArray jpegBytes(QSize size, QColor color, int quality = 90)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A JPEG carrying an EXIF block with an orientation and a thumbnail of its
// own, in another colour than the photo so the test can tell which was used.
QByteArray jpegWithExifThumbnail(QSize photo, QColor photoColor, QSize thumb, QColor thumbColor, int orientation)
{
    // The small JPEG is appended after the IFDs, so its byte length is needed for the length entry
    // in IFD1.
    const QByteArray small = jpegBytes(thumb, thumbColor);
    // Little-endian TIFF header whose first-IFD offset is 8, so IFD0 starts right after these 8
    // bytes; all offsets below count from the start of this buffer, not from the start of the
    // file.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto u16 = [&tiff](quint16 v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&tiff](quint32 v) {
        for (int i = 0; i < 4; ++i)
            tiff.append(char((v >> (8 * i)) & 0xFF));
    };
    // IFD0 at 8: orientation; IFD1 at 26: where the small JPEG is (at 56).
    u16(1);
    // One 12-byte entry: tag, type 3 (16-bit), count 1, then the value padded to four bytes by the
    // trailing u16(0).
    u16(0x0112), u16(3), u32(1), u16(quint16(orientation)), u16(0);
    // Next-IFD offset: IFD0 takes 2 + 12 + 4 = 18 bytes starting at offset 8, so IFD1 begins at
    // 26.
    u32(26);
    u16(2);
    // IFD1 holds two type-4 (32-bit) entries; its 2 + 2 × 12 + 4 = 30 bytes run from 26 to 56,
    // which is why the small JPEG's offset is 56 and it is appended directly after the terminating
    // zero offset.
    u16(0x0201), u16(4), u32(1), u32(56);
    u16(0x0202), u16(4), u32(1), u32(quint32(small.size()));
    u32(0);
    tiff += small;
    // The identifier with its two NULs precedes the TIFF data; the explicit length keeps the NULs
    // that a plain string literal would cut off.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The segment length is big-endian and counts its own two bytes but not the FF E1 marker,
    // hence payload.size() + 2; the value must fit in 16 bits.
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    app1 += payload;
    const QByteArray main = jpegBytes(photo, photoColor);
    // The APP1 segment goes right after the first two bytes of the main JPEG, so readers meet the
    // EXIF block before any image data.
    return main.left(2) + app1 + main.mid(2);
}

// A failed open is reported through QVERIFY2 with the path; because this is a helper, the failure
// returns from it only and the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

ThumbnailSource sourceOf(const QString &path)
{
    // Builds the record the cache keys on: native path bytes plus mtime in whole seconds and size
    // from stat; a failed stat leaves both at zero because st is zero-initialised.
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return {QFile::encodeName(path), qint64(st.st_mtime), qint64(st.st_size)};
}

void setMtime(const QString &path, qint64 seconds)
{
    // Sets access and modification time to a whole second; tests use values such as 1,600,000,000
    // and 1,700,000,000 so a change shows in the seconds-resolution Thumb::MTime even when a file
    // is rewritten within one second.
    const struct timeval times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ::utimes(QFile::encodeName(path).constData(), times);
}

QStringList treeOf(const QString &root)
{
    QStringList out;
    // Includes hidden and system entries and recurses, so temporaries, dot-folders and stray files
    // all show; paths are relative to root and sorted so two listings compare with QCOMPARE
    // regardless of iteration order.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

bool isMostly(const QImage &image, QColor color)
{
    // Judges only the centre pixel and allows a difference below 40 in each channel to absorb JPEG
    // and scaling error; a blue thumbnail and a red photo differ far beyond that in two channels.
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40
        && std::abs(c.blue() - color.blue()) < 40;
}

} // namespace

// Each slot runs with the fresh temporary folder and cache that init() builds, so entries written
// by one test never satisfy another test's lookup.
class TestThumbnails : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fileUri_data();
    void fileUri();
    void writesEntryOtherProgramsRead();
    void badEntryIsRegenerated_data();
    void badEntryIsRegenerated();
    void failureIsRecordedOnce();
    void sharedRepositoryIsReadOnly();
    void exifThumbnailWhenLargeEnough_data();
    void exifThumbnailWhenLargeEnough();
    void awkwardPictures_data();
    void awkwardPictures();
    void writesOnlyInsideTheCache();
    void nameBytesReachThatFile();
    void cancelledWorkIsNotDelivered();

private:
    // Replacing it in init deletes the previous test's folder with everything under it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_photos;
    // Created after the folder so its root lies inside it; nothing here creates the cache folders,
    // and the tests expect the cache to make them on first write with mode 0700.
    std::unique_ptr<ThumbnailCache> m_cache;
};

void TestThumbnails::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_photos = m_dir->filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(m_photos));
    m_cache = std::make_unique<ThumbnailCache>(m_dir->filePath(QStringLiteral("cache/thumbnails")));
}

void TestThumbnails::fileUri_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    // Each row pairs a native path with its file URI: unreserved characters and the listed
    // punctuation stay literal, others become uppercase %XX escapes byte by byte, so a byte that
    // is not UTF-8, such as 0xFF, is escaped rather than replaced.
    QTest::newRow("plain") << QByteArray("/home/jens/photos/me.png") << QByteArray("file:///home/jens/photos/me.png");
    QTest::newRow("space") << QByteArray("/tmp/a b.jpg") << QByteArray("file:///tmp/a%20b.jpg");
    QTest::newRow("kept punctuation") << QByteArray("/x/!$&'()*+,-.:=@_~.jpg")
                                      << QByteArray("file:///x/!$&'()*+,-.:=@_~.jpg");
    QTest::newRow("escaped punctuation") << QByteArray("/x/#%?;[]\"<>^`{|}\\.jpg")
                                         << QByteArray("file:///x/%23%25%3F%3B%5B%5D%22%3C%3E%5E%60%7B%7C%7D%5C.jpg");
    QTest::newRow("utf-8") << QByteArray("/x/caf\xc3\xa9.jpg") << QByteArray("file:///x/caf%C3%A9.jpg");
    QTest::newRow("not utf-8") << QByteArray("/x/\xff\x01.jpg") << QByteArray("file:///x/%FF%01.jpg");
}

void TestThumbnails::fileUri()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    QCOMPARE(ThumbnailCache::fileUri(path), uri);
    // The entry name must be the lowercase hex MD5 of the URI bytes plus ".png", checked against
    // QCryptographicHash for every row and then against one fixed, known name.
    QCOMPARE(ThumbnailCache::entryName(uri),
             QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                 + QStringLiteral(".png"));
    // The standard's own example.
    QCOMPARE(ThumbnailCache::entryName("file:///home/jens/photos/me.png"),
             QStringLiteral("c6ee772d9e49320e97ec29a7eb5b1697.png"));
}

void TestThumbnails::writesEntryOtherProgramsRead()
{
    const QString photo = m_photos + QStringLiteral("/a photo.jpg");
    writeFile(photo, jpegBytes(QSize(640, 480), Qt::red));
    // A 640×480 source at the normal size gives 128×96: the longer side becomes 128 and the other
    // keeps the 4:3 ratio.
    const ThumbnailOutcome made = ThumbnailLoader::make(*m_cache, QFile::encodeName(photo), ThumbnailSize::Normal);
    QVERIFY(!made.fromCache);
    QCOMPARE(made.image.size(), QSize(128, 96));
    QVERIFY(isMostly(made.image, Qt::red));

    const QByteArray uri = ThumbnailCache::fileUri(QFile::encodeName(photo));
    const QString entry = m_cache->entryPath(uri, ThumbnailSize::Normal);
    QVERIFY2(entry.endsWith(QStringLiteral("/normal/") + ThumbnailCache::entryName(uri)), qPrintable(entry));
    QFileInfo info(entry);
    QVERIFY(info.exists());
    // Masking with 0x7777 keeps all four QFile permission groups, so any group or other bit fails
    // the comparison: the entry must be readable and writable by its owner alone.
    QCOMPARE(int(info.permissions() & 0x7777),
             int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
    struct stat st { };
    ::stat(QFile::encodeName(m_cache->root()).constData(), &st);
    // Both the cache root and normal/ must be 0700, checked through raw stat mode bits rather than
    // QFile flags.
    QCOMPARE(st.st_mode & 0777, 0700u);
    ::stat(QFile::encodeName(info.path()).constData(), &st);
    QCOMPARE(st.st_mode & 0777, 0700u);

    // The keys in plain tEXt chunks, as the other programs read them.
    QFile raw(entry);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray png = raw.readAll();
    QVERIFY(QImage::fromData(png, "PNG").size() == QSize(128, 96));
    // A tEXt chunk is its type name, keyword, NUL and text; finding this run in the raw bytes
    // proves each key is stored uncompressed under that exact keyword, not merely readable through
    // QImage.
    const auto tEXt = [](const char *key, const QByteArray &value) { return "tEXt" + QByteArray(key) + '\0' + value; };
    QVERIFY(png.contains(tEXt("Thumb::URI", uri)));
    // Thumb::MTime must equal the source mtime in seconds, the value the staleness tests later
    // change.
    QVERIFY(png.contains(tEXt("Thumb::MTime", QByteArray::number(sourceOf(photo).mtime))));
    QVERIFY(png.contains(tEXt("Thumb::Size", QByteArray::number(QFileInfo(photo).size()))));
    QVERIFY(png.contains(tEXt("Thumb::Image::Width", "640")));
    QVERIFY(png.contains(tEXt("Thumb::Image::Height", "480")));

    // The second visit reads it back; no temporary file is left.
    const ThumbnailOutcome again = ThumbnailLoader::make(*m_cache, QFile::encodeName(photo), ThumbnailSize::Normal);
    QVERIFY(again.fromCache);
    QCOMPARE(again.image.size(), QSize(128, 96));
    // After a cache hit the listing must be exactly normal/ and the one entry: no temporary, no
    // fail/ folder, no other size folder.
    QCOMPARE(treeOf(m_cache->root()),
             QStringList({u"normal"_qs, QStringLiteral("normal/") + ThumbnailCache::entryName(uri)}));
}

void TestThumbnails::badEntryIsRegenerated_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("file changed since") << "stale mtime";
    QTest::newRow("entry of another file") << "wrong uri";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("not a PNG") << "not png";
    QTest::newRow("larger than its size") << "too large";
    QTest::newRow("a link to elsewhere") << "symlink";
    QTest::newRow("owned by another user") << "foreign owner";
}

void TestThumbnails::badEntryIsRegenerated()
{
    QFETCH(QString, damage);
    const QString photo = m_photos + QStringLiteral("/p.jpg");
    writeFile(photo, jpegBytes(QSize(300, 200), Qt::green));
    // A fixed old mtime, so the "stale mtime" case can move it to a clearly different second.
    setMtime(photo, 1'600'000'000);
    const QByteArray path = QFile::encodeName(photo);
    const QByteArray uri = ThumbnailCache::fileUri(path);
    const QString entry = m_cache->entryPath(uri, ThumbnailSize::Normal);
    QVERIFY(!ThumbnailLoader::make(*m_cache, path, ThumbnailSize::Normal).image.isNull());
    // Confirms a valid entry reads back before it is damaged, so a null read afterwards is due to
    // the damage alone.
    QVERIFY(!m_cache->read(sourceOf(photo), ThumbnailSize::Normal).isNull());

    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    if (damage == QStringLiteral("stale mtime")) {
        setMtime(photo, 1'700'000'000);
    } else if (damage == QStringLiteral("wrong uri")) {
        // Same mtime and size as the photo, only the path differs, so after the rename the planted
        // entry fails on its Thumb::URI and nothing else.
        ThumbnailSource other = sourceOf(photo);
        other.path = QFile::encodeName(m_photos + QStringLiteral("/other.jpg"));
        QVERIFY(m_cache->write(other, ThumbnailSize::Normal, red, QSize(64, 64)));
        QVERIFY(QFile::remove(entry));
        QVERIFY(QFile::rename(m_cache->entryPath(ThumbnailCache::fileUri(other.path), ThumbnailSize::Normal), entry));
    } else if (damage == QStringLiteral("truncated")) {
        // Cuts the last 20 bytes off the entry, leaving a PNG that ends early.
        QVERIFY(::truncate(QFile::encodeName(entry).constData(), QFileInfo(entry).size() - 20) == 0);
    } else if (damage == QStringLiteral("not png")) {
        writeFile(entry, "GIF89a not a thumbnail at all");
    } else if (damage == QStringLiteral("too large")) {
        QVERIFY(QFile::remove(entry));
        // 400×400 exceeds the normal size's 128-pixel bound, yet the entry carries this photo's
        // URI and mtime, so only its dimensions disqualify it.
        QImage big(400, 400, QImage::Format_RGB32);
        big.fill(Qt::red);
        // Written as the large size, then put where the normal one goes.
        QVERIFY(m_cache->write(sourceOf(photo), ThumbnailSize::Large, big, QSize(400, 400)));
        QVERIFY(QFile::rename(m_cache->entryPath(uri, ThumbnailSize::Large), entry));
    } else if (damage == QStringLiteral("symlink")) {
        // The entry's real content moves outside the cache and a symbolic link takes its place, so
        // following the link would read a valid, matching thumbnail; the read must still refuse
        // it.
        const QString elsewhere = m_dir->filePath(QStringLiteral("planted.png"));
        QVERIFY(QFile::rename(entry, elsewhere));
        QVERIFY(QFile::link(elsewhere, entry));
    } else if (damage == QStringLiteral("foreign owner")) {
        if (::geteuid() != 0)
            QSKIP("needs root to give the entry to another user");
        // Needs root; a new owner leaves the content intact, so the refusal comes from ownership
        // alone.
        QVERIFY(::chown(QFile::encodeName(entry).constData(), 65534, 65534) == 0);
    }
    // Every kind of damage must make read() return a null image rather than the old or planted
    // picture.
    QVERIFY(m_cache->read(sourceOf(photo), ThumbnailSize::Normal).isNull());

    const ThumbnailOutcome made = ThumbnailLoader::make(*m_cache, path, ThumbnailSize::Normal);
    QVERIFY(!made.fromCache);
    QVERIFY(isMostly(made.image, Qt::green));
    const QImage stored = m_cache->read(sourceOf(photo), ThumbnailSize::Normal);
    QVERIFY(isMostly(stored, Qt::green));
    struct stat st { };
    // lstat, not stat, so a link left at the entry's name would be seen as one; the regenerated
    // entry must be a regular file owned by the effective user.
    QCOMPARE(::lstat(QFile::encodeName(entry).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_uid, ::geteuid());
}

void TestThumbnails::failureIsRecordedOnce()
{
    const QString broken = m_photos + QStringLiteral("/broken.jpg");
    // A few header bytes followed by text, with an explicit length of 26; unlike notes.txt below,
    // this file must count as a picture that fails to decode.
    writeFile(broken, QByteArray("\xFF\xD8\xFF\xE0 this is no JPEG at all", 26));
    const QByteArray path = QFile::encodeName(broken);
    const ThumbnailOutcome first = ThumbnailLoader::make(*m_cache, path, ThumbnailSize::Normal);
    QVERIFY(first.failed);
    QVERIFY(first.image.isNull());
    const QString failure = m_cache->failurePath(ThumbnailCache::fileUri(path));
    // Failure records live under fail/corvina-2.0/ in the cache, apart from the size folders.
    QVERIFY2(failure.contains(QStringLiteral("/fail/corvina-2.0/")), qPrintable(failure));
    QVERIFY(QFileInfo::exists(failure));
    QVERIFY(m_cache->hasFailure(sourceOf(broken)));

    // Not tried again: the record is left exactly as it was.
    struct stat before {
    }, after{};
    ::stat(QFile::encodeName(failure).constData(), &before);
    QVERIFY(ThumbnailLoader::make(*m_cache, path, ThumbnailSize::Normal).failed);
    ::stat(QFile::encodeName(failure).constData(), &after);
    // An unchanged inode shows the record file was not replaced by a new one on the second
    // attempt.
    QCOMPARE(after.st_ino, before.st_ino);

    // A changed file is tried again, and once fixed it gets its thumbnail.
    writeFile(broken, jpegBytes(QSize(50, 40), Qt::blue));
    // Forces an mtime different from the one the failure record holds, even if the rewrite falls
    // within the same second.
    setMtime(broken, 1'700'000'000);
    const ThumbnailOutcome fixed = ThumbnailLoader::make(*m_cache, path, ThumbnailSize::Normal);
    QVERIFY(!fixed.failed);
    QCOMPARE(fixed.image.size(), QSize(50, 40)); // never enlarged

    // A file that is no picture is no failure either.
    const QString text = m_photos + QStringLiteral("/notes.txt");
    writeFile(text, "just words");
    const ThumbnailOutcome none = ThumbnailLoader::make(*m_cache, QFile::encodeName(text), ThumbnailSize::Normal);
    QVERIFY(none.image.isNull());
    QVERIFY(!none.failed);
    QVERIFY(!QFileInfo::exists(m_cache->failurePath(ThumbnailCache::fileUri(QFile::encodeName(text)))));
}

void TestThumbnails::sharedRepositoryIsReadOnly()
{
    // A medium made elsewhere: its thumbnails beside the files, named by
    // the relative URI, written by another program (Qt's writer here).
    const QString photo = m_photos + QStringLiteral("/on disc #1.jpg");
    writeFile(photo, jpegBytes(QSize(640, 480), Qt::red));
    // The relative URI a shared repository uses: "./" plus the name with the space and '#'
    // percent-escaped; its MD5 names the entry file.
    const QByteArray relative = "./on%20disc%20%231.jpg";
    const QString shared = m_photos + QStringLiteral("/.sh_thumbnails/normal");
    QVERIFY(QDir().mkpath(shared));
    QImage purple(128, 96, QImage::Format_RGB32);
    purple.fill(QColor(128, 0, 128));
    purple.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(relative));
    purple.setText(QStringLiteral("Thumb::MTime"), QString::number(sourceOf(photo).mtime));
    // Only Thumb::URI and Thumb::MTime are written, no size key, so the loader must accept a
    // shared entry carrying just those two.
    QVERIFY(purple.save(shared + u'/' + ThumbnailCache::entryName(relative), "PNG"));
    const QStringList before = treeOf(m_photos);

    const ThumbnailOutcome made = ThumbnailLoader::make(*m_cache, QFile::encodeName(photo), ThumbnailSize::Normal);
    QVERIFY(made.fromCache);
    QVERIFY(isMostly(made.image, QColor(128, 0, 128)));
    // The photo folder's listing, .sh_thumbnails included, is unchanged: the shared repository is
    // only read.
    QCOMPARE(treeOf(m_photos), before);

    // Stale there too: made afresh, into the user's cache only.
    setMtime(photo, 1'700'000'000);
    const ThumbnailOutcome fresh = ThumbnailLoader::make(*m_cache, QFile::encodeName(photo), ThumbnailSize::Normal);
    QVERIFY(!fresh.fromCache);
    QVERIFY(isMostly(fresh.image, Qt::red));
    // The stale shared entry is passed over and the red thumbnail is made from the photo; the
    // unchanged listing shows nothing was written back beside the photos.
    QCOMPARE(treeOf(m_photos), before);
}

void TestThumbnails::exifThumbnailWhenLargeEnough_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<QColor>("expectedColor");
    // The embedded thumbnail is 160×120 and is used only when at least as large as the requested
    // size: normal (128) takes the blue one scaled to 128×96, large (256) decodes the red
    // 1600×1200 photo to 256×192.
    QTest::newRow("normal: the camera's 160 px one")
        << 1 << int(ThumbnailSize::Normal) << QSize(128, 96) << QColor(Qt::blue);
    QTest::newRow("large: too small, the photo decoded")
        << 1 << int(ThumbnailSize::Large) << QSize(256, 192) << QColor(Qt::red);
    // Orientation 6 gives portrait results, and the rotation is applied to the embedded thumbnail
    // just as to the decoded photo.
    QTest::newRow("normal, turned 90") << 6 << int(ThumbnailSize::Normal) << QSize(96, 128) << QColor(Qt::blue);
    QTest::newRow("large, turned 90") << 6 << int(ThumbnailSize::Large) << QSize(192, 256) << QColor(Qt::red);
}

void TestThumbnails::exifThumbnailWhenLargeEnough()
{
    QFETCH(int, orientation);
    QFETCH(int, size);
    QFETCH(QSize, expectedSize);
    QFETCH(QColor, expectedColor);
    const QString photo = m_photos + QStringLiteral("/camera.jpg");
    writeFile(photo, jpegWithExifThumbnail(QSize(1600, 1200), Qt::red, QSize(160, 120), Qt::blue, orientation));
    const ThumbnailOutcome made =
        ThumbnailLoader::make(*m_cache, QFile::encodeName(photo), static_cast<ThumbnailSize>(size));
    QCOMPARE(made.image.size(), expectedSize);
    QVERIFY(isMostly(made.image, expectedColor));
    // originalSize reports the photo after rotation: 1200×1600 for orientation 6, not the stored
    // 1600×1200.
    QCOMPARE(made.originalSize, orientation == 6 ? QSize(1200, 1600) : QSize(1600, 1200));
}

void TestThumbnails::awkwardPictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    // Each side stays at least 1: 100000×1 becomes 128×1 though 128 / 100000 would round to 0; the
    // tall TIFF gives 20 × 128 / 400 = 6.4, so 6×128.
    QTest::newRow("one row of 100,000 pixels") << "PNG" << QSize(100000, 1) << QSize(128, 1);
    QTest::newRow("tall TIFF") << "TIF" << QSize(20, 400) << QSize(6, 128);
    QTest::newRow("BMP") << "BMP" << QSize(300, 300) << QSize(128, 128);
    // Smaller than 128 on both sides, so it is kept at 64×32 instead of being enlarged.
    QTest::newRow("GIF, smaller than a thumbnail") << "GIF" << QSize(64, 32) << QSize(64, 32);
    QTest::newRow("PCX") << "PCX" << QSize(256, 64) << QSize(128, 32);
    QTest::newRow("TGA") << "TGA" << QSize(64, 256) << QSize(32, 128);
}

void TestThumbnails::awkwardPictures()
{
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = m_photos + QStringLiteral("/picture") + extensionForFormat(format);
    QString error;
    // saveImage and extensionForFormat come from the viewer's codec, so each file carries its
    // format's usual extension.
    QVERIFY2(saveImage(image, path, format, WriteSettings{}, &error), qPrintable(error));
    const ThumbnailOutcome made = ThumbnailLoader::make(*m_cache, QFile::encodeName(path), ThumbnailSize::Normal);
    QCOMPARE(made.image.size(), expected);
    // Each format must also leave a cache entry that reads back for this source's mtime and size.
    QVERIFY(!m_cache->read(sourceOf(path), ThumbnailSize::Normal).isNull());
}

void TestThumbnails::writesOnlyInsideTheCache()
{
    for (int i = 0; i < 4; ++i)
        writeFile(m_photos + QStringLiteral("/p%1.jpg").arg(i), jpegBytes(QSize(200, 150), Qt::yellow));
    writeFile(m_photos + QStringLiteral("/bad.jpg"), "\xFF\xD8\xFF garbage");
    // The photos folder is made read-only so writing beside the pictures fails; the tree
    // comparisons below would catch anything left there anyway.
    QVERIFY(::chmod(QFile::encodeName(m_photos).constData(), 0555) == 0);
    const QStringList photosBefore = treeOf(m_photos);
    const QStringList outsideBefore = treeOf(m_dir->path());

    ThumbnailLoader loader(*m_cache);
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    QList<ThumbnailSource> wanted;
    for (const QString &name : photosBefore)
        wanted << ThumbnailSource{QFile::encodeName(m_photos + u'/' + name), 0, 0};
    loader.want(wanted);
    // One signal per wanted file, the undecodable bad.jpg included, so five in all.
    QTRY_COMPARE(ready.count(), 5);
    ::chmod(QFile::encodeName(m_photos).constData(), 0755);

    QCOMPARE(treeOf(m_photos), photosBefore);
    const QStringList cacheTree = treeOf(m_cache->root());
    // Exactly four normal entries named by 32 hex digits and one failure record, for bad.jpg.
    QCOMPARE(cacheTree.filter(QRegularExpression(u"^normal/[0-9a-f]{32}\\.png$"_qs)).size(), 4);
    QCOMPARE(cacheTree.filter(QRegularExpression(u"^fail/corvina-2.0/[0-9a-f]{32}\\.png$"_qs)).size(), 1);
    // Any name containing ".corvina-" is taken as a leftover temporary.
    QCOMPARE(cacheTree.filter(u".corvina-"_qs).size(), 0); // no temporary left behind
    QStringList outsideAfter = treeOf(m_dir->path());
    // Outside the cache the only new entry allowed is the cache folder itself; removeDuplicates
    // covers a run where it already existed.
    outsideAfter.removeIf([](const QString &p) { return p.startsWith(QStringLiteral("cache/")); });
    QStringList expectedOutside = outsideBefore;
    expectedOutside << u"cache"_qs;
    expectedOutside.removeDuplicates();
    expectedOutside.sort();
    QCOMPARE(outsideAfter, expectedOutside);

    // The cache's own files are never thumbnailed.
    const QString entry = m_cache->root() + u'/' + cacheTree.filter(u"normal/"_qs).first();
    const QStringList cacheBefore = treeOf(m_cache->root());
    // Thumbnailing one of the cache's own entries must give no image and change nothing in the
    // cache.
    const ThumbnailOutcome own = ThumbnailLoader::make(*m_cache, QFile::encodeName(entry), ThumbnailSize::Normal);
    QVERIFY(own.image.isNull());
    QCOMPARE(treeOf(m_cache->root()), cacheBefore);
}

// A name that is not UTF-8 beside the file its lossy spelling names: each
// gets the thumbnail of its own picture.
void TestThumbnails::nameBytesReachThatFile()
{
    const QByteArray folder = QFile::encodeName(m_photos) + '/';
    const QByteArray odd = folder + "\xff\xfe.jpg";
    const QByteArray lookAlike = folder + "\xef\xbf\xbd\xef\xbf\xbd.jpg";
    test::writeNativeFile(odd, jpegBytes(QSize(40, 30), Qt::red));
    test::writeNativeFile(lookAlike, jpegBytes(QSize(40, 30), Qt::blue));
    const ThumbnailOutcome made = ThumbnailLoader::make(*m_cache, odd, ThumbnailSize::Normal);
    const ThumbnailOutcome other = ThumbnailLoader::make(*m_cache, lookAlike, ThumbnailSize::Normal);
    ::unlink(odd.constData()); // the temporary folder cannot remove it by text
    QVERIFY(!made.image.isNull() && !other.image.isNull());
    // Both pictures are 40×30, below the normal size, so they are stored unscaled and (20, 15) is
    // their centre; red versus blue shows which file's bytes were actually opened.
    QVERIFY2(made.image.pixelColor(20, 15).red() > 200 && made.image.pixelColor(20, 15).blue() < 60,
             qPrintable(made.image.pixelColor(20, 15).name()));
    QVERIFY(other.image.pixelColor(20, 15).blue() > 200);
}

void TestThumbnails::cancelledWorkIsNotDelivered()
{
    // Writes count magenta JPEGs named prefix plus index and returns their sources with zero mtime
    // and size; the test builds 12 "a" files and 3 "b" files.
    const auto photos = [this](const QString &prefix, int count) {
        QList<ThumbnailSource> list;
        for (int i = 0; i < count; ++i) {
            const QString path = m_photos + QStringLiteral("/%1%2.jpg").arg(prefix).arg(i);
            writeFile(path, jpegBytes(QSize(300, 200), Qt::magenta));
            list << ThumbnailSource{QFile::encodeName(path), 0, 0};
        }
        return list;
    };
    const QList<ThumbnailSource> first = photos(QStringLiteral("a"), 12);
    const QList<ThumbnailSource> second = photos(QStringLiteral("b"), 3);
    ThumbnailLoader loader(*m_cache);
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    // Argument 0 of each thumbnailReady emission is read as the source path bytes.
    const auto deliveredPaths = [&ready] {
        QList<QByteArray> paths;
        for (const QList<QVariant> &args : ready)
            paths << args.at(0).toByteArray();
        return paths;
    };
    // The pool's threads are held while the requests change, so what is
    // dropped is decided by the queue alone, not by how fast decoding is.
    QSemaphore hold;
    // Starts one task per pool thread, each blocking on the semaphore, so no thumbnail job can
    // start before releasePool; the queue can then only be changed, not raced.
    const auto holdPool = [&] {
        for (int i = 0; i < loader.pool()->maxThreadCount(); ++i)
            loader.pool()->start([&hold] { hold.acquire(); });
    };
    // Releases exactly as many permits as blocking tasks were started.
    const auto releasePool = [&] { hold.release(loader.pool()->maxThreadCount()); };

    // A folder change: nothing of the old folder is made or delivered.
    holdPool();
    loader.want(first);
    loader.cancelAll();
    loader.want(second);
    releasePool();
    // Idle alone is not enough; the extra 50 ms lets any late signal for cancelled work arrive
    // before the count is taken.
    QTRY_VERIFY(loader.isIdle());
    QTest::qWait(50);
    QList<QByteArray> got = deliveredPaths();
    std::sort(got.begin(), got.end());
    // Only the three "b" files are delivered, sorted because thread completion order is not fixed,
    // and normal/ holds three entries, so none of the twelve cancelled files was even made.
    QCOMPARE(got, QList<QByteArray>({second[0].path, second[1].path, second[2].path}));
    QCOMPARE(treeOf(m_cache->root()).filter(QStringLiteral("normal/")).size(), 3);

    // A scroll: the new list replaces the old, in its own order (most
    // wanted first); what scrolled away is never started.
    ready.clear();
    holdPool();
    loader.want(first);
    // The second want replaces the first list instead of adding to it; only these three may run.
    loader.want({first[7], first[3], first[9]});
    releasePool();
    QTRY_COMPARE(ready.count(), 3);
    QTest::qWait(50);
    got = deliveredPaths();
    // Rechecked after the wait so a late fourth delivery would fail.
    QCOMPARE(ready.count(), 3);
    // The first delivery must be one of the first two wanted; first[9], wanted last, may not
    // arrive first.
    QVERIFY(got.first() == first[7].path || got.first() == first[3].path);
    std::sort(got.begin(), got.end());
    QList<QByteArray> expected{first[7].path, first[3].path, first[9].path};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(got, expected);
    // Six entries: the three "b" files plus these three, so none of the nine other "a" files was
    // made.
    QCOMPARE(treeOf(m_cache->root()).filter(QStringLiteral("normal/")).size(), 6);
}

// Runs the slots under a QTEST main without a GUI application object.
QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
