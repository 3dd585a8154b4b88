#include "cvnview/shell/OptForm.h"

#include "common/AppState.h"
#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "common/Settings.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/browser/FilterForm.h"
#include "cvnview/browser/PathComboBox.h"
#include "cvnview/shell/DefaultSettings.h"
#include "cvnview/shell/MainForm.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace corvina {

namespace {

const QString kRoot = settingsKey();

struct CheckSpec {
    int page;
    const char *group;
    const char *name;
    const char *caption;
    const char *status;
    bool initiallyChecked;
};

const CheckSpec kChecks[] = {
    {0, "General settings", "AutoOpen", "Auto open &file", "Auto open file when a file is being selected", true},
    {0, "General settings", "ClearListAlways", "C&lear list box on directory changing", "Clear all files in list box on directory changing", false},
    {0, "General settings", "AutoUpdateList", "Auto &update list", "Update list after moving or deleting files", true},
    {0, "General settings", "ShowListBoxStatus", "S&how list box status", "Show or hide list box status", true},
    {0, "General settings", "BeepOnError", "Bee&p on image or media error", "Just beep on image or media error (don't show error messages)", true},
    {0, "General settings", "SaveSettings", "&Save settings on exit", "Save program settings on exit", true},
    {0, "Appearance", "ShowToolbar", "Show &toolbar", "Show toolbar on top side", true},
    {0, "Appearance", "ShowListbox", "Show list &box", "Show list box below file list box", true},
    {0, "Appearance", "ShowStatusbar", "Show st&atus bar", "Show status bar on bottom side", true},
    {1, "File Types", "DisplayDir", "Display &directory", "Display directory in file list box", true},
    {1, "File Types", "ShowHidden", "Show &hidden and system files", "Show hidden and system files in current directory", false},
    {1, "File Operation", "AllowUndo", "Delete files to &recycle bin", "Delete files to recycle bin", true},
    {1, "File Operation", "ConfirmOverwrite", "Confirmation on o&verwriting", "Confirm before overwriting file", true},
    {1, "File Operation", "ConfirmDelete", "Confirmation on de&leting", "Confirm before deleting files", true},
    {1, "File Operation", "ConfirmFileDrop", "Confirmation on f&ile drop", "Confirm before dropping files", true},
    {2, "Image Options", "DitherImage", "&Dither Image", "Dither image to achieve best image quality on lower resolution", false},
    {2, "Image Options", "ShowProgressBar", "Show progress &bar", "Show progress bar when loading image", true},
    {2, "Image Options", "StretchImage", "&Stretch image", "Stretch image", false},
    {2, "Image Options", "TileImage", "&Tile image", "Tile image on display window", false},
    {2, "Image Options", "CenterImage", "C&enter image", "Center image on display window", true},
    {2, "Image Options", "AnimatedGIF", "&Animated GIF", "Show animated GIF", true},
    {2, "Image Options", "LoadImageInfo", "&Load image info", "Load image info", true},
    {2, "Slide show", "ManualSlideShow", "Change &picture manually", "Change picture manually in slide show", false},
    {2, "Slide show", "RandomSlides", "Select picture &randomly", "", false},
    {3, "Playback Options", "AutoPlay", "Auto &play audio/video file", "Auto play audio/video file when it is being selected", true},
    {3, "Playback Options", "AutoOpenDAT", "Auto open &DAT or MPG file", "Auto open DAT or MPG file when it is being selected", false},
    {3, "Playback Options", "AutoRepeat", "Auto &repeat audio/video file", "Auto repeat playing audio/video file", false},
    {3, "Playback Options", "AutoLoadNext", "&Loading next file automatically", "Loading next file after finished playing", false},
    {3, "Playback Options", "ShowPlayerPanel", "&Show player panel", "Show player panel", true},
};

// Values in load order, per key; the control name differs once.
struct LoadSpec {
    const char *key;
    const char *value;
    const char *control;
};

const LoadSpec kGeneral[] = {
    {"General", "AutoOpen", "AutoOpen"}, {"General", "ClearListAlways", "ClearListAlways"},
    {"General", "AutoUpdateList", "AutoUpdateList"}, {"General", "ShowListBoxStatus", "ShowListBoxStatus"},
    {"General", "ShowListBox", "ShowListbox"}, {"General", "ShowToolbar", "ShowToolbar"},
    {"General", "ShowStatusbar", "ShowStatusbar"}, {"General", "BeepOnError", "BeepOnError"},
    {"General", "SaveSettings", "SaveSettings"},
};
const LoadSpec kImageAfterTile[] = {
    {"Image", "StretchImage", "StretchImage"}, {"Image", "CenterImage", "CenterImage"},
    {"Image", "AnimatedGIF", "AnimatedGIF"}, {"Image", "LoadImageInfo", "LoadImageInfo"},
    {"Image", "ManualSlideShow", "ManualSlideShow"}, {"Image", "RandomSlides", "RandomSlides"},
};
const LoadSpec kPlayback[] = {
    {"Playback", "AutoPlay", "AutoPlay"}, {"Playback", "AutoRepeat", "AutoRepeat"},
    {"Playback", "AutoLoadNext", "AutoLoadNext"}, {"Playback", "ShowPlayerPanel", "ShowPlayerPanel"},
    {"Playback", "AutoOpenDAT", "AutoOpenDAT"},
};
const LoadSpec kFiles[] = {
    {"Files", "DisplayDir", "DisplayDir"}, {"Files", "ShowHidden", "ShowHidden"},
    {"Files", "AllowUndo", "AllowUndo"}, {"Files", "ConfirmOverwrite", "ConfirmOverwrite"},
    {"Files", "ConfirmDelete", "ConfirmDelete"}, {"Files", "ConfirmFileDrop", "ConfirmFileDrop"},
};

// OK writes in this order.
const LoadSpec kSave[] = {
    {"General", "AutoOpen", "AutoOpen"}, {"General", "ClearListAlways", "ClearListAlways"},
    {"General", "AutoUpdateList", "AutoUpdateList"}, {"General", "ShowListBoxStatus", "ShowListBoxStatus"},
    {"General", "ShowListBox", "ShowListbox"}, {"General", "ShowToolbar", "ShowToolbar"},
    {"General", "ShowStatusbar", "ShowStatusbar"}, {"General", "BeepOnError", "BeepOnError"},
    {"General", "SaveSettings", "SaveSettings"},
    {"Files", "DisplayDir", "DisplayDir"}, {"Files", "ShowHidden", "ShowHidden"},
    {"Files", "AllowUndo", "AllowUndo"}, {"Files", "ConfirmOverwrite", "ConfirmOverwrite"},
    {"Files", "ConfirmDelete", "ConfirmDelete"}, {"Files", "ConfirmFileDrop", "ConfirmFileDrop"},
    {"Image", "DitherImage", "DitherImage"}, {"Image", "ShowProgressBar", "ShowProgressBar"},
    {"Image", "StretchImage", "StretchImage"}, {"Image", "TileImage", "TileImage"},
    {"Image", "CenterImage", "CenterImage"}, {"Image", "AnimatedGIF", "AnimatedGIF"},
    {"Image", "LoadImageInfo", "LoadImageInfo"}, {"Image", "ManualSlideShow", "ManualSlideShow"},
    {"Image", "RandomSlides", "RandomSlides"},
    {"Playback", "AutoPlay", "AutoPlay"}, {"Playback", "AutoOpenDAT", "AutoOpenDAT"},
    {"Playback", "AutoRepeat", "AutoRepeat"}, {"Playback", "AutoLoadNext", "AutoLoadNext"},
    {"Playback", "ShowPlayerPanel", "ShowPlayerPanel"},
};

} // namespace

