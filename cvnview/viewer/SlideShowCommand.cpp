/*
 * Starts a slide show over the file list's items (SlideShow1Click) or over the list box's entries
 * (SlideShow2Click). run collects the slides and reports an error when there are none. Otherwise
 * it shows a modal TSlideForm between playerNotOnTop and playerOnTop.
 */
#include "cvnview/viewer/SlideShowCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "cvnview/viewer/SlideForm.h"
#include "cvnview/viewer/SlideShow.h"

namespace corvina {

SlideShowCommand::SlideShowCommand(CommandHost &host, SlideShowHost &slides)
    : HostedCommand(host)
    , m_slides(slides)
{
}

void SlideShowCommand::SlideShow1Click()
{
    run(false);
}

void SlideShowCommand::SlideShow2Click()
{
    AppState &state = m_host.appState();
    // The list box becomes the operation source for the whole show. The Restore guard's destructor
    // sets the file list back on every exit from this function, including the early return in run.
    state.setOperationSource(OperationSource::ListBoxEntries);
    // Back to the file list however the show ends.
    struct Restore {
        AppState &state;
        ~Restore() { state.setOperationSource(OperationSource::FileListSelection); }
    } restore{state};
    run(true);
}

void SlideShowCommand::run(bool overListBox)
{
    const QStringList slides =
        overListBox ? slidesOfEntries(m_slides.listBoxEntries()) : slidesOfFileList(m_host.listedFiles(false));
    if (slides.isEmpty()) {
        Dialogs::error(QStringLiteral("No image files found!"), m_host.dialogParent());
        return;
    }
    m_host.playerNotOnTop();
    {
        // The form lives in its own scope, so it is destroyed before playerOnTop runs. m_shownHook
        // is handed to exec.
        TSlideForm form(m_host, m_slides, slides, !overListBox, m_host.dialogParent());
        form.exec(m_shownHook);
    }
    m_host.playerOnTop();
}

} // namespace corvina
