/*
 * Builds the "Compress To ZIP" dialog, restores its stored choices and runs one compression when
 * Start is pressed. Start validates the archive name, turns the fields into a ZipAddRequest with
 * makeRequest, then runEngine runs the engine on a QThread while a nested event loop keeps the
 * dialog live. RunEvents sits between the two threads: worker callbacks store the latest progress
 * under a mutex and post at most one queued showProgress at a time, and an open Abort question
 * holds the worker at its next abort poll. While m_running is set, done, reject and closeEvent
 * refuse to close; any other close writes the settings.
 */
#include "cvnview/archive/ZIPForm.h"

#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/Icons.h"
#include "common/Paths.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/archive/ZipCompressCommand.h"
#include "cvnview/archive/ZipResultBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

namespace corvina {

namespace {

// Registry key that holds the dialog's stored values; readSettings reads it and writeSettings
// writes it.
QString zipKey()
{
    return settingsKey(QStringLiteral("\\ZIP"));
}

// Blanks and control characters off both ends.
QString trimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Any code unit at or below 0x20 counts, so spaces, tabs and newlines go from the ends while
    // inner ones stay: "  out.zip\n" gives "out.zip".
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

QString plain(const QString &caption)
{
    // Drops mnemonic ampersands so an accessible name reads as plain text: "Co&mment" gives
    // "Comment".
    return QString(caption).remove(QLatin1Char('&'));
}

QCheckBox *option(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    // The object name doubles as the registry value name in readSettings and writeSettings, so
    // renaming a box changes where its state is stored.
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(caption);
    return box;
}

QLabel *label(QWidget *parent, const QString &caption, QWidget *buddy)
{
    auto *l = new QLabel(caption, parent);
    // The buddy lets the caption's mnemonic move focus to the field, and the field gets the
    // caption without '&' as its accessible name.
    l->setBuddy(buddy);
    buddy->setAccessibleName(plain(caption));
    return l;
}

} // namespace

// Called by the engine on the worker thread. Progress and the file at work
// are handed to the dialog coalesced (one posted update at a time); the
// worker waits at its next abort poll while the Abort question is open.
class TZIPForm::RunEvents : public ZipEvents {
public:
    explicit RunEvents(TZIPForm *form)
        : m_form(form)
    {
    }

    void globalStatus(int percent, int processed) override
    {
        {
            const std::lock_guard lock(m_mutex);
            // Only the newest values are kept; updates that arrive before the dialog runs
            // showProgress overwrite each other.
            m_percent = percent;
            m_processed = processed;
        }
        post();
    }
    void status(const QString &path) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_name = nameOf(path);
        }
        post();
    }
    // Counted in an atomic, so the worker needs no lock and the UI thread reads it through
    // skipped().
    void skipping(const QString &, ZipSkipReason) override { ++m_skipped; }
    bool abortRequested() override
    {
        std::unique_lock lock(m_mutex);
        // While the Abort question is open, the worker blocks here until endQuestion clears
        // m_asking. Once the question is answered, the answer is returned: a No lets the engine go
        // on.
        m_asked.wait(lock, [this] { return !m_asking; });
        return m_abort;
    }

    // UI thread.
    void beginQuestion()
    {
        const std::lock_guard lock(m_mutex);
        m_asking = true;
    }
    void endQuestion(bool abort)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_asking = false;
            // A No never clears an earlier Yes, so once abort is chosen every later poll returns
            // true.
            m_abort = m_abort || abort;
        }
        // The notification is sent after the lock is released, so the woken worker can take the
        // mutex at once.
        m_asked.notify_all();
    }
    struct Shown {
        int percent = 0;
        int processed = 0;
        QString name;
    };
    Shown take()
    {
        const std::lock_guard lock(m_mutex);
        // Clearing the flag lets the worker's next update post a fresh showProgress.
        m_pending = false;
        return {m_percent, m_processed, m_name};
    }
    int skipped() const { return m_skipped; }

