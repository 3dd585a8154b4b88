#include "cvnview/browser/AssociationCommand.h"

namespace corvina {

void AssociationCommand::AssociateFileTypes1Click()
{
    unavailable("AssociateFileTypes1Click");
}

} // namespace corvina
