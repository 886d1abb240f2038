#include "TextFieldStyle.h"

#include "FocusRing.h"
#include "Theme.h"

#include <QPainter>
#include <QStyleOption>

namespace {
constexpr double radius = 3;
} // namespace

TextFieldStyle::TextFieldStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void TextFieldStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    if (element != PE_FrameLineEdit) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The desktop's frame derives its border from the window colour, which is the panel's
    // own in a sheet: a dark field would vanish into it.
    const Appearance appearance = Theme::appearance(widget);
    const QRectF outline(option->rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const ThemeColor border = option->state & State_Enabled ? Theme::fieldRule : Theme::ruleStrong;
    painter->setPen(QPen(border.resolve(appearance), 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(outline.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter->restore();
    if (option->state & State_HasFocus)
        FocusRing::paint(painter, outline, radius, appearance);
}
