#pragma once
// The application object of both programs. An error escaping a command is
// shown in the standard error box and the program keeps running.

#include <QApplication>
#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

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

// Connects a user action (menu item, button, key, click, drop, timer) to
// its command so that no exception ever crosses the signal: an error the
// command raises ends in the error box. The functor may take the signal's
// arguments or none.
template <typename Sender, typename Signal, typename Functor>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, const QObject *context, Functor &&functor)
{
    return QObject::connect(sender, signal, context, [f = std::forward<Functor>(functor)](auto &&...args) mutable {
        runGuarded([&] {
            if constexpr (std::is_invocable_v<decltype(f) &, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        });
    });
}

} // namespace corvina
