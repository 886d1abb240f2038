#pragma once

#include "MotionValue.h"

#include <QObject>

class QAbstractButton;

// The hover and press state of one button drawn by a Quillmere button style, animated.
// Lives as a child of its button, so it goes with it.
class ButtonFeel : public QObject
{
    Q_OBJECT

public:
    struct Animations
    {
        MotionSpec hover;                 // how the hover highlight comes and goes
        std::optional<MotionSpec> press;  // none: the press shows at once
    };

    // Attaches to `button` (once) and tracks its pointer and press.
    static ButtonFeel *attach(QAbstractButton *button, const Animations &animations);
    static ButtonFeel *find(const QWidget *button);
    static void detach(QWidget *button);

    double hover() const { return m_hover->value(); }
    double press() const { return m_press->value(); }
    bool isAnimating() const { return m_hover->isAnimating() || m_press->isAnimating(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ButtonFeel(QAbstractButton *button, const Animations &animations);
    void setHovered(bool hovered);
    void setPressed(bool pressed);

    QAbstractButton *m_button;
    Animations m_animations;
    MotionValue *m_hover;
    MotionValue *m_press;
};
