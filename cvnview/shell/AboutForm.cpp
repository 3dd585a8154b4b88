/*
 * Builds the About dialog from hand-placed widgets in a fixed 374 x 276 window: a wallpaper frame
 * filling it, bevels, labels made by small helpers with font fallbacks, two link labels and an OK
 * button. TmdURLLabel swaps between a normal and a hover look on enter and leave, and emits
 * clicked on a left release inside it or on Space, Return or Enter; the dialog opens the mail or
 * web address on that signal. FormCreate sets the version text at the end of the constructor,
 * setUsageCount alone fills the counter line, and showEvent centres the window on each show.
 */
#include "cvnview/shell/AboutForm.h"

#include "common/Application.h"
#include "common/ProjectInfo.h"
#include "cvnview/shell/DesktopLinks.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace corvina {

namespace {

// The designed faces first, then ones of the same widths that Linux
// systems carry, then whatever the system has of the kind.
QFont sansFont(int pixels, bool bold = false)
{
    QFont font;
    // Qt tries the families in this order; when none is installed, the style hint picks some sans
    // face.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont serifFont(int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                      QStringLiteral("Nimbus Roman"), QStringLiteral("Times"), QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The accessible name copies the starting text; labels made empty here get their size and name
// again when their text is set.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QFont &font, QPoint at)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->setAccessibleName(text);
    l->move(at);
    l->adjustSize();
    return l;
}

// Sunken frames: Box outlines the title panel, HLine draws a separator rule.
QFrame *bevel(QWidget *parent, const char *name, const QRect &rect, QFrame::Shape shape)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(rect);
    return f;
}

} // namespace

// Tab focus only, so a keyboard user can reach the link and fire it while a mouse click takes no
// focus; the translucent background lets the wallpaper show through.
TmdURLLabel::TmdURLLabel(const QString &text, const Look &normal, const Look &hover, QWidget *parent)
    : QLabel(text, parent)
    , m_normal(normal)
    , m_hover(hover)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    apply(m_normal);
}

// Changes just the font and the WindowText colour on a copy of the current palette, leaving the
// other roles as they are.
void TmdURLLabel::apply(const Look &look)
{
    setFont(look.font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, look.color);
    setPalette(p);
}

void TmdURLLabel::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    apply(m_hover);
    QLabel::enterEvent(event);
}

void TmdURLLabel::leaveEvent(QEvent *event)
{
    m_hovered = false;
    apply(m_normal);
    QLabel::leaveEvent(event);
}

// A click counts only when released inside the label, so pressing and dragging off it does
// nothing; the base handler runs in both cases.
void TmdURLLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TmdURLLabel::keyPressEvent(QKeyEvent *event)
{
    // These keys stop here and never reach the base class, so the event is accepted and does not
    // travel on to the dialog.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

TAbout::TAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(tr("About"));
    setAccessibleName(tr("About Corvina"));
    setFont(sansFont(13));
    // Fixed size together with the fixed-size hint, so the hand-placed coordinates below always
    // fit.
    setFixedSize(374, 276);

    Wallpaper1 = new QFrame(this);
    Wallpaper1->setObjectName(QStringLiteral("Wallpaper1"));
    Wallpaper1->setFrameShape(QFrame::NoFrame);
    Wallpaper1->setAutoFillBackground(true);
    // rect() is read after setFixedSize, so the wallpaper covers the full 374 x 276.
    Wallpaper1->setGeometry(rect());

    Bevel2 = bevel(Wallpaper1, "Bevel2", QRect(3, 3, 368, 75), QFrame::Box);

    AnimatedImage1 = new QLabel(Wallpaper1);
    AnimatedImage1->setObjectName(QStringLiteral("AnimatedImage1"));
    AnimatedImage1->setAccessibleName(tr("Corvina logo"));
    AnimatedImage1->setGeometry(16, 11, 67, 60);
    // Drawn at the dialog's device pixel ratio at construction, so the logo stays sharp on scaled
    // screens.
    AnimatedImage1->setPixmap(logo(QSize(67, 60), devicePixelRatioF()));

    Label1 = label(Wallpaper1, "Label1", QStringLiteral("CORVINA"), sansFont(19, true), {86, 11});
    // Starts empty and gets the version text from FormCreate.
    Label2 = label(Wallpaper1, "Label2", QString(), serifFont(16, true), {86, 32});
    Label4 = label(Wallpaper1, "Label4", tr("Send your comment and question to:"), sansFont(13), {11, 86});

    const QColor linkBlue(0, 0, 255);
    QFont hoverFont = sansFont(13);
    hoverFont.setUnderline(true);
    // The mail address is bold black until hovered, then regular, underlined and blue.
    mdURLLabel1 =
        new TmdURLLabel(projectMailAddress(), {sansFont(13, true), Qt::black}, {hoverFont, linkBlue}, Wallpaper1);
    mdURLLabel1->setObjectName(QStringLiteral("mdURLLabel1"));
    mdURLLabel1->setAccessibleName(tr("Write to %1").arg(projectMailAddress()));
    mdURLLabel1->setAlignment(Qt::AlignCenter);
    // Wide enough for either look, so the text stays centred in one place.
    const int mailWidth = std::max(QFontMetrics(sansFont(13, true)).horizontalAdvance(projectMailAddress()),
                                   QFontMetrics(hoverFont).horizontalAdvance(projectMailAddress()));
    mdURLLabel1->setGeometry(231, 86, mailWidth + 2, QFontMetrics(sansFont(13, true)).height());

    Label6 = label(Wallpaper1, "Label6", tr("Web site:"), sansFont(13), {11, 105});
    // Both looks of the web label use the regular 13-pixel face in blue, and hover only adds an
    // underline, so adjustSize for the normal look fits both.
    mdURLLabel3 = new TmdURLLabel(projectWebSite(), {sansFont(13), linkBlue}, {hoverFont, linkBlue}, Wallpaper1);
    mdURLLabel3->setObjectName(QStringLiteral("mdURLLabel3"));
    mdURLLabel3->setAccessibleName(tr("Visit %1").arg(projectWebSite()));
    mdURLLabel3->move(73, 106);
    mdURLLabel3->adjustSize();

    Bevel1 = bevel(Wallpaper1, "Bevel1", QRect(5, 128, 364, 2), QFrame::HLine);
    Bevel3 = bevel(Wallpaper1, "Bevel3", QRect(5, 181, 364, 2), QFrame::HLine);
    // Empty until setUsageCount fills it.
    CounterLabel = label(Wallpaper1, "CounterLabel", QString(), sansFont(13), {11, 190});

    Button1 = new QPushButton(tr("&OK"), Wallpaper1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(tr("OK"));
    Button1->setGeometry(11, 237, 74, 25);
    Button1->setDefault(true);

    // Tab order runs OK, mail, web; the labels take part through their TabFocus policy.
    setTabOrder(Button1, mdURLLabel1);
    setTabOrder(mdURLLabel1, mdURLLabel3);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Clicks open the mail URL, and below the web site, with this dialog as the parent passed to
    // openDesktopLink.
    connectGuarded(mdURLLabel1, &TmdURLLabel::clicked, this, [this] { openDesktopLink(QUrl(projectMailUrl()), this); });
    connectGuarded(mdURLLabel3, &TmdURLLabel::clicked, this, [this] { openDesktopLink(QUrl(projectWebSite()), this); });
    FormCreate();
}

void TAbout::FormCreate()
{
    // The label is refitted after the text change, since label() sized it while it was empty.
    Label2->setText(QStringLiteral("Version 2.0b"));
    Label2->setAccessibleName(Label2->text());
    Label2->adjustSize();
}

void TAbout::setUsageCount(int count)
{
    // The count is formatted by the current locale, so 1234 may read 1,234 or 1 234 depending on
    // the user's settings.
    CounterLabel->setText(tr("You have been using this software %1 times").arg(QLocale().toString(count)));
    CounterLabel->setAccessibleName(CounterLabel->text());
    CounterLabel->adjustSize();
}

void TAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the whole frame, title bar included, on the free area of the parent's screen, or of
    // the primary screen without a parent; with no screen at all the position stays. OK takes
    // focus on every show.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    Button1->setFocus();
}

