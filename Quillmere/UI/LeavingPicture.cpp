/*
 * Snapshots a widget with its children into a transparent pixmap and places a mouse-transparent
 * sibling over the widget's geometry in the same parent. Its presence value animates from 1 to 0;
 * each step repaints at that opacity and, when travel is nonzero, moves it down. Reaching 0 or
 * being hidden schedules its deletion.
 */
#include "LeavingPicture.h"

#include "MotionValue.h"

#include <QPainter>

#include <cmath>

namespace {

// The widget as it draws itself: what it leaves transparent stays so, as it is on screen.
QPixmap pictureOf(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    // Sized in device pixels: a 100 × 20 widget at ratio 2 gives a 200 × 40 pixmap.
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // Unpainted areas stay transparent, so whatever lies behind shows through.
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

LeavingPicture::LeavingPicture(QWidget *widget, const MotionSpec &animation, double travel)
    : QWidget(widget->parentWidget())
    , m_picture(pictureOf(widget))
    , m_from(widget->pos())
    , m_travel(travel)
    , m_presence(new MotionValue(1.0, this))
{
    setObjectName(QStringLiteral("leavingPicture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(widget->geometry());
    connect(m_presence, &MotionValue::valueChanged, this, [this](double value) {
        if (m_travel != 0.0)
            move(m_from.x(), m_from.y() + int(std::lround(m_travel * (1.0 - qMin(value, 1.0)))));
        update();
        if (value <= 0.0)
            deleteLater();
    });
    m_presence->animateTo(0.0, animation);
    // A child created after its parent is already visible starts hidden until shown.
    show();
}

void LeavingPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Clamped because the presence value may run outside 0...1.
    painter.setOpacity(qBound(0.0, m_presence->value(), 1.0));
    painter.drawPixmap(0, 0, m_picture);
}

void LeavingPicture::hideEvent(QHideEvent *)
{
    deleteLater();
}
