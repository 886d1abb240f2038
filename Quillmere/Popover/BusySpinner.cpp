/*
 * Draws a three-quarter arc that a 50 ms timer turns 30 degrees per tick, one full turn every 600
 * ms. The timer starts in showEvent and stops in hideEvent.
 */
#include "BusySpinner.h"

#include "Theme.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    // Fixed to the 14×14 hint.
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Working"));
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

bool BusySpinner::isTurning() const
{
    return m_timer->isActive();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::ink2.resolve(this), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt takes angles in sixteenths of a degree, counterclockwise; the negated angle turns the arc
    // clockwise as m_angle grows.
    painter.drawArc(circle, -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}
