/*
 * Decides which files the batch and command-line conversion accept, builds target file names, and
 * carries out one conversion. convert filters by extension and rejects anything that exists but is
 * not a regular file, then hands off to convertFile. convertFile loads the picture with loadImage
 * and passes it to saveAs. saveAs runs prepare (flatten icons onto white, then resize) and writes
 * through saveImage with the settings' format name and write options. Error texts go out through
 * the optional error pointer, and the damage text is set only after a successful write.
 */
#include "cvnview/viewer/imaging/ImageConvertEngine.h"

#include "common/Paths.h"
#include "cvnview/viewer/imaging/ImageOps.h"

#include <QFileInfo>

namespace corvina {

bool ImageConvertEngine::isConvertibleSource(const QString &path)
{
    // Each entry is in upper case with its dot, because it is compared with upperExtension(path).
    // WMF is absent, so metafiles count as not convertible and are skipped.
    static const QStringList kinds = {".BMP", ".JPG", ".JPEG", ".GIF",  ".PNG",  ".PCX",  ".TIF", ".TGA",
                                      ".PCD", ".ICO", ".WEBP", ".AVIF", ".HEIC", ".HEIF", ".HIF", ".JXL"};
    return kinds.contains(upperExtension(path));
}

bool ImageConvertEngine::isIcon(const QString &path)
{
    return upperExtension(path) == QLatin1String(".ICO");
}

// The extension is cut only when the last dot comes after the character that follows the last
// slash. "dir.x/photo" has its dot at 3 and its slash at 5, so it becomes "dir.x/photo.png".
// "photo.jpg" has its dot at 5 and no slash (-1), so it becomes "photo.png".
QString ImageConvertEngine::replaceExtension(const QString &name, const QString &extension)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot > slash + 1)
        return name.left(dot) + extension;
    return name + extension;
}

QString ImageConvertEngine::targetPath(const QString &source, const QString &targetFolder, const QString &extension)
{
    return includeTrailingSlash(targetFolder) + replaceExtension(nameOf(source), extension);
}

// Surrounding blanks are trimmed first. With ".png" and folder "/pics", "cat" becomes
// "/pics/cat.png", while "out/cat.gif" keeps its own folder and becomes "out/cat.png".
QString ImageConvertEngine::saveModeTarget(const QString &text, const QString &extension, const QString &currentFolder)
{
    const QString name = replaceExtension(text.trimmed(), extension);
    if (!name.contains(QLatin1Char('/')))
        return includeTrailingSlash(currentFolder) + name;
    return name;
}

// With ResizeMode::None, size stays a default invalid QSize, so the (possibly flattened) picture
// is returned untouched. The two resize modes fill size and then pass the empty and pixel-limit
// checks before any scaling.
QImage ImageConvertEngine::prepare(const QImage &image, bool icon, const ConvertSettings &settings, QString *error)
{
    QImage out = icon ? ImageOps::flattenOnWhite(image) : image;
    QSize size;
    if (settings.resize == ConvertSettings::ResizeMode::ToSize)
        size = settings.size;
    else if (settings.resize == ConvertSettings::ResizeMode::ByPercent)
        size = ImageOps::scaledByPercent(out.size(), settings.percent.width(), settings.percent.height());
    if (!size.isValid() && settings.resize == ConvertSettings::ResizeMode::None)
        return out;
    if (size.isEmpty()) {
        if (error)
            *error = QStringLiteral("the new size %1x%2 is empty").arg(size.width()).arg(size.height());
        return QImage();
    }
    // The product is taken in 64 bits so that 65536 x 65536 cannot overflow int. For example,
    // 20000 x 20000 is 400,000,000 pixels, which exceeds 268,435,456 and is refused.
    if (qint64(size.width()) * size.height() > kMaxImagePixels) {
        if (error)
            *error = QString::fromLatin1(kPixelLimitMessage).arg(size.width()).arg(size.height());
        return QImage();
    }
    out = ImageOps::resizeNearest(out, size);
    if (out.isNull() && error)
        *error = QStringLiteral("not enough memory to resize");
    return out;
}

bool ImageConvertEngine::saveAs(const QImage &image, bool icon, const QString &target, const ConvertSettings &settings,
                                QString *error)
{
    // prepare has already filled error on failure, so a null result simply returns false.
    const QImage prepared = prepare(image, icon, settings, error);
    if (prepared.isNull())
        return false;
    return saveImage(prepared, target, settings.formatName(), settings.write, error);
}

ImageConvertEngine::Outcome ImageConvertEngine::convert(const QString &source, const QString &target,
                                                        const ConvertSettings &settings, QString *error,
                                                        QString *damage)
{
    // Skipped leaves error untouched, so callers can tell a skip from a failure.
    if (!isConvertibleSource(source))
        return Outcome::Skipped;
    // A pipe or device named like a picture would block the reader.
    const QFileInfo info(source);
    // A source that does not exist passes this check, and loadImage then reports why it cannot be
    // read.
    if (info.exists() && !info.isFile()) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return Outcome::Failed;
    }
    return convertFile(source, target, settings, error, damage) ? Outcome::Written : Outcome::Failed;
}

bool ImageConvertEngine::convertFile(const QString &source, const QString &target, const ConvertSettings &settings,
                                     QString *error, QString *damage)
{
    const LoadResult loaded = loadImage(source);
    if (!loaded.ok()) {
        // The loader may fail without any text; a generic message keeps error non-empty on every
        // Failed outcome.
        if (error)
            *error = loaded.error.isEmpty() ? QStringLiteral("cannot read the picture") : loaded.error;
        return false;
    }
    // The icon flag comes from the source's extension, so only ".ICO" sources are drawn over
    // white.
    if (!saveAs(loaded.image, isIcon(source), target, settings, error))
        return false;
    // This is written only after a successful save and overwrites any earlier value; a cleanly
    // read file leaves it as the loader's empty warning.
    if (damage)
        *damage = loaded.warning;
    return true;
}

} // namespace corvina
