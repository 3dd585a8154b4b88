#pragma once
// A label that is a link: underlined, hand cursor, blue until visited,
// purple after; a click marks it visited and opens its target.
#include <QLabel>
#include <QUrl>
#include <functional>

namespace corvina::setup {

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString &text, const QUrl &target, QWidget *parent = nullptr);

    QUrl target() const { return m_target; }
    bool visited() const { return m_visited; }

    // How links open; tests replace it. Default: QDesktopServices::openUrl.
    static void setOpener(std::function<bool(const QUrl &)> opener);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open();
    void paintColour();

    QUrl m_target;
    bool m_visited = false;
};

} // namespace corvina::setup
