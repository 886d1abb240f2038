#include "Motion.h"

#include "DesktopSettings.h"

#include <QVariantAnimation>
#include <QtGlobal>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace {

// How close to its target a spring must stay before its animation counts as finished.
constexpr double settleTolerance = 0.001;

// Step response of a spring released at rest from 0 towards 1.
struct Spring
{
    double omega = 0; // undamped angular frequency
    double zeta = 1;  // damping fraction

    Spring(double response, double dampingFraction)
        : omega(2 * std::numbers::pi / qMax(response, 1e-3))
        , zeta(qMax(dampingFraction, 0.01))
    {
    }

    double position(double t) const
    {
        if (zeta < 1) {
            const double a = zeta * omega;
            const double b = omega * std::sqrt(1 - zeta * zeta);
            return 1 - std::exp(-a * t) * (std::cos(b * t) + a / b * std::sin(b * t));
        }
        if (zeta == 1) {
            return 1 - std::exp(-omega * t) * (1 + omega * t);
        }
        const auto [r1, r2] = roots();
        return 1 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
    }

    double settleTime() const
    {
        if (zeta < 1) {
            const double a = zeta * omega;
            const double b = omega * std::sqrt(1 - zeta * zeta);
            return std::log(omega / (b * settleTolerance)) / a;
        }
        // Without overshoot the response only rises: walk until it is close enough.
        const double step = 0.001 * 2 * std::numbers::pi / omega;
        double t = 0;
        while (1 - position(t) > settleTolerance) {
            t += step;
        }
        return t;
    }

private:
    std::pair<double, double> roots() const
    {
        const double root = std::sqrt(zeta * zeta - 1);
        return {-omega * (zeta - root), -omega * (zeta + root)};
    }
};

// A spring's curve over its settle time depends on its damping alone (the response only
// scales the time), so each damping in use gets one easing function. Qt takes easing
// functions as plain function pointers, hence a few numbered slots. (A fitted BezierSpline
// curve would need no slots, but Qt 6.4 corrupts the heap copying one of more than ten
// segments.)
struct SpringShape
{
    double zeta = 1;
    double settle = 1; // in units of the response
    double scale = 1;  // makes progress 1 land exactly on the target
};

constexpr int springSlots = 8;
std::array<SpringShape, springSlots> springShapes;
int springShapesUsed = 0;

template<int Slot>
qreal springEase(qreal progress)
{
    const SpringShape &shape = springShapes[Slot];
    if (progress >= 1) {
        return 1;
    }
    return Spring(1.0, shape.zeta).position(progress * shape.settle) * shape.scale;
}

template<int... Slots>
constexpr std::array<QEasingCurve::EasingFunction, springSlots> springEases(std::integer_sequence<int, Slots...>)
{
    return {&springEase<Slots>...};
}

QEasingCurve springCurve(const MotionSpec &spec)
{
    static constexpr auto eases = springEases(std::make_integer_sequence<int, springSlots>());
    const double zeta = Spring(1.0, spec.dampingFraction).zeta;
    int slot = -1;
    for (int i = 0; i < springShapesUsed; ++i) {
        if (springShapes[i].zeta == zeta) {
            slot = i;
        }
    }
    if (slot < 0 && springShapesUsed < springSlots) {
        const Spring spring(1.0, zeta);
        const double settle = spring.settleTime();
        slot = springShapesUsed++;
        springShapes[slot] = SpringShape{zeta, settle, 1 / spring.position(settle)};
    }
    if (slot < 0) {
        // Every slot taken: the closest damping in use stands in.
        slot = 0;
        for (int i = 1; i < springSlots; ++i) {
            if (std::abs(springShapes[i].zeta - zeta) < std::abs(springShapes[slot].zeta - zeta)) {
                slot = i;
            }
        }
    }
    QEasingCurve curve;
    curve.setCustomType(eases[slot]);
    return curve;
}

thread_local std::optional<MotionSpec> runningMotion;

} // namespace

namespace Motion {

const MotionSpec &spring()
{
    static const MotionSpec value = springWith(0.35, 0.85);
    return value;
}

const MotionSpec &snappy()
{
    static const MotionSpec value = springWith(0.25, 0.85);
    return value;
}

const MotionSpec &fade()
{
    static const MotionSpec value{MotionSpec::Kind::easeInOut, 0.0, 1.0, 0.18};
    return value;
}

MotionSpec springWith(double response, double dampingFraction)
{
    return MotionSpec{MotionSpec::Kind::spring, response, dampingFraction, 0.0};
}

MotionSpec easeOut(double duration)
{
    return MotionSpec{MotionSpec::Kind::easeOut, 0.0, 1.0, duration};
}

bool reduceMotion()
{
    const QString forced = qEnvironmentVariable("QUILLMERE_REDUCE_MOTION");
    if (forced == QLatin1String("1")) {
        return true;
    }
    if (forced == QLatin1String("0")) {
        return false;
    }
    const std::optional<bool> animations = DesktopSettings::enableAnimations();
    return animations.has_value() && !*animations;
}

MotionSpec effective(const MotionSpec &requested)
{
    return reduceMotion() ? fade() : requested;
}

const MotionSpec *current()
{
    return runningMotion ? &*runningMotion : nullptr;
}

int durationMs(const MotionSpec &animation)
{
    if (animation.kind == MotionSpec::Kind::spring) {
        return qMax(1, qRound(Spring(animation.response, animation.dampingFraction).settleTime() * 1000));
    }
    return qMax(0, qRound(animation.duration * 1000));
}

QEasingCurve easingCurve(const MotionSpec &animation)
{
    if (animation.kind == MotionSpec::Kind::spring) {
        return springCurve(animation);
    }
    if (animation.kind == MotionSpec::Kind::easeOut) {
        return QEasingCurve(QEasingCurve::OutQuad);
    }
    return QEasingCurve(QEasingCurve::InOutQuad);
}

void configure(QVariantAnimation *target, const MotionSpec &animation)
{
    target->setDuration(durationMs(animation));
    target->setEasingCurve(easingCurve(animation));
}

} // namespace Motion

void withMotion(const MotionSpec &animation, const std::function<void()> &body)
{
    const std::optional<MotionSpec> outer = runningMotion;
    runningMotion = Motion::effective(animation);
    body();
    runningMotion = outer;
}
