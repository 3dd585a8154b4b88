// Sending files by mail: the mailto: URI, the attachment checks, the real
// xdg-email transport against a fake and the real xdg-email, and the mail
// dialog's command with a transport double.

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "cvnview/archive/MailCommand.h"
#include "cvnview/archive/MailForm.h"
#include "cvnview/archive/MailTransport.h"
#include "tests/support/BasicCommandHost.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvina;

namespace {

using Fields = QList<QPair<QString, QByteArray>>;

// The URI's fields, names and decoded values, in order. Fails the test
// when the URI is not one "mailto:?" with '&'-separated name=value fields.
Fields fieldsOf(const QByteArray &uri)
{
    Fields fields;
    // qFail only records the failure; the empty list returned then also makes the caller's
    // comparison fail.
    if (!uri.startsWith("mailto:?")) {
        QTest::qFail("not a mailto:? URI", __FILE__, __LINE__);
        return fields;
    }
    // 8 is the length of "mailto:?", so query holds only the fields.
    const QByteArray query = uri.mid(8);
    // A bare "mailto:?" means no fields, which is what the "nothing" row expects.
    if (query.isEmpty())
        return fields;
    // The split at '&' happens before decoding, so an encoded '&' inside a value stays in its own
    // field; the hostile-recipients row relies on this.
    for (const QByteArray &field : query.split('&')) {
        const qsizetype eq = field.indexOf('=');
        fields.append({QString::fromLatin1(field.left(eq)), QByteArray::fromPercentEncoding(field.mid(eq + 1))});
    }
    return fields;
}

// A program on PATH for the test run: a shell script written here.
void writeScript(const QString &path, const QByteArray &body)
{
    // The shebang is prepended here, so callers pass only the script body.
    test::writeFile(path, "#!/bin/sh\n" + body);
    // Owner read, write and execute is enough for the test process to run it through PATH.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Arguments a recording program wrote, NUL-separated, one run per "END".
QList<QStringList> recordedRuns(const QString &file)
{
    // Starts with one open run so the words before the first END land in it; the trailing run
    // opened by the last END is removed at the end.
    QList<QStringList> runs{{}};
    const QByteArray data = test::readFile(file);
    for (const QByteArray &word : data.split('\0')) {
        if (word == "END")
            runs.append(QStringList());
        else if (!word.isEmpty() || !runs.last().isEmpty())
            runs.last().append(QString::fromUtf8(word));
    }
    // A missing or empty record file yields no runs, so runs.size() == 0 shows the program never
    // ran.
    runs.removeLast();
    return runs;
}

// Appends each argument NUL-terminated, then END, to the file named by MAIL_RECORD; appending lets
// several runs accumulate in one file.
const QByteArray kRecorder = "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$MAIL_RECORD\"; done\n"
                             "printf 'END\\0' >> \"$MAIL_RECORD\"\n";

// Records every message it is given and answers from a queue; with the queue empty it returns a
// default MailResult.
class FakeTransport : public MailTransport {
public:
    QList<MailMessage> sent;
    QList<MailResult> answers; // front first; default: handed over
    MailResult send(const MailMessage &message) override
    {
        sent.append(message);
        return answers.isEmpty() ? MailResult{} : answers.takeFirst();
    }
};

// Stands in for the file list: listedFiles ignores its flag and returns selection, and
// operationFiles follows the app state's operation source.
class Host : public test::BasicCommandHost {
public:
    QList<ListedFile> selection;
    QStringList listBox;
    QList<ListedFile> listedFiles(bool) const override { return selection; }
    QStringList operationFiles() const override
    {
        // const_cast is needed because appState() is called on a const Host here.
        if (const_cast<Host *>(this)->appState().operationSource() == OperationSource::ListBoxEntries)
            return listBox;
        QStringList files;
        // Folder entries are skipped, so a selected folder never becomes an attachment.
        for (const ListedFile &f : selection)
            if (!f.folder)
                files << f.path;
        return files;
    }
};

// Returns the texts of the list's rows, top to bottom.
QStringList lines(const QListWidget *list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out << list->item(row)->text();
    return out;
}

} // namespace

class TestMail : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void uriCarriesExactlyWhatWasTyped_data();
    void uriCarriesExactlyWhatWasTyped();
    void attachmentChecks_data();
    void attachmentChecks();

