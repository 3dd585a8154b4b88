#pragma once
// Removable media (USB sticks, memory cards, floppies) as the kernel lists
// them: a disk whose removable flag is set, holds a medium and can be
// written. Fixed disks never appear here. An interface so tests can fake
// the machine's media.

#include <QList>
#include <QString>
#include <optional>

namespace corvina {

struct Medium {
    QString device; // "/dev/sdb1", or the disk itself when it has no partitions
    QString mountPoint; // empty when not mounted

    bool operator==(const Medium &) const = default;
};

class RemovableMedia {
public:
    virtual ~RemovableMedia() = default;
    virtual QList<Medium> media() const = 0;
};

// Reads /sys/block and the mount table; the folders can be moved for tests.
class SysfsRemovableMedia : public RemovableMedia {
public:
    explicit SysfsRemovableMedia(QString sysBlock = QStringLiteral("/sys/block"),
                                 QString mounts = QStringLiteral("/proc/self/mounts"),
                                 QString devices = QStringLiteral("/dev"));
    QList<Medium> media() const override;

private:
    QString m_sysBlock, m_mounts, m_devices;
};

// The medium a disk command works on: the first mounted one, else the
// first one present.
std::optional<Medium> firstMedium(const QList<Medium> &media);

} // namespace corvina
