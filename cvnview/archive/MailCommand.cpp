/*
 * Runs the mail dialog. It opens TMailForm with attachments taken from the host's operation
 * source, then does the work of the dialog's buttons, which call back here with the form. Sending
 * first checks every attachment and then hands the message to m_transport. That transport is an
 * XdgEmailTransport unless setTransport replaced it. The form is cleared only when the transport
 * reports the message handed over.
 */
#include "cvnview/archive/MailCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "common/NativePath.h"
#include "cvnview/archive/ArchiveLog.h"
#include "cvnview/archive/MailForm.h"
#include "cvnview/archive/MailTransport.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace corvina {

MailCommand::MailCommand(CommandHost &host)
    : HostedCommand(host)
    , m_transport(std::make_unique<XdgEmailTransport>())
{
}

MailCommand::~MailCommand() = default;

void MailCommand::setTransport(std::unique_ptr<MailTransport> transport)
{
    m_transport = std::move(transport);
}

void MailCommand::Send1Click()
{
    TMailForm form(*this, m_host.dialogParent());
    if (m_host.appState().operationSource() == OperationSource::ListBoxEntries) {
        // Each entry is shown as shownPath but attached by its nativeFromPath bytes.
        for (const QString &path : m_host.operationFiles())
            form.addAttachment(shownPath(path), nativeFromPath(path));
    } else {
        // Folders cannot be attached; the selected files go in display order.
        for (const ListedFile &file : m_host.listedFiles(true))
            if (!file.folder)
                form.addAttachment(file.path, file.native());
    }
    // The form lives on this stack frame, so the button handlers can only reach it while exec
    // runs.
    Dialogs::exec(&form);
}

void MailCommand::SendAsAttachments2Click()
{
    // The source is held at list box entries while Send1Click runs, so Send1Click takes its first
    // branch.
    const ScopedOperationSource source(m_host.appState(), OperationSource::ListBoxEntries);
    Send1Click();
}

void MailCommand::BtnBrowseClick(TMailForm &form)
{
    // Duplicates stay: a file added twice is attached twice.
    for (const QString &path : Dialogs::openFiles(QObject::tr("Open"), QString(), QObject::tr("All Files (*)"), &form))
        form.addAttachment(path);
}

void MailCommand::BtnRemoveClick(TMailForm &form)
{
    QListWidget *list = form.LstFiles;
    // The walk runs backwards, because taking a row shifts the later rows up; a forward walk would
    // skip the row after each removed one. takeItem hands the item over to the caller, which
    // deletes it.
    for (int row = list->count() - 1; row >= 0; --row)
        if (list->item(row)->isSelected())
            delete list->takeItem(row);
}

void MailCommand::BtnSendClick(TMailForm &form)
{
    MailMessage message;
    // Each line is one recipient. split keeps empty lines, such as the one after a trailing
    // newline, as empty strings, and these go to the transport as they are.
    message.to = form.EdtTO->toPlainText().split(QLatin1Char('\n'));
    message.cc = form.EdtCC->toPlainText().split(QLatin1Char('\n'));
    message.subject = form.EdtSubject->text();
    message.body = form.EdtMessage->toPlainText();
    message.attachments = form.attachments();

    // Every file is checked before anything reaches the mail program.
    for (const QByteArray &path : message.attachments) {
        // A nonzero result from attachmentProblem names the failure; the first bad file stops the
        // send and its code is shown.
        if (const int problem = attachmentProblem(path)) {
            qCWarning(lcArchive) << "cannot attach" << path << mapiDescription(problem);
            Dialogs::error(mapiErrorText(problem), &form);
            return;
        }
    }

    // The busy cursor covers the blocking hand-over and is restored before any error dialog opens.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const MailResult result = m_transport->send(message);
    QGuiApplication::restoreOverrideCursor();
    switch (result.kind) {
    case MailResult::HandedOver: form.clearFields(); break;
    case MailResult::Failed: Dialogs::error(mapiErrorText(result.code), &form); break;
    case MailResult::NoMailProgram:
        Dialogs::error(QObject::tr("No mail program is set up to take this message.\n"
                                   "Choose your mail program as the default application for e-mail in your "
                                   "desktop's settings (Default Applications), then press Send again."),
                       &form);
        break;
    }
}

} // namespace corvina
