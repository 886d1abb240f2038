/*
 * Wraps a base style so that combo boxes, tool buttons and push buttons lose the style's own focus
 * rectangle and instead get FocusRing, painted after the base has drawn the control. Every other
 * widget and element passes straight through to the base style.
 */
#include "FocusRingStyle.h"

#include "FocusRing.h"
#include "Theme.h"

#include <QComboBox>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>

namespace {
// qobject_cast matches subclasses too; a null widget gives false.
bool drawsRing(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QToolButton *>(widget)
           || qobject_cast<const QPushButton *>(widget);
}
} // namespace

FocusRingStyle::FocusRingStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    // The base style's focus rectangle is skipped only for widgets that get the ring instead.
    if (element == PE_FrameFocusRect && drawsRing(widget))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    // The base draws first, so that the ring lands on top of the button.
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && drawsRing(widget) && (option->state & State_HasFocus))
        FocusRing::paint(painter, QRectF(option->rect), Theme::Radius::control, Theme::appearance(widget));
}

void FocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                        const QWidget *widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // Combo boxes and tool buttons are drawn as complex controls, so they get their ring here
    // rather than in drawControl().
    if ((control == CC_ComboBox || control == CC_ToolButton) && drawsRing(widget) && (option->state & State_HasFocus))
        FocusRing::paint(painter, QRectF(option->rect), Theme::Radius::control, Theme::appearance(widget));
}
