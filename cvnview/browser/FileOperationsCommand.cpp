#include "cvnview/browser/FileOperationsCommand.h"

namespace corvina {

void FileOperationsCommand::NewFolder1Click()
{
    unavailable("NewFolder1Click");
}
void FileOperationsCommand::N3FloppyA1Click()
{
    unavailable("N3FloppyA1Click");
}
void FileOperationsCommand::N3FloppyA2Click()
{
    unavailable("N3FloppyA2Click");
}
void FileOperationsCommand::N3FloppyA5Click()
{
    unavailable("N3FloppyA5Click");
}
void FileOperationsCommand::N3FloppyA6Click()
{
    unavailable("N3FloppyA6Click");
}
void FileOperationsCommand::Copy1Click()
{
    unavailable("Copy1Click");
}
void FileOperationsCommand::Move1Click()
{
    unavailable("Move1Click");
}
void FileOperationsCommand::Delete1Click()
{
    unavailable("Delete1Click");
}
void FileOperationsCommand::DeleteForGood()
{
    unavailable("DeleteForGood");
}
void FileOperationsCommand::Rename1Click()
{
    unavailable("Rename1Click");
}
void FileOperationsCommand::LCopyClick()
{
    unavailable("LCopyClick");
}
void FileOperationsCommand::LMoveClick()
{
    unavailable("LMoveClick");
}
void FileOperationsCommand::LDeleteClick()
{
    unavailable("LDeleteClick");
}

} // namespace corvina