TOptForm::TOptForm(TMainForm *main, int tag)
    : QDialog(main), m_main(main), m_tag(tag)
{
    setObjectName(QStringLiteral("OptForm"));
    setWindowTitle(tr("Options"));
    buildControls();
    main->setOptForm(this);
    runGuarded([this] { FormCreate(); });
}

void TOptForm::buildControls()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages);
    static const char *const pageNames[] = {"General", "FileTypes", "ImageControl", "AudioVideo"};
    static const char *const pageCaptions[] = {"General", "File Types", "Image", "Audio/Video"};
    QList<QVBoxLayout *> pageLayouts;
    for (int i = 0; i < 4; ++i) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QLatin1String(pageNames[i]));
        auto *pl = new QVBoxLayout(page);
        pageLayouts.append(pl);
        m_pages->addTab(page, tr(pageCaptions[i]));
    }
    QHash<QString, QVBoxLayout *> groups;
    for (const CheckSpec &spec : kChecks) {
        const QString groupName = QLatin1String(spec.group);
        QVBoxLayout *&gl = groups[groupName];
        if (!gl) {
            auto *box = new QGroupBox(tr(spec.group), m_pages->widget(spec.page));
            gl = new QVBoxLayout(box);
            pageLayouts[spec.page]->addWidget(box);
        }
        auto *check = new QCheckBox(tr(spec.caption), gl->parentWidget());
        check->setObjectName(QLatin1String(spec.name));
        check->setStatusTip(tr(spec.status));
        check->setChecked(spec.initiallyChecked);
        gl->addWidget(check);
        m_checks.insert(QLatin1String(spec.name), check);
    }
    // Slide show delay below its check boxes.
    QVBoxLayout *slide = groups.value(QStringLiteral("Slide show"));
    auto *delayLabel = new QLabel(tr("Delay time between pictures"), slide->parentWidget());
    auto *delayRow = new QHBoxLayout;
    m_delayTime = new QSpinBox(slide->parentWidget());
    m_delayTime->setObjectName(QStringLiteral("DelayTime"));
    m_delayTime->setRange(1, 999);
    m_delayTime->setSingleStep(2);
    m_delayTime->setValue(5);
    m_delayTime->setStatusTip(tr("Set delay time between pictures"));
    delayLabel->setBuddy(m_delayTime);
    delayRow->addWidget(m_delayTime);
    delayRow->addWidget(new QLabel(tr("seconds (1-999)"), slide->parentWidget()));
    delayRow->addStretch(1);
    slide->addWidget(delayLabel);
    slide->addLayout(delayRow);
    for (QVBoxLayout *pl : pageLayouts)
        pl->addStretch(1);

    auto *filterButton = new QPushButton(tr("Change Files &Filter"), m_pages->widget(FileTypesPage));
    filterButton->setObjectName(QStringLiteral("BitBtn4"));
    pageLayouts[FileTypesPage]->insertWidget(pageLayouts[FileTypesPage]->count() - 1, filterButton);
    connect(filterButton, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setStatusTip(tr("Save configuration and apply changes"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    cancel->setStatusTip(tr("Cancel changes"));
    auto *defaults = new QPushButton(tr("Load Default"), this);
    defaults->setObjectName(QStringLiteral("Button3"));
    defaults->setStatusTip(tr("Load factory default configuration"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(defaults);
    layout->addLayout(buttons);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);
    layout->addWidget(m_status);

    connect(ok, &QPushButton::clicked, this, [this] { runGuarded([this] { BitBtn1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, [this] { runGuarded([this] { BitBtn3Click(); }); });
    connect(m_checks.value(QStringLiteral("StretchImage")), &QCheckBox::clicked, this, &TOptForm::StretchImageClick);
    connect(m_checks.value(QStringLiteral("TileImage")), &QCheckBox::clicked, this, &TOptForm::TileImageClick);
}

bool TOptForm::event(QEvent *event)
{
    // The dialog shows every hint in its own status line.
    if (event->type() == QEvent::StatusTip) {
        m_status->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

bool TOptForm::checked(const char *name) const
{
    QCheckBox *c = m_checks.value(QLatin1String(name));
    return c && c->isChecked();
}

void TOptForm::setChecked(const char *name, bool on)
{
    if (QCheckBox *c = m_checks.value(QLatin1String(name)))
        c->setChecked(on);
}

int TOptForm::delayTime() const
{
    return m_delayTime->value();
}

void TOptForm::StretchImageClick()
{
    if (checked("StretchImage"))
        setChecked("TileImage", false);
}

void TOptForm::TileImageClick()
{
    if (checked("TileImage"))
        setChecked("StretchImage", false);
}

bool TOptForm::FormCreate()
{
    auto readChecks = [this](TRegistry &reg, const auto &specs) {
        for (const LoadSpec &s : specs)
            setChecked(s.control, reg.ReadBool(QLatin1String(s.value)));
    };
    auto openKey = [](TRegistry &reg, const char *key) {
        reg.CloseKey();
        reg.OpenKey(kRoot + QLatin1Char('\\') + QLatin1String(key), false);
    };
    TRegistry reg;
    QString startFolder;
    try {
        openKey(reg, "General");
        readChecks(reg, kGeneral);
        m_startupDir = reg.ReadInteger(QStringLiteral("StartupDir")) - 1;
        if (m_tag == 0) {
            const AppState &state = m_main->state();
            if (state.startedWithArgument)
                startFolder = state.commandLineFolder;
            else if (m_startupDir == 0)
                startFolder = QDir::currentPath();
            else
                startFolder = reg.ReadString(QStringLiteral("LastDir"));
        }
        openKey(reg, "Image");
        setChecked("DitherImage", reg.ReadBool(QStringLiteral("DitherImage")));
        setChecked("ShowProgressBar", reg.ReadBool(QStringLiteral("ShowProgressBar")));
        setChecked("TileImage", reg.ReadBool(QStringLiteral("TileImage")));
        if (checked("TileImage"))
            reg.WriteBool(QStringLiteral("StretchImage"), false);   // tile wins over stretch
        readChecks(reg, kImageAfterTile);
        m_delayTime->setValue(reg.ReadInteger(QStringLiteral("DelayTime")));
        openKey(reg, "Playback");
        readChecks(reg, kPlayback);
        openKey(reg, "Files");
        readChecks(reg, kFiles);
    } catch (const RegistryError &e) {
        showErrorBox(e.message());
        return false;
    }
    reg.CloseKey();
    if (m_tag == 0) {
        startupPass(startFolder);
        m_pages->setCurrentIndex(GeneralPage);
        m_main->ApplyOptionsToMain();
    }
    return true;
}

void TOptForm::startupPass(const QString &startFolder)
{
    TFileList *list = m_main->fileList();
    list->setDisplayDirs(checked("DisplayDir"));
    list->setShowHidden(checked("ShowHidden"));
    TRegistry reg;
    QString filter;
    if (reg.OpenKey(kRoot + QStringLiteral("\\Files"), false))
        filter = reg.ReadString(QStringLiteral("Filter"));
    list->setMask(filter);
    m_main->pathComboBox()->setPath(startFolder);
    const AppState &state = m_main->state();
    if (state.startedWithArgument && !state.commandLineFile.isEmpty()) {
        list->focusFile(state.commandLineFile);
        if (list->selectedCount() > 0)
            m_main->FileList1Click();
        else
            m_main->OpenFile(list->directory() + state.commandLineFile);
    }
    m_main->UpdateStatusBar();
}

void TOptForm::openFromMenu()
{
    const bool displayDir = checked("DisplayDir");
    const bool showHidden = checked("ShowHidden");
    m_tag = AcceptedTag;
    const bool loaded = FormCreate();
    m_tag = 0;
    if (!loaded)
        return;
    Dialogs::exec(this);
    if (m_tag == AcceptedTag && (checked("DisplayDir") != displayDir || checked("ShowHidden") != showHidden)) {
        m_main->fileList()->setShowHidden(checked("ShowHidden"));
        m_main->fileList()->setDisplayDirs(checked("DisplayDir"));
        m_main->ClosePreview();
    }
    // Cancel leaves nothing half-applied: the stored values are the live ones again.
    if (m_tag != AcceptedTag) {
        m_tag = AcceptedTag;
        FormCreate();
        m_tag = 0;
    }
}

void TOptForm::openOnPage(Page page)
{
    m_pages->setCurrentIndex(page);
    openFromMenu();
    m_pages->setCurrentIndex(GeneralPage);
}

void TOptForm::BitBtn1Click()
{
    m_tag = AcceptedTag;
    TRegistry reg;
    if (reg.KeyExists(kRoot)) {
        QString currentKey;
        std::unique_ptr<RegistryBatch> batch;
        for (const LoadSpec &s : kSave) {
            if (currentKey != QLatin1String(s.key)) {
                if (batch)
                    batch->commit();
                currentKey = QLatin1String(s.key);
                batch = std::make_unique<RegistryBatch>(RegRoot::CurrentUser, kRoot + QLatin1Char('\\') + currentKey);
            }
            batch->writeBool(QLatin1String(s.value), checked(s.control));
            if (currentKey == QLatin1String("General") && QLatin1String(s.value) == QLatin1String("SaveSettings"))
                batch->writeInteger(QStringLiteral("StartupDir"), m_startupDir + 1);
            if (currentKey == QLatin1String("Image") && QLatin1String(s.value) == QLatin1String("RandomSlides"))
                batch->writeInteger(QStringLiteral("DelayTime"), m_delayTime->value());
        }
        if (batch)
            batch->commit();
        m_main->ApplyOptionsToMain();
    }
    accept();
}

void TOptForm::Button1Click()
{
    const std::optional<QString> mask = TFilterForm::askMask(m_main->fileList()->mask(), this);
    if (!mask)
        return;
    // Unlike the main window's filter command, the preview stays open.
    m_main->fileList()->setMask(*mask);
    WriteStringSetting(QStringLiteral("\\Files"), QStringLiteral("Filter"), m_main->fileList()->mask());
}

void TOptForm::BitBtn3Click()
{
    WriteDefaultSettings();
    m_tag = 0;
    FormCreate();
    reject();
}

} // namespace corvina
