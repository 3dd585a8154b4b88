/*
 * Builds setup's two windows with fixed sizes and hand-placed geometry, and ties their buttons to
 * the Installer. TSetupForm is the main window. It creates one TInstallForm up front and reuses
 * it, first asking prepareInstall() for the folder to show. TInstallForm gathers the folder and
 * three shortcut choices and passes them to install(). The outcome keeps the dialog open, ends it
 * as finished, or ends it as program started, which also closes the main window. TAnimatedImage
 * redraws a looping 24-frame picture from a timer.
 */
#include "setup/SetupForm.h"

#include "setup/LinkLabel.h"
#include "setup/SetupTexts.h"

#include "common/Application.h"
#include "common/Dialogs.h"
#include "common/ProjectInfo.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace corvina::setup {

namespace {

// Arial is asked for, with any sans-serif face as the fallback; the size is in pixels to match the
// windows' fixed pixel geometry.
QFont arial(int pixels, bool bold, bool italic = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // The visible text doubles as the name read by screen readers.
    l->setAccessibleName(text);
    l->setGeometry(geometry);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // The '&' marks the shortcut letter and is dropped from the spoken name, so "E&xit Setup" is
    // read as "Exit Setup".
    b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    b->setGeometry(geometry);
    return b;
}

// Fixes the size and centres the window on the primary screen's free area; with no primary screen
// the window keeps its default position. For a 443 by 245 window and an area centred at (959,
// 539), the top-left goes to (738, 417).
void fixAndCentre(QWidget *w, int width, int height)
{
    w->setFixedSize(width, height);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        w->move(area.center() - QPoint(width / 2, height / 2));
    }
}

} // namespace

TAnimatedImage::TAnimatedImage(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("AnimatedImage1"));
    setAccessibleName(QStringLiteral("Corvina"));
    // 90 ms a frame and 24 frames give one full cycle about every 2.16 seconds.
    m_timer->setInterval(90);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps from 23 back to 0, so the frame stays in 0..23, which the drawing relies on.
        m_frame = (m_frame + 1) % 24;
        update();
    });
    m_timer->start();
}

// A dark bird's wing beating inside a ring of light.
void TAnimatedImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 3 pixels so the 3-pixel ring pen is not clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(QPen(QColor(0x2b, 0x4c, 0x7e), 3));
    p.setBrush(QColor(0xe8, 0xee, 0xf6));
    p.drawEllipse(r);
    p.setPen(QPen(QColor(0xf0, 0xa0, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree; the 70-degree arc starts 15 degrees further
    // clockwise each frame, so it goes round once in 24 frames.
    p.drawArc(r.adjusted(2, 2, -2, -2), -m_frame * 15 * 16, 70 * 16);
    // Frame 0 gives 1, frame 12 gives 0 and frame 23 gives 11/12; at 1 the wing tips sit 10 pixels
    // higher than at 0.
    const qreal beat = qAbs(12 - m_frame) / 12.0; // 1 .. 0 .. 1
    const QPointF c = r.center();
    QPainterPath bird;
    // The outline starts and ends at the same tip, so the four curves close the shape; only the
    // tips' height follows beat.
    bird.moveTo(c.x() - 18, c.y() - 4 - 10 * beat);
    bird.quadTo(c.x() - 8, c.y() - 2, c.x(), c.y() + 4);
    bird.quadTo(c.x() + 8, c.y() - 2, c.x() + 18, c.y() - 4 - 10 * beat);
    bird.quadTo(c.x() + 6, c.y() + 2, c.x(), c.y() + 10);
    bird.quadTo(c.x() - 6, c.y() + 2, c.x() - 18, c.y() - 4 - 10 * beat);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0x1a, 0x22));
    p.drawPath(bird);
}

