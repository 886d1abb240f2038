/*
 * Draws eight spokes around the widget's centre, the newest fully opaque and the older ones
 * fading. The timer moves the newest spoke on every 100 ms and repaints. The timer is started on
 * show and stopped on hide.
 */
#include "KitSpinner.h"

#include <QPainter>

namespace {
constexpr int spokes = 8;
}

KitSpinner::KitSpinner(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void KitSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    QColor color = palette().color(QPalette::WindowText);
    for (int i = 0; i < spokes; ++i) {
        // Adding `spokes` keeps the left operand non-negative before the modulo. With m_step 2 and
        // i 5, age is (2 - 5 + 8) % 8 = 5 and alpha is 1 - 0.8 * 5 / 8 = 0.5.
        const int age = (m_step - i + spokes) % spokes;
        color.setAlphaF(1.0 - 0.8 * age / spokes);
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        painter.rotate(360.0 / spokes);
    }
}

void KitSpinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void KitSpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}
