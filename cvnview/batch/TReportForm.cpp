/*
 * Holds the conversion log in a read-only text box. The dialog switches between a running state,
 * shown without blocking and with Stop, and a final state, shown modally with Close. The run
 * appends lines through addLine and polls the flag that StopButtonClick sets; reject is ignored
 * while running.
 */
#include "cvnview/batch/TReportForm.h"

#include "common/Dialogs.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace corvina {

TReportForm::TReportForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Result Report"));
    // CustomizeWindowHint with only the title hint leaves the title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    resize(480, 360);

    Report = new QPlainTextEdit(this);
    Report->setObjectName(QStringLiteral("Report"));
    Report->setReadOnly(true);
    Report->setLineWrapMode(QPlainTextEdit::NoWrap);
    Report->viewport()->setCursor(Qt::ArrowCursor);
    Report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    StopButton = new QPushButton(QStringLiteral("&Stop"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setToolTip(QStringLiteral("Click here to stop conversion"));
    StopButton->setStatusTip(QString());
    StopButton->setAutoDefault(false);
    StopButton->hide();

    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setToolTip(QStringLiteral("Close this window"));
    CloseButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(StopButton);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Report);
    layout->addLayout(buttons);
    // At least 480 by 360, larger if the log and buttons need it, and fixed at that size.
    setFixedSize(sizeHint().expandedTo(QSize(480, 360)));

    connect(StopButton, &QPushButton::clicked, this, &TReportForm::StopButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TReportForm::CloseButtonClick);
}

void TReportForm::clearLog()
{
    Report->clear();
}

void TReportForm::addLine(const QString &line)
{
    Report->appendPlainText(line);
    // Scrolled to the bottom so the newest line stays in view.
    Report->verticalScrollBar()->setValue(Report->verticalScrollBar()->maximum());
    if (Report->isVisible())
        Report->viewport()->repaint();
    emit lineAdded(line);
}

QStringList TReportForm::lines() const
{
    // Empty text splits into one empty string, which is dropped so an empty log gives an empty
    // list.
    QStringList out = Report->toPlainText().split(QLatin1Char('\n'));
    if (out.size() == 1 && out.first().isEmpty())
        out.clear();
    return out;
}

void TReportForm::showRunning()
{
    CloseButton->hide();
    StopButton->show();
    StopButton->setDefault(true);
    m_running = true;
    // Non-modal so the run can go on and Stop stays reachable; m_running makes reject ignore
    // Escape meanwhile.
    setModal(false);
    show();
    raise();
    StopButton->setFocus();
}

void TReportForm::showFinal()
{
    m_running = false;
    StopButton->hide();
    CloseButton->show();
    CloseButton->setDefault(true);
    CloseButton->setFocus();
    // Hidden before the modal run, so the window is shown afresh with the new modality.
    hide();
    Dialogs::exec(this);
}

void TReportForm::StopButtonClick()
{
    // Only a flag is set; the run stops when it next reads stopRequested.
    if (Dialogs::confirm(QStringLiteral("Are you sure you want to stop here?"), this))
        m_stopRequested = true;
}

void TReportForm::CloseButtonClick()
{
    accept();
}

void TReportForm::reject()
{
    // Escape or the title bar must not hide the log of a run under way.
    if (m_running)
        return;
    QDialog::reject();
}

} // namespace corvina
