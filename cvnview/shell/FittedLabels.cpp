/*
 * ElidedLabel keeps the full text and elides it again on each resize; StatusPane reports a size
 * hint never narrower than its design width.
 */
#include "cvnview/shell/FittedLabels.h"

namespace corvina {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
{
    // The width comes from the layout, never from the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // The room excludes the margin on both sides; a negative width is clamped to 0, which elides
    // the whole text.
    const int room = contentsRect().width() - 2 * margin();
    setText(fontMetrics().elidedText(m_fullText, m_mode, qMax(0, room)));
}

StatusPane::StatusPane(int designWidth, QWidget *parent)
    : QLabel(parent)
    , m_designWidth(designWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize StatusPane::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    hint.setWidth(qMax(m_designWidth, hint.width()));
    return hint;
}

// Equal to sizeHint: with designWidth 120, a 90-pixel text still gets 120 and a 200-pixel text
// gets 200.
QSize StatusPane::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace corvina