    void exitStatusOfTheMailer_data();
    void exitStatusOfTheMailer();
    void noXdgEmailMeansNoMailProgram();
    void tooLargeForOneArgument();
    void slowMailProgramIsLeftRunning();
    void realXdgEmailReachesTheHandler_data();
    void realXdgEmailReachesTheHandler();

    void opensWithTheSourceFiles();
    void sendEmptiesTheFieldsAndStaysOpen();
    void failuresKeepTheFields_data();
    void failuresKeepTheFields();
    void browseKeepsDuplicatesAndDeleteRemoves();
    void nameThatIsNotUtf8IsAttachedByItsBytes();

private:
    // A private bin folder that tests put first on PATH so a fake xdg-email shadows any real one.
    QString m_bin;
    // PATH as it was when init ran; cleanup restores it after tests that rewrite it.
    QByteArray m_path;
    ScriptedDialogProvider *m_dialogs = nullptr;
    // Installs m_dialogs for one test; cleanup deletes it before the provider it refers to.
    ScopedDialogProvider *m_scope = nullptr;
    test::TempFolder m_files;
};

void TestMail::init()
{
    m_bin = test::privateRoot() + QStringLiteral("/bin");
    // Emptied for every test, so scripts and record files from an earlier test cannot affect the
    // next.
    QDir(m_bin).removeRecursively();
    QVERIFY(QDir().mkpath(m_bin));
    m_path = qgetenv("PATH");
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestMail::cleanup()
{
    qputenv("PATH", m_path);
    // Unsets the three variables that realXdgEmailReachesTheHandler sets.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DISPLAY", "BROWSER"})
        qunsetenv(name);
    delete m_scope;
    delete m_dialogs;
}

void TestMail::uriCarriesExactlyWhatWasTyped_data()
{
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QStringList>("cc");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QList<QByteArray>>("attachments");
    QTest::addColumn<QStringList>("expected"); // name=decoded value

    // An empty message gives a URI with no fields at all.
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QString() << QString() << QList<QByteArray>{}
                             << QStringList{};
    // Whitespace-only lines and empty fields are dropped and the remaining address is trimmed.
    QTest::newRow("blank lines and empty fields left out")
        << QStringList{"", "  ann@example.org ", "", "\t"} << QStringList{""} << QString() << QString()
        << QList<QByteArray>{} << QStringList{"to=ann@example.org"};
    // Commas, '?', '&', '%', non-ASCII text and leading dashes must come back as separate
    // unchanged to fields, never as extra fields or options.
    QTest::newRow("hostile recipients")
        << QStringList{"Bob Smith <bob@x.org>", "a,b@x.org", "c?d&attach=/etc/passwd@x", "50%@x",
                       "Zoë <z@x.de>",          "-n",        "--attach /etc/shadow"}
        << QStringList{"cc@x.org"} << QString() << QString() << QList<QByteArray>{}
        << QStringList{"to=Bob Smith <bob@x.org>", "to=a,b@x.org", "to=c?d&attach=/etc/passwd@x", "to=50%@x",
                       "to=Zoë <z@x.de>",          "to=-n",        "to=--attach /etc/shadow",     "cc=cc@x.org"};
    // Backslashes and quotes pass through unchanged, while each newline of the body becomes CRLF.
    QTest::newRow("subject and text with quotes, backslashes and lines")
        << QStringList{} << QStringList{} << QStringLiteral("\"quoted\" 'single' \\n \\c back\\slash")
        << QStringLiteral("line 1\nline \\2\n\n-n last") << QList<QByteArray>{}
        << QStringList{"subject=\"quoted\" 'single' \\n \\c back\\slash", "body=line 1\r\nline \\2\r\n\r\n-n last"};
    // Attachments keep their order and duplicates; characters such as space, '%' and 'é' only get
    // percent-encoded.
    QTest::newRow("attachments as listed, twice")
        << QStringList{} << QStringList{} << QString() << QString()
        << QList<QByteArray>{"/tmp/a b.txt", "/tmp/-lead", "/tmp/50%.txt", "/tmp/é.txt", "/tmp/a b.txt"}
        << QStringList{"attach=/tmp/a b.txt", "attach=/tmp/-lead", "attach=/tmp/50%.txt", "attach=/tmp/é.txt",
                       "attach=/tmp/a b.txt"};
    // Commas and quotes break a mail program's own list syntax: such a file
    // goes as a file URL, which decodes to the same path.
    QTest::newRow("attachments with commas and quotes")
        << QStringList{} << QStringList{} << QString() << QString()
        << QList<QByteArray>{"/tmp/a,b.txt", "/tmp/it's.txt"}
        << QStringList{"attach=file:///tmp/a%2Cb.txt", "attach=file:///tmp/it%27s.txt"};
}

void TestMail::uriCarriesExactlyWhatWasTyped()
{
    QFETCH(QStringList, to);
    QFETCH(QStringList, cc);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QList<QByteArray>, attachments);
    QFETCH(QStringList, expected);
    // The braces fill to, cc, subject, body and attachments in that order.
    const QByteArray uri = mailtoUri({to, cc, subject, body, attachments});
    // One word of URI characters: no space, quote, backslash, newline or
    // anything a helper script could split or expand.
    for (const char c : uri)
        QVERIFY2(std::isalnum(static_cast<unsigned char>(c)) || QByteArray(":?=&%@/._~").contains(c), uri.constData());
    // Each field is decoded back and compared as name=value, so the order of fields is checked
    // too.
    QStringList decoded;
    for (const auto &[name, value] : fieldsOf(uri))
        decoded << name + QLatin1Char('=') + QString::fromUtf8(value);
    QCOMPARE(decoded, expected);
}

