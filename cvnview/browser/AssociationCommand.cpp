/*
 * Runs the file-type association dialog. The form is filled from the current associations, and on
 * OK the checked extensions and options are applied, with any error text shown.
 */
#include "cvnview/browser/AssociationCommand.h"

#include "common/Dialogs.h"
#include "cvnview/browser/RegFileForm.h"

namespace corvina {

void AssociationCommand::AssociateFileTypes1Click()
{
    FileAssociations associations(m_places.value_or(FileAssociations::currentPlaces()));
    TRegFileForm form(m_host.dialogParent());
    form.FormCreate(associations.associated());
    // The player leaves the top while the modal dialog runs.
    m_host.playerNotOnTop();
    const int result = Dialogs::exec(&form);
    m_host.playerOnTop();
    if (result != QDialog::Accepted)
        return;
    const QString error = associations.apply(form.checkedExtensions(), form.options());
    if (!error.isEmpty())
        Dialogs::error(error, m_host.dialogParent());
}

} // namespace corvina
