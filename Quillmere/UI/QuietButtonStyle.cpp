/*
 * Draws the quiet outlined button on top of ButtonStyleBase: an ink label, a 1-point strong-rule
 * border, and a wash fill that fades in with hover. Only hover is animated, easing out over 0.12
 * s. Press has no animation; it is read straight from the option's state. shared keeps one
 * instance per size, parented to the application, and rebuilds it if it was deleted.
 */
#include "QuietButtonStyle.h"

#include "FocusRing.h"
#include "Motion.h"
#include "Theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionButton>

QuietButtonStyle::QuietButtonStyle(bool compact)
    : ButtonStyleBase(compact,
                      Metrics{compact ? 11.5 : 12.5, QFont::Medium, compact ? 8.0 : 12.0, compact ? 3.0 : 5.0},
                      ButtonFeel::Animations{Motion::easeOut(0.12), std::nullopt})
{
}

QuietButtonStyle *QuietButtonStyle::shared(bool compact)
{
    static QPointer<QuietButtonStyle> styles[2];
    // Index 1 holds the compact style, index 0 the regular one.
    QPointer<QuietButtonStyle> &style = styles[compact ? 1 : 0];
    if (!style) {
        style = new QuietButtonStyle(compact);
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void QuietButtonStyle::apply(QAbstractButton *button, bool compact)
{
    button->setStyle(shared(compact));
    button->updateGeometry();
}

void QuietButtonStyle::paintButton(QPainter *painter, const QStyleOptionButton *option, const QWidget *widget,
                                   const ButtonFeel *feel) const
{
    const bool enabled = option->state & State_Enabled;
    const bool pressed = option->state & State_Sunken;
    const double hover = feel ? feel->hover() : ((option->state & State_MouseOver) ? 1.0 : 0.0);
    const QRectF rect = QRectF(option->rect);

    // Disabled 0.4, pressed 0.7, otherwise full opacity; pressing changes at once.
    painter->setOpacity(enabled ? (pressed ? 0.7 : 1.0) : 0.4);
    QPainterPath shape;
    shape.addRoundedRect(rect, Theme::Radius::control, Theme::Radius::control);
    if (enabled && hover > 0) {
        // The wash's own opacity is scaled by the hover fraction, so it fades in from nothing.
        painter->fillPath(shape, Theme::wash.opacity(hover).resolve(widget));
    }
    QPainterPath border;
    // Inset by half a point so the 1-point line falls on whole pixels at ratio 1, with the radius
    // reduced to match so the border stays concentric with the fill.
    border.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::control - 0.5,
                          Theme::Radius::control - 0.5);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Theme::ruleStrong.resolve(widget), 1.0));
    painter->drawPath(border);
    paintLabel(painter, option, rect - padding(), Theme::ink.resolve(widget));
    paintFocus(painter, option, rect, FocusRing::color(Theme::appearance(widget)));
}