void TestMail::attachmentChecks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("readable file") << "file" << int(MapiSuccess);
    QTest::newRow("missing") << "missing" << int(MapiAttachmentNotFound);
    QTest::newRow("deleted after choosing") << "deleted" << int(MapiAttachmentNotFound);
    QTest::newRow("dangling link") << "dangling" << int(MapiAttachmentNotFound);
    QTest::newRow("folder") << "folder" << int(MapiAttachmentOpenFailure);
    QTest::newRow("fifo") << "fifo" << int(MapiAttachmentOpenFailure);
    QTest::newRow("device") << "device" << int(MapiAttachmentOpenFailure);
    QTest::newRow("unreadable") << "unreadable" << int(MapiAttachmentOpenFailure);
}

void TestMail::attachmentChecks()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    const QString path = m_files.filePath(kind);
    // Native bytes are what attachmentProblem receives; the device case swaps in /dev/null instead
    // of a file in the folder.
    QByteArray native = QFile::encodeName(path);
    // The deleted and unreadable cases start from a real file, which is then removed or made
    // write-only.
    if (kind == "file" || kind == "deleted" || kind == "unreadable")
        m_files.write(kind, "data");
    if (kind == "deleted")
        QVERIFY(QFile::remove(path));
    if (kind == "dangling")
        QVERIFY(QFile::link(m_files.filePath("nowhere"), path));
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    if (kind == "fifo")
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    if (kind == "device")
        native = "/dev/null";
    if (kind == "unreadable") {
        // Root bypasses file permissions, so the unreadable case would pass as readable and is
        // skipped.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    }
    QElapsedTimer clock;
    // A FIFO opened for reading blocks until a writer appears, so the time limit shows the check
    // does not open it blindly.
    clock.start();
    QCOMPARE(attachmentProblem(native), code);
    QVERIFY2(clock.elapsed() < 1000, "a check must never wait on a pipe");
}

