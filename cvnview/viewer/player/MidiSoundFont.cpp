/*
 * Builds a private data folder whose sounds/sf2 subfolder holds a symbolic link to one sound font,
 * then puts that folder first in XDG_DATA_DIRS. prepareMidiSoundFontDir returns an empty string on
 * any failure, and prependDataDir ignores an empty string, so a failure leaves the environment
 * unchanged.
 */
#include "cvnview/viewer/player/MidiSoundFont.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvina {

QString prepareMidiSoundFontDir(const QString &fontFile, const QString &workDir)
{
    const QFileInfo font(fontFile);
    if (!font.isFile() || workDir.isEmpty())
        return {};
    const QString sf2 = workDir + QStringLiteral("/sounds/sf2");
    if (!QDir().mkpath(sf2))
        return {};
    const QString link = sf2 + QLatin1Char('/') + font.fileName();
    // A link that already points at the font is kept. Anything else under that name is removed
    // first, because QFile::link does not overwrite an existing file.
    if (QFileInfo(link).symLinkTarget() != font.absoluteFilePath()) {
        QFile::remove(link);
        if (!QFile::link(font.absoluteFilePath(), link))
            return {};
    }
    return workDir;
}

void prependDataDir(const QString &dataDir)
{
    if (dataDir.isEmpty())
        return;
    QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = "/usr/local/share:/usr/share";
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDir) + ':' + dirs);
}

void useQuickMidiSoundFont()
{
    const QString font = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
    // Only the user's own runtime folder: a shared temporary folder would let
    // another user put a font of theirs in our decoder's way.
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        return;
    const QString work = base + QStringLiteral("/corvina-midi");
    prependDataDir(prepareMidiSoundFontDir(font, work));
}

} // namespace corvina
