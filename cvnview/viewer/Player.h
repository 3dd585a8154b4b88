#pragma once
// The media player window. It floats above the main window; around every
// modal dialog it leaves the top layer so the dialog is never hidden.

#include <QWidget>

namespace corvina {

class TPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TPlayer(QWidget *owner);

    void PlayerNotOnTop();
    void PlayerOnTop();
    bool onTop() const { return m_onTop; }

private:
    void setOnTop(bool on);
    bool m_onTop = true;
    int m_offTopDepth = 0;
};

} // namespace corvina