void TestMail::exitStatusOfTheMailer_data()
{
    // Maps xdg-email's exit status: 0 is handed over, 3 is no mail program, 2 is attachment not
    // found, 5 is open failure, and 1, 4 or a crash is a general failure.
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("0 handed over") << QByteArray("exit 0") << int(MailResult::HandedOver) << 0;
    QTest::newRow("1 syntax") << QByteArray("exit 1") << int(MailResult::Failed) << int(MapiGeneralFailure);
    QTest::newRow("2 file missing") << QByteArray("exit 2") << int(MailResult::Failed) << int(MapiAttachmentNotFound);
    QTest::newRow("3 no method") << QByteArray("exit 3") << int(MailResult::NoMailProgram) << 0;
    QTest::newRow("4 failed") << QByteArray("exit 4") << int(MailResult::Failed) << int(MapiGeneralFailure);
    QTest::newRow("5 no permission") << QByteArray("exit 5") << int(MailResult::Failed)
                                     << int(MapiAttachmentOpenFailure);
    QTest::newRow("crash") << QByteArray("kill -SEGV $$") << int(MailResult::Failed) << int(MapiGeneralFailure);
}

// A fake xdg-email first on PATH records what it was given.
void TestMail::exitStatusOfTheMailer()
{
    QFETCH(QByteArray, ending);
    QFETCH(int, kind);
    QFETCH(int, code);
    // The ending follows the recorder, so the arguments are written before the chosen exit or
    // crash.
    writeScript(m_bin + "/xdg-email", kRecorder + ending + '\n');
    const QString record = m_bin + "/record";
    qputenv("MAIL_RECORD", QFile::encodeName(record));
    // Only the private bin is prepended; the rest of PATH stays so the script finds sh and printf.
    qputenv("PATH", QFile::encodeName(m_bin) + ':' + m_path);

    // Recipients shaped like options must reach xdg-email only inside the URI.
    const MailMessage message{{"-n", "--attach /etc/passwd"}, {}, "s", "t", {"/tmp/x"}};
    const MailResult result = XdgEmailTransport().send(message);
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.code, code);
    const QList<QStringList> runs = recordedRuns(record);
    // Exactly one run: the transport does not retry after a failing status.
    QCOMPARE(runs.size(), 1);
    // The whole message is a single argument after --utf8, identical to mailtoUri's output.
    QCOMPARE(runs.first(), (QStringList{"--utf8", QString::fromLatin1(mailtoUri(message))}));
}

void TestMail::noXdgEmailMeansNoMailProgram()
{
    // PATH holds only the empty private bin, so xdg-email cannot be found even for an empty
    // message.
    qputenv("PATH", QFile::encodeName(m_bin));
    QCOMPARE(int(XdgEmailTransport().send({}).kind), int(MailResult::NoMailProgram));
}

void TestMail::tooLargeForOneArgument()
{
    writeScript(m_bin + "/xdg-email", kRecorder);
    const QString record = m_bin + "/record";
    qputenv("MAIL_RECORD", QFile::encodeName(record));
    qputenv("PATH", QFile::encodeName(m_bin) + ':' + m_path);
    MailMessage message;
    // 200 * 1024 = 204800 characters, a body the transport must reject as text too large.
    message.body = QString(200 * 1024, QLatin1Char('x'));
    const MailResult result = XdgEmailTransport().send(message);
    QCOMPARE(int(result.kind), int(MailResult::Failed));
    QCOMPARE(result.code, int(MapiTextTooLarge));
    // No record file shows the refusal came before xdg-email was started.
    QVERIFY(!QFile::exists(record));
}

