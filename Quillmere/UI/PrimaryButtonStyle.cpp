/*
 * Draws the filled primary button on top of ButtonStyleBase, which gets its metrics and its hover
 * and press animations. paintButton takes press and hover as fractions from the ButtonFeel when
 * one is given, so they change gradually; without one, they are 0 or 1 from the option's state.
 * shared keeps one instance per size.
 */
#include "PrimaryButtonStyle.h"

#include "FocusRing.h"
#include "Motion.h"
#include "Theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionButton>


PrimaryButtonStyle::PrimaryButtonStyle(bool compact)
    : ButtonStyleBase(compact,
                      Metrics{compact ? 12.0 : 12.5, QFont::DemiBold, compact ? 10.0 : 14.0, compact ? 4.0 : 6.0},
                      ButtonFeel::Animations{Motion::easeOut(0.15), Motion::springWith(0.18, 0.85)})
{
}

PrimaryButtonStyle *PrimaryButtonStyle::shared(bool compact)
{
    // One slot per size, index 1 for compact. QPointer turns null if the style is deleted, so the
    // next call builds a new one, parented to the application.
    static QPointer<PrimaryButtonStyle> styles[2];
    QPointer<PrimaryButtonStyle> &style = styles[compact ? 1 : 0];
    if (!style) {
        style = new PrimaryButtonStyle(compact);
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void PrimaryButtonStyle::apply(QAbstractButton *button, bool compact)
{
    button->setStyle(shared(compact));
    // The size hint depends on the new style's metrics, so the layout is asked to read it again.
    button->updateGeometry();
}

void PrimaryButtonStyle::paintButton(QPainter *painter, const QStyleOptionButton *option, const QWidget *widget,
                                     const ButtonFeel *feel) const
{
    const bool enabled = option->state & State_Enabled;
    const double press = feel ? feel->press() : ((option->state & State_Sunken) ? 1.0 : 0.0);
    const double hover = feel ? feel->hover() : ((option->state & State_MouseOver) ? 1.0 : 0.0);
    const QRectF rect = QRectF(option->rect);

    // A full press dims the button to 0.85; a disabled button is drawn at 0.4 whatever its press.
    painter->setOpacity(enabled ? 1.0 - 0.15 * press : 0.4);
    if (!Motion::reduceMotion()) {
        // At full press the button shrinks by 3 % about its centre. Under reduce-motion only the
        // dimming remains.
        const double scale = 1.0 - 0.03 * press;
        painter->translate(rect.center());
        painter->scale(scale, scale);
        painter->translate(-rect.center());
    }

    QPainterPath shape;
    shape.addRoundedRect(rect, Theme::Radius::control, Theme::Radius::control);
    painter->fillPath(shape, Theme::brandBlue.resolve(widget));
    if (enabled && hover > 0) {
        // The white veil reaches 10 % at full hover.
        painter->fillPath(shape, QColor::fromRgbF(1, 1, 1, float(0.1 * hover)));
    }
    paintLabel(painter, option, rect - padding(), Qt::white);
    paintFocus(painter, option, rect, FocusRing::colorOnAccent(Theme::appearance(widget)));
}
