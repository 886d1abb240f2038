/*
 * Keeps a number and its target, and moves between them either at once or by running one owned
 * QVariantAnimation from the current value to the target. setTarget is the single entry point.
 * replay, follow and animateTo only choose the animation they pass to it. assign is the only place
 * the value changes and valueChanged is emitted.
 */
#include "MotionValue.h"

#include <QVariantAnimation>

MotionValue::MotionValue(double initial, QObject *parent)
    : QObject(parent)
    , m_value(initial)
    , m_target(initial)
    , m_animation(new QVariantAnimation(this))
{
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Only frames reported while the animation runs move the value; reports in any other state
        // are ignored.
        if (m_animation->state() == QAbstractAnimation::Running) {
            assign(value.toDouble());
        }
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { assign(m_target); });
}

bool MotionValue::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void MotionValue::setTarget(double target, const MotionSpec *animation)
{
    // A repeated target is skipped when an animation is requested or nothing is running. A request
    // for the same target with no animation still goes on, so it stops a running animation.
    if (target == m_target && (animation || !isAnimating())) {
        return;
    }
    m_target = target;
    m_animation->stop();
    if (!animation || target == m_value) {
        assign(target);
        return;
    }
    Motion::configure(m_animation, *animation);
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->start();
}

void MotionValue::replay(double from, double to, const MotionSpec *animation)
{
    setTarget(from, nullptr);
    setTarget(to, animation);
}

void MotionValue::follow(double target)
{
    setTarget(target, Motion::current());
}

void MotionValue::animateTo(double target, const MotionSpec &requested)
{
    const MotionSpec animation = Motion::effective(requested);
    setTarget(target, &animation);
}

void MotionValue::assign(double value)
{
    if (value == m_value) {
        return;
    }
    m_value = value;
    Q_EMIT valueChanged(value);
}
