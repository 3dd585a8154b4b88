#pragma once
// Undoing cvnview's file type associations on uninstall: every type still
// pointing at Corvina gets its former default back (as unchecking it in
// cvnview does), then both class desktop entries and the MIME package of
// the RMI type go.
#include <QString>
#include <memory>

namespace corvina::setup {

class AssociationRemover {
public:
    virtual ~AssociationRemover() = default;
    // False when a step failed; the uninstall then ends with its warning.
    virtual bool removeAssociations() = 0;
};

// The remover setup uses. Until the association core is in common/, this
// one removes nothing and says so in the log (see AssociationRemover.cpp).
std::unique_ptr<AssociationRemover> makeAssociationRemover();

} // namespace corvina::setup