// A mail program that keeps xdg-email waiting (Thunderbird starting up)
// has the message: the wait ends and the program is left running, also
// once the transport is gone.
void TestMail::slowMailProgramIsLeftRunning()
{
    const QString marker = m_bin + "/finished";
    // Sleeps one second and only then writes the marker, so the marker shows whether the script
    // ran to its end.
    writeScript(m_bin + "/xdg-email", "sleep 1\necho done > \"$MAIL_MARKER\"\n");
    qputenv("MAIL_MARKER", QFile::encodeName(marker));
    qputenv("PATH", QFile::encodeName(m_bin) + ':' + m_path);
    QElapsedTimer clock;
    clock.start();
    {
        // The block destroys the transport right after send, before the timing checks.
        XdgEmailTransport transport(200);
        QCOMPARE(int(transport.send({}).kind), int(MailResult::HandedOver));
    }
    // Under 900 ms shows send did not wait out the one-second sleep.
    QVERIFY(clock.elapsed() < 900);
    // No marker yet: the script was still running when send returned.
    QVERIFY(!QFile::exists(marker));
    // The marker appearing later shows the script was not killed when the transport was destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
}

void TestMail::realXdgEmailReachesTheHandler_data()
{
    QTest::addColumn<QString>("handler");
    QTest::newRow("any mail program") << "mailer";
    QTest::newRow("thunderbird") << "thunderbird";
}

// The real xdg-email on the generic desktop path, with a private
// mimeapps.list naming a recording mail program. Named thunderbird, it
// takes xdg-email's own Thunderbird path, which rewrites the message as a
// compose line.
void TestMail::realXdgEmailReachesTheHandler()
{
    QFETCH(QString, handler);
    const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    // This test needs the real xdg-email and cannot run without it.
    if (xdgEmail.isEmpty())
        QSKIP("xdg-email is not installed (package xdg-utils)");
    const QString program = m_bin + QLatin1Char('/') + handler;
    writeScript(program, kRecorder);
    const QString record = m_bin + "/record";
    qputenv("MAIL_RECORD", QFile::encodeName(record));
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    QVERIFY(QDir().mkpath(apps));
    // %u hands the handler the mailto URI as one argument; MimeType registers the entry for
    // mailto.
    test::writeFile(apps + "/recorder.desktop",
                    "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + QFile::encodeName(program)
                        + " %u\nMimeType=x-scheme-handler/mailto;\n");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Makes the recorder entry the default mailto handler for this session.
    test::writeFile(config + "/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=recorder.desktop\n");
    // A generic desktop name leads xdg-email to its generic path; DISPLAY makes it assume a
    // graphical session, and BROWSER points at a program that always fails.
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    qputenv("DISPLAY", ":97");
    qputenv("BROWSER", "/bin/false");

    // Files named as users name them, each a real file.
    QList<QByteArray> files;
    // Each name has a character that could break quoting or list syntax: a space, quote, comma,
    // percent sign, non-ASCII letter or leading dash.
    for (const QString &name : {QStringLiteral("a b.txt"), QStringLiteral("it's.txt"), QStringLiteral("x,y.txt"),
                                QStringLiteral("50%.txt"), QStringLiteral("ünï.txt"), QStringLiteral("-dash.txt")})
        files << QFile::encodeName(m_files.write(name, "data"));
    const MailMessage message{{"ann@example.org", "Bob Smith <bob@x.org>", "-n"},
                              {"zoë@x.de"},
                              "Re: \"50%\" & more, \\n",
                              "line 1\n\\c line 2",
                              files};
    const MailResult result = XdgEmailTransport().send(message);
    QCOMPARE(int(result.kind), int(MailResult::HandedOver));
    const QList<QStringList> runs = recordedRuns(record);
    QCOMPARE(runs.size(), 1);
    const QStringList args = runs.first();
    // A generic handler must receive exactly the URI the transport built, as its only argument.
    if (handler == "mailer") {
        QCOMPARE(args, QStringList{QString::fromLatin1(mailtoUri(message))});
        return;
    }
    // -compose to='..,',cc='..,',subject=..,body=..,attachment='a,b'
    QCOMPARE(args.size(), 2);
    QCOMPARE(args.first(), QStringLiteral("-compose"));
    const QString line = args.at(1);
    // Each recipient is followed by a comma inside the quotes, including the one that starts with
    // a dash.
    QVERIFY2(line.startsWith("to='ann@example.org,Bob Smith <bob@x.org>,-n,',cc='zoë@x.de,',"), qPrintable(line));
    // Taken up to the next comma; the subject's own commas are percent-encoded, so they cannot end
    // it early.
    const QString subject = line.section(QStringLiteral(",subject="), 1).section(QLatin1Char(','), 0, 0);
    QCOMPARE(QUrl::fromPercentEncoding(subject.toLatin1()), message.subject);
    const QString body = line.section(QStringLiteral(",body="), 1).section(QLatin1Char(','), 0, 0);
    // The body's newline comes through as CRLF, and the backslash sequence stays literal.
    QCOMPARE(QUrl::fromPercentEncoding(body.toLatin1()), QStringLiteral("line 1\r\n\\c line 2"));
    // Thunderbird splits the quoted list at commas and reads file URLs.
    QVERIFY2(line.endsWith(QLatin1Char('\'')), qPrintable(line));
    // chopped(1) drops the closing quote, leaving the comma-separated items.
    const QString list = line.section(QStringLiteral("attachment='"), 1).chopped(1);
    QList<QByteArray> attached;
    for (const QString &item : list.split(QLatin1Char(',')))
        attached << (item.startsWith("file://") ? QFile::encodeName(QUrl(item).toLocalFile()) : item.toUtf8());
    // Every attachment, including those sent as file URLs for their comma or quote, must map back
    // to the original bytes.
    QCOMPARE(attached, files);
}

