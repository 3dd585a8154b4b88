#pragma once
// What one conversion or "Save As" writes: the target format (an index into
// writableFormats(), as the dialog lists them), the write settings and the
// resize choice.

#include "cvnview/viewer/imaging/ImageCodec.h"

#include <QSize>
#include <QString>

namespace corvina {

struct ConvertSettings {
    enum class ResizeMode { None, ToSize, ByPercent };

    int formatIndex = 0; // 0 BMP, 1 JPG, 2 GIF, 3 PNG, 4 PCX, 5 TIF, 6 TGA
    WriteSettings write;
    ResizeMode resize = ResizeMode::None;
    QSize size{100, 100}; // ToSize: pixels
    QSize percent{100, 100}; // ByPercent: width and height in %

    // writableFormats()[formatIndex]; empty when out of range.
    QString formatName() const;
    // ".bmp", ".jpg", ... (lower case, with the dot).
    QString extension() const;
};

} // namespace corvina
