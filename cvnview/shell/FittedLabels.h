#pragma once
// Labels that keep their texts readable: one shortens its text to the width
// it is given whenever that width changes, the other widens itself to its
// text (a status pane never cuts what it says).

#include <QLabel>

namespace corvina {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);
    // The whole text; what is shown is shortened to the label's width.
    void setFullText(const QString &text);
    QString fullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    Qt::TextElideMode m_mode;
    QString m_fullText;
};

class StatusPane : public QLabel {
    Q_OBJECT
public:
    // At least designWidth wide, wider when the text needs it.
    StatusPane(int designWidth, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_designWidth;
};

} // namespace corvina