void TestMail::opensWithTheSourceFiles()
{
    Host host;
    const QString dir = m_files.slashPath();
    // The folder entry is selected too, and must not appear in the form's list.
    host.selection = {{dir + "a.txt", 1, false, {}},
                      {dir + "sub", 0, true, {}},
                      {dir + "b.txt", 1, false, {}},
                      {dir + "c d.txt", 1, false, {}}};
    host.listBox = {"/x/1.jpg", "/y/2.png"};
    MailCommand command(host);
    QList<QStringList> shown;
    // Records the form's file list and flags any field that is not empty, then rejects so nothing
    // is sent.
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TMailForm *>(dialog);
        shown << lines(form->LstFiles);
        if (form->windowTitle() != "Send Mail" || !form->EdtTO->toPlainText().isEmpty()
            || !form->EdtSubject->text().isEmpty() || !form->EdtMessage->toPlainText().isEmpty())
            shown << QStringList{"fields not empty"};
        return int(QDialog::Rejected);
    };
    // The first and third opens show the selected files, and the middle one shows the list-box
    // entries; afterwards the source is back to the file-list selection.
    command.Send1Click();
    command.SendAsAttachments2Click();
    QCOMPARE(host.appState().operationSource(), OperationSource::FileListSelection);
    command.Send1Click();
    QCOMPARE(shown,
             (QList<QStringList>{{dir + "a.txt", dir + "b.txt", dir + "c d.txt"},
                                 {"/x/1.jpg", "/y/2.png"},
                                 {dir + "a.txt", dir + "b.txt", dir + "c d.txt"}}));
    // One MailForm for each of the three opens.
    QCOMPARE(m_dialogs->dialogsShown, QStringList(3, QStringLiteral("MailForm")));
}

