/*
 * Turns the stored format index into a format name, and from that into its file extension.
 */
#include "cvnview/viewer/imaging/ConvertSettings.h"

namespace corvina {

QString ConvertSettings::formatName() const
{
    return writableFormats().value(formatIndex);
}

QString ConvertSettings::extension() const
{
    return extensionForFormat(formatName());
}

} // namespace corvina
