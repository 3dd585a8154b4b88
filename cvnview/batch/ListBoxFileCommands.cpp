/*
 * Runs the collection-file commands for the list box. A picker through Dialogs chooses the file.
 * Then saveTo writes the model's paths with CollectionFile, or readFrom parses one path per line,
 * stats the paths in parallel and adds those that exist and are new. Failures are logged to the
 * batch category and shown in an error box; a cancelled picker returns false or -1 without
 * touching the model.
 */
#include "cvnview/batch/ListBoxFileCommands.h"

#include "cvnview/batch/BatchLog.h"
#include "common/Dialogs.h"
#include "common/NativePath.h"
#include "cvnview/batch/CollectionFile.h"
#include "cvnview/batch/ListBoxModel.h"

#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentMap>
#include <QItemSelectionModel>
#include <QWidget>

namespace corvina {

ListBoxFileCommands::ListBoxFileCommands(ListBoxModel &model, QWidget *parent)
    : m_model(model)
    , m_parent(parent)
{
}

QString ListBoxFileCommands::fileFilter()
{
    return QStringLiteral("Collection file (*.RVN *.rvn);;All files (*)");
}

bool ListBoxFileCommands::SaveToFile2Click()
{
    QString name = Dialogs::saveFile(QString(), QString(), fileFilter(), nullptr, m_parent);
    if (name.isEmpty())
        return false;
    // Default extension, as a file picker adds it.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".RVN");
    // With that default, "list" is saved as "list.RVN" while "list.txt" is kept as chosen.
    return saveTo(name);
}

bool ListBoxFileCommands::saveTo(const QString &fileName)
{
    QString reason;
    switch (CollectionFile::write(fileName, m_model.paths(), &reason)) {
    case CollectionFile::WriteResult::Ok: return true;
    case CollectionFile::WriteResult::CannotCreate:
        qCWarning(lcBatch) << "collection file not created:" << fileName;
        Dialogs::error(QStringLiteral("Cannot create ") + fileName + QStringLiteral("!"), m_parent);
        return false;
    case CollectionFile::WriteResult::WriteFailed:
        qCWarning(lcBatch) << "collection file not written:" << fileName << reason;
        Dialogs::error(QStringLiteral("Cannot write ") + fileName + QStringLiteral("!\r\n") + reason, m_parent);
        return false;
    }
    // Reached only for a result outside the listed cases.
    return false;
}

int ListBoxFileCommands::LoadFromFile1Click()
{
    const QString name = Dialogs::openFile(QString(), QString(), fileFilter(), m_parent);
    if (name.isEmpty())
        return -1;
    return readFrom(name, false);
}

int ListBoxFileCommands::AppendFromFile1Click()
{
    const QString name = Dialogs::openFile(QString(), QString(), fileFilter(), m_parent);
    if (name.isEmpty())
        return -1;
    return readFrom(name, true);
}

int ListBoxFileCommands::readFrom(const QString &fileName, bool append)
{
    QFile file(fileName);
    // Only regular files: a pipe or device would block or never end.
    const QFileInfo info(fileName);
    // The check comes before the clear, so a load whose file cannot be opened leaves the current
    // entries in place.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcBatch) << "collection file not readable:" << fileName;
        Dialogs::error(QStringLiteral("Cannot open ") + fileName + QStringLiteral("!"), m_parent);
        return -1;
    }
    if (!append)
        m_model.ClearListBox();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QByteArray> lines = CollectionFile::parseLines(file);
    file.close();
    QList<ListBoxEntry> entries;
    entries.reserve(lines.size());
    // Sizes start at -1 and are filled in by the parallel pass below.
    for (const QByteArray &line : lines)
        entries.append({pathFromNative(line), -1});
    // One stat per path, spread over the cores: large lists are bound by
    // the file system's lookups. A name that is not UTF-8 is first its own
    // bytes; lists written before such names were kept spelled them in
    // Latin-1.
    QtConcurrent::blockingMap(entries, [](ListBoxEntry &e) {
        e.size = ListBoxModel::sizeOnDisk(e.path);
        // The fallback runs only when the first stat fails, so a name found under its own bytes
        // keeps that spelling.
        if (e.size < 0 && hasRawBytes(e.path)) {
            e.path = latin1Spelling(e.path);
            e.size = ListBoxModel::sizeOnDisk(e.path);
        }
    });
    // Entries still below 0 were not found in either spelling and are dropped, as are paths
    // already listed; repeats inside the file are left to addEntries, which keeps the first.
    entries.removeIf([this](const ListBoxEntry &e) { return e.size < 0 || m_model.contains(e.path); });
    const int added = m_model.addEntries(entries);
    QGuiApplication::restoreOverrideCursor();
    // The box reports the count actually added, which can be less than the lines read.
    Dialogs::information(QStringLiteral("Adding ") + QString::number(added) + QStringLiteral(" item(s)"), m_parent);
    return added;
}

} // namespace corvina