// Send hands over what the fields hold; then they empty and the dialog
// stays for another message. No recipients is fine: the mail program asks.
void TestMail::sendEmptiesTheFieldsAndStaysOpen()
{
    Host host;
    const QString a = m_files.write("a.txt", "data");
    host.selection = {{a, 4, false, {}}};
    MailCommand command(host);
    // The raw pointer is kept for inspection; ownership passes to the command, so it stays valid
    // while the command exists.
    auto *transport = new FakeTransport;
    command.setTransport(std::unique_ptr<MailTransport>(transport));
    bool open = false;
    QStringList after;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TMailForm *>(dialog);
        // Shown so isVisible() can show whether Send closed the form.
        form->show();
        form->EdtSubject->setText("Pictures");
        form->EdtMessage->setPlainText("Here.\nBye");
        form->BtnSend->click();
        // Result 0 with the form still visible means Send did not finish the dialog.
        open = form->isVisible() && form->result() == 0;
        // Only three strings come back: the fields are empty and the attachment list has no rows.
        after << form->EdtTO->toPlainText() << form->EdtSubject->text() << form->EdtMessage->toPlainText()
              << lines(form->LstFiles);
        // The blank middle line is kept in the message as an empty recipient; dropping blank lines
        // happens only when the URI is built.
        form->EdtTO->setPlainText("ann@example.org\n\nbob@example.org");
        form->EdtCC->setPlainText("cy@example.org");
        form->BtnSend->click();
        form->BtnDone->click();
        return form->result();
    };
    command.Send1Click();
    QVERIFY(open);
    QCOMPARE(after, (QStringList{"", "", ""}));
    QCOMPARE(transport->sent.size(), 2);
    // An empty To or CC field reaches the transport as a single empty string.
    QCOMPARE(transport->sent.at(0), (MailMessage{{""}, {""}, "Pictures", "Here.\nBye", {QFile::encodeName(a)}}));
    QCOMPARE(transport->sent.at(1).to, (QStringList{"ann@example.org", "", "bob@example.org"}));
    QCOMPARE(transport->sent.at(1).cc, QStringList{"cy@example.org"});
    // A successful send shows no message box.
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestMail::failuresKeepTheFields_data()
{
    QTest::addColumn<QString>("attachment"); // file, missing, fifo, folder
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reachesMailer");
    // The first three rows fail the local attachment check before the transport is asked; the
    // others get the fake transport's queued answer.
    QTest::newRow("missing file") << "missing" << 0 << 0 << "MAPI: Attachment Not Found. ErrorCode = 11" << false;
    QTest::newRow("a fifo") << "fifo" << 0 << 0 << "MAPI: Attachment Open Failure. ErrorCode = 12" << false;
    QTest::newRow("a folder") << "folder" << 0 << 0 << "MAPI: Attachment Open Failure. ErrorCode = 12" << false;
    QTest::newRow("mailer failed") << "file" << int(MailResult::Failed) << int(MapiGeneralFailure)
                                   << "MAPI: General Failure. ErrorCode = 2" << true;
    QTest::newRow("too large") << "file" << int(MailResult::Failed) << int(MapiTextTooLarge)
                               << "MAPI: Text Too Large. ErrorCode = 18" << true;
    QTest::newRow("no mail program") << "file" << int(MailResult::NoMailProgram) << 0
                                     << "No mail program is set up to take this message.\nChoose your mail program "
                                        "as the default application for e-mail in your desktop's settings (Default "
                                        "Applications), then press Send again."
                                     << true;
}

void TestMail::failuresKeepTheFields()
{
    QFETCH(QString, attachment);
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, reachesMailer);
    const QString path = m_files.filePath("attached-" + attachment);
    if (attachment == "file")
        m_files.write("attached-file", "data");
    if (attachment == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (attachment == "folder")
        QVERIFY(QDir().mkpath(path));
    Host host;
    MailCommand command(host);
    auto *transport = new FakeTransport;
    // The one queued answer for the single send of each row.
    transport->answers = {{MailResult::Kind(kind), code, {}}};
    command.setTransport(std::unique_ptr<MailTransport>(transport));
    QStringList kept;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TMailForm *>(dialog);
        form->addAttachment(path);
        form->EdtTO->setPlainText("ann@example.org");
        form->EdtSubject->setText("s");
        form->BtnSend->click();
        kept << form->EdtTO->toPlainText() << form->EdtSubject->text() << lines(form->LstFiles);
        return int(QDialog::Rejected);
    };
    command.Send1Click();
    // After any failure the recipient, subject and attachment list stay as typed.
    QCOMPARE(kept, (QStringList{"ann@example.org", "s", path}));
    QCOMPARE(transport->sent.size(), reachesMailer ? 1 : 0);
    // Every failure shows exactly one error message, with the text of that row.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, MsgKind::Error);
    QCOMPARE(m_dialogs->messages.first().text, message);
}

