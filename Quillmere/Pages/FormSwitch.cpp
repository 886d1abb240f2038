#include "FormSwitch.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

FormSwitch::FormSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FormSwitch::sizeHint() const
{
    return QSize(32, 18);
}

void FormSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    if (isChecked()) {
        painter.fillPath(shape, Theme::blue.resolve(appearance));
    } else {
        painter.fillPath(shape, Theme::ruleStrong.resolve(appearance));
    }
    if (hasFocus()) {
        painter.setPen(QPen(Theme::blue.resolve(appearance).lighter(130), 1.0));
        painter.drawPath(shape);
    }
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 140));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