private:
    void post()
    {
        {
            const std::lock_guard lock(m_mutex);
            // Only the first update after a take posts. If fifty globalStatus calls come before
            // the UI thread runs, one queued showProgress shows the latest of them.
            if (m_pending)
                return;
            m_pending = true;
        }
        // The form is the context object, so the lambda runs on the form's thread and not on the
        // worker.
        QMetaObject::invokeMethod(
            m_form, [form = m_form] { form->showProgress(); }, Qt::QueuedConnection);
    }

    TZIPForm *m_form;
    std::mutex m_mutex;
    std::condition_variable m_asked;
    // True while the Abort question is open; abortRequested waits on m_asked while it holds.
    bool m_asking = false;
    bool m_abort = false;
    // True from a post until the next take, so at most one showProgress is queued at a time.
    bool m_pending = false;
    int m_percent = 0;
    int m_processed = 0;
    QString m_name;
    std::atomic<int> m_skipped{0};
};

TZIPForm::TZIPForm(ZipEngine &engine, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("ZIPForm"));
    setWindowTitle(QStringLiteral("Compress To ZIP"));
    setAccessibleName(windowTitle());
    setProperty("helpContext", HelpContext);

    // Made in tab order.
    BaseDir = new QLineEdit(this);
    BaseDir->setObjectName(QStringLiteral("BaseDir"));
    BaseDirLabel = label(this, QStringLiteral("Base &directory"), BaseDir);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(actionIcon(QStringLiteral("folder-open"), QStyle::SP_DirOpenIcon));
    SpeedButton1->setToolTip(QStringLiteral("Browse for folder (F3)"));
    SpeedButton1->setAccessibleName(QStringLiteral("Browse for base directory"));
    // Both tool buttons stay out of the tab order; F3 in their fields reaches them through
    // eventFilter.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    Filename = new QLineEdit(this);
    Filename->setObjectName(QStringLiteral("Filename"));
    FilenameLabel = label(this, QStringLiteral("&ZIP file name"), Filename);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setIcon(actionIcon(QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton));
    SpeedButton2->setToolTip(QStringLiteral("Choose the ZIP file (F3)"));
    SpeedButton2->setAccessibleName(QStringLiteral("Choose the ZIP file"));
    SpeedButton2->setFocusPolicy(Qt::NoFocus);

    Action = new QComboBox(this);
    Action->setObjectName(QStringLiteral("Action"));
    Action->addItems({QStringLiteral("Add (and replace) files"), QStringLiteral("Update (and add) files"),
                      QStringLiteral("Freshen existing files")});
    auto *actionLabel = label(this, QStringLiteral("&Action"), Action);
    Compression = new QComboBox(this);
    Compression->setObjectName(QStringLiteral("Compression"));
    Compression->addItems({QStringLiteral("Normal"), QStringLiteral("Maximum (slowest)"), QStringLiteral("Fast"),
                           QStringLiteral("Super fast"), QStringLiteral("None")});
    auto *compressionLabel = label(this, QStringLiteral("&Compression"), Compression);

    Comment = new QLineEdit(this);
    Comment->setObjectName(QStringLiteral("Comment"));
    auto *commentLabel = label(this, QStringLiteral("Co&mment"), Comment);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    // Longer passwords cannot be typed; makeRequest passes the text on as it is.
    Password->setMaxLength(80);
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    QFont bold = Password->font();
    bold.setBold(true);
    Password->setFont(bold);
    auto *passwordLabel = label(this, QStringLiteral("&Password"), Password);

    GroupBox1 = new QGroupBox(QStringLiteral("&Options"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    SpanDisks = option(GroupBox1, "SpanDisks", QStringLiteral("Span multiple disks"));
    ClearDisks = option(GroupBox1, "ClearDisks", QStringLiteral("Clear disk before adding files"));
    RecurseFolders = option(GroupBox1, "RecurseFolders", QStringLiteral("Recurse folders"));
    MoveFiles = option(GroupBox1, "MoveFiles", QStringLiteral("Move files"));
    IncludeDirEntries = option(GroupBox1, "IncludeDirEntries", QStringLiteral("Include directory entries"));
    IncludeVolume = option(GroupBox1, "IncludeVolume", QStringLiteral("Include volume label"));
    IncludeHidden = option(GroupBox1, "IncludeHidden", QStringLiteral("Include hidden files"));
    auto *options = new QVBoxLayout(GroupBox1);
    for (QCheckBox *box :
         {SpanDisks, ClearDisks, RecurseFolders, MoveFiles, IncludeDirEntries, IncludeVolume, IncludeHidden})
        options->addWidget(box);
    options->addStretch();

    BitBtn1 = new QPushButton(QStringLiteral("&Start"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAccessibleName(QStringLiteral("Start"));
    // Enter in any field presses Start.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAccessibleName(QStringLiteral("Cancel"));
    AbortBtn = new QPushButton(actionIcon(QStringLiteral("process-stop"), QStyle::SP_BrowserStop),
                               QStringLiteral("Abort"), this);
    AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    AbortBtn->setAccessibleName(QStringLiteral("Abort"));

    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusBar1->setSizeGripEnabled(false);
    StatPane1 = new QLabel(RzStatusBar1);
    StatPane1->setObjectName(QStringLiteral("StatPane1"));
    StatPane1->setAccessibleName(QStringLiteral("File being processed"));
    StatPane1->setMinimumWidth(120);
    ProgressBar1 = new QProgressBar(RzStatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedWidth(180);
    RzStatusBar1->addWidget(StatPane1, 1);
    RzStatusBar1->addPermanentWidget(ProgressBar1);

    // Fields on the left, the options beside them, the buttons below.
    auto *fields = new QGridLayout;
    fields->addWidget(BaseDirLabel, 0, 0, 1, 2);
    auto *baseRow = new QHBoxLayout;
    baseRow->addWidget(BaseDir, 1);
    baseRow->addWidget(SpeedButton1);
    fields->addLayout(baseRow, 1, 0, 1, 2);
    fields->addWidget(FilenameLabel, 2, 0, 1, 2);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(Filename, 1);
    nameRow->addWidget(SpeedButton2);
    fields->addLayout(nameRow, 3, 0, 1, 2);
    fields->addWidget(actionLabel, 4, 0);
    fields->addWidget(compressionLabel, 4, 1);
    fields->addWidget(Action, 5, 0);
    fields->addWidget(Compression, 5, 1);
    fields->addWidget(commentLabel, 6, 0, 1, 2);
    fields->addWidget(Comment, 7, 0, 1, 2);
    fields->addWidget(passwordLabel, 8, 0, 1, 2);
    fields->addWidget(Password, 9, 0, 1, 2);
    fields->setRowStretch(10, 1);
    BaseDir->setMinimumWidth(300);

    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(GroupBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(AbortBtn);
    auto *body = new QVBoxLayout;
    body->addLayout(top);
    body->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *padded = new QWidget(this);
    padded->setLayout(body);
    outer->addWidget(padded);
    outer->addWidget(RzStatusBar1);
    // Fixes the dialog at its layout's size hint, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Start can show boxes and store values: guarded like any user action.
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(AbortBtn, &QPushButton::clicked, this, [this] { AbortBtnClick(); });
    connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connectGuarded(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    // Both fields are watched for F3, which opens their browse dialogs.
    BaseDir->installEventFilter(this);
    Filename->installEventFilter(this);

    StatPane1->clear();
    ProgressBar1->setValue(0);
    // Before any run, Start and Cancel are enabled and Abort is disabled.
    setRunning(false);
    Action->setCurrentIndex(0);
    Compression->setCurrentIndex(0);
    // readSettings sets both combo boxes and every check box, so the stored values replace these
    // defaults.
    RecurseFolders->setChecked(true);
    readSettings();
}

TZIPForm::~TZIPForm() = default;

void TZIPForm::readSettings()
{
    TRegistry reg;
    reg.OpenKey(zipKey(), false);
    Filename->setText(reg.ReadString(QStringLiteral("Filename")));
    auto index = [&reg](QComboBox *box, const char *name) {
        const int i = reg.ReadInteger(QLatin1String(name));
        // A stored index outside the list falls back to the first item. For example, Compression
        // stored as 7 with five items shows "Normal".
        box->setCurrentIndex(i >= 0 && i < box->count() ? i : 0);
    };
    index(Action, "Action");
    index(Compression, "Compression");
    // Each box is read under its object name, the same name that writeSettings stores.
    for (QCheckBox *box :
         {SpanDisks, ClearDisks, RecurseFolders, MoveFiles, IncludeDirEntries, IncludeVolume, IncludeHidden})
        box->setChecked(reg.ReadBool(box->objectName()));
}

void TZIPForm::writeSettings() const
{
    RegistryBatch batch(RegRoot::CurrentUser, zipKey());
    batch.writeString(QStringLiteral("Filename"), Filename->text());
    batch.writeInteger(QStringLiteral("Action"), Action->currentIndex());
    batch.writeInteger(QStringLiteral("Compression"), Compression->currentIndex());
    for (QCheckBox *box :
         {SpanDisks, ClearDisks, RecurseFolders, MoveFiles, IncludeDirEntries, IncludeVolume, IncludeHidden})
        batch.writeBool(box->objectName(), box->isChecked());
    // The values are written together by commit.
    batch.commit();
}

void TZIPForm::done(int result)
{
    // Start and Cancel are off during a run; Escape and the close box too.
    if (m_running)
        return;
    // Reached on both accept and reject, so the choices are saved whether the dialog was started
    // or cancelled.
    runGuarded([this] { writeSettings(); });
    QDialog::done(result);
}

void TZIPForm::reject()
{
    // Escape and Cancel both come here; while the engine runs they do nothing.
    if (!m_running)
        QDialog::reject();
}

void TZIPForm::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The title-bar close box is ignored during a run.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TZIPForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

bool TZIPForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only plain F3 is taken; F3 with a modifier goes on to the field unchanged.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        if (watched == Filename) {
            runGuarded([this] { SpeedButton2Click(); });
            // Returning true consumes the key so the field never sees it.
            return true;
        }
        if (watched == BaseDir) {
            runGuarded([this] { SpeedButton1Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TZIPForm::setRunning(bool running)
{
    m_running = running;
    BitBtn1->setEnabled(!running);
    BitBtn2->setEnabled(!running);
    // Abort is enabled only while a run is in progress, the opposite of Start and Cancel.
    AbortBtn->setEnabled(running);
}

ZipAddRequest TZIPForm::makeRequest() const
{
    // Relative names resolve against the file list's folder, or the process's current folder when
    // none is set.
    const QDir here(m_currentFolder.isEmpty() ? QDir::currentPath() : m_currentFolder);
    ZipAddRequest request;
    // For example, folder "/home/u/pics" and Filename "out" give "out.zip" and then
    // "/home/u/pics/out.zip". An absolute name keeps its own folder.
    request.archive = QDir::cleanPath(here.absoluteFilePath(zipArchiveName(trimControls(Filename->text()))));
    const QString base = trimControls(BaseDir->text());
    // An empty base directory means the folder itself; a relative one is taken inside it.
    request.baseDir = QDir::cleanPath(base.isEmpty() ? here.absolutePath() : here.absoluteFilePath(base));
    // Sources lying directly in the base directory are reduced to bare names; files holds the same
    // list decoded for display.
    request.nativeFiles = zipFilesToProcess(m_sources, request.baseDir);
    for (const QByteArray &file : request.nativeFiles)
        request.files.push_back(QFile::decodeName(file));
    request.mode = zipAddMode(Action->currentIndex());
    request.level = zipCompressionLevel(Compression->currentIndex());
    request.password = Password->text();
    request.comment = Comment->text();
    request.recurse = RecurseFolders->isChecked();
    request.includeHidden = IncludeHidden->isChecked();
    request.includeDirEntries = IncludeDirEntries->isChecked();
    request.moveFiles = MoveFiles->isChecked();
    request.spanDisks = SpanDisks->isChecked();
    return request;
}

void TZIPForm::BitBtn1Click()
{
    if (m_running)
        return;
    // A name made only of blanks or control characters counts as empty.
    if (trimControls(Filename->text()).isEmpty()) {
        Dialogs::error(QStringLiteral("No ZIP file name specified!"), this);
        return;
    }
    // No spanned sets are written: a spanning run always adds.
    if (SpanDisks->isChecked())
        Action->setCurrentIndex(0);
    // Kept in m_request, so the caller can still read it through lastRequest after the dialog
    // closes.
    m_request = makeRequest();
    m_processed = m_skipped = 0;
    StatPane1->clear();
    ProgressBar1->setValue(0);
    setRunning(true);
    // Returns only after the worker has finished. Progress and Abort clicks are handled meanwhile
    // by its event loop.
    runEngine();
    // Shows the final state at once instead of waiting for a queued update that may still be
    // pending.
    showProgress();
    // Takes the processed count from the last globalStatus the engine sent and clears the pending
    // flag.
    m_processed = m_events->take().processed;
    m_skipped = m_events->skipped();
    // runEngine has always set m_lastRun by this point, including when the engine threw.
    ShowZipResult(QStringLiteral("Compression"), m_lastRun->code, m_processed, m_skipped, this);
    setRunning(false);
    // m_running is already false, so done writes the settings and the dialog closes.
    accept();
}

void TZIPForm::runEngine()
{
    // Each run gets a fresh RunEvents, so no abort answer or counts carry over from an earlier
    // run.
    m_events = std::make_unique<RunEvents>(this);
    ZipRunResult result;
    ZipEngine &engine = m_engine;
    const ZipAddRequest &request = m_request;
    RunEvents &events = *m_events;
    // The lambda captures locals by reference; this is sound only because this function does not
    // return before worker->wait().
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            result = engine.add(request, events);
        } catch (const std::bad_alloc &) {
            result = {};
            result.code = ZipResult::NoMemory;
        } catch (...) {
            result = {};
            result.code = ZipResult::Internal;
        }
    }));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Runs until the thread's finished signal quits it, handling UI events such as progress posts
    // and Abort clicks in the meantime.
    loop.exec();
    // Makes sure the thread has fully stopped before the QThread is destroyed and the captured
    // locals go out of scope.
    worker->wait();
    m_lastRun = result;
}

void TZIPForm::showProgress()
{
    // Without a run there is nothing to show.
    if (!m_events)
        return;
    const RunEvents::Shown shown = m_events->take();
    // The percent is clamped into the bar's 0 to 100 range; for example, 104 shows as 100.
    ProgressBar1->setValue(qBound(0, shown.percent, 100));
    StatPane1->setText(shown.name);
    m_processed = shown.processed;
}

void TZIPForm::AbortBtnClick()
{
    if (!m_running || !m_events)
        return;
    // The worker is held at its next poll before the modal question opens, so the engine cannot go
    // on while the user decides.
    m_events->beginQuestion();
    const bool abort = Dialogs::confirm(QStringLiteral("Abort compressing?"), this);
    // Releases the worker whatever the answer is; only Yes makes its polls return true.
    m_events->endQuestion(abort);
}

void TZIPForm::BitBtn2Click()
{
    // Goes through reject, which does nothing during a run.
    reject();
}

void TZIPForm::SpeedButton1Click()
{
    const QString current = trimControls(BaseDir->text());
    // The browser starts at the current text only when that text names an existing folder.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const QString folder = Dialogs::folder(QStringLiteral("Please select base directory"), start, this);
    if (!folder.isEmpty())
        BaseDir->setText(folder);
}

void TZIPForm::SpeedButton2Click()
{
    const QString current = trimControls(Filename->text());
    // With no file name yet, the save dialog starts in the base directory.
    const QString start = current.isEmpty() ? trimControls(BaseDir->text()) : current;
    const QString name =
        Dialogs::saveFile(QString(), start, QStringLiteral("ZIP files (*.zip);;All files (*)"), nullptr, this);
    if (!name.isEmpty())
        Filename->setText(name);
}

} // namespace corvina