QPixmap TAbout::logo(const QSize &size, qreal devicePixelRatio)
{
    // The pixmap holds size times the ratio in device pixels but paints in logical units: 67 x 60
    // at ratio 2 is 134 x 120 pixels drawn on a 67 x 60 canvas.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 67 x 60 grid.
    p.scale(size.width() / 67.0, size.height() / 60.0);

    // With a 67 x 60 size the scale above is 1; a larger size stretches every coordinate below by
    // width / 67 and height / 60.
    QLinearGradient sky(0, 0, 0, 60);
    sky.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
    sky.setColorAt(1, QColor(0x16, 0x2f, 0x5c));
    p.setPen(QPen(QColor(0x10, 0x20, 0x40), 1));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(1, 1, 65, 58), 9, 9);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf6, 0xc3, 0x43)); // the moon behind the bird
    p.drawEllipse(QPointF(47, 17), 10, 10);

    // A raven perched on a branch, facing right.
    p.setBrush(QColor(0x7a, 0x4a, 0x22));
    // The branch is drawn with the brown brush and no pen before the bird, so the body covers its
    // middle.
    p.drawRoundedRect(QRectF(6, 47, 55, 4), 2, 2);
    QPainterPath bird;
    bird.moveTo(7, 46); // tail tip
    bird.lineTo(20, 38);
    bird.cubicTo(24, 29, 34, 25, 42, 25); // back up to the neck
    bird.cubicTo(44, 20, 52, 19, 54, 24); // crown
    bird.lineTo(62, 27); // beak
    bird.lineTo(53, 29);
    bird.cubicTo(51, 37, 44, 44, 33, 45); // breast
    bird.lineTo(22, 45);
    bird.closeSubpath();
    p.setBrush(QColor(0x12, 0x12, 0x18));
    p.drawPath(bird);
    p.setPen(QPen(QColor(0x12, 0x12, 0x18), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(33, 44), QPointF(32, 48)); // legs
    p.drawLine(QPointF(38, 43), QPointF(38, 48));
    p.setPen(QPen(QColor(0x55, 0x66, 0x88), 1.2)); // a wing's edge
    // Angles are in sixteenths of a degree: the stroke starts at 200 degrees and sweeps 110
    // counter-clockwise.
    p.drawArc(QRectF(24, 29, 20, 14), 200 * 16, 110 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A white dot for the eye, drawn last so it sits over the black head.
    p.drawEllipse(QPointF(50, 24.5), 1.3, 1.3);
    return pixmap;
}

} // namespace corvina
