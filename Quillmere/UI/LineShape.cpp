/*
 * Strokes one horizontal line through a rectangle's vertical centre across its full width, solid,
 * dashed from lengths in points, or dotted. dotted() draws its stroke once into a transparent
 * pixmap kept in QPixmapCache and copies that pixmap for later calls with the same pixel size,
 * colour, width, gap and scale.
 */
#include "LineShape.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPixmapCache>

namespace LineShape {

QPainterPath path(const QRectF &rect)
{
    QPainterPath line;
    line.moveTo(rect.left(), rect.center().y());
    line.lineTo(rect.right(), rect.center().y());
    return line;
}

void stroke(QPainter *painter, const QRectF &rect, const QColor &color, double width, Qt::PenCapStyle cap,
            const QList<double> &dashes)
{
    QPen pen(color, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!dashes.isEmpty()) {
        // Qt measures dashes in pen widths.
        QList<qreal> pattern;
        for (double length : dashes)
            pattern.append(length / width);
        pen.setDashPattern(pattern);
        // Starts the pattern at the left edge of the rectangle.
        pen.setDashOffset(0);
    }
    // Saved and restored so the caller's pen, brush and render hints survive.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path(rect));
    painter->restore();
}

void dotted(QPainter *painter, const QRectF &rect, const QColor &color, double width, double gap)
{
    // A row of dots costs the dash stroker one round cap per dot: draw the row once per
    // length, colour and scale, and copy it afterwards.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // An empty rectangle still gets a 1 × 1 pixmap.
    const QSize pixels((rect.size() * ratio).toSize().expandedTo(QSize(1, 1)));
    // The ratio is part of the key because the same logical row differs pixel for pixel at another
    // scale; the colour goes in as 8 hex digits of ARGB.
    const QString key = QStringLiteral("quillmere-dots:%1:%2:%3:%4:%5:%6")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(width)
                            .arg(gap)
                            .arg(ratio);
    QPixmap row;
    if (!QPixmapCache::find(key, &row)) {
        row = QPixmap(pixels);
        row.setDevicePixelRatio(ratio);
        row.fill(Qt::transparent);
        QPainter rowPainter(&row);
        // An on-length of 0.01 points with round caps leaves each dash as a dot one pen width
        // across, repeating about every `gap` points.
        stroke(&rowPainter, QRectF(QPointF(0, 0), rect.size()), color, width, Qt::RoundCap, {0.01, gap});
        rowPainter.end();
        QPixmapCache::insert(key, row);
    }
    // The pixmap carries its device pixel ratio, so it covers `rect` in logical points.
    painter->drawPixmap(rect.topLeft(), row);
}

} // namespace LineShape
