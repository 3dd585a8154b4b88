/*
 * Gives the image commands a main window to act on: the class implements both host interfaces, so
 * one object is passed wherever a command asks for either. It owns a widget area in which the
 * still-image view and the GIF view share one grid cell, and a table of named actions that play
 * the image menu's items. show() loads a path into whichever view suits the kind and hides the
 * other one. applyDisplayOptions() reads the Stretch, Tile and Center marks from that table and
 * sets them on both views. Every request a command makes is counted or logged in a public field
 * for the tests to read afterwards.
 */
#pragma once
// A stand-in for the main window as the image commands see it: the two
// image views in an area, the image menu's items as plain actions, and
// counters for what the commands asked of the window.

#include "common/AppState.h"
#include "common/CommandHost.h"
#include "cvnview/viewer/ImageViewHost.h"
#include "cvnview/viewer/imaging/view/TPMultiImage.h"
#include "cvnview/viewer/preview/TGIFImage.h"
#include "tests/support/BasicCommandHost.h"

#include <QAction>
#include <QGridLayout>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>

namespace corvina::test {

// The trailing slash lets a test append a bare file name, as in kGifSuite + "animation.gif".
inline const QString kGifSuite = QStringLiteral(CORVINA_SHARED_DIR "/corpora/gif/pygif-suite/");

// Four columns of distinct colours over two rows: every mirror, rotation
// or stretch shows.
inline QImage fixture()
{
    QImage image(4, 2, QImage::Format_RGB32);
    // Indexed [row][column], so colours[y][x] is the pixel at (x, y). In the brightness tests, 250
    // and 5 sit near either end of the range, so adding or taking away 10 reaches the clamp in
    // both directions.
    const QRgb colours[2][4] = {{qRgb(250, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(5, 5, 5)},
                                {qRgb(100, 100, 0), qRgb(0, 100, 100), qRgb(100, 0, 100), qRgb(128, 128, 128)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, colours[y][x]);
    return image;
}

// Commands are built as Command(*host, *host), and the same object serves both base interfaces.
class FakeImageHost : public BasicCommandHost, public ImageViewHost {
public:
    FakeImageHost()
    {
        area.resize(200, 150);
        auto *grid = new QGridLayout(&area);
        grid->setContentsMargins(0, 0, 0, 0);
        // The views and the actions below are children of area, so they are freed with it; the raw
        // pointer fields own nothing.
        image = new TPMultiImage(&area);
        gif = new TGIFImage(&area);
        grid->addWidget(image, 0, 0);
        // Both views sit in cell (0, 0) and overlap. show() and closePreview() decide which one is
        // seen by hiding the other.
        grid->addWidget(gif, 0, 0);
        // Each name becomes an action with that name as both its text and its object name.
        // imageMenuItem() looks names up in this hash, so any name not listed returns null.
        for (const char *name : {"Reload1", "Nextimage1", "PrevImage1", "SaveChanges1", "SaveAs1", "Closefile2", "N3",
                                 "StretchImage1", "TileImage1", "CenterImage1", "AnimatedGIF1", "Advanced1", "Zoom1",
                                 "ZoomIn1", "ZoomOut1", "ZoomArea1", "FullScreen1", "Options2"}) {
            auto *a = new QAction(QLatin1String(name), &area);
            a->setObjectName(QLatin1String(name));
            items.insert(QLatin1String(name), a);
        }
        items.value(QStringLiteral("N3"))->setSeparator(true);
        // Only these four display items carry a check mark. Center and AnimatedGIF start checked,
        // and Stretch and Tile start unchecked.
        for (const char *name : {"StretchImage1", "TileImage1", "CenterImage1", "AnimatedGIF1"})
            items.value(QLatin1String(name))->setCheckable(true);
        items.value(QStringLiteral("CenterImage1"))->setChecked(true);
        items.value(QStringLiteral("AnimatedGIF1"))->setChecked(true);
    }

    // What the window's display options do with the marks, in short.
    void applyDisplayOptions() override
    {
        // Tests read this count to tell whether a command pushed its marks to the views. A count
        // of 0 means the views were left untouched.
        ++applied;
        const bool stretch = items.value(QStringLiteral("StretchImage1"))->isChecked();
        const bool tile = items.value(QStringLiteral("TileImage1"))->isChecked();
        // Stretch drives both stretching and keeping the aspect ratio. Scrolling stays on only
        // when neither stretch nor tile is marked. For example, Stretch on with Tile off gives
        // scrolling false, and all three marks off give true.
        image->setStretch(stretch);
        image->setStretchRatio(stretch);
        image->setTileWindow(tile);
        image->setCenter(items.value(QStringLiteral("CenterImage1"))->isChecked());
        image->setScrolling(!stretch && !tile);
        gif->setStretchRatio(stretch);
        gif->setTile(tile);
    }

    TPMultiImage &imageView() override { return *image; }
    TGIFImage &gifView() override { return *gif; }
    QAction *imageMenuItem(const char *name) override { return items.value(QLatin1String(name)); }
    // Only the direction is recorded; the kind list is ignored and the step always reports
    // success.
    bool stepToFile(int direction, const QList<FileKind> &) override
    {
        steps << direction;
        return true;
    }
    void popupImageMenu(QPoint globalPos) override { popups << globalPos; }
    // Hides both views and resets the current kind to Other and the displayed kind to
    // NothingShown.
    void closePreview() override
    {
        ++previewsClosed;
        gif->hide();
        image->hide();
        state.setCurrentKind(FileKind::Other);
        state.setDisplayedKind(FileKind::NothingShown);
    }

    AppState &appState() override { return state; }
    QWidget *previewArea() override { return &area; }
    void reportUnavailable(const QString &handler) override { unavailable << handler; }
    // Names are matched as bytes against options; a test adds "TileImage" to turn that option on.
    bool option(const char *name) const override { return options.contains(name); }
    // Falls back to area when no parent widget has been set.
    QWidget *dialogParent() override { return dialogParentWidget ? dialogParentWidget : &area; }
    // The order of "off" and "on" in playerLog lets a test check that a dialog was wrapped by both
    // calls, in that order.
    void playerNotOnTop() override { playerLog << QStringLiteral("off"); }
    void playerOnTop() override { playerLog << QStringLiteral("on"); }

    // Shows path as the preview does for a still image or an animated GIF.
    void show(const QString &path, FileKind kind)
    {
        // The state is updated before either view is loaded. Only AnimatedGif goes to the GIF
        // view; every other kind, Video included, loads into the still view.
        state.setCurrentFile(path);
        state.setCurrentKind(kind);
        if (kind == FileKind::AnimatedGif) {
            gif->setFileName(path);
            gif->show();
            image->hide();
        } else {
            image->setImageName(path);
            image->show();
            gif->hide();
        }
    }

    QWidget area;
    QWidget *dialogParentWidget = nullptr;
    TPMultiImage *image = nullptr;
    TGIFImage *gif = nullptr;
    // Keyed by the item names listed in the constructor; the actions themselves belong to area.
    QHash<QString, QAction *> items;
    AppState state;
    QSet<QByteArray> options;
    QList<int> steps;
    QList<QPoint> popups;
    QStringList unavailable;
    QStringList playerLog;
    // Counts calls to applyDisplayOptions() since the host was built.
    int applied = 0;
    int previewsClosed = 0;
};

} // namespace corvina::test
