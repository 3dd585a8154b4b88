#pragma once
// What the image commands and the full-screen window ask of the main
// window beyond CommandHost: its two image views, the items of its image
// menu, applying the display modes, stepping through images and opening the
// image menu. Tests give a fake with views and actions of their own.

#include "common/AppState.h"

#include <QList>
#include <QPoint>

class QAction;

namespace corvina {

class TGIFImage;
class TPMultiImage;

class ImageViewHost {
public:
    virtual ~ImageViewHost() = default;

    virtual TPMultiImage &imageView() = 0;
    virtual TGIFImage &gifView() = 0;
    // An item of the image menu by name, its separator N3 included; null
    // when there is none.
    virtual QAction *imageMenuItem(const char *name) = 0;
    // The check marks of the display items made into the views' settings.
    virtual void applyDisplayOptions() = 0;
    virtual bool stepToFile(int direction, const QList<FileKind> &kinds) = 0;
    virtual void popupImageMenu(QPoint globalPos) = 0;
};

} // namespace corvina
