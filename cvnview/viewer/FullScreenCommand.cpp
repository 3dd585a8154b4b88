/*
 * Builds a full-screen window for each call on the screen of the dialog parent, copies the
 * preview's display modes into it, and fills it according to the current file's kind. The window
 * then runs modally, with the player taken off the top for that time. The unique_ptr frees the
 * window when the call returns.
 */
#include "cvnview/viewer/FullScreenCommand.h"

#include "common/AppState.h"
#include "common/Dialogs.h"
#include "cvnview/viewer/FullScreenForm.h"
#include "cvnview/viewer/ImageViewHost.h"
#include "cvnview/viewer/ViewerLog.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace corvina {

FullScreenCommand::FullScreenCommand(CommandHost &host, ImageViewHost &images)
    : HostedCommand(host)
    , m_images(images)
{
}

void FullScreenCommand::FullScreen1Click()
{
    QWidget *main = m_host.dialogParent();
    // Falls back to the primary screen when there is no parent or the parent has no screen.
    QScreen *screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    auto form = std::make_unique<TFullScreenForm>(main, screen);
    form->copyDisplayModes(m_images.imageView(), m_images.gifView());
    const AppState &state = m_host.appState();
    switch (state.currentKind()) {
    case FileKind::StillImage:
    case FileKind::Bitmap: form->showPicture(m_images.imageView()); break;
    case FileKind::AnimatedGif:
        if (!form->showGif(state.currentFile()))
            qCWarning(lcViewer) << "full screen: GIF not loaded:" << state.currentFile();
        break;
    default: break; // the window stays black
    }
    // The player's on-top state is lifted only around the modal run and put back after it.
    m_host.playerNotOnTop();
    Dialogs::exec(form.get());
    m_host.playerOnTop();
}

} // namespace corvina
