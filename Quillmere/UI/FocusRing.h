#pragma once

#include "Theme.h"

#include <QRectF>

class QPainter;

// The ring a control draws while it has the keyboard focus: 2 points of Theme::focus just
// inside the control's outline, so that it needs no room outside the control and follows
// its corners. Every control draws this one ring, so that focus looks the same everywhere
// and stands out at 3:1 from what it covers.
namespace FocusRing {

// The ring's colour on a control drawn in `appearance`.
QColor color(Appearance appearance);
// Its colour on a control filled with the accent.
QColor colorOnAccent(Appearance appearance);

// Draws the ring inside `outline`, whose corners have `radius`.
void paint(QPainter *painter, const QRectF &outline, double radius, Appearance appearance);
// The same ring in another colour, for a control whose own fill is the accent.
void paint(QPainter *painter, const QRectF &outline, double radius, const QColor &color);

} // namespace FocusRing
