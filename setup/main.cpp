#include "common/Application.h"
#include "common/Dialogs.h"

// The installer's pages come with their own work; until then this program
// says so instead of pretending to install.
int main(int argc, char **argv)
{
    corvina::CorvinaApplication app(argc, argv);
    corvina::Dialogs::setApplicationTitle(QStringLiteral("Corvina Setup"));
    corvina::Dialogs::information(QStringLiteral("The Corvina installer is not available in this version."));
    return 1;
}
