/*
 * Draws a busy indicator: a faint full circle with a 100-degree arc in a darker ink over it, whose
 * start angle follows an animation from 0 to 360 degrees over 900 ms. Each animation step repaints
 * the widget. The animation starts in showEvent and stops in hideEvent, so isSpinning is true only
 * between a show and the next hide.
 */
#include "BusySpinner.h"

#include <Theme.h>

#include <QPainter>
#include <QVariantAnimation>

BusySpinner::BusySpinner(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(24, 22);
    setAccessibleName(QStringLiteral("Busy"));
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    // A loop count of -1 repeats the turn until hideEvent stops it.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

bool BusySpinner::isSpinning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize BusySpinner::sizeHint() const
{
    return QSize(24, 22);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A small control scaled to 0.7: about 11 points across.
    const double diameter = 11;
    const QRectF ring(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2, diameter, diameter);
    painter.setPen(QPen(Theme::rule.resolve(this), 1.6));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Theme::ink2.resolve(this), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, with positive values counter-clockwise;
    // negating the value turns the arc clockwise, e.g. 90 degrees gives a start of -1440.
    const int start = int(-m_turn->currentValue().toDouble() * 16);
    painter.drawArc(ring, start, 100 * 16);
}
