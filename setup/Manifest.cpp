/*
 * Keeps the record of what setup installed, and of any run under way, as one JSON object in the
 * state folder. The Manifest members edit the in-memory lists without adding duplicates.
 * loadManifest() and saveManifest() convert the whole record to and from the file. describeFile()
 * builds the size and hash record for one file. SetupLock holds an exclusive flock() on a lock
 * file in the same folder; the manifest file itself is read and replaced without taking that lock.
 */
#include "setup/Manifest.h"

#include "setup/SetupPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvina::setup {

// Linear search with exact, case-sensitive path comparison; the returned pointer is only good
// until files is next changed.
const ManifestFile *Manifest::file(const QString &path) const
{
    for (const ManifestFile &f : files)
        if (f.path == path)
            return &f;
    return nullptr;
}

// A path already recorded is overwritten in place and keeps its position, so recording a file
// again updates its size and hash instead of adding a second record.
void Manifest::addFile(const ManifestFile &f)
{
    for (ManifestFile &existing : files)
        if (existing.path == f.path) {
            existing = f;
            return;
        }
    files.append(f);
}

void Manifest::addFolder(const QString &path)
{
    if (!folders.contains(path))
        folders.append(path);
}

void Manifest::addShortcut(const QString &path)
{
    if (!shortcuts.contains(path))
        shortcuts.append(path);
}

// Duplicates are judged ignoring case in both key and value, so adding ("A","x") after ("a","X")
// changes nothing and the first spelling stays.
void Manifest::addEntry(const QString &key, const QString &value)
{
    for (const ManifestEntry &e : entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0 && e.value.compare(value, Qt::CaseInsensitive) == 0)
            return;
    entries.append({key, value});
}

QString manifestPath()
{
    return stateFolder() + QStringLiteral("/install-manifest.json");
}

// Missing or wrongly typed fields read as empty or zero instead of failing the load; the size
// passes through a JSON double, which is exact up to 2^53 bytes.
static QList<ManifestFile> filesFrom(const QJsonValue &v)
{
    QList<ManifestFile> out;
    for (const QJsonValue &x : v.toArray()) {
        const QJsonObject f = x.toObject();
        out.append({f.value(QLatin1String("path")).toString(),
                    static_cast<qint64>(f.value(QLatin1String("size")).toDouble()),
                    f.value(QLatin1String("sha256")).toString().toLatin1()});
    }
    return out;
}

static QJsonArray filesTo(const QList<ManifestFile> &files)
{
    QJsonArray out;
    for (const ManifestFile &f : files)
        out.append(QJsonObject{{QLatin1String("path"), f.path},
                               {QLatin1String("size"), static_cast<double>(f.size)},
                               {QLatin1String("sha256"), QString::fromLatin1(f.sha256)}});
    return out;
}

static QStringList toStrings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out.append(x.toString());
    return out;
}

Manifest loadManifest(bool *ok)
{
    Manifest m;
    if (ok)
        *ok = true;
    QFile file(manifestPath());
    // Having no file is the state before the first install, so ok stays true and the manifest is
    // empty.
    if (!file.exists())
        return m;
    QJsonParseError error{};
    const QJsonDocument doc =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    // Both a file that cannot be opened and text that is not a JSON object (an array, or a parse
    // error) end here with ok false and an empty manifest.
    if (!doc.isObject()) {
        if (ok)
            *ok = false;
        return m;
    }
    const QJsonObject o = doc.object();
    m.installDir = o.value(QLatin1String("installDir")).toString();
    m.files = filesFrom(o.value(QLatin1String("files")));
    m.folders = toStrings(o.value(QLatin1String("folders")));
    m.shortcuts = toStrings(o.value(QLatin1String("shortcuts")));
    for (const QJsonValue &v : o.value(QLatin1String("entries")).toArray()) {
        const QJsonObject e = v.toObject();
        m.entries.append({e.value(QLatin1String("key")).toString(), e.value(QLatin1String("value")).toString()});
    }
    // Without a run object the op reads as empty, which the header defines as no run under way.
    const QJsonObject r = o.value(QLatin1String("run")).toObject();
    m.run.op = r.value(QLatin1String("op")).toString();
    m.run.target = r.value(QLatin1String("target")).toString();
    m.run.staging = r.value(QLatin1String("staging")).toString();
    m.run.names = toStrings(r.value(QLatin1String("names")));
    m.run.previous = filesFrom(r.value(QLatin1String("previous")));
    m.run.desktop = r.value(QLatin1String("desktop")).toBool();
    m.run.applications = r.value(QLatin1String("applications")).toBool();
    return m;
}

bool saveManifest(const Manifest &m)
{
    QJsonObject o;
    o.insert(QLatin1String("installDir"), m.installDir);
    o.insert(QLatin1String("files"), filesTo(m.files));
    o.insert(QLatin1String("folders"), QJsonArray::fromStringList(m.folders));
    o.insert(QLatin1String("shortcuts"), QJsonArray::fromStringList(m.shortcuts));
    QJsonArray entries;
    for (const ManifestEntry &e : m.entries)
        entries.append(QJsonObject{{QLatin1String("key"), e.key}, {QLatin1String("value"), e.value}});
    o.insert(QLatin1String("entries"), entries);
    // A cleared run (empty op) is left out of the file entirely instead of being written with
    // empty fields.
    if (!m.run.op.isEmpty())
        o.insert(QLatin1String("run"),
                 QJsonObject{{QLatin1String("op"), m.run.op},
                             {QLatin1String("target"), m.run.target},
                             {QLatin1String("staging"), m.run.staging},
                             {QLatin1String("names"), QJsonArray::fromStringList(m.run.names)},
                             {QLatin1String("previous"), filesTo(m.run.previous)},
                             {QLatin1String("desktop"), m.run.desktop},
                             {QLatin1String("applications"), m.run.applications}});
    // QSaveFile can only create its temporary file once the folder exists.
    if (!QDir().mkpath(stateFolder()))
        return false;
    QSaveFile file(manifestPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(o).toJson());
    // The old manifest is replaced only when commit() succeeds, so a failed write leaves the
    // previous file as it was.
    return file.commit();
}

bool removeManifest()
{
    QFile file(manifestPath());
    // A file that is already absent counts as success, so a second call also returns true.
    return !file.exists() || file.remove();
}

bool describeFile(const QString &path, ManifestFile *out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end; on a read error *out is left untouched.
    if (!hash.addData(&file))
        return false;
    out->path = path;
    out->size = file.size();
    out->sha256 = hash.result().toHex();
    return true;
}

SetupLock::~SetupLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SetupLock::acquire()
{
    // A second call while the lock is held succeeds without opening another descriptor.
    if (m_fd >= 0)
        return true;
    if (!QDir().mkpath(stateFolder()))
        return false;
    const QByteArray path = QFile::encodeName(stateFolder() + QStringLiteral("/setup.lock"));
    // O_CLOEXEC keeps programs that setup starts from inheriting the descriptor, which would
    // otherwise keep the lock held after setup exits.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    int rc;
    // LOCK_NB makes a busy lock fail at once instead of waiting; only a call interrupted by a
    // signal is retried.
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    // The lock lasts as long as this descriptor stays open, and the destructor closes it.
    m_fd = fd;
    return true;
}

} // namespace corvina::setup
