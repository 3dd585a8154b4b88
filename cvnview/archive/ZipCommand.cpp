#include "cvnview/archive/ZipCommand.h"

namespace corvina {

void ZipCommand::CompressToZIPClick()
{
    unavailable("CompressToZIPClick");
}
void ZipCommand::CompressToZIP1Click()
{
    unavailable("CompressToZIP1Click");
}
void ZipCommand::ViewZIP1Click()
{
    unavailable("ViewZIP1Click");
}
void ZipCommand::ExtractSelectedFiles1Click()
{
    unavailable("ExtractSelectedFiles1Click");
}
void ZipCommand::DeleteSelectedFiles1Click()
{
    unavailable("DeleteSelectedFiles1Click");
}
void ZipCommand::SelectAll3Click()
{
    unavailable("SelectAll3Click");
}
void ZipCommand::SelectFiles3Click()
{
    unavailable("SelectFiles3Click");
}

} // namespace corvina
