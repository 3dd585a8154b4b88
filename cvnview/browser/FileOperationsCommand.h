#pragma once
// File operations: new folder, copy, move, delete and rename, from the
// file list's selection or the list box's entries. Later work fills them in;
// until then each reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class FileOperationsCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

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
};

} // namespace corvina
