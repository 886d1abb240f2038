#include "FocusRingStyle.h"

#include "FocusRing.h"
#include "Theme.h"

#include <QComboBox>
#include <QStyleOption>
#include <QToolButton>

namespace {
bool drawsRing(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QToolButton *>(widget);
}
} // namespace

FocusRingStyle::FocusRingStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    if (element == PE_FrameFocusRect && drawsRing(widget))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                        const QWidget *widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if ((control == CC_ComboBox || control == CC_ToolButton) && drawsRing(widget) && (option->state & State_HasFocus))
        FocusRing::paint(painter, QRectF(option->rect), Theme::Radius::control, Theme::appearance(widget));
}
