/*
 * Holds the pens, the live brush and the station node that both route drawings use, so their
 * strokes match.
 */
#include "RouteDrawing.h"

#include <QPainter>

namespace RouteDrawing {

QPen dottedPen(const QColor &color, double width, double gap)
{
    QPen pen(color, width, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    // Dash lengths are in units of the pen's width.
    pen.setDashPattern({0.01 / width, gap / width});
    pen.setMiterLimit(10);
    return pen;
}

QPen solidPen(const QBrush &brush, double width)
{
    QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QBrush liveBrush(double width, Appearance appearance)
{
    return QBrush(Theme::live(QPointF(0, 0), QPointF(width, 0), appearance));
}

void paintNode(QPainter *painter, QPointF centre, const QColor &outline, const std::optional<QColor> &fill)
{
    constexpr double border = 1.5;
    constexpr double inset = 2;
    const double radius = nodeDiameter / 2;
    // The pen and brush are saved and restored, so the caller's own settings survive the call.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(outline, border));
    // The radius is shrunk by half the border, so the stroke's outer edge stays within
    // nodeDiameter.
    painter->drawEllipse(centre, radius - border / 2, radius - border / 2);
    if (fill) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(*fill);
        painter->drawEllipse(centre, radius - inset, radius - inset);
    }
    painter->restore();
}

} // namespace RouteDrawing
