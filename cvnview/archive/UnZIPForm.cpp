/*
 * Builds the ZIP extraction dialog and loads its choices from the ZIP settings key. Start hands
 * the field values to the UnZipStart member, which drives the run and reports back through the
 * form's UnZipView overrides for the running state, progress and the current file name. While a
 * run is going on, done, reject and the close button are refused, so only Abort can end it. Each
 * close that goes through writes the settings again. setSelection fixes the archive name for
 * extractions started from an archive listing.
 */
#include "cvnview/archive/UnZIPForm.h"

#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "common/Settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvina {

namespace {

QString zipKey()
{
    return settingsKey(QStringLiteral("\\ZIP"));
}

QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(caption);
    return c;
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &accessible)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(accessible);
    return e;
}

// Uses a themed icon, falling back to "..." text when the theme has none; the tool button takes no
// focus, and F3 in a field reaches it through eventFilter.
QToolButton *glyph(QWidget *parent, const char *name, const char *icon, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    if (b->icon().isNull())
        b->setText(QStringLiteral("..."));
    b->setToolTip(tip + QStringLiteral(" (F3)"));
    b->setAccessibleName(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QString filterOf()
{
    // Both spellings: the picker matches names by case on Linux.
    return QStringLiteral("ZIP files (*.zip *.ZIP);;All files (*)");
}

} // namespace

TUnZIPForm::TUnZIPForm(ZipEngine &engine, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_start(engine, *this, this)
{
    setObjectName(QStringLiteral("UnZIPForm"));
    setProperty("helpContext", HelpContext);
    setWindowTitle(tr("Extract ZIP"));

    Filename = edit(this, "Filename", tr("ZIP file name"));
    FilenameLabel = new QLabel(tr("&ZIP file name"), this);
    FilenameLabel->setBuddy(Filename);
    SpeedButton2 = glyph(this, "SpeedButton2", "document-open", tr("Browse for ZIP file"));
    TargetDir = edit(this, "TargetDir", tr("Extract directory"));
    TargetDirLabel = new QLabel(tr("&Extract directory"), this);
    TargetDirLabel->setBuddy(TargetDir);
    SpeedButton1 = glyph(this, "SpeedButton1", "folder-open", tr("Browse for folder"));

    Action = new QComboBox(this);
    Action->setObjectName(QStringLiteral("Action"));
    // The item order gives the index stored as "Action" and passed on in UnZipValues.
    Action->addItems({tr("Extract all files"), tr("Update existing files"), tr("Freshen existing files")});
    Action->setAccessibleName(tr("Action"));
    auto *actionLabel = new QLabel(tr("&Action"), this);
    actionLabel->setBuddy(Action);

    Password = edit(this, "Password", tr("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setMaxLength(80);
    QFont bold = Password->font();
    bold.setBold(true);
    Password->setFont(bold);
    auto *passwordLabel = new QLabel(tr("&Password"), this);
    passwordLabel->setBuddy(Password);

    GroupBox1 = new QGroupBox(tr("&Options"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Overwrite = check(GroupBox1, "Overwrite", tr("Overwrite existing files"));
    UseFoldernames = check(GroupBox1, "UseFoldernames", tr("Use folder names"));
    // Only a default for the constructor; readSettings below overwrites it.
    UseFoldernames->setChecked(true);
    ExtractSelFiles = check(GroupBox1, "ExtractSelFiles", tr("Extract selected files"));
    SelFiles = edit(GroupBox1, "SelFiles", tr("Masks of the files to extract"));
    SelFiles->setMaxLength(80);
    auto *options = new QVBoxLayout(GroupBox1);
    options->addWidget(Overwrite);
    options->addWidget(UseFoldernames);
    options->addWidget(ExtractSelFiles);
    options->addWidget(SelFiles);

    BitBtn1 = new QPushButton(tr("&Start"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAccessibleName(tr("Start"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(tr("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAccessibleName(tr("Cancel"));
    AbortBtn = new QPushButton(tr("Abort"), this);
    AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    AbortBtn->setAccessibleName(tr("Abort"));
    AbortBtn->setAutoDefault(false);
    AbortBtn->setEnabled(false);

    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusBar1->setSizeGripEnabled(false);
    StatPane1 = new QLabel(RzStatusBar1);
    StatPane1->setObjectName(QStringLiteral("StatPane1"));
    StatPane1->setAccessibleName(tr("File being extracted"));
    // A long name is shortened, never widening the fixed-size dialog.
    StatPane1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatPane1->setMinimumWidth(160);
    ProgressBar1 = new QProgressBar(RzStatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(tr("Progress"));
    // showProgress takes a percentage, so the range is 0 to 100.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedWidth(150);
    RzStatusBar1->addWidget(StatPane1, 1);
    RzStatusBar1->addPermanentWidget(ProgressBar1);

    auto *grid = new QGridLayout;
    grid->addWidget(FilenameLabel, 0, 0);
    grid->addWidget(Filename, 0, 1);
    grid->addWidget(SpeedButton2, 0, 2);
    grid->addWidget(TargetDirLabel, 1, 0);
    grid->addWidget(TargetDir, 1, 1);
    grid->addWidget(SpeedButton1, 1, 2);
    grid->addWidget(actionLabel, 2, 0);
    grid->addWidget(Action, 2, 1);
    grid->addWidget(passwordLabel, 3, 0);
    grid->addWidget(Password, 3, 1);
    grid->setColumnMinimumWidth(1, 260);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(AbortBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    layout->addWidget(RzStatusBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The tab order is chained pairwise in this list; the browse buttons have no focus and are
    // left out.
    const QList<QWidget *> order{Filename,        TargetDir, Action,  Password, Overwrite, UseFoldernames,
                                 ExtractSelFiles, SelFiles,  BitBtn1, BitBtn2,  AbortBtn};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    connectGuarded(AbortBtn, &QPushButton::clicked, this, [this] { AbortBtnClick(); });
    connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connectGuarded(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    // Both fields are watched so that F3 can open their pickers.
    Filename->installEventFilter(this);
    TargetDir->installEventFilter(this);

    // Settings are read only after every widget exists, and they overwrite the defaults set above.
    readSettings();
    TargetDir->setFocus();
}

void TUnZIPForm::readSettings()
{
    TRegistry reg;
    reg.OpenKey(zipKey(), false);
    const int action = reg.ReadInteger(QStringLiteral("Action"));
    // A stored index outside the combo's range falls back to the first item; 5 gives 0, for
    // example.
    Action->setCurrentIndex(action >= 0 && action < Action->count() ? action : 0);
    Overwrite->setChecked(reg.ReadBool(QStringLiteral("Overwrite")));
    UseFoldernames->setChecked(reg.ReadBool(QStringLiteral("UseFoldernames")));
    TargetDir->setText(reg.ReadString(QStringLiteral("ExtractDir")));
}

void TUnZIPForm::writeSettings() const
{
    // The four values are written as one batch and take effect at commit.
    RegistryBatch batch(RegRoot::CurrentUser, zipKey());
    batch.writeInteger(QStringLiteral("Action"), Action->currentIndex());
    batch.writeBool(QStringLiteral("Overwrite"), Overwrite->isChecked());
    batch.writeBool(QStringLiteral("UseFoldernames"), UseFoldernames->isChecked());
    batch.writeString(QStringLiteral("ExtractDir"), TargetDir->text());
    batch.commit();
}

void TUnZIPForm::done(int result)
{
    // Refused during a run, so accept from Start or a close of any kind leaves the dialog open
    // until the run has ended.
    if (m_start.running())
        return;
    // A store that cannot be written is reported; the dialog still closes.
    runGuarded([this] { writeSettings(); });
    QDialog::done(result);
}

void TUnZIPForm::reject()
{
    // Escape and the close button wait for the run; Abort ends it.
    if (!m_start.running())
        QDialog::reject();
}

void TUnZIPForm::closeEvent(QCloseEvent *event)
{
    if (m_start.running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TUnZIPForm::eventFilter(QObject *watched, QEvent *event)
{
    // F3 in Filename opens the picker only while no selection fixes the archive; in TargetDir it
    // always does.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        if (watched == Filename && SpeedButton2->isEnabled()) {
            SpeedButton2Click();
            return true;
        }
        if (watched == TargetDir) {
            SpeedButton1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TUnZIPForm::setSelection(const std::optional<ZipExtractSelection> &selection)
{
    m_selection = selection;
    // The rows belong to the listed archive; another name would not fit them.
    Filename->setReadOnly(selection.has_value());
    SpeedButton2->setEnabled(!selection);
    if (selection)
        Filename->setText(selection->archive);
}

UnZipValues TUnZIPForm::values() const
{
    UnZipValues v;
    v.filename = Filename->text();
    v.targetDir = TargetDir->text();
    v.action = Action->currentIndex();
    v.password = Password->text();
    v.overwrite = Overwrite->isChecked();
    v.useFolderNames = UseFoldernames->isChecked();
    v.extractSelFiles = ExtractSelFiles->isChecked();
    v.selFiles = SelFiles->text();
    return v;
}

void TUnZIPForm::BitBtn1Click()
{
    // start may change v.targetDir, and the field is refilled from it afterwards, so the folder
    // actually used is shown and later saved.
    UnZipValues v = values();
    const UnZipStart::Outcome outcome = m_start.start(v, m_currentFolder, m_selection);
    TargetDir->setText(v.targetDir);
    if (outcome == UnZipStart::Outcome::Close)
        accept();
}

void TUnZIPForm::AbortBtnClick()
{
    m_start.abortClick();
}

void TUnZIPForm::SpeedButton2Click()
{
    // A relative name is resolved against m_currentFolder: with "/home/u" and "sub/a.zip" the
    // picker starts in "/home/u/sub", and an empty field starts it in m_currentFolder itself.
    const QFileInfo current(QDir(m_currentFolder).filePath(Filename->text()));
    const QString start = Filename->text().isEmpty() ? m_currentFolder : current.absolutePath();
    const QString name = Dialogs::openFile(QString(), start, filterOf(), this);
    if (!name.isEmpty())
        Filename->setText(name);
}

void TUnZIPForm::SpeedButton1Click()
{
    const QString text = TargetDir->text();
    const QString absolute = QDir(m_currentFolder).filePath(text);
    // The typed folder is used as the start only when it names an existing directory; otherwise
    // the picker opens in m_currentFolder.
    const QString start = !text.isEmpty() && QFileInfo(absolute).isDir() ? absolute : m_currentFolder;
    const QString folder = Dialogs::folder(tr("Please select extract directory"), start, this);
    if (!folder.isEmpty())
        TargetDir->setText(folder);
}

// Start and Cancel are disabled for the length of a run, and Abort is enabled only then.
void TUnZIPForm::setRunning(bool running)
{
    BitBtn1->setEnabled(!running);
    BitBtn2->setEnabled(!running);
    AbortBtn->setEnabled(running);
}

void TUnZIPForm::showProgress(int percent)
{
    ProgressBar1->setValue(percent);
}

void TUnZIPForm::showStatus(const QString &name)
{
    StatPane1->setToolTip(name);
    // Elided in the middle to the pane's current width, with the whole name as the tooltip.
    StatPane1->setText(StatPane1->fontMetrics().elidedText(name, Qt::ElideMiddle, StatPane1->width()));
}

} // namespace corvina
