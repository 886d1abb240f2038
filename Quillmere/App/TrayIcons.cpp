/*
 * Renders each SVG resource once, on first call, into an icon holding one pixmap per entry in
 * Sizes; the icon is kept in a function-local static.
 */
#include "TrayIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Panels ask for 16 to 24 pixels; the larger ones serve high-density screens.
constexpr int Sizes[] = {16, 22, 24, 32, 44, 48, 64, 128};

QIcon render(const QString &resource)
{
    QSvgRenderer renderer(resource);
    QIcon icon;
    for (const int size : Sizes) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined; filling it with transparent keeps the drawing's
        // background see-through.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Each size is drawn from the vector at its own pixel size rather than scaled from another
        // pixmap.
        renderer.render(&painter, QRectF(0, 0, size, size));
        // The painter is ended before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

namespace TrayIcons {

const QIcon &connected()
{
    static const QIcon icon = render(QStringLiteral(":/quillmere/tray-connected.svg"));
    return icon;
}

const QIcon &attention()
{
    static const QIcon icon = render(QStringLiteral(":/quillmere/tray-attention.svg"));
    return icon;
}

const QIcon &forAttention(bool needsAttention)
{
    return needsAttention ? attention() : connected();
}

const QIcon &application()
{
    static const QIcon icon = render(QStringLiteral(":/quillmere/org.quillmere.Quillmere.svg"));
    return icon;
}

} // namespace TrayIcons
