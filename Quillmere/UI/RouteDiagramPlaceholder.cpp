#include "RouteDiagramPlaceholder.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

RouteDiagramPlaceholder::RouteDiagramPlaceholder(const QList<bool> &live, QWidget *parent)
    : QWidget(parent)
    , m_live(live)
{
}

void RouteDiagramPlaceholder::setLive(const QList<bool> &live)
{
    if (live == m_live)
        return;
    m_live = live;
    update();
}

QPointF RouteDiagramPlaceholder::linkEnd(int i, QSizeF size)
{
    return {size.width() - 24, (0.18 + 0.32 * i) * size.height()};
}

QPointF RouteDiagramPlaceholder::macCentre(QSizeF size)
{
    return {19, size.height() / 2};
}

void RouteDiagramPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    const QSizeF size = this->size();
    const double w = size.width();
    const QPointF from = macCentre(size) + QPointF(5, 0);

    for (int i = 0; i < 3; ++i) {
        const QPointF to = linkEnd(i, size);
        const double y = to.y();
        const double midX = (from.x() + to.x()) / 2;
        QPainterPath link(from);
        link.cubicTo(QPointF(midX, from.y()), QPointF(midX, to.y()), to);

        QPen pen;
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        if (isLive(i)) {
            pen.setBrush(Theme::live(QPointF(0, 0), QPointF(w, 0), appearance));
            pen.setWidthF(1.8);
        } else {
            pen.setColor(Theme::ink3.resolve(appearance));
            pen.setWidthF(1.5);
            // A row of dots: the pattern is in units of the pen's width.
            pen.setDashPattern({0.01 / 1.5, 4.5 / 1.5});
        }
        painter.strokePath(link, pen);

        const QRectF node(to.x(), y - 5, 10, 10);
        painter.setPen(QPen((isLive(i) ? Theme::blue : Theme::ink3).resolve(appearance), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(node.adjusted(0.75, 0.75, -0.75, -0.75));
        if (isLive(i)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::sky.resolve(appearance));
            painter.drawEllipse(node.adjusted(2, 2, -2, -2));
        }
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::ink2.resolve(appearance));
    const QPointF mac = macCentre(size);
    painter.drawEllipse(QRectF(mac.x() - 5, mac.y() - 5, 10, 10));
}
