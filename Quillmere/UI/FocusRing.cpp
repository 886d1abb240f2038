/*
 * Draws the shared focus ring: its colours come from Theme, and the ring is an antialiased stroke,
 * 2 wide, of a rounded rectangle just inside the control's outline.
 */
#include "FocusRing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr double ringWidth = 2.0;
} // namespace

QColor FocusRing::color(Appearance appearance)
{
    return Theme::focus.resolve(appearance);
}

QColor FocusRing::colorOnAccent(Appearance appearance)
{
    return Theme::focusOnAccent.resolve(appearance);
}

void FocusRing::paint(QPainter *painter, const QRectF &outline, double radius, Appearance appearance)
{
    paint(painter, outline, radius, color(appearance));
}

void FocusRing::paint(QPainter *painter, const QRectF &outline, double radius, const QColor &color)
{
    // A pen is centred on its path, so insetting by half its width keeps the whole stroke inside
    // `outline`; the corner shrinks by the same amount, never below zero, to stay parallel to the
    // control's own, so radius 6 gives 5.
    const double inset = ringWidth / 2;
    const double corner = std::max(0.0, radius - inset);
    QPainterPath ring;
    ring.addRoundedRect(outline.adjusted(inset, inset, -inset, -inset), corner, corner);
    // Saved and restored so that the caller's pen, brush and render hints come back unchanged.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, ringWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(ring);
    painter->restore();
}
