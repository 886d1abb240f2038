/*
 * Draws a faint full ring with a 100-degree arc over it, and turns the arc with a looping
 * QVariantAnimation whose every value change repaints the widget. The animation starts on show,
 * unless the still-under-reduced-motion flag is set and the desktop asks for reduced motion, and
 * stops on hide, so a hidden spinner costs nothing.
 */
#include "BusySpinner.h"

#include "Motion.h"

#include <Theme.h>

#include <QPainter>
#include <QVariantAnimation>

BusySpinner::BusySpinner(QWidget *parent)
    : BusySpinner(Size::regular, parent)
{
}

BusySpinner::BusySpinner(Size size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Busy"));
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    // One full turn takes 900 ms, and a loop count of -1 repeats it until hideEvent stops it.
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BusySpinner::setStillWhenMotionReduced(bool still)
{
    // Read only in showEvent, so the change shows from the next time the widget is shown.
    m_stillWhenMotionReduced = still;
}

bool BusySpinner::isSpinning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize BusySpinner::sizeHint() const
{
    return m_size == Size::small ? QSize(12, 12) : QSize(24, 22);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!(m_stillWhenMotionReduced && Motion::reduceMotion()))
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
    // The regular one is a small control scaled to 0.7: about 11 points across.
    const bool small = m_size == Size::small;
    const double diameter = small ? 9 : 11;
    const double stroke = small ? 1.5 : 1.6;
    const QRectF ring(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2, diameter, diameter);
    painter.setPen(QPen((small ? Theme::ruleStrong : Theme::rule).resolve(this), stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Theme::ink2.resolve(this), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise, so negating the angle turns
    // the arc clockwise.
    const int start = int(-m_turn->currentValue().toDouble() * 16);
    painter.drawArc(ring, start, 100 * 16);
}
