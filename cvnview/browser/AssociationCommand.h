#pragma once
// File type associations: the dialog that makes Corvina the program for
// image and sound file types, over the association core of common/.

#include "common/Associations.h"
#include "common/CommandHost.h"

namespace corvina {

class AssociationCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    // Tests point the associations at private folders and a program.
    void setPlaces(const FileAssociations::Places &places) { m_places = places; }

    // Shows the dialog afresh each time; OK applies the check marks.
    void AssociateFileTypes1Click();

private:
    std::optional<FileAssociations::Places> m_places;
};

} // namespace corvina
