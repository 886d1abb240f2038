/*
 * Follows one button's hover and press as two eased values between 0 and 1 that a button style
 * reads when painting. An event filter turns Enter and Leave into the hover target, and the
 * button's pressed and released signals set the press target; every value change repaints the
 * button. attach creates at most one per button, found again by its object name among the button's
 * direct children.
 */
#include "ButtonFeel.h"

#include <QAbstractButton>
#include <QEvent>

ButtonFeel::ButtonFeel(QAbstractButton *button, const Animations &animations)
    : QObject(button)
    , m_button(button)
    , m_animations(animations)
    , m_hover(new MotionValue(button->underMouse() ? 1.0 : 0.0, this))
    , m_press(new MotionValue(button->isDown() ? 1.0 : 0.0, this))
{
    setObjectName(QStringLiteral("quillmere-button-feel"));
    button->installEventFilter(this);
    connect(button, &QAbstractButton::pressed, this, [this] { setPressed(true); });
    connect(button, &QAbstractButton::released, this, [this] { setPressed(false); });
    const auto repaint = [this] { m_button->update(); };
    connect(m_hover, &MotionValue::valueChanged, this, repaint);
    connect(m_press, &MotionValue::valueChanged, this, repaint);
}

ButtonFeel *ButtonFeel::attach(QAbstractButton *button, const Animations &animations)
{
    // A second attach keeps the existing values and only swaps in the new animations.
    if (ButtonFeel *existing = find(button)) {
        existing->m_animations = animations;
        return existing;
    }
    return new ButtonFeel(button, animations);
}

ButtonFeel *ButtonFeel::find(const QWidget *button)
{
    return button ? button->findChild<ButtonFeel *>(QStringLiteral("quillmere-button-feel"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ButtonFeel::detach(QWidget *button)
{
    if (ButtonFeel *feel = find(button)) {
        button->removeEventFilter(feel);
        delete feel;
    }
}

bool ButtonFeel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Enter:
            setHovered(true);
            break;
        case QEvent::Leave:
            setHovered(false);
            break;
        default:
            break;
        }
    }
    // Never consumes the event, so the button still gets its Enter and Leave.
    return QObject::eventFilter(watched, event);
}

void ButtonFeel::setHovered(bool hovered)
{
    m_hover->animateTo(hovered ? 1.0 : 0.0, m_animations.hover);
}

void ButtonFeel::setPressed(bool pressed)
{
    if (!m_animations.press) {
        m_press->setTarget(pressed ? 1.0 : 0.0, nullptr);
        return;
    }
    m_press->animateTo(pressed ? 1.0 : 0.0, *m_animations.press);
}
