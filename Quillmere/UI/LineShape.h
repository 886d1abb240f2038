#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// One horizontal stroke through the vertical middle of a rectangle, as wide as it is: the
// short segments of the signal strip and the dotted "not mounted" rule of a board line.
namespace LineShape {

QPainterPath path(const QRectF &rect);

// Strokes the line in `rect` with a pen `width` wide; `dashes` are on/off lengths in points
// (empty: solid). Round caps with an on-length near zero draw a row of dots.
void stroke(QPainter *painter, const QRectF &rect, const QColor &color, double width, Qt::PenCapStyle cap,
            const QList<double> &dashes = {});

// The dotted rule: dots `gap` points apart.
void dotted(QPainter *painter, const QRectF &rect, const QColor &color, double width, double gap);

} // namespace LineShape
