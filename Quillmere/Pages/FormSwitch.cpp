#include "FormSwitch.h"

#include "FocusRing.h"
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

namespace {
// Room around the track for the focus ring and a gap between the two: a ring drawn on the
// track itself would be lost on the accent of a switch that is on.
constexpr int ringRoom = 3;
} // namespace

QSize FormSwitch::sizeHint() const
{
    return QSize(32 + 2 * ringRoom, 18 + 2 * ringRoom);
}

void FormSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    const QRectF track = QRectF(rect()).adjusted(ringRoom + 0.5, ringRoom + 0.5, -ringRoom - 0.5, -ringRoom - 0.5);
    const double radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    if (isChecked()) {
        painter.fillPath(shape, Theme::blue.resolve(appearance));
    } else {
        painter.fillPath(shape, Theme::ruleStrong.resolve(appearance));
    }
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 140));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus())
        FocusRing::paint(&painter, QRectF(rect()), height() / 2.0, appearance);
}
