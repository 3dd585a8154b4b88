/*
 * Builds the texts for the file list's two header labels and its three status panes. The inputs
 * are the list's focus and selection and what the caller knows of the current file. update gathers
 * them: the labels from fileLabels, the selection count, the selected total size and the image
 * pane. The image pane is filled only for still images, and only when header loading is on, a
 * query has been set and there is a current file. For sound and video it stays nullopt while the
 * player is in use but hidden, so the caller keeps the player's text.
 */
#include "cvnview/browser/FileListStatus.h"

#include "cvnview/browser/FileList.h"

namespace corvina {

QString FileListStatus::selectionText(int count)
{
    return QString::number(count) + QStringLiteral(" file(s) selected");
}

QString FileListStatus::sizeText(qint64 bytes, const QLocale &locale)
{
    // Group separators follow the locale even where it omits them by default.
    QLocale loc = locale;
    loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
    // The thresholds are binary (1048576 is 1024 × 1024). For example, 2147483648 bytes gives
    // 2048.0 and shows as "2,048.0 MB" in an English locale with grouping forced on.
    if (bytes >= 1048576)
        return loc.toString(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    if (bytes >= 1024)
        return loc.toString(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    // Below 1024 the count is shown whole, with no decimal.
    return loc.toString(bytes) + QStringLiteral(" bytes");
}

QString FileListStatus::colourText(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    // Each named depth ends in two spaces, which separate it from the compression name that
    // imageText appends. Zero gives an empty text, so nothing is added after the size.
    case 0: return QString();
    case 4: return QStringLiteral("16 color  ");
    case 8: return QStringLiteral("256 color  ");
    case 16: return QStringLiteral("High color  ");
    case 24: return QStringLiteral("True color  ");
    default: return QString::number(bitsPerPixel) + QStringLiteral(" bits/pixel  ");
    }
}

QString FileListStatus::imageText(const ImageInfo &info, FileKind kind)
{
    if (!info.ok)
        return QString();
    // WMF and ICO show only their format name, and they are tested before the depth and colour
    // checks.
    if (info.formatName == u"WMF" || info.formatName == u"ICO")
        return info.formatName;
    if (info.bitsPerPixel < 0 || info.colors < 0)
        return QString();
    // "Animated GIF", or "Animated WebP" for the animated view's other format.
    const QString format =
        kind == FileKind::AnimatedGif ? QStringLiteral("Animated ") + info.formatName : info.formatName;
    // A compression named "None" is left out. For example, a 640x480 24-bit PNG gives "PNG
    // 640x480  True color  ".
    const QString compression = info.compression == u"None" ? QString() : info.compression;
    return format + QStringLiteral("  ") + QString::number(info.width) + u'x' + QString::number(info.height)
        + QStringLiteral("  ") + colourText(info.bitsPerPixel) + compression;
}

FileLabelTexts FileListStatus::fileLabels(const TFileList &list, const QString &currentFile)
{
    // With no focus the labels name the folder itself. With a focus but no current file they
    // describe the focused row. Otherwise the current file, which need not be the focused row, is
    // shown. Every text ends in a space.
    const int focused = list.focusedIndex();
    if (focused < 0)
        return {list.directory() + u' ', QStringLiteral("File Folder ")};
    if (currentFile.isEmpty())
        return {list.path(focused) + u' ', list.typeName(focused) + u' '};
    return {currentFile + u' ', list.typeNameOfPath(currentFile) + u' '};
}

StatusTexts FileListStatus::update(const TFileList &list, const CurrentState &state, const QLocale &locale) const
{
    StatusTexts texts;
    texts.labels = fileLabels(list, state.currentFile);
    texts.selection = selectionText(list.selectedCount());
    texts.size = sizeText(list.selectedTotalSize(), locale);
    if (state.currentKind == FileKind::Sound || state.currentKind == FileKind::Video) {
        // The player writes its own text there while it plays.
        if (state.playerVisible || !state.playerInUse)
            texts.image = QString();
    } else {
        texts.image = QString();
        const bool still = isImageKind(state.currentKind);
        // For other kinds, or when any of these conditions fails, the pane ends up as an empty
        // text rather than nullopt.
        if (still && state.loadImageInfo && m_query && !state.currentFile.isEmpty())
            texts.image = imageText(m_query(state.currentFile), state.currentKind);
    }
    return texts;
}

} // namespace corvina
