#include "LineShape.h"

#include <QPainter>
#include <QPen>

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
        pen.setDashOffset(0);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path(rect));
    painter->restore();
}

void dotted(QPainter *painter, const QRectF &rect, const QColor &color, double width, double gap)
{
    stroke(painter, rect, color, width, Qt::RoundCap, {0.01, gap});
}

} // namespace LineShape
