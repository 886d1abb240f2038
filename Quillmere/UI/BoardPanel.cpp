#include "BoardPanel.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

void BoardPanel::paint(QPainter *painter, const QRectF &rect, double radius, Appearance appearance)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(rect, radius, radius);
    painter->fillPath(fill, Theme::panel.resolve(appearance));
    // Stroked half a point inside, so the border never spills outside the fill.
    const QRectF inside = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath border;
    border.addRoundedRect(inside, radius - 0.5, radius - 0.5);
    QPen pen(Theme::rule.resolve(appearance), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter->strokePath(border, pen);
    painter->restore();
}
