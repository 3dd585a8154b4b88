/*
 * Builds action icons by looking first for symbolic shape art, either as the theme's specially
 * named pixmap files or through the normal theme lookup, and then recolouring every size that
 * renders in the palette's button text colours. When no symbolic art gives a pixmap, the plain
 * themed icon is used. Failing that, the style's standard icon is used, unless the fallback is
 * SP_CustomBase.
 */
#include "common/Icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>

namespace corvina {

namespace {

QPixmap tinted(const QPixmap &shape, const QColor &colour)
{
    // Premultiplied ARGB gives the painter an alpha channel to composite against, so a
    // half-covered edge pixel stays half covered in the new colour.
    QImage image = shape.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Keeps the shape's coverage, takes the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    painter.end();
    QPixmap out = QPixmap::fromImage(image);
    // Carries the source's device pixel ratio over, so the tinted pixmap keeps the shape's logical
    // size.
    out.setDevicePixelRatio(shape.devicePixelRatio());
    return out;
}

// Themes ship their symbolic pixmaps as "<name>-symbolic.symbolic.png",
// which the theme lookup does not match; without an SVG icon engine these
// files are the only symbolic art there is.
QIcon symbolicPixmapFiles(const QString &name)
{
    QIcon icon;
    for (const QString &root : QIcon::themeSearchPaths())
        for (int size : {16, 24, 32, 48}) {
            // For root /usr/share/icons, theme Adwaita, size 16 and name edit-copy, this is
            // /usr/share/icons/Adwaita/16x16/actions/edit-copy-symbolic.symbolic.png.
            const QString file = QStringLiteral("%1/%2/%3x%3/actions/%4-symbolic.symbolic.png")
                                     .arg(root, QIcon::themeName())
                                     .arg(size)
                                     .arg(name);
            if (QFileInfo::exists(file))
                icon.addFile(file, QSize(size, size));
        }
    return icon;
}

} // namespace

QIcon actionIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    // Takes the application palette as it is at call time; a later palette change does not
    // recolour icons already built.
    return actionIcon(name, fallback, QApplication::palette());
}

QIcon actionIcon(const QString &name, QStyle::StandardPixmap fallback, const QPalette &palette)
{
    QIcon symbolic = symbolicPixmapFiles(name);
    if (symbolic.isNull())
        symbolic = QIcon::fromTheme(name + QStringLiteral("-symbolic"));
    if (!symbolic.isNull()) {
        const QColor normal = palette.color(QPalette::Active, QPalette::ButtonText);
        const QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
        QIcon icon;
        // Each size the symbolic icon can render is tinted three times: Normal and Active share
        // the button text colour, and Disabled takes the disabled text colour. Sizes that give a
        // null pixmap are skipped; if all of them do, the icon stays null and the themed fallbacks
        // below apply.
        for (int size : {16, 22, 24, 32, 48}) {
            const QPixmap shape = symbolic.pixmap(QSize(size, size));
            if (shape.isNull())
                continue;
            icon.addPixmap(tinted(shape, normal), QIcon::Normal);
            icon.addPixmap(tinted(shape, normal), QIcon::Active);
            icon.addPixmap(tinted(shape, disabled), QIcon::Disabled);
        }
        if (!icon.isNull())
            return icon;
    }
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull())
        return themed;
    if (fallback == QStyle::SP_CustomBase)
        return QIcon();
    return QApplication::style()->standardIcon(fallback);
}

} // namespace corvina
