#pragma once
// The full-screen view: a frameless black window over the whole screen the
// main window is on, showing the current picture (Image1) or animated GIF
// (GIFImage1) in the preview's display modes. Made for one use; Escape
// closes it, and so does the right button over the GIF or the empty window
// (a still picture keeps its mouse input to itself).

#include <QDialog>

class QScreen;

namespace corvina {

class TGIFImage;
class TPMultiImage;

class TFullScreenForm : public QDialog {
    Q_OBJECT
public:
    // Covers screen, the main window's.
    TFullScreenForm(QWidget *mainWindow, QScreen *screen);

    // FormCreate: the display modes of the preview's two views.
    void copyDisplayModes(const TPMultiImage &image, const TGIFImage &gif);
    // The preview's picture with its edits (the zoom stays behind).
    void showPicture(const TPMultiImage &source);
    // An animated GIF from its file; false when it cannot be read.
    bool showGif(const QString &path);

    TPMultiImage *Image1 = nullptr;
    TGIFImage *GIFImage1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Image1MouseDown(Qt::MouseButton button);
};

} // namespace corvina
