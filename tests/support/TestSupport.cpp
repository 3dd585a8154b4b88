/*
 * Helpers for the test suites: file access by QString or by raw path bytes, a temporary folder
 * that writes named files and removes itself by bytes, TRegistry reads and writes below the
 * current user's settings key, and an icon contrast measure. The writing helpers report failure
 * through QVERIFY, which fails the calling test function.
 */
#include "tests/support/TestSupport.h"

#include "common/Registry.h"
#include "common/Settings.h"

#include <cmath>
#include <filesystem>

#include <QDateTime>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina::test {

QString settingsKey(const QString &key)
{
    // No separator is added between the root key and key; an empty key gives the root key itself.
    return QLatin1Char('\\') + QLatin1String(kRootKey) + key;
}

QString privateRoot()
{
    return QFile::decodeName(qgetenv("CORVINA_TEST_ROOT"));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QVERIFY2(f.write(data) == data.size(), qPrintable(path));
}

QByteArray readNativeFile(const QByteArray &path)
{
    // The path reaches open() as bytes, with no QString encoding in between.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QByteArray data = f.readAll();
    // A null readAll result becomes a non-null empty array, so a readable empty file stays
    // distinct from the null array of a failed open.
    if (data.isNull())
        data = QByteArray("");
    return data;
}

void writeNativeFile(const QByteArray &path, const QByteArray &data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QFile f;
    QVERIFY(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    QVERIFY2(f.write(data) == data.size(), path.constData());
}

void removeTree(const QString &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), ignored);
}

bool existsNative(const QByteArray &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.constData(), &st) == 0;
}

void writeSizedFile(const QString &path, qint64 size, qint64 ageSeconds)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(QByteArray(size, 'x'));
    f.flush(); // a later flush would move the time again
    if (ageSeconds)
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

TempFolder::~TempFolder()
{
    // This body runs before QTemporaryDir's destructor, so the tree is already gone by the time
    // the base class cleans up.
    removeTree(path());
}

QString TempFolder::write(const QString &name, const QByteArray &data) const
{
    const QString path = filePath(name);
    // Parent folders are created first, so a name like a/b/c.txt works in an empty folder.
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, data);
    return path;
}

void TempFolder::writeAll(const QStringList &names, const QByteArray &data) const
{
    for (const QString &name : names)
        write(name, data);
}

void clearSettings()
{
    QFile::remove(hiveFilePath(RegRoot::CurrentUser));
}

QByteArray settingsBytes()
{
    return readFile(hiveFilePath(RegRoot::CurrentUser));
}

int readInt(const QString &key, const QString &name)
{
    TRegistry reg;
    reg.OpenKey(settingsKey(key), false);
    return reg.ReadInteger(name);
}

QVariant readValue(const QString &key, const QString &name, bool asString)
{
    TRegistry reg;
    if (!reg.OpenKey(settingsKey(key), false) || !reg.ValueExists(name))
        return {};
    return asString ? QVariant(reg.ReadString(name)) : QVariant(reg.ReadInteger(name));
}

void writeInt(const QString &key, const QString &name, int value)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(settingsKey(key), true));
    reg.WriteInteger(name, value);
}

void writeValue(const QString &key, const QString &name, const QVariant &value)
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(settingsKey(key), true));
    // Only a QString is written as a string; any other type, bool included, goes through toInt.
    if (value.typeId() == QMetaType::QString)
        reg.WriteString(name, value.toString());
    else
        reg.WriteInteger(name, value.toInt());
}

QStringList snapshot(const QString &key)
{
    TRegistry reg;
    QStringList out;
    if (!reg.OpenKey(settingsKey(key), false))
        return out;
    for (const QString &name : reg.GetValueNames()) {
        QString text;
        // A value that ReadString rejects with RegistryError is read as an integer instead and
        // printed in decimal, for example Width=123.
        try {
            text = reg.ReadString(name);
        } catch (const RegistryError &) {
            text = QString::number(reg.ReadInteger(name));
        }
        out << name + QLatin1Char('=') + text;
    }
    return out;
}

double iconContrast(const QIcon &icon, QIcon::Mode mode, const QColor &face)
{
    const QImage image = icon.pixmap(QSize(24, 24), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Example: an opaque pixel of gray 0 on a face of gray 200 adds 200 at weight 1; a
            // half-transparent pixel of gray 100 adds 50 at weight 0.5; together they give 250 /
            // 1.5 ≈ 166.7.
            sum += c.alphaF() * std::abs(qGray(c.rgb()) - qGray(face.rgb()));
            weight += c.alphaF();
        }
    // An image with no covered pixels gives 0 instead of dividing by zero.
    return weight > 0 ? sum / weight : 0;
}

} // namespace corvina::test
