// The text and binary view, the cursor preview and the player hand-over.

#include "cvnview/shell/MainForm.h"

#include "common/AppState.h"
#include "cvnview/browser/FileList.h"
#include "cvnview/shell/PlayerBridge.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/CursorPreview.h"
#include "cvnview/viewer/preview/TFileViewer.h"

#include <QApplication>
#include <QGridLayout>

namespace corvina {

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
    m_state->setPlayerInUse(false);
}

void TMainForm::showAsText(bool binary)
{
    if (m_state->currentFile().isEmpty())
        return;
    m_state->setDisplayedKind(FileKind::Other);
    if (!m_fileViewer) {
        const QString file = m_state->currentFile();
        ClosePreview();
        m_state->setCurrentFile(file);
        m_fileViewer = new TFileViewer(SmartImage1->parentWidget());
        m_fileViewer->setObjectName(QStringLiteral("FileViewer"));
        static_cast<QGridLayout *>(SmartImage1->parentWidget()->layout())->addWidget(m_fileViewer, 0, 0);
    }
    m_state->setSpecialView(true);
    m_fileViewer->setInHexMode(binary);
    if (m_fileViewer->fileName() != m_state->currentFile() || !m_fileViewer->isOpen())
        m_fileViewer->open(m_state->currentFile());
    m_fileViewer->show();
    m_fileViewer->raise();
}

void TMainForm::ViewAsTextClick() { showAsText(false); }
void TMainForm::ViewAsBinaryClick() { showAsText(true); }

void TMainForm::CloseSpecialView()
{
    if (m_fileViewer) {
        m_fileViewer->close();
        delete m_fileViewer;
        m_fileViewer = nullptr;
    }
    m_state->setSpecialView(false);
    FileList1->setFocus();
}

void TMainForm::openCursor(const QString &path)
{
    if (!m_cursorPreview)
        m_cursorPreview = new CursorPreview(this);
    m_cursorPreview->close();
    if (!m_cursorPreview->open(path) && option("BeepOnError"))
        QApplication::beep();
}

void TMainForm::closeCursor()
{
    if (m_cursorPreview)
        m_cursorPreview->close();
}

} // namespace corvina
