/*
 * Keys each drawing by name, pixel size and pixel ratio in the application-wide QPixmapCache. It
 * renders through draw only on a miss and otherwise just copies the stored pixmap.
 */
#include "PaintCache.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace PaintCache {

void paint(QPainter *painter, const QPointF &at, const QSizeF &size, const QString &key,
           const std::function<void(QPainter *)> &draw)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Physical pixels, at least 1×1 so an empty size still makes a pixmap; 36×17 at ratio 2 gives
    // 72×34.
    const QSize pixels = (size * ratio).toSize().expandedTo(QSize(1, 1));
    const QString fullKey = QStringLiteral("quillmere-look:%1:%2x%3@%4").arg(key).arg(pixels.width()).arg(pixels.height()).arg(ratio);
    QPixmap look;
    if (!QPixmapCache::find(fullKey, &look)) {
        look = QPixmap(pixels);
        // With the ratio set, draw works in logical coordinates and drawPixmap places the result
        // at logical size.
        look.setDevicePixelRatio(ratio);
        look.fill(Qt::transparent);
        QPainter lookPainter(&look);
        draw(&lookPainter);
        lookPainter.end();
        QPixmapCache::insert(fullKey, look);
    }
    painter->drawPixmap(at, look);
}

} // namespace PaintCache
