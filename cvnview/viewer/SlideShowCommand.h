#pragma once
// Slide shows over the folder's images or the list box's entries.

#include "common/CommandHost.h"

#include <QStringList>
#include <functional>

namespace corvina {

class TSlideForm;

// What the slide window needs of the main window beyond CommandHost.
class SlideShowHost {
public:
    virtual ~SlideShowHost() = default;
    // Seconds between slides, from the options dialog.
    virtual int delayTime() const = 0;
    // Sets a check box of the options dialog ("ManualSlideShow").
    virtual void setOptionBox(const char *name, bool on) = 0;
    virtual QStringList listBoxEntries() const = 0;
    // Exact comparison, as the list box keeps its paths.
    virtual bool listBoxContains(const QString &path) const = 0;
    virtual void addListBoxEntry(const QString &path, qint64 size) = 0;
};

class SlideShowCommand : public HostedCommand {
public:
    SlideShowCommand(CommandHost &host, SlideShowHost &slides);

    void SlideShow1Click();
    void SlideShow2Click();

    // Called once the slide window is shown (tests end the show from here).
    void setShownHook(std::function<void(TSlideForm &)> hook) { m_shownHook = std::move(hook); }

private:
    void run(bool overListBox);

    SlideShowHost &m_slides;
    std::function<void(TSlideForm &)> m_shownHook;
};

} // namespace corvina
