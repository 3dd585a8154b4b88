#pragma once
// The about box: the program's name, version and logo, the project's mail
// and web addresses as links, and how often the program has been used.

#include <QDialog>
#include <QFont>
#include <QLabel>

class QFrame;
class QPushButton;

namespace corvina {

// A label that acts as a link: it changes its look while the mouse is over
// it and is clicked with the mouse or, once focused, Space or Enter.
class TmdURLLabel : public QLabel {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor color;
    };
    TmdURLLabel(const QString &text, const Look &normal, const Look &hover, QWidget *parent);
    bool hovered() const { return m_hovered; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void apply(const Look &look);
    Look m_normal;
    Look m_hover;
    bool m_hovered = false;
};

class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget *parent = nullptr);

    // Sets the version line.
    void FormCreate();
    // "You have been using this software 1,234 times", grouped as the
    // locale groups digits.
    void setUsageCount(int count);

    // The logo, drawn for any size.
    static QPixmap logo(const QSize &size, qreal devicePixelRatio);

    QFrame *Wallpaper1;
    QFrame *Bevel2;
    QLabel *AnimatedImage1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label4;
    TmdURLLabel *mdURLLabel1;
    QLabel *Label6;
    TmdURLLabel *mdURLLabel3;
    QFrame *Bevel1;
    QFrame *Bevel3;
    QLabel *CounterLabel;
    QPushButton *Button1;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace corvina
