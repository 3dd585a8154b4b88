#include "cvnview/viewer/Player.h"

#include "common/Application.h"
#include "common/Registry.h"

namespace corvina {

TPlayer::TPlayer(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Player"));
    setWindowTitle(tr("Player"));
    resize(300, 90);
    runGuarded([this] {
        TRegistry reg;
        reg.OpenKey(QStringLiteral("\\Software\\Corvina"), false);
        const int left = reg.ReadInteger(QStringLiteral("PlayerLeft"));
        const int top = reg.ReadInteger(QStringLiteral("PlayerTop"));
        move(left, top);
    });
}

void TPlayer::setOnTop(bool on)
{
    if (on == m_onTop)
        return;
    m_onTop = on;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing window flags hides a window; show it again as it was.
    if (visible)
        show();
}

void TPlayer::PlayerNotOnTop()
{
    if (m_offTopDepth++ == 0)
        setOnTop(false);
}

void TPlayer::PlayerOnTop()
{
    if (m_offTopDepth > 0 && --m_offTopDepth == 0)
        setOnTop(true);
}

} // namespace corvina
