#pragma once
// Files dropped on the file list, from other programs or the list box.
// A drop always copies (the source is told "copy" and keeps its files):
// one request into the folder item under the drop point or the current
// folder. A drag that started in the list box only takes its selected
// entries out of the list box and leaves the disk alone.

#include "common/CommandHost.h"
#include "common/NativePath.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QMimeData;

namespace corvina {

class FileDropCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    // Inside the drop event: reads the data, which lives only as long as
    // the event, and says whether the drop is taken. A drag from the list
    // box is dealt with at once. For other drops the question, the copy,
    // the refresh and any error box go into `later`, for the caller to run
    // after the event, so the source program is not held meanwhile.
    // folderItem: the path bytes of the folder listed under the drop point,
    // or empty for the current folder.
    bool DragFilesTrgFLDrop(const QMimeData *data, const QByteArray &folderItem, std::function<void()> &later);
    // The same, with that work done before it returns.
    bool DragFilesTrgFLDrop(const QMimeData *data, const QByteArray &folderItem);

private:
    void copyDropped(const QList<QByteArray> &sources, const QByteArray &target);
};

} // namespace corvina
