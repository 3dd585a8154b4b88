#pragma once
// Scanners as the image commands see them: the devices present, and one
// picture read from a device with its default options. Both calls block and
// are meant for a worker thread; tests give a double.

#include <QImage>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace corvina {

struct ScannerDevice {
    QString name; // what scan() takes
    QString label; // vendor and model for people
};

class Scanner {
public:
    // Bytes read so far and the total (-1 when the device does not know).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    virtual ~Scanner() = default;
    // The devices present; false with error set when the list could not be
    // read (no device at all is not an error).
    virtual bool devices(QList<ScannerDevice> *out, QString *error) = 0;
    // A null picture when cancelled (error left empty) or failing (error set).
    virtual QImage scan(const QString &device, const std::atomic_bool &cancel, const Progress &progress,
                        QString *error) = 0;
};

// The scanner library of the system (SANE).
std::shared_ptr<Scanner> makeSystemScanner();

} // namespace corvina
