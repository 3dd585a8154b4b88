#pragma once
// The conversion's progress log and result report: shown without blocking
// with a Stop button while a run goes on, then modally with Close.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace corvina {

class TReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportForm(QWidget *parent = nullptr);

    QPlainTextEdit *Report = nullptr;
    QPushButton *StopButton = nullptr;
    QPushButton *CloseButton = nullptr;

    void clearLog();
    // Adds one line and repaints at once so it shows while the run goes on.
    void addLine(const QString &line);
    QStringList lines() const;

    // The stop request the run reads before each file.
    bool stopRequested() const { return m_stopRequested; }
    void clearStopRequest() { m_stopRequested = false; }

    // Running: shown without blocking, Stop visible and focused, Close hidden.
    void showRunning();
    // Final: Stop hidden, Close visible and focused, shown modally (through
    // Dialogs, so tests can answer); returns when the user closes it.
    void showFinal();

    void StopButtonClick();
    void CloseButtonClick();

    void reject() override;

signals:
    void lineAdded(const QString &line);

private:
    bool m_stopRequested = false;
    bool m_running = false;
};

} // namespace corvina
