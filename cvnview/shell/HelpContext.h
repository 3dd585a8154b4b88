#pragma once
// Context help: the help topic number of each window and control that has
// one, by object name, and the number that F1 finds for the focused control.

#include <QString>

class QWidget;

namespace corvina {

// 0 when the object name has no number.
int helpContextOf(const QString &objectName);

// The number of the control, else of its nearest parent that has one, else
// of its window; 0 when none has one. A popup menu counts as part of the
// window it opened over.
int helpContextFor(const QWidget *focus);

} // namespace corvina
