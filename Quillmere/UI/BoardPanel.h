#pragma once

#include "Theme.h"

#include <QRectF>

class QPainter;

// The panel look: a Theme.panel fill with a 1-point Theme.rule border inside its edge,
// both with the same corner radius.
namespace BoardPanel {

void paint(QPainter *painter, const QRectF &rect, double radius, Appearance appearance);

} // namespace BoardPanel
