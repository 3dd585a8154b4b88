/*
 * Every delivered event and every guarded command run inside one try block. A std::exception is
 * logged and its text is shown in the error box. Any other throw gets a fixed message. The failure
 * never propagates further.
 */
#include "common/Application.h"

#include "common/Dialogs.h"
#include "common/Logging.h"

#include <exception>

namespace corvina {

Q_LOGGING_CATEGORY(lcCommon, "corvina.common")

CorvinaApplication::CorvinaApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool CorvinaApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    // If the handler throws, result keeps its initial false, and that is what notify returns.
    runGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

void showErrorBox(const QString &message)
{
    Dialogs::error(message);
}

bool runGuarded(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcCommon) << "command ended by an error:" << e.what();
        showErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        qCWarning(lcCommon) << "command ended by an unknown error";
        showErrorBox(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

} // namespace corvina
