#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "cvnview/browser/SelectFilesCommand.h"
#include "cvnview/shell/PlayerBridge.h"
#include "cvnview/shell/CommandLine.h"

#include <QAction>
#include <QApplication>
#include <QProxyStyle>
#include <QStatusBar>

namespace corvina {

namespace {

// Tooltips appear after 200 ms, as the hint pause asks.
class HintPauseStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 200;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TMainForm::TMainForm(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_state(new AppState(this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Corvina"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(669, 353);
    buildComponents();
    buildMenus();
    MainFormCreate(arguments);
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
}

void TMainForm::MainFormCreate(const QStringList &arguments)
{
    const CommandLineResult commandLine = ParseCommandLine(arguments);
    LoadWindowSettings();
    initialiseState(commandLine);
    if (!dynamic_cast<HintPauseStyle *>(QApplication::style()))
        QApplication::setStyle(new HintPauseStyle(QApplication::style()->name()));
    // Key preview: the window sees key presses before its focused control.
    qApp->installEventFilter(this);
    UpdateFileLabels();
}

void TMainForm::initialiseState(const CommandLineResult &commandLine)
{
    const int counter = m_state->usageCounter;
    m_state->reset();
    m_state->usageCounter = counter;
    m_state->startedWithArgument = commandLine.startedWithArgument;
    m_state->commandLineFolder = commandLine.folder;
    m_state->commandLineFile = commandLine.file;
}

QAction *TMainForm::action(const QString &name) const
{
    return m_actions.value(name);
}

QMenu *TMainForm::popup(const QString &name) const
{
    return m_menus.value(name);
}

QWidget *TMainForm::component(const QString &name) const
{
    return m_components.value(name);
}

void TMainForm::notYetAvailable(const char *handler)
{
    const QString name = QLatin1String(handler);
    StatusBar->showMessage(tr("This command is not available in this version."), 3000);
    emit commandUnavailable(name);
}

} // namespace corvina
