/*
 * The options dialog builds its tabs, group boxes and controls from the option tables, loads their
 * values from the registry, and saves them back when OK is clicked. Each option's enumerator
 * indexes both m_controls, which holds the widget, and m_held, which holds the value of options
 * that have no widget. FormCreate loads the values. When m_tag is 0 it also runs the startup pass,
 * which configures the file list, picks the start folder and applies the options to the main
 * window. openFromMenu reloads with m_tag set to AcceptedTag, so the startup pass is skipped, then
 * runs the dialog modally. Only OK leaves AcceptedTag set afterwards, which is how the caller
 * tells OK from Cancel or Load Default.
 */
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
#include <QGridLayout>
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
#include <optional>

namespace corvina {

namespace {

// The enumerator's value is used directly as the position in m_controls and m_held, so enumerators
// must run from 0 in table order.
std::size_t indexOf(Option option)
{
    return static_cast<std::size_t>(option);
}

// This is a linear search by control object name. An unknown name gives nullptr, which checked()
// turns into false and setChecked() into a no-op.
const OptionSpec *optionNamed(const char *controlName)
{
    for (const OptionSpec &spec : kOptions) {
        if (qstrcmp(spec.controlName, controlName) == 0)
            return &spec;
    }
    return nullptr;
}

// This serves as both the value name under the General key and the object name of the extra check
// box, which has no row in kOptions.
const QString kShowThumbnails = QStringLiteral("ShowThumbnails");

QString subKeyPath(OptionKey key)
{
    return settingsKey(QLatin1String(optionSubKey(key)));
}

// A group without a column layout gets nullptr here, and its options then stack one per grid row.
const OptionGroupSpec *groupColumns(const char *group)
{
    for (const OptionGroupSpec &spec : kOptionGroupColumns) {
        if (qstrcmp(spec.name, group) == 0)
            return &spec;
    }
    return nullptr;
}

} // namespace

// Controls must exist before FormCreate, because loading writes into them. The main window learns
// of the dialog before the startup pass calls back into it.
TOptForm::TOptForm(TMainForm *main, int tag)
    : QDialog(main)
    , m_main(main)
    , m_tag(tag)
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
    layout->setContentsMargins(11, 6, 11, 0);
    layout->setSpacing(6);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setUsesScrollButtons(false);
    layout->addWidget(m_pages, 1);
    // A page: its group boxes side by side (or stacked), anything else
    // below (or beside) them.
    QList<QBoxLayout *> pageLayouts;
    QList<QBoxLayout *> groupRows;
    for (const OptionPageSpec &spec : kOptionPages) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QLatin1String(spec.name));
        // On a stacked page the group boxes go in a vertical column and anything else sits to
        // their right. Otherwise the boxes sit in a row and anything else goes below.
        QBoxLayout *pl = spec.stacked ? static_cast<QBoxLayout *>(new QHBoxLayout(page)) : new QVBoxLayout(page);
        pl->setContentsMargins(4, 4, 4, 4);
        pl->setSpacing(4);
        QBoxLayout *row = spec.stacked ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
        row->setSpacing(4);
        pl->addLayout(row);
        pageLayouts.append(pl);
        groupRows.append(row);
        m_pages->addTab(page, tr(spec.caption));
    }
    // Each option in its page's group box, in table order.
    struct Group {
        QGridLayout *grid = nullptr;
        const OptionGroupSpec *columns = nullptr;
        int count = 0;
    };
    QHash<QString, Group> groups;
    for (const OptionSpec &spec : kOptions) {
        const std::size_t i = indexOf(spec.id);
        // Hidden options get no widget. Their default is parked in m_held, so optionValue has a
        // value before any load.
        if (spec.control == OptionControl::Hidden) {
            m_held[i] = spec.defaultValue;
            continue;
        }
        const int page = int(spec.page);
        // Groups are keyed by their caption text. The first option naming a group creates the box,
        // on that option's page, and later options with the same name join it.
        Group &g = groups[QLatin1String(spec.group)];
        if (!g.grid) {
            auto *box = new QGroupBox(tr(spec.group), m_pages->widget(page));
            g.grid = new QGridLayout(box);
            g.grid->setContentsMargins(6, 2, 6, 2);
            g.grid->setVerticalSpacing(0);
            g.columns = groupColumns(spec.group);
            groupRows[page]->addWidget(box, 0, kOptionPages[page].stacked ? Qt::Alignment() : Qt::AlignTop);
        }
        QWidget *box = g.grid->parentWidget();
        // Column by column first, then one below the other.
        int row = g.count, column = 0, span = 1;
        if (g.columns) {
            // With columns 2 and rows 3, inColumns is 6. Counts 0 to 2 fill column 0, rows 0 to 2,
            // and counts 3 to 5 fill column 1. Count 6 goes to row 3 spanning both columns, and
            // count 7 goes to row 4.
            const int inColumns = g.columns->columns * g.columns->rows;
            if (g.count < inColumns) {
                row = g.count % g.columns->rows;
                column = g.count / g.columns->rows;
            } else {
                row = g.columns->rows + g.count - inColumns;
                span = g.columns->columns;
            }
        }
        ++g.count;
        switch (spec.control) {
        case OptionControl::CheckBox: {
            auto *check = new QCheckBox(tr(spec.caption), box);
            check->setChecked(spec.defaultValue != 0);
            g.grid->addWidget(check, row, column, 1, span);
            m_controls[i] = check;
            break;
        }
        case OptionControl::SpinEdit: {
            // Its caption above it, its unit beside it.
            auto *label = new QLabel(tr(spec.caption), box);
            auto *spin = new QSpinBox(box);
            spin->setRange(spec.spin.minimum, spec.spin.maximum);
            spin->setSingleStep(spec.spin.step);
            spin->setValue(spec.defaultValue);
            label->setBuddy(spin);
            auto *cell = new QVBoxLayout;
            cell->setSpacing(2);
            auto *line = new QHBoxLayout;
            line->addWidget(spin);
            line->addWidget(new QLabel(tr(spec.spin.unit), box));
            line->addStretch(1);
            cell->addWidget(label);
            cell->addLayout(line);
            g.grid->addLayout(cell, row, column, 1, span);
            m_controls[i] = spin;
            break;
        }
        // This case is never reached, since hidden options continue above.
        case OptionControl::Hidden: break;
        }
        m_controls[i]->setObjectName(QLatin1String(spec.controlName));
        // An empty status string is detected by its first character and leaves the control without
        // a tip.
        if (*spec.status)
            m_controls[i]->setStatusTip(tr(spec.status));
    }
    // The trailing stretch pushes the boxes and extra widgets toward the top or left, instead of
    // spreading them over the page.
    for (int page = 0; page < pageLayouts.size(); ++page)
        (kOptionPages[page].stacked ? groupRows[page] : pageLayouts[page])->addStretch(1);

    // Below the General page's designed group boxes.
    m_showThumbnails = new QCheckBox(tr("Show thu&mbnails in large icons view"), m_pages->widget(GeneralPage));
    m_showThumbnails->setObjectName(kShowThumbnails);
    m_showThumbnails->setAccessibleName(tr("Show thumbnails in large icons view"));
    m_showThumbnails->setStatusTip(tr("Show pictures as thumbnails in the large icons view"));
    m_showThumbnails->setChecked(true);
    // Index 1 places the check box right after the group row, at index 0, and before the stretch
    // added above.
    pageLayouts[GeneralPage]->insertWidget(1, m_showThumbnails);

    auto *filterButton = new QPushButton(tr("Change Files &Filter"), m_pages->widget(FileTypesPage));
    filterButton->setObjectName(QStringLiteral("BitBtn4"));
    filterButton->setMinimumSize(121, 33);
    pageLayouts[FileTypesPage]->addWidget(filterButton, 0, Qt::AlignBottom | Qt::AlignRight);
    connectGuarded(filterButton, &QPushButton::clicked, this, [this] { Button1Click(); });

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

    m_ok = ok;
    setFixedSize(459, 295);

    connectGuarded(ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(defaults, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // checkBox() returns nullptr for non-check-box kinds, so these two options must be check boxes
    // in the table.
    connect(checkBox(Option::StretchImage), &QCheckBox::clicked, this, &TOptForm::StretchImageClick);
    connect(checkBox(Option::TileImage), &QCheckBox::clicked, this, &TOptForm::TileImageClick);
}

// Status tips that reach the dialog are consumed here, so hints show in its own bold bar rather
// than the main window's.
bool TOptForm::event(QEvent *event)
{
    // The dialog shows every hint in its own status line.
    if (event->type() == QEvent::StatusTip) {
        m_status->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TOptForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to OK on every show, not to whichever control last had it.
    m_ok->setFocus(Qt::OtherFocusReason);
}

// This gives nullptr when the option is not a check box, so callers can test names of any kind
// without casting wrongly.
QCheckBox *TOptForm::checkBox(Option option) const
{
    return optionSpec(option).control == OptionControl::CheckBox ? static_cast<QCheckBox *>(m_controls[indexOf(option)])
                                                                 : nullptr;
}

bool TOptForm::checked(const char *name) const
{
    const OptionSpec *spec = optionNamed(name);
    QCheckBox *c = spec ? checkBox(spec->id) : nullptr;
    return c && c->isChecked();
}

void TOptForm::setChecked(const char *name, bool on)
{
    const OptionSpec *spec = optionNamed(name);
    if (QCheckBox *c = spec ? checkBox(spec->id) : nullptr)
        c->setChecked(on);
}

// A check box reads as 0 or 1, and a spin box as its value. Hidden options fall through to the
// value held in m_held.
int TOptForm::optionValue(Option option) const
{
    const std::size_t i = indexOf(option);
    switch (optionSpec(option).control) {
    case OptionControl::CheckBox: return static_cast<QCheckBox *>(m_controls[i])->isChecked() ? 1 : 0;
    case OptionControl::SpinEdit: return static_cast<QSpinBox *>(m_controls[i])->value();
    case OptionControl::Hidden: break;
    }
    return m_held[i];
}

// A check box treats any non-zero value as checked. Writing to a hidden option changes only
// m_held, which is saved like any other value.
void TOptForm::setOptionValue(Option option, int value)
{
    const std::size_t i = indexOf(option);
    switch (optionSpec(option).control) {
    case OptionControl::CheckBox: static_cast<QCheckBox *>(m_controls[i])->setChecked(value != 0); return;
    case OptionControl::SpinEdit: static_cast<QSpinBox *>(m_controls[i])->setValue(value); return;
    case OptionControl::Hidden: m_held[i] = value; return;
    }
}

bool TOptForm::showThumbnails() const
{
    return m_showThumbnails->isChecked();
}

// Stretch and tile exclude each other. Checking one clears the other, while unchecking changes
// nothing.
void TOptForm::StretchImageClick()
{
    if (stretchImage())
        setOptionValue(Option::TileImage, false);
}

void TOptForm::TileImageClick()
{
    if (tileImage())
        setOptionValue(Option::StretchImage, false);
}

// This returns false only on a RegistryError, after showing its message. Values loaded before the
// failure stay in the controls.
bool TOptForm::FormCreate()
{
    TRegistry reg;
    QString startFolder;
    try {
        // Key by key in load order; a missing value ends the load there.
        std::optional<OptionKey> openKey;
        // Consecutive options under the same key share one open key, which is reopened only when
        // the key changes. A load order that interleaved keys would reopen them repeatedly.
        for (Option option : kOptionLoadOrder) {
            const OptionSpec &spec = optionSpec(option);
            if (openKey != spec.key) {
                reg.CloseKey();
                reg.OpenKey(subKeyPath(spec.key), false);
                openKey = spec.key;
            }
            const QString name = QLatin1String(spec.value);
            setOptionValue(option, spec.kind == OptionKind::Bool ? int(reg.ReadBool(name)) : reg.ReadInteger(name));
            // The start folder is chosen only on the startup pass, and only once StartupDir itself
            // has been loaded. A command-line folder wins. Otherwise a StartupDir value of 1 means
            // the current directory, and anything else means the stored LastDir.
            if (option == Option::StartupDir && m_tag == 0) {
                const AppState &state = m_main->state();
                if (state.startedWithArgument)
                    startFolder = state.commandLineFolder;
                else if (startupDir() == 1)
                    startFolder = QDir::currentPath();
                else
                    startFolder = reg.ReadString(QStringLiteral("LastDir"));
            }
            if (option == Option::TileImage && tileImage())
                reg.WriteBool(QLatin1String(optionSpec(Option::StretchImage).value), false); // tile wins over stretch
        }
        // A store from before the value existed keeps the feature on.
        reg.CloseKey();
        reg.OpenKey(subKeyPath(OptionKey::General), false);
        // If the value is absent, the box is checked. If it is present, any non-zero integer
        // checks it.
        m_showThumbnails->setChecked(!reg.ValueExists(kShowThumbnails) || reg.ReadInteger(kShowThumbnails) != 0);
    } catch (const RegistryError &e) {
        showErrorBox(e.message());
        return false;
    }
    reg.CloseKey();
    // Tag 0 occurs at construction and after Load Default, so both run the startup pass and push
    // the options to the main window.
    if (m_tag == 0) {
        startupPass(startFolder);
        m_pages->setCurrentIndex(GeneralPage);
        m_main->ApplyOptionsToMain();
    }
    return true;
}

// The filter stays empty when the Files key cannot be opened. A command-line file that the list
// can select is handled as a click on it. Otherwise it is opened by joining the list's directory
// and the name.
void TOptForm::startupPass(const QString &startFolder)
{
    TFileList *list = m_main->fileList();
    list->setDisplayDirs(displayDir());
    list->setShowHidden(showHidden());
    TRegistry reg;
    QString filter;
    if (reg.OpenKey(subKeyPath(OptionKey::Files), false))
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
    // Both flags are captured before the reload, so a change made in the dialog can be detected
    // after it closes.
    const bool displayedDirs = displayDir();
    const bool shownHidden = showHidden();
    // AcceptedTag during the load skips the startup pass. The reset to 0 means only BitBtn1Click
    // can leave AcceptedTag set once the dialog returns.
    m_tag = AcceptedTag;
    const bool loaded = FormCreate();
    m_tag = 0;
    if (!loaded)
        return;
    m_status->clearMessage();
    Dialogs::exec(this);
    // The main window's hint line is the application's again, empty.
    m_main->ShowHintInStatusBar(QString());
    // Only on OK, and only when the directory or hidden-file setting actually changed, is the file
    // list reconfigured and the preview closed.
    if (m_tag == AcceptedTag && (displayDir() != displayedDirs || showHidden() != shownHidden)) {
        m_main->fileList()->setShowHidden(showHidden());
        m_main->fileList()->setDisplayDirs(displayDir());
        m_main->ClosePreview();
    }
    // Cancel leaves nothing half-applied: the stored values are the live ones again.
    if (m_tag != AcceptedTag) {
        // The reload runs with AcceptedTag, so restoring the stored values does not rerun the
        // startup pass.
        m_tag = AcceptedTag;
        FormCreate();
        m_tag = 0;
    }
}

// The page is chosen before the dialog opens. It is reset to General afterwards, so the next plain
// menu open starts there.
void TOptForm::openOnPage(Page page)
{
    m_pages->setCurrentIndex(page);
    openFromMenu();
    m_pages->setCurrentIndex(GeneralPage);
}

// The tag is set first so openFromMenu sees acceptance. Nothing is written when the settings root
// key is absent, yet the dialog still accepts.
void TOptForm::BitBtn1Click()
{
    m_tag = AcceptedTag;
    TRegistry reg;
    if (reg.KeyExists(settingsKey())) {
        // One batch per key, the keys and values in save order.
        std::optional<OptionKey> batchKey;
        std::unique_ptr<RegistryBatch> batch;
        // The previous key's batch is committed before the next one is opened. For example, a save
        // order of General, General, Files gives two batches, committed in that order.
        for (Option option : kOptionSaveOrder) {
            const OptionSpec &spec = optionSpec(option);
            if (batchKey != spec.key) {
                if (batch)
                    batch->commit();
                batch = std::make_unique<RegistryBatch>(RegRoot::CurrentUser, subKeyPath(spec.key));
                batchKey = spec.key;
            }
            const QString name = QLatin1String(spec.value);
            if (spec.kind == OptionKind::Bool)
                batch->writeBool(name, optionValue(option) != 0);
            else
                batch->writeInteger(name, optionValue(option));
        }
        if (batch)
            batch->commit();
        // Thumbnails are not in the option table, so they are written on their own as 0 or 1 under
        // General.
        RegistryBatch general(RegRoot::CurrentUser, subKeyPath(OptionKey::General));
        general.writeInteger(kShowThumbnails, m_showThumbnails->isChecked() ? 1 : 0);
        general.commit();
        m_main->ApplyOptionsToMain();
    }
    accept();
}

void TOptForm::Button1Click()
{
    // A cancelled filter dialog returns no value and changes nothing. The stored filter is read
    // back from the list, so it matches what the list holds.
    const std::optional<QString> mask = TFilterForm::askMask(m_main->fileList()->mask(), this);
    if (!mask)
        return;
    // Unlike the main window's filter command, the preview stays open.
    m_main->fileList()->setMask(*mask);
    WriteStringSetting(QStringLiteral("\\Files"), QStringLiteral("Filter"), m_main->fileList()->mask());
}

void TOptForm::BitBtn3Click()
{
    // The reload with tag 0 applies the defaults through the startup pass. Rejecting then makes
    // openFromMenu restore from the registry, which now holds those defaults.
    WriteDefaultSettings();
    m_tag = 0;
    FormCreate();
    reject();
}

} // namespace corvina
