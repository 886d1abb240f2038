/*
 * Wraps a base style to draw check boxes in the Theme's colours. drawPrimitive paints the
 * indicator itself and drops the base's focus rectangle for check boxes. drawControl has the base
 * lay out box and label in a rect shrunk by ringRoom on every side, then draws the focus ring
 * round the full rect. sizeFromContents adds the same room, so the shrinking costs the label
 * nothing.
 */
#include "CheckBoxStyle.h"

#include "FocusRing.h"
#include "Theme.h"

#include <QCheckBox>

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace {
// The ring and a gap between it and the box.
constexpr int ringRoom = 3;

bool isCheckBox(const QStyleOption *option, const QWidget *widget)
{
    // The style object is checked too, for options painted with no widget given.
    return qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QCheckBox *>(option->styleObject);
}
} // namespace

CheckBoxStyle::CheckBoxStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void CheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    // The ring drawn with the whole control stands for the desktop's mark round the label.
    if (element == PE_FrameFocusRect && isCheckBox(option, widget))
        return;
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Appearance appearance = Theme::appearance(widget);
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Inset by a point, then by half a point more, so that the 1-point border falls on whole
    // pixels.
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (on) {
        painter->fillPath(shape, (enabled ? Theme::blue : Theme::ink3).resolve(appearance));
        QPainterPath tick;
        // The tick's three points are shares of the box, so it scales with the indicator: in a
        // 16-point box they sit 4, about 6.9 and about 12.2 points from its left edge.
        tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
        tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
        painter->strokePath(tick, QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        painter->fillPath(shape, Theme::panel.resolve(appearance));
        // lighter(100) keeps the colour, while lighter(80) darkens it to mark a disabled box.
        painter->strokePath(shape, QPen(Theme::ruleStrong.resolve(appearance).lighter(enabled ? 100 : 80), 1.0));
    }
    painter->restore();
}

void CheckBoxStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_CheckBox || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Box and label inside the room kept for the ring.
    QStyleOptionButton inner(*button);
    inner.rect = option->rect.adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    QProxyStyle::drawControl(element, &inner, painter, widget);
    if (option->state & State_HasFocus)
        FocusRing::paint(painter, QRectF(option->rect), Theme::Radius::control, Theme::appearance(widget));
}

QSize CheckBoxStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                      const QWidget *widget) const
{
    const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_CheckBox)
        return base;
    // For example, a base size of 80 by 18 becomes 86 by 24.
    return base + QSize(2 * ringRoom, 2 * ringRoom);
}
