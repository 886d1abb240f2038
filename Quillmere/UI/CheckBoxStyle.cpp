#include "CheckBoxStyle.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

CheckBoxStyle::CheckBoxStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void CheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Appearance appearance = Theme::appearance(widget);
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (on) {
        painter->fillPath(shape, (enabled ? Theme::blue : Theme::ink3).resolve(appearance));
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
        tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
        painter->strokePath(tick, QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        painter->fillPath(shape, Theme::panel.resolve(appearance));
        painter->strokePath(shape, QPen(Theme::ruleStrong.resolve(appearance).lighter(enabled ? 100 : 80), 1.0));
    }
    if (option->state & State_HasFocus)
        painter->strokePath(shape, QPen(Theme::blue.opacity(0.6).resolve(appearance), 1.5));
    painter->restore();
}
