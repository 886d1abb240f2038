/*
 * Draws a rounded panel, a fill with a one-point border in Theme colours. The static paint() lets
 * other widgets draw the same panel, and paintEvent uses it for this widget's own rectangle.
 */
#include "BoardPanel.h"

#include <QPainter>
#include <QPainterPath>

BoardPanel::BoardPanel(double radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

void BoardPanel::paint(QPainter *painter, const QRectF &rect, double radius, Appearance appearance)
{
    // save() and restore() keep the caller's pen, brush and hints, so paint() can run inside
    // another widget's painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::panel.resolve(appearance));
    painter->drawRoundedRect(rect, radius, radius);
    // Stroked inside the edge: the 1-point border stays within the panel's rectangle.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Theme::rule.resolve(appearance), 1.0));
    // The radius shrinks by the same half point as the rectangle, so the border follows the fill's
    // curve. It is clamped at zero for square corners.
    painter->drawRoundedRect(inner, qMax(0.0, radius - 0.5), qMax(0.0, radius - 0.5));
    painter->restore();
}

void BoardPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(&painter, QRectF(rect()), m_radius, Theme::appearance(this));
}
