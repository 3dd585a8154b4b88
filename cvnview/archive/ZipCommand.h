#pragma once
// ZIP compression, extraction and the archive listing's commands. Later
// work fills them in; until then each reports itself as not available.

#include "common/CommandHost.h"
#include "cvnview/archive/ZipExtractCommand.h"
#include "cvnview/archive/ZipViewCommand.h"

#include <optional>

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
    // Extract Selected Files of the archive listing: the extraction dialog
    // for exactly these rows. Returns the run's result code, or nothing
    // when the dialog closed without a run; ZipResult::ArchiveChanged means
    // the archive changed since listing, nothing was written and the
    // caller lists it again.
    std::optional<int> extractSelected(const ZipExtractSelection &selection);

    // The archive listing: its pane, its part of closing the special view,
    // its menu's states, select by mask (the window runs the dialog) and
    // what Extract Selected Files takes from it.
    ZipViewCommand &listing() { return m_listing; }

private:
    std::optional<int> runExtraction(const QString &archive, const std::optional<ZipExtractSelection> &selection);
    ZipViewCommand m_listing{m_host};
};

} // namespace corvina
