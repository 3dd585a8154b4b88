#pragma once
// Help topics, the web and mail links and the about box. Later work fills
// them in; until then each reports itself as not available.

#include "common/CommandHost.h"

class QWidget;

namespace corvina {

class HelpCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;

    void HelpTopics1Click();
    void SearchHelpOn1Click();
    void Overview1Click();
    void GettingStarted1Click();
    void KeyboardShortcuts1Click();
    void VisitMyWebSite1Click();
    void EmailMe1Click();
    void About1Click();
    // F1: the topic of the focused control (HelpCommandTopics.cpp).
    void ContextHelp(QWidget *focus);
};

} // namespace corvina
