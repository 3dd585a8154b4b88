// The Help menu's topic commands and F1, on Corvina's own help window.

#include "cvnview/shell/HelpCommand.h"

#include "common/Dialogs.h"
#include "cvnview/shell/HelpBook.h"
#include "cvnview/shell/HelpContext.h"
#include "cvnview/shell/HelpWindow.h"

#include <QDir>
#include <QObject>
#include <QTextBrowser>
#include <QWidget>

namespace corvina {

namespace {

// Boxes go over the window the user is in (a modal dialog, say).
QWidget *boxParent(CommandHost &host, QWidget *from)
{
    QWidget *window = from ? from->window() : nullptr;
    return window && window->windowType() != Qt::Popup ? window : host.dialogParent();
}

// A missing folder, page or section is said in a box.
void open(CommandHost &host, const QString &target, HelpPane pane, QWidget *from = nullptr)
{
    const QString error = showHelp(target, pane, host.dialogParent());
    if (!error.isEmpty())
        Dialogs::error(error, boxParent(host, from));
}

} // namespace

void HelpCommand::HelpTopics1Click()
{
    open(m_host, QLatin1String(HelpBook::kHomePage), HelpPane::Contents);
}

void HelpCommand::SearchHelpOn1Click()
{
    THelpWindow *window = helpWindow();
    // The index opens beside the page already shown, if any.
    QString target = QLatin1String(HelpBook::kHomePage);
    if (window && window->isVisible() && window->browser()->source().isLocalFile()) {
        const QUrl shown = window->browser()->source();
        target = QDir(window->book().folder()).relativeFilePath(shown.toLocalFile());
        if (!shown.fragment().isEmpty())
            target += QLatin1Char('#') + shown.fragment();
    }
    open(m_host, target, HelpPane::Index);
}

void HelpCommand::Overview1Click()
{
    open(m_host, HelpBook::topicTarget(QStringLiteral("overview")), HelpPane::Keep);
}

void HelpCommand::GettingStarted1Click()
{
    open(m_host, HelpBook::topicTarget(QStringLiteral("gettingstarted")), HelpPane::Keep);
}

void HelpCommand::KeyboardShortcuts1Click()
{
    open(m_host, HelpBook::topicTarget(QStringLiteral("shortcut")), HelpPane::Keep);
}

void HelpCommand::ContextHelp(QWidget *focus)
{
    // F1 in the help window itself: how to use it.
    if (focus && qobject_cast<THelpWindow *>(focus->window())) {
        open(m_host, QStringLiteral("home.html#usinghelp"), HelpPane::Keep, focus);
        return;
    }
    const int number = helpContextFor(focus);
    if (number == 0) {
        // Nothing here has a topic of its own: the start page.
        open(m_host, QLatin1String(HelpBook::kHomePage), HelpPane::Keep, focus);
        return;
    }
    QString error;
    THelpWindow *window = makeHelpWindow(m_host.dialogParent(), &error);
    if (!window) {
        Dialogs::error(error, boxParent(m_host, focus));
        return;
    }
    const QString target = window->book().contextTarget(number);
    if (target.isEmpty()) {
        Dialogs::error(QObject::tr("There is no help topic for context number %1.").arg(number),
                       boxParent(m_host, focus));
        return;
    }
    open(m_host, target, HelpPane::Keep, focus);
}

} // namespace corvina
