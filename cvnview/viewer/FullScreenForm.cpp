/*
 * Builds a frameless black dialog with the picture view and the GIF view stacked in one grid cell,
 * both hidden until showPicture or showGif reveals one. Escape closes it. A right press on the
 * window's own background closes it through mousePressEvent. A right press on the GIF view closes
 * it through the event filter. The picture view keeps its presses from reaching the window.
 */
#include "cvnview/viewer/FullScreenForm.h"

#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace corvina {

TFullScreenForm::TFullScreenForm(QWidget *mainWindow, QScreen *screen)
    : QDialog(mainWindow, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FullScreenForm"));
    setAccessibleName(tr("Full screen"));
    // Window and Base are both black, and auto-fill paints them, so any area the shown view leaves
    // uncovered is black.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::Base, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = new TPMultiImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(tr("Picture"));
    Image1->setImageDither(true);
    Image1->setScrolling(true);
    // Over a still picture the right button does not reach the window.
    Image1->setAttribute(Qt::WA_NoMousePropagation);
    Image1->hide();
    GIFImage1 = new TGIFImage(this);
    GIFImage1->setObjectName(QStringLiteral("GIFImage1"));
    GIFImage1->setAccessibleName(tr("Animation"));
    GIFImage1->setLoop(true);
    // The filter sends the GIF view's presses to Image1MouseDown, because they would not reach
    // mousePressEvent of the window.
    GIFImage1->installEventFilter(this);
    GIFImage1->hide();
    layout->addWidget(Image1, 0, 0);
    layout->addWidget(GIFImage1, 0, 0);

    // With a null screen the placement is left to the window system, and only the full-screen
    // state is requested.
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    setWindowState(Qt::WindowFullScreen);
}

void TFullScreenForm::copyDisplayModes(const TPMultiImage &image, const TGIFImage &gif)
{
    Image1->setDisplayFlags(image.displayFlags());
    GIFImage1->setStretchRatio(gif.stretchRatio());
    GIFImage1->setTile(gif.tile());
    GIFImage1->setCenter(gif.center());
    GIFImage1->setAnimate(gif.animate());
}

void TFullScreenForm::showPicture(const TPMultiImage &source)
{
    // At its final size first, so a big file is decoded for the screen.
    Image1->resize(size());
    Image1->adoptPicture(source);
    Image1->show();
    Image1->setFocus();
}

bool TFullScreenForm::showGif(const QString &path)
{
    const bool ok = GIFImage1->setFileName(path);
    GIFImage1->show();
    return ok;
}

void TFullScreenForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFullScreenForm::mousePressEvent(QMouseEvent *event)
{
    // Every button is passed on; only the right one closes the window.
    Image1MouseDown(event->button());
}

bool TFullScreenForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GIFImage1 && event->type() == QEvent::MouseButtonPress) {
        Image1MouseDown(static_cast<QMouseEvent *>(event)->button());
        // Returning true consumes every press on the GIF view, left ones included, so the view
        // itself never receives a press.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFullScreenForm::Image1MouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        close();
}

} // namespace corvina
