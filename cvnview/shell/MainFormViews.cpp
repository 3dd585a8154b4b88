// The text and binary view, the cursor preview and the player hand-over.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/shell/PlayerBridge.h"
#include "cvnview/shell/ShellLog.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/CursorPreview.h"
#include "cvnview/viewer/TextViewCommand.h"

#include <QApplication>

namespace corvina {

// The bridge is created only on the first call and reused afterwards, and it serves as both host
// and options source. player is dereferenced unconditionally, so it must not be null.
void TMainForm::setPlayer(TPlayer *player)
{
    m_player = player;
    if (!m_playerBridge)
        m_playerBridge = std::make_unique<PlayerBridge>(this);
    player->setHost(m_playerBridge.get());
    player->setOptions(m_playerBridge.get());
    connect(player, &TPlayer::playerInUseChanged, m_state, &AppState::setPlayerInUse);
}

void TMainForm::ClosePlayer()
{
    if (m_player)
        m_player->ClosePlayer();
    // The flag is cleared even when no player was set, so the application state never stays marked
    // as in use.
    m_state->setPlayerInUse(false);
}

void TMainForm::ViewAsTextClick() { m_textView->ViewAsTextClick(); }
void TMainForm::ViewAsBinaryClick() { m_textView->ViewAsBinaryClick(); }
void TMainForm::CloseSpecialView() { m_textView->CloseSpecialView(); }

void TMainForm::openCursor(const QString &path)
{
    if (!m_cursorPreview)
        m_cursorPreview = new CursorPreview(this);
    // Closing first drops any earlier cursor, even when loading the new path then fails.
    m_cursorPreview->close();
    if (m_cursorPreview->open(path))
        return;
    qCWarning(lcShell) << "cursor not loaded:" << path;
    // A failed load is logged every time, and it beeps only when the BeepOnError option is on.
    if (option("BeepOnError"))
        QApplication::beep();
}

void TMainForm::closeCursor()
{
    if (m_cursorPreview)
        m_cursorPreview->close();
}

} // namespace corvina
