/*
 * Turns a QLabel into a link that works from mouse and keyboard. The constructor styles it and
 * sets its accessible texts. A left click released over the label, or Return, Enter or Space,
 * calls open(). open() repaints the label in the visited colour and hands the target to one
 * process-wide opener, which setOpener() can swap.
 */
#include "setup/LinkLabel.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>

namespace corvina::setup {

namespace {
// One function-local static serves every label, so an opener set once applies to all labels,
// including ones already built.
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> f = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return f;
}
} // namespace

void TLinkLabel::setOpener(std::function<bool(const QUrl &)> f)
{
    // An empty function puts the desktop opener back, so there is always something to call.
    opener() = f ? std::move(f) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

TLinkLabel::TLinkLabel(const QString &text, const QUrl &target, QWidget *parent)
    : QLabel(text, parent)
    , m_target(target)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
    setAccessibleDescription(target.toString());
    paintColour();
}

void TLinkLabel::paintColour()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_visited ? QColor(0x80, 0x00, 0x80) : QColor(0x00, 0x00, 0xff));
    setPalette(p);
}

void TLinkLabel::open()
{
    // The label is marked visited before opening, so its colour changes even when the opener
    // reports failure; the opener's result is ignored.
    m_visited = true;
    paintColour();
    opener()(m_target);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The button must be released inside the label, so pressing and then dragging off the label
    // opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace corvina::setup