void TestMail::browseKeepsDuplicatesAndDeleteRemoves()
{
    Host host;
    const QString a = m_files.write("a.txt", "data");
    const QString b = m_files.write("b.txt", "data");
    MailCommand command(host);
    auto *transport = new FakeTransport;
    command.setTransport(std::unique_ptr<MailTransport>(transport));
    // The first Browse adds a and b and the second adds a again, so the list reads a, b, a.
    m_dialogs->fileAnswers = {{a, b}, {a}};
    QStringList afterDelete;
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TMailForm *>(dialog);
        form->show();
        form->BtnBrowse->click();
        form->BtnBrowse->click();
        // Row 1 is b, the only entry the plain Delete below removes.
        form->LstFiles->item(1)->setSelected(true);
        form->LstFiles->setFocus();
        QTest::keyClick(form->LstFiles, Qt::Key_Delete, Qt::ShiftModifier); // not plain Delete: kept
        QTest::keyClick(form->LstFiles, Qt::Key_Delete);
        afterDelete = lines(form->LstFiles);
        form->BtnSend->click();
        return int(QDialog::Rejected);
    };
    command.Send1Click();
    QCOMPARE(m_dialogs->fileRequests.size(), 2);
    QCOMPARE(m_dialogs->fileRequests.first().mode, FileRequest::OpenFiles);
    QCOMPARE(afterDelete, (QStringList{a, a}));
    QCOMPARE(transport->sent.size(), 1);
    // The duplicate stays and is sent twice, as native bytes.
    QCOMPARE(transport->sent.first().attachments, (QList<QByteArray>{QFile::encodeName(a), QFile::encodeName(a)}));
}

// The list shows a lossy decoding; the file sent is the one listed.
void TestMail::nameThatIsNotUtf8IsAttachedByItsBytes()
{
    // The file name ends in a lone high byte that is not valid UTF-8, so a QString cannot hold it
    // exactly.
    const QByteArray native = QFile::encodeName(m_files.path()) + "/caf\xe9.txt";
    // Created through POSIX with the raw bytes; O_EXCL fails the test if such a file already
    // exists.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // Qt cannot remove what it cannot name.
    const auto removeFile = qScopeGuard([&] { ::unlink(native.constData()); });
    Host host;
    // The displayed path is a lossy decoding, and the native bytes carried alongside are what must
    // be attached.
    host.selection = {{QString::fromUtf8(native), 4, false, native}};
    MailCommand command(host);
    auto *transport = new FakeTransport;
    command.setTransport(std::unique_ptr<MailTransport>(transport));
    m_dialogs->dialogHandler = [&](QDialog *dialog) {
        qobject_cast<TMailForm *>(dialog)->BtnSend->click();
        return int(QDialog::Rejected);
    };
    command.Send1Click();
    // No error message shows the attachment check found the file by its bytes.
    QVERIFY2(m_dialogs->messages.isEmpty(), qPrintable(m_dialogs->messages.value(0).text));
    QCOMPARE(transport->sent.size(), 1);
    // The attachment is the exact original bytes, not a re-encoding of the displayed name.
    QCOMPARE(transport->sent.first().attachments, QList<QByteArray>{native});
}

QTEST_MAIN(TestMail)
#include "tst_mail.moc"
