#pragma once
// Handing a message to the user's own mail program, which shows it for
// review before it goes out. Failures come back as the Simple MAPI codes the
// mail dialog reports. The transport is an interface so the dialog's command
// can be tested without a mail program.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvina {

struct MailMessage {
    QStringList to; // one recipient line each
    QStringList cc;
    QString subject;
    QString body;
    QList<QByteArray> attachments; // the files' own path bytes

    bool operator==(const MailMessage &) const = default;
};

// Simple MAPI result codes used here.
enum MapiCode : int {
    MapiSuccess = 0,
    MapiGeneralFailure = 2,
    MapiAttachmentNotFound = 11,
    MapiAttachmentOpenFailure = 12,
    MapiTextTooLarge = 18,
};

struct MailResult {
    enum Kind {
        HandedOver, // the mail program has the message
        Failed, // code holds the Simple MAPI code
        NoMailProgram, // nothing on this desktop can take a message
    } kind = HandedOver;
    int code = MapiSuccess;
    QString detail; // for the log

    static MailResult failed(int code, const QString &detail = {}) { return {Failed, code, detail}; }
};

class MailTransport {
public:
    virtual ~MailTransport() = default;
    virtual MailResult send(const MailMessage &message) = 0;
};

// The description of a Simple MAPI code; empty for codes it does not know.
QString mapiDescription(int code);
// "MAPI: General Failure. ErrorCode = 2"
QString mapiErrorText(int code);

// Why an attachment cannot be sent: MapiAttachmentNotFound when nothing is
// there, MapiAttachmentOpenFailure for a folder, a device, a pipe or a file
// that cannot be read; MapiSuccess for a readable file.
int attachmentProblem(const QByteArray &path);

// One mailto: URI (RFC 6068) carrying the whole message: a "to" and "cc"
// field per non-blank recipient line, subject and body when not empty (line
// ends as CRLF), one "attach" per file. Every value is percent-encoded, so
// nothing in it can act as a separator or an option.
QByteArray mailtoUri(const MailMessage &message);

// The real transport: runs `xdg-email --utf8 URI` directly (no shell) and
// maps its exit status. A mail program that is still starting after
// handOverMs keeps running on its own and the message counts as handed
// over; it is never stopped by us.
class XdgEmailTransport : public MailTransport {
public:
    explicit XdgEmailTransport(int handOverMs = 4000);
    MailResult send(const MailMessage &message) override;

private:
    int m_handOverMs;
};

} // namespace corvina