TInstallForm::TInstallForm(Installer *installer, QWidget *parent)
    : QDialog(parent)
    , m_installer(installer)
{
    setObjectName(QStringLiteral("InstallForm"));
    setWindowTitle(QStringLiteral("Install Corvina"));
    setAccessibleName(windowTitle());
    // The window gets only a title and a close button, and the fixed size set below keeps it from
    // being resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    fixAndCentre(this, 443, 245);

    Label1 = label(this, "Label1", QStringLiteral("CORVINA v") + kProductVersion, QRect(12, 6, 420, 26));
    Label1->setFont(arial(21, true));
    Label2 = label(this, "Label2", kMakerLine, QRect(12, 32, 420, 20));
    const QString mail = projectMailAddress();
    const QString url = projectWebSite();
    // The mailto: prefix goes only into the link target; the label shows the bare address.
    LinkLabel2 = new TLinkLabel(QStringLiteral("Email: ") + mail, QUrl(QStringLiteral("mailto:") + mail), this);
    LinkLabel2->setObjectName(QStringLiteral("LinkLabel2"));
    LinkLabel2->setGeometry(12, 54, 420, 18);
    LinkLabel1 = new TLinkLabel(QStringLiteral("URL: ") + url, QUrl(url), this);
    LinkLabel1->setObjectName(QStringLiteral("LinkLabel1"));
    LinkLabel1->setGeometry(12, 72, 420, 18);

    Label3 = label(this, "Label3", QStringLiteral("Installation directory"), QRect(12, 96, 300, 16));
    TargetDir = new QLineEdit(this);
    TargetDir->setObjectName(QStringLiteral("TargetDir"));
    TargetDir->setAccessibleName(QStringLiteral("Installation directory"));
    TargetDir->setGeometry(12, 114, 392, 21);
    Label3->setBuddy(TargetDir);
    Button3 = button(this, "Button3", QStringLiteral("..."), QRect(410, 114, 21, 21));
    // The visible "..." says nothing to a screen reader, so the name button() set is replaced.
    Button3->setAccessibleName(QStringLiteral("Browse"));

    GroupBox1 = new QGroupBox(QStringLiteral("Program shortcut"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setAccessibleName(GroupBox1->title());
    GroupBox1->setGeometry(12, 140, 419, 66);
    // The check boxes are children of the group box, so their geometry is measured from the box,
    // not from the dialog.
    auto box = [this](const char *name, const QString &text, const QRect &geometry, bool checked) {
        auto *c = new QCheckBox(text, GroupBox1);
        c->setObjectName(QLatin1String(name));
        c->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        c->setGeometry(geometry);
        c->setChecked(checked);
        return c;
    };
    ShortcutDesktop =
        box("ShortcutDesktop", QStringLiteral("Create shortcut in &Desktop"), QRect(10, 18, 200, 20), true);
    ShortcutStartMenu =
        box("ShortcutStartMenu", QStringLiteral("Create shortcut in &Start menu"), QRect(210, 18, 205, 20), false);
    ShortcutProgramsMenu =
        box("ShortcutProgramsMenu", QStringLiteral("Create shortcut in &Programs menu"), QRect(10, 40, 240, 20), true);

    BitBtn1 = button(this, "BitBtn1", QStringLiteral("&Install Corvina"), QRect(12, 212, 205, 27));
    // As the default button it is triggered by Return in the folder field.
    BitBtn1->setDefault(true);
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("&Cancel Installation"), QRect(226, 212, 205, 27));

    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Cancel ends the dialog with code 0 without calling the Installer.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(Cancelled); });
    TargetDir->setFocus();
}

void TInstallForm::Button3Click()
{
    const QString current = TargetDir->text();
    // Browsing starts at the typed folder only when it already exists as a folder; otherwise the
    // picker gets an empty start.
    const QString start = QFileInfo(current).isDir() ? current : QString();
    const QString chosen = Dialogs::folder(QStringLiteral("Installation directory"), start, this);
    // An empty result, as when the picker is cancelled, keeps the typed text.
    if (!chosen.isEmpty())
        TargetDir->setText(QDir::toNativeSeparators(chosen));
}

void TInstallForm::BitBtn1Click()
{
    const ShortcutChoice choice{ShortcutDesktop->isChecked(), ShortcutStartMenu->isChecked(),
                                ShortcutProgramsMenu->isChecked()};
    // The folder text goes to the Installer exactly as typed.
    switch (m_installer->install(TargetDir->text(), choice)) {
    // StayOpen leaves the dialog showing with its fields as they are.
    case InstallOutcome::StayOpen: break;
    case InstallOutcome::Closed: done(Finished); break;
    case InstallOutcome::ProgramStarted: done(ProgramStarted); break;
    }
}

TSetupForm::TSetupForm(Installer *installer, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_installer(installer)
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Corvina Setup"));
    setAccessibleName(windowTitle());
    fixAndCentre(this, 417, 266);

    AnimatedImage1 = new TAnimatedImage(this);
    AnimatedImage1->setGeometry(8, 8, 61, 59);
    Label1 = label(this, "Label1", QStringLiteral("CORVINA SETUP"), QRect(84, 12, 320, 28));
    Label1->setFont(arial(21, true));
    Label2 = label(this, "Label2", kMakerLine, QRect(84, 42, 320, 22));
    Label2->setFont(arial(16, true, true));
    QFont bold = font();
    bold.setBold(true);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("&Install Program"), QRect(68, 86, 281, 33));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("&Uninstall Program"), QRect(68, 128, 281, 33));
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("E&xit Setup"), QRect(68, 170, 281, 33));
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3})
        b->setFont(bold);
    // The box reaches to x = 408 in a 417-wide window, so the right-aligned version ends near the
    // right edge.
    SetupVer = label(this, "SetupVer", QString(), QRect(208, 240, 200, 18));
    SetupVer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetupVer->setText(kSetupVersion);
    SetupVer->setAccessibleName(kSetupVersion);

    // Made once and kept as a child of this window, so its check boxes keep their state between
    // showings; only the folder is overwritten each time by BitBtn1Click().
    m_installForm = new TInstallForm(installer, this);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    BitBtn1->setFocus();
}

void TSetupForm::BitBtn1Click()
{
    QString target;
    // When prepareInstall() returns false, the install form is not shown.
    if (!m_installer->prepareInstall(&target))
        return;
    m_installForm->TargetDir->setText(target);
    // Only the ProgramStarted result closes setup; a finished or cancelled install returns to this
    // window.
    if (Dialogs::exec(m_installForm) == TInstallForm::ProgramStarted)
        close();
}

void TSetupForm::BitBtn2Click()
{
    m_installer->uninstall();
}

void TSetupForm::BitBtn3Click()
{
    close();
}

} // namespace corvina::setup
