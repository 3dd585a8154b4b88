/*
 * Maps the settings' format index to a name from a fixed table and derives the file extension from
 * that name; an index outside the table gives an empty name.
 */
#include "cvnview/batch/ConvertSettings.h"

namespace corvina {

static const char *const kFormats[] = {"BMP", "JPG", "GIF", "PNG", "PCX", "TIF", "TGA"};

QString ConvertSettings::formatName() const
{
    if (formatIndex < 0 || formatIndex >= int(std::size(kFormats)))
        return QString();
    return QString::fromLatin1(kFormats[formatIndex]);
}

QString ConvertSettings::extension() const
{
    return extensionForFormat(formatName());
}

} // namespace corvina
