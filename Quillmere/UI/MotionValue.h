#pragma once

#include "Motion.h"

#include <QObject>

class QVariantAnimation;

// A number a view draws with, moved to new targets either at once or along an animation
// driven by Qt's animation classes.
class MotionValue : public QObject
{
    Q_OBJECT

public:
    explicit MotionValue(double initial = 0.0, QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isAnimating() const;

    // Moves to `target` along `animation`, or at once when there is none.
    void setTarget(double target, const MotionSpec *animation);
    // Jumps to `from`, then moves to `to` along `animation` (at once when there is none):
    // a transition played again from its start.
    void replay(double from, double to, const MotionSpec *animation);
    // Moves to `target` along the animation of the withMotion() call running now, if any.
    void follow(double target);
    // Moves to `target` along `requested`, or along the fade while reduce-motion is on.
    void animateTo(double target, const MotionSpec &requested);

    // The running animation, so tests can step it without a clock.
    QVariantAnimation *animation() const { return m_animation; }

Q_SIGNALS:
    void valueChanged(double value);

private:
    void assign(double value);

    double m_value;
    double m_target;
    QVariantAnimation *m_animation;
};
