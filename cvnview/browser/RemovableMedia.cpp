/*
 * Finds removable media by reading the kernel's block device folders and the mount table. media()
 * first maps each device to its first mount point. It then keeps each removable disk that holds a
 * writable medium and lists its partitions, or the disk itself when it has none, with any mount
 * point. firstMedium then picks one medium from that list.
 */
#include "cvnview/browser/RemovableMedia.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace corvina {

namespace {

// The read is capped at 64 bytes. A missing or unreadable file gives an empty array, which fails
// every "1" check.
QByteArray readSmall(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64).trimmed() : QByteArray();
}

// The mount table writes blanks and backslashes in paths as octal escapes.
QString unescapeMountPath(const QByteArray &raw)
{
    // Three octal digits after a backslash become one byte, so "/media/My\040Stick" becomes
    // "/media/My Stick". A backslash without three valid digits is kept as it is.
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == '\\' && i + 3 < raw.size()) {
            bool ok = false;
            const int code = raw.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += raw.at(i);
    }
    return QFile::decodeName(out);
}

} // namespace

SysfsRemovableMedia::SysfsRemovableMedia(QString sysBlock, QString mounts, QString devices)
    : m_sysBlock(std::move(sysBlock))
    , m_mounts(std::move(mounts))
    , m_devices(std::move(devices))
{
}

QList<Medium> SysfsRemovableMedia::media() const
{
    // Device -> its first mount point.
    QHash<QString, QString> mounted;
    // If the table cannot be read, media are still listed, just without mount points.
    QFile table(m_mounts);
    if (table.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() >= 2) {
                const QString device = unescapeMountPath(fields.at(0));
                // Only the first line for a device counts, so later mounts of the same device do
                // not replace it.
                if (!mounted.contains(device))
                    mounted.insert(device, unescapeMountPath(fields.at(1)));
            }
        }
    }
    QList<Medium> found;
    const QDir block(m_sysBlock);
    for (const QString &disk : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString sys = block.filePath(disk);
        // Only a removable disk holding a writable medium; an empty card
        // reader has size 0, a CD is read-only.
        if (readSmall(sys + QLatin1String("/removable")) != "1"
            || readSmall(sys + QLatin1String("/size")).toLongLong() <= 0
            || readSmall(sys + QLatin1String("/ro")) == "1")
            continue;
        QStringList parts;
        // A partition is a subfolder that holds a "partition" file, such as sdb/sdb1.
        for (const QString &entry : QDir(sys).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (QFile::exists(sys + QLatin1Char('/') + entry + QLatin1String("/partition")))
                parts << entry;
        if (parts.isEmpty())
            parts << disk;
        for (const QString &part : std::as_const(parts)) {
            // The device path is built like the mount table's first field, e.g. "/dev/sdb1", so
            // the lookup finds its mount point or an empty string.
            const QString device = m_devices + QLatin1Char('/') + part;
            found.append({device, mounted.value(device)});
        }
    }
    return found;
}

// A mounted medium is preferred. Otherwise the first one listed is returned, and an empty list
// gives nothing.
std::optional<Medium> firstMedium(const QList<Medium> &media)
{
    for (const Medium &medium : media)
        if (!medium.mountPoint.isEmpty())
            return medium;
    if (media.isEmpty())
        return std::nullopt;
    return media.first();
}

} // namespace corvina
