#include "cvnview/archive/ZipCommand.h"

#include "cvnview/archive/ZipCompressCommand.h"

namespace corvina {

void ZipCommand::CompressToZIPClick()
{
    ZipCompressCommand(m_host).CompressToZIPClick();
}
void ZipCommand::CompressToZIP1Click()
{
    ZipCompressCommand(m_host).CompressToZIP1Click();
}
void ZipCommand::ViewZIP1Click()
{
    m_listing.ViewZIP1Click();
}
void ZipCommand::ExtractSelectedFiles1Click()
{
    const std::optional<ZipListingSelection> selected = m_listing.selection();
    if (!selected || selected->rows.isEmpty())
        return;
    const std::optional<int> code = extractSelected({selected->archive, selected->stamp, selected->rows});
    // The archive changed since it was listed: nothing was written, and
    // the listing shows what it holds now.
    if (code && *code == int(ZipResult::ArchiveChanged) && m_listing.isShown())
        m_listing.ViewZIP1Click();
}
void ZipCommand::DeleteSelectedFiles1Click()
{
    m_listing.DeleteSelectedFiles1Click();
}
void ZipCommand::SelectAll3Click()
{
    m_listing.SelectAll3Click();
}

} // namespace corvina
