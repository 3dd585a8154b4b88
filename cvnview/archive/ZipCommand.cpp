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
    unavailable("ExtractSelectedFiles1Click");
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
