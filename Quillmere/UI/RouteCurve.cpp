/*
 * Builds the S-shaped link between two points, and approximates the leading part of it as a
 * polyline.
 */
#include "RouteCurve.h"

#include <algorithm>

QPainterPath RouteCurve::path() const
{
    const double midX = (from.x() + to.x()) / 2;
    QPainterPath curve(from);
    // Both control points sit at mid-x. For a curve from (0,0) to (100,50) they are (50,0) and
    // (50,50).
    curve.cubicTo(QPointF(midX, from.y()), QPointF(midX, to.y()), to);
    return curve;
}

QPainterPath RouteCurve::trimmed(double fraction) const
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    const QPainterPath whole = path();
    if (fraction >= 1.0)
        return whole;
    QPainterPath part(from);
    if (fraction <= 0.0)
        return part;
    // A polyline fine enough that its corners never show at these sizes.
    constexpr int steps = 48;
    const double length = whole.length() * fraction;
    for (int i = 1; i <= steps; ++i)
        part.lineTo(whole.pointAtPercent(whole.percentAtLength(length * i / steps)));
    return part;
}
