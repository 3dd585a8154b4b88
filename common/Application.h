#pragma once
// The application object of both programs. An error escaping a command is
// shown in the standard error box and the program keeps running.

#include <QApplication>
#include <functional>

namespace corvina {

class CorvinaApplication : public QApplication {
    Q_OBJECT
public:
    CorvinaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows the message of an escaped error in the standard error box.
void showErrorBox(const QString &message);

// Runs one command; any error it raises ends in the error box. Returns
// false when the command failed that way.
bool runGuarded(const std::function<void()> &command);

} // namespace corvina
