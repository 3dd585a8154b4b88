#pragma once
// Files dropped on the file list, from other programs or the list box.
// A drop always copies (the source is told "copy" and keeps its files):
// one request into the folder item under the drop point or the current
// folder. A drag that started in the list box only takes its selected
// entries out of the list box and leaves the disk alone.

#include "common/CommandHost.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QMimeData;

namespace corvina {

// The locations of a text/uri-list as native path bytes, percent-decoded
// byte for byte, so names that are not UTF-8 arrive unchanged.
struct DroppedFiles {
    QList<QByteArray> paths; // in delivered order
    QString refused; // the first location that is no local file; then paths is empty
};
DroppedFiles decodeUriList(const QMimeData *data);

class FileDropCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    // folderItem: the folder listed under the drop point, or empty for the
    // current folder. Returns whether the drop was taken.
    bool DragFilesTrgFLDrop(const QMimeData *data, const QString &folderItem);
};

} // namespace corvina
