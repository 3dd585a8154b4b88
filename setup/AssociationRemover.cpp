#include "setup/AssociationRemover.h"

#include "common/Logging.h"

namespace corvina::setup {

namespace {

// Seam for the shared association core: connect removeAssociations() to
// its "uncheck every extension" and "remove the class entries and the RMI
// MIME package" calls once they are in common/.
class AssociationCoreNotLinked : public AssociationRemover {
public:
    bool removeAssociations() override
    {
        qCWarning(lcCommon) << "setup: the association core is not linked; associations left in place";
        return true;
    }
};

} // namespace

std::unique_ptr<AssociationRemover> makeAssociationRemover()
{
    return std::make_unique<AssociationCoreNotLinked>();
}

} // namespace corvina::setup
