#pragma once

#include <QPainterPath>
#include <QPointF>

// The link of a route drawing: a cubic curve that leaves `from` and reaches `to`
// horizontally, both control points at mid-x.
struct RouteCurve
{
    QPointF from;
    QPointF to;

    QPainterPath path() const;
    // The first `fraction` (0…1) of the curve, measured along its length.
    QPainterPath trimmed(double fraction) const;

    bool operator==(const RouteCurve &) const = default;
};
