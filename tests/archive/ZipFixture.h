#pragma once
// Archives the ZIP suites build with libzip itself, entry by entry, and a
// finder for an entry's headers in the written bytes.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtTest>

#include <ctime>
#include <zip.h>

namespace corvina::test {

// One entry; each suite gives it the constructor its cases read best with.
struct ZipItem {
    QByteArray name; // ending in '/': a folder entry
    QByteArray data;
    quint32 unixMode = 0; // S_IFLNK makes a link whose target is data
    zip_uint16_t encryption = ZIP_EM_NONE;
    QByteArray password;
    QByteArray comment;
    time_t mtime = 0;
};

template <class Item>
void makeZip(const QString &path, const QList<Item> &items)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(za);
    for (const ZipItem &item : items) {
        zip_int64_t index;
        if (item.name.endsWith('/')) {
            index = zip_dir_add(za, item.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t *src = zip_source_buffer(za, item.data.constData(), zip_uint64_t(item.data.size()), 0);
            index = zip_file_add(za, item.name.constData(), src, ZIP_FL_ENC_RAW);
        }
        QVERIFY2(index >= 0, zip_strerror(za));
        if (item.unixMode)
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, item.unixMode << 16);
        if (item.encryption != ZIP_EM_NONE)
            QCOMPARE(zip_file_set_encryption(za, zip_uint64_t(index), item.encryption, item.password.constData()), 0);
        if (!item.comment.isEmpty())
            zip_file_set_comment(za, zip_uint64_t(index), item.comment.constData(), zip_uint16_t(item.comment.size()),
                                 0);
        if (item.mtime)
            zip_file_set_mtime(za, zip_uint64_t(index), item.mtime, 0);
    }
    QVERIFY2(zip_close(za) == 0, zip_strerror(za));
}

// Offset of the central (or local) header of the entry stored as name.
inline qsizetype headerOf(const QByteArray &zip, const QByteArray &name, bool central)
{
    const QByteArray sig = central ? QByteArray("PK\x01\x02", 4) : QByteArray("PK\x03\x04", 4);
    const int nameAt = central ? 46 : 30;
    for (qsizetype at = zip.indexOf(sig); at >= 0; at = zip.indexOf(sig, at + 1)) {
        if (zip.mid(at + nameAt, name.size()) == name)
            return at;
    }
    return -1;
}

} // namespace corvina::test
