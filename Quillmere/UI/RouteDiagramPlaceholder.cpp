/*
 * Paints three curves from a computer node at mid-height on the left to three station nodes on the
 * right. Live links get a solid gradient stroke and a filled node; the others get a dotted stroke
 * and a bare ring. The computer disc is painted last, on top of where the curves start.
 */
#include "RouteDiagramPlaceholder.h"

#include "RouteCurve.h"
#include "RouteDrawing.h"
#include "Theme.h"

#include <QPainter>

namespace {
constexpr double linkInset = 24;
constexpr int links = 3;
} // namespace

RouteDiagramPlaceholder::RouteDiagramPlaceholder(const QList<bool> &live, QWidget *parent)
    : QWidget(parent)
    , m_live(live)
{
    // The drawing takes no clicks; they reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RouteDiagramPlaceholder::setLive(const QList<bool> &live)
{
    // An equal list causes no repaint.
    if (live == m_live)
        return;
    m_live = live;
    update();
}

QPointF RouteDiagramPlaceholder::linkEnd(int i, QSizeF size)
{
    // For a height of 200, the links end at y 36, 100 and 164, all 24 points in from the right
    // edge.
    return QPointF(size.width() - linkInset, (0.18 + 0.32 * i) * size.height());
}

QPointF RouteDiagramPlaceholder::macCentre(QSizeF size)
{
    // The disc's centre is 5 points left of where the links start, so its right edge meets them at
    // x 24.
    return QPointF(linkInset - RouteDrawing::nodeDiameter / 2, size.height() / 2);
}

void RouteDiagramPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    const Appearance appearance = Theme::appearance(this);
    const QPointF from(linkInset, size.height() / 2);
    for (int i = 0; i < links; ++i) {
        const QPointF to = linkEnd(i, size);
        // Half a diameter to the right, so the node's left edge touches the end of the curve.
        const QPointF node = to + QPointF(RouteDrawing::nodeDiameter / 2, 0);
        painter.setBrush(Qt::NoBrush);
        if (isLive(i)) {
            painter.setPen(RouteDrawing::solidPen(RouteDrawing::liveBrush(size.width(), appearance), 1.8));
            painter.drawPath(RouteCurve{from, to}.path());
            RouteDrawing::paintNode(&painter, node, Theme::blue.resolve(appearance), Theme::sky.resolve(appearance));
        } else {
            painter.setPen(RouteDrawing::dottedPen(Theme::ink3.resolve(appearance), 1.5, 4.5));
            painter.drawPath(RouteCurve{from, to}.path());
            RouteDrawing::paintNode(&painter, node, Theme::ink3.resolve(appearance), std::nullopt);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::ink2.resolve(appearance));
    painter.drawEllipse(macCentre(size), RouteDrawing::nodeDiameter / 2, RouteDrawing::nodeDiameter / 2);
}
