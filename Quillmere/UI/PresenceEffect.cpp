/*
 * Holds an opacity and a scale, each clamped to 0..1, and asks for a repaint whenever either
 * changes. At full values the source is drawn untouched. Otherwise it is taken as a pixmap and
 * painted faded and scaled about the source's centre.
 */
#include "PresenceEffect.h"

#include <QPainter>

PresenceEffect::PresenceEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void PresenceEffect::setOpacity(double opacity)
{
    opacity = qBound(0.0, opacity, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void PresenceEffect::setScale(double scale)
{
    scale = qBound(0.0, scale, 1.0); // never beyond the widget's own bounds
    if (scale == m_scale)
        return;
    m_scale = scale;
    update();
}

void PresenceEffect::draw(QPainter *painter)
{
    // Once either value reaches zero, nothing is drawn.
    if (m_opacity <= 0.0 || m_scale <= 0.0)
        return;
    if (m_opacity >= 1.0 && m_scale >= 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Translate, scale and translate back, so the scaling happens about the centre: at scale 0.9,
    // a 100-point-wide widget loses 5 points on each side.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
