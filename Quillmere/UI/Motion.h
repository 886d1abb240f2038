#pragma once

#include <QEasingCurve>

#include <functional>

class QVariantAnimation;

// One named animation.
struct MotionSpec
{
    enum class Kind { spring, easeInOut, easeOut };
    Kind kind = Kind::easeInOut;
    double response = 0.0;        // spring: seconds
    double dampingFraction = 1.0; // spring
    double duration = 0.0;        // ease in and out, ease out: seconds

    bool operator==(const MotionSpec &) const = default;
};

namespace Motion {

const MotionSpec &spring(); // response 0.35 s, damping 0.85
const MotionSpec &snappy(); // response 0.25 s, damping 0.85
const MotionSpec &fade();   // ease in and out, 0.18 s

// A spring of its own, for the few controls that ask for one (the primary button's press,
// the capacity rule's fill).
MotionSpec springWith(double response, double dampingFraction);
// An ease-out curve of its own, for hover highlights.
MotionSpec easeOut(double duration);

// The desktop's "reduce animations" preference, read anew on every call
// (QUILLMERE_REDUCE_MOTION=1/0 overrides it, for tests and snapshots).
bool reduceMotion();

// The animation to use for a requested one: fade while reduce-motion is on.
MotionSpec effective(const MotionSpec &requested);

// The animation of the withMotion() call running now; none outside one. Views read it
// in the slots that the state change triggers, to animate that change.
const MotionSpec *current();

// The Qt form of an animation: how long it runs and the curve it follows. A spring becomes
// the curve of its step response, from rest to where it stays within 0.1 % of its target.
int durationMs(const MotionSpec &animation);
QEasingCurve easingCurve(const MotionSpec &animation);
void configure(QVariantAnimation *target, const MotionSpec &animation);

} // namespace Motion

// Runs body once, synchronously, as one animated change.
void withMotion(const MotionSpec &animation, const std::function<void()> &body);
