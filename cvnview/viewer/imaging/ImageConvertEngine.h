#pragma once
// One file's conversion, shared by the batch conversion and the command
// line: skip what is not a picture to convert, load, draw icons over white,
// resize by the dialog's rules, write through a temporary file renamed into
// place. Thread-safe; never throws.

#include "cvnview/viewer/imaging/ConvertSettings.h"

#include <QImage>
#include <QString>

namespace corvina {

class ImageConvertEngine {
public:
    // Extensions the conversion takes (BMP, JPG, JPEG, GIF, PNG, PCX, TIF,
    // TGA, PCD, ICO, WEBP, AVIF, HEIC, HEIF, HIF, JXL, any case); WMF and
    // everything else are skipped.
    static bool isConvertibleSource(const QString &path);
    static bool isIcon(const QString &path);
    // name with its extension (after the last dot) replaced by extension;
    // a name's leading dot marks a hidden file, so ".photo" becomes
    // ".photo.png".
    static QString replaceExtension(const QString &name, const QString &extension);
    // targetFolder (a '/' added when missing) + the source's name with the
    // target extension.
    static QString targetPath(const QString &source, const QString &targetFolder, const QString &extension);

    // "Save As": the name typed with its extension replaced; a bare name
    // goes into currentFolder.
    static QString saveModeTarget(const QString &text, const QString &extension, const QString &currentFolder);

    // Icons over white, then the resize; a null image with error set when
    // the new size is empty or too large.
    static QImage prepare(const QImage &image, bool icon, const ConvertSettings &settings, QString *error);

    enum class Outcome { Written, Skipped, Failed };
    // Skips a source that is not convertible; otherwise loads it, prepares
    // it and writes it to target. Failed sets error (an existing target is
    // then left as it was). A source read past damage is still written;
    // damage then says what the reader found.
    static Outcome convert(const QString &source, const QString &target, const ConvertSettings &settings,
                           QString *error, QString *damage = nullptr);
    // Loads source, prepares it and writes it to target; false with error
    // set on any failure (an existing target is then left as it was).
    static bool convertFile(const QString &source, const QString &target, const ConvertSettings &settings,
                            QString *error, QString *damage = nullptr);
    // Prepares a picture already in memory and writes it ("Save As").
    static bool saveAs(const QImage &image, bool icon, const QString &target, const ConvertSettings &settings,
                       QString *error);
};

} // namespace corvina
