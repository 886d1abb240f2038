#pragma once

#include "Theme.h"

#include <QPen>
#include <QPointF>

#include <optional>

class QPainter;

// The strokes and nodes the route diagram and its placeholder share.
namespace RouteDrawing {

// A dotted link `width` thick with `gap` points between its dots.
QPen dottedPen(const QColor &color, double width, double gap);
// A solid link.
QPen solidPen(const QBrush &brush, double width);
// The live gradient, blue at x = 0 to sky at x = `width`.
QBrush liveBrush(double width, Appearance appearance);

// A station node: a 10-point ring of 1.5 points drawn inside its edge, and when `fill` is
// given a disc inset 2 points inside it.
void paintNode(QPainter *painter, QPointF centre, const QColor &outline, const std::optional<QColor> &fill);

inline constexpr double nodeDiameter = 10;

} // namespace RouteDrawing
