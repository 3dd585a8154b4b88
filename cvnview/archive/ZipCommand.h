#pragma once
// ZIP compression, extraction and the archive listing's commands. Later
// work fills them in; until then each reports itself as not available.

#include "common/CommandHost.h"

namespace corvina {

class ZipCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void CompressToZIPClick();
    void CompressToZIP1Click();
    void ExtractZIPClick();
    void ExtractZIP1Click();
    void ViewZIP1Click();
    void ExtractSelectedFiles1Click();
    void DeleteSelectedFiles1Click();
    void SelectAll3Click();
    void SelectFiles3Click();
};

} // namespace corvina
