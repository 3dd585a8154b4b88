#include "setup/AssociationRemover.h"

#include "common/Associations.h"
#include "common/Logging.h"

#include <QFile>

namespace corvina::setup {

namespace {

// Every type let go to its former default, both class entries and the RMI
// type package removed: the same undo as unchecking every type.
class CoreAssociationRemover : public AssociationRemover {
public:
    bool removeAssociations() override
    {
        FileAssociations core;
        // Nothing of Corvina's left: the settings store is not touched, so
        // it is not made again after the uninstall removed it.
        if (core.associated().isEmpty() && !QFile::exists(core.desktopFile(QStringLiteral("CVN_Image_File")))
            && !QFile::exists(core.desktopFile(QStringLiteral("CVN_Audio_File")))
            && !QFile::exists(core.mimePackageFile()))
            return true;
        const QString failed = core.removeAll();
        if (!failed.isEmpty())
            qCWarning(lcCommon) << "setup: associations not removed:" << failed;
        return failed.isEmpty();
    }
};

} // namespace

std::unique_ptr<AssociationRemover> makeAssociationRemover()
{
    return std::make_unique<CoreAssociationRemover>();
}

} // namespace corvina::setup
