/*
 * Draws the line glyph from measures that all scale with its height: a gradient stroke from a
 * filled left node to an outlined right ring. geometry() derives the measures, the static paint()
 * draws them into any rectangle, and the widget fixes its own size at 1.5 × 1 times the glyph size
 * and paints through the same function.
 */
#include "LineMark.h"

#include "Theme.h"

#include <QPainter>

#include <cmath>

LineMark::LineMark(double size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    // Routed through the setter so the fixed size is set at construction too.
    setGlyphSize(size);
}

void LineMark::setGlyphSize(double size)
{
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

QSize LineMark::sizeHint() const
{
    // Rounded up: size 16 gives 24 × 16, size 15 gives 23 × 15 (22.5 rounded up).
    return QSize(int(std::ceil(1.5 * m_size)), int(std::ceil(m_size)));
}

LineMark::Geometry LineMark::geometry(double h)
{
    Geometry g;
    g.width = 1.5 * h;
    g.mid = 0.5 * h;
    g.nodeRadius = 0.16 * h;
    // Neither stroke gets thinner than 1.5: at h 16, 0.09 × 16 = 1.44 becomes 1.5.
    g.strokeWidth = qMax(0.09 * h, 1.5);
    g.ringWidth = qMax(0.08 * h, 1.5);
    const double r = g.nodeRadius;
    // At h 16: r 2.56, mid 8, the stroke runs from 5.12 to 18.368, the left node starts at 1.024
    // and the right one at 17.856, both 5.12 wide, so the stroke ends inside each node.
    g.strokeFrom = QPointF(2 * r, g.mid);
    g.strokeTo = QPointF(g.width - 2.2 * r, g.mid);
    g.leftNode = QRectF(0.4 * r, g.mid - r, 2 * r, 2 * r);
    g.rightNode = QRectF(g.width - 2.4 * r, g.mid - r, 2 * r, 2 * r);
    return g;
}

void LineMark::paint(QPainter *painter, const QRectF &rect)
{
    const Geometry g = geometry(rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());

    QLinearGradient gradient(QPointF(0, g.mid), QPointF(g.width, g.mid));
    // Colours are always resolved for light, which keeps the glyph the same in dark appearance.
    gradient.setColorAt(0, Theme::brandBlue.resolve(Appearance::light));
    gradient.setColorAt(1, Theme::brandSky.resolve(Appearance::light));
    painter->setPen(QPen(QBrush(gradient), g.strokeWidth, Qt::SolidLine, Qt::FlatCap));
    painter->drawLine(g.strokeFrom, g.strokeTo);

    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::brandBlue.resolve(Appearance::light));
    painter->drawEllipse(g.leftNode);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Theme::brandSky.resolve(Appearance::light), g.ringWidth, Qt::SolidLine, Qt::FlatCap));
    painter->drawEllipse(g.rightNode);
    painter->restore();
}

void LineMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paints into the exact 1.5 × size rectangle rather than the rounded-up widget size.
    paint(&painter, QRectF(0, 0, 1.5 * m_size, m_size));
}
