#pragma once
// File operations: new folder, copy, move, delete and rename, from the
// file list's selection or the list box's entries, each one request to the
// file operation engine. Paths go to the engine as the file system's own
// bytes, so a name that is not valid UTF-8 reaches exactly its file.
//
// A request the user cancels (the engine's 125) ends without an error box:
// the user already knows, and the after-steps still show what was done.

#include "common/CommandHost.h"

#include <QByteArray>
#include <QList>
#include <QPointer>

#include <memory>

namespace corvina {

class RemovableMedia;
class TNewFolderForm;
class TRenameForm;

class FileOperationsCommand : public HostedCommand {
public:
    explicit FileOperationsCommand(CommandHost &host);
    ~FileOperationsCommand() override;

    // Tests put a fake medium finder here.
    void setRemovableMedia(std::unique_ptr<RemovableMedia> media);

    void NewFolder1Click();
    void N3FloppyA1Click();
    void N3FloppyA2Click();
    void N3FloppyA5Click();
    void N3FloppyA6Click();
    void Copy1Click();
    void Move1Click();
    void Delete1Click();
    void DeleteForGood();
    void Rename1Click();
    void LCopyClick();
    void LMoveClick();
    void LDeleteClick();

    // The proposed path of a new folder in `folder` (ending with '/').
    static QString proposedNewFolder(const QString &folder);

private:
    void copyOrMove(bool move);
    void deleteFiles();
    // The source check: empty (after the box) when there is nothing to do.
    QList<QByteArray> checkSource();
    void inform(const QString &text);

    std::unique_ptr<RemovableMedia> m_media;
    std::unique_ptr<TNewFolderForm> m_newFolderForm;
    std::unique_ptr<TRenameForm> m_renameForm;
    bool m_floppy = false; // for one copy or move call
    bool m_forGood = false; // for one delete call
};

} // namespace corvina
