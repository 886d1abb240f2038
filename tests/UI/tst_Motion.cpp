/*
 * Tests the motion layer: whether reduce motion is on, which spec a withMotion block exposes, how
 * a spring spec becomes a duration and an easing curve, and how a MotionValue jumps or animates.
 * Reduce motion comes from an environment override where "1" and "0" are switches and any other
 * value defers to the GNOME interface setting; most tests build a ReduceMotionSetting with the
 * state they want. Under reduce motion every spec is expected to read back as the fade. springAt
 * is the reference curve the easing is checked against. The tests that change the override set it
 * back to "0" afterwards, so later tests run with animations on.
 */
#include "GnomeInterfaceSchema.h"
#include "Patience.h"
#include "ReduceMotionSetting.h"

#include <Motion.h>
#include <MotionValue.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <gio/gio.h>

#include <cmath>
#include <numbers>

namespace {

// The step response a spring animation must follow.
double springAt(double t, double response, double zeta)
{
    // omega is the angular frequency of one cycle lasting the response time in seconds; for
    // response 0.35, omega = 2π / 0.35 ≈ 17.95 rad/s.
    const double omega = 2 * std::numbers::pi / response;
    // Below critical damping the spring oscillates: a is the decay rate and b the damped
    // frequency. For 0.35 and 0.85, a ≈ 15.26 and b ≈ 17.95 · √(1 − 0.7225) ≈ 9.46. Both branches
    // give 0 at t = 0 and tend to 1.
    if (zeta < 1) {
        const double a = zeta * omega;
        const double b = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-a * t) * (std::cos(b * t) + a / b * std::sin(b * t));
    }
    // Any zeta of 1 or more takes this critically damped form, which approaches 1 from below and
    // never passes it.
    return 1 - std::exp(-omega * t) * (1 + omega * t);
}

// Writes the desktop's enable-animations key through a GSettings object made for this one write
// and released straight after.
void setGnomeAnimations(bool enabled)
{
    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", enabled);
    g_object_unref(settings);
}

} // namespace

class tst_Motion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reduceMotionFollowsTheOverride_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("reduce");
        // "1" turns reduce motion on and "0" turns it off, whatever the desktop says.
        QTest::addRow("on") << QByteArray("1") << true;
        QTest::addRow("off") << QByteArray("0") << false;
        // Anything else defers to the desktop, whose in-memory default keeps animations on.
        QTest::addRow("not a switch") << QByteArray("yes") << false;
    }

    void reduceMotionFollowsTheOverride()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, reduce);
        // The override is set before each query, so each row expects Motion to pick up a value
        // that changed since the previous row.
        qputenv("QUILLMERE_REDUCE_MOTION", value);
        QCOMPARE(Motion::reduceMotion(), reduce);
        // effective() swaps a spec for the fade only while reduce motion is on.
        QCOMPARE(Motion::effective(Motion::spring()), reduce ? Motion::fade() : Motion::spring());
        // Switches the override back off so the tests that follow start with animations on.
        qputenv("QUILLMERE_REDUCE_MOTION", "0");
    }

    // Without the override, the desktop's animations switch decides, and turning it off or
    // on while the app runs counts from then on.
    void reduceMotionFollowsTheDesktopsSwitch()
    {
        if (!gnomeInterfaceHasKey("enable-animations"))
            QSKIP("GNOME's interface schema with enable-animations is not installed");
        // A value that is neither "1" nor "0", so the desktop setting decides.
        qputenv("QUILLMERE_REDUCE_MOTION", "desktop");
        // Runs on every way out of the test, a failed check included, so the desktop and the
        // override both end with animations on.
        const auto restore = qScopeGuard([] {
            setGnomeAnimations(true);
            qputenv("QUILLMERE_REDUCE_MOTION", "0");
        });
        QVERIFY(!Motion::reduceMotion());
        setGnomeAnimations(false);
        // QTRY keeps processing events and retrying until the check passes or Patience::ms runs
        // out, because the new desktop value may reach the app only after events are handled.
        QTRY_VERIFY_WITH_TIMEOUT(Motion::reduceMotion(), Patience::ms);
        setGnomeAnimations(true);
        QTRY_VERIFY_WITH_TIMEOUT(!Motion::reduceMotion(), Patience::ms);
    }

    void withMotionExposesTheRunningAnimation_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::addRow("animations on") << false;
        QTest::addRow("reduce motion") << true;
    }

    void withMotionExposesTheRunningAnimation()
    {
        QFETCH(bool, reduce);
        ReduceMotionSetting setting(reduce);
        // Outside any withMotion block there is no current motion.
        QVERIFY(!Motion::current());
        bool ran = false;
        withMotion(Motion::spring(), [&] {
            ran = true;
            QVERIFY(Motion::current());
            QCOMPARE(*Motion::current(), reduce ? Motion::fade() : Motion::spring());
            // A nested block exposes its own spec, and the outer spec is current again once the
            // inner block returns.
            withMotion(Motion::snappy(), [&] {
                QCOMPARE(*Motion::current(), reduce ? Motion::fade() : Motion::snappy());
            });
            QCOMPARE(*Motion::current(), reduce ? Motion::fade() : Motion::spring());
        });
        // The change happens either way; only its animation differs.
        QVERIFY(ran);
        // The current spec is cleared again after the outermost block ends.
        QVERIFY(!Motion::current());
    }

    void springsFollowTheirStepResponse_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addRow("spring") << 0.35 << 0.85;
        QTest::addRow("snappy") << 0.25 << 0.85;
        QTest::addRow("button press") << 0.18 << 0.85;
        // Damping 1.0 takes springAt's critically damped branch, so this row must show no
        // overshoot.
        QTest::addRow("critically damped") << 0.5 << 1.0;
    }

    void springsFollowTheirStepResponse()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        const MotionSpec spec = Motion::springWith(response, damping);
        const int duration = Motion::durationMs(spec);
        const QEasingCurve curve = Motion::easingCurve(spec);

        // It runs until the spring has settled within 0.1 %, no longer.
        const double end = duration / 1000.0;
        QVERIFY(std::abs(springAt(end, response, damping) - 1) <= 0.0011);

        QCOMPARE(curve.valueForProgress(0.0), 0.0);
        QCOMPARE(curve.valueForProgress(1.0), 1.0);
        double peak = 0;
        // The 49 interior points, progress 0.02 to 0.98, are mapped to seconds by progress * end.
        // Each must lie within 0.01 of the reference, and the largest value seen is kept for the
        // overshoot check.
        for (int i = 1; i < 50; ++i) {
            const double progress = i / 50.0;
            const double value = curve.valueForProgress(progress);
            QVERIFY2(std::abs(value - springAt(progress * end, response, damping)) < 0.01,
                     qPrintable(QStringLiteral("progress %1: %2").arg(progress).arg(value)));
            peak = qMax(peak, value);
        }
        // An underdamped spring overshoots a little; a critically damped one never does.
        if (damping < 1) {
            QVERIFY(peak > 1.0);
        } else {
            QVERIFY(peak <= 1.0);
        }
    }

    void fadeIsAShortEaseInOut()
    {
        QVariantAnimation animation;
        Motion::configure(&animation, Motion::fade());
        // 180 ms is also the duration the animated MotionValue test expects under reduce motion.
        QCOMPARE(animation.duration(), 180);
        QCOMPARE(animation.easingCurve().type(), QEasingCurve::InOutQuad);
    }

    void motionValueJumpsOutsideAnAnimatedChange()
    {
        // Outside a withMotion block, follow() sets the value at once: no animation runs, and
        // valueChanged fires exactly once.
        MotionValue value(0.0);
        QSignalSpy changed(&value, &MotionValue::valueChanged);
        value.follow(1.0);
        QVERIFY(!value.isAnimating());
        QCOMPARE(value.value(), 1.0);
        QCOMPARE(changed.count(), 1);
    }

    void motionValueAnimatesInsideAnAnimatedChange_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::addRow("spring") << false;
        QTest::addRow("reduce motion: fade") << true;
    }

    void motionValueAnimatesInsideAnAnimatedChange()
    {
        QFETCH(bool, reduce);
        ReduceMotionSetting setting(reduce);
        MotionValue value(0.0);
        // Inside the block, follow() starts an animation towards 10. Its duration is the fade's
        // 180 ms under reduce motion and the spring's duration otherwise.
        withMotion(Motion::spring(), [&] { value.follow(10.0); });
        QVERIFY(value.isAnimating());
        QCOMPARE(value.target(), 10.0);
        QVariantAnimation *animation = value.animation();
        QCOMPARE(animation->duration(), reduce ? 180 : Motion::durationMs(Motion::spring()));

        // The animation's clock is driven by hand. Halfway through, the value has left 0 and stays
        // below 10.5, which leaves room for the spring to overshoot past 10. At the end it lands
        // exactly on 10 and stops.
        animation->setCurrentTime(animation->duration() / 2);
        QVERIFY(value.value() > 0.0 && value.value() < 10.5);
        animation->setCurrentTime(animation->duration());
        QVERIFY(!value.isAnimating());
        QCOMPARE(value.value(), 10.0);
    }

    void motionValueRetargetsFromWhereItIs()
    {
        MotionValue value(0.0);
        // animateTo takes its spec explicitly, without a withMotion block around it.
        value.animateTo(10.0, Motion::snappy());
        value.animation()->setCurrentTime(value.animation()->duration() / 3);
        const double midway = value.value();
        // Retargeting in mid-flight starts the new animation from the value reached a third of the
        // way in, not from 0 or from 10.
        value.animateTo(0.0, Motion::snappy());
        QCOMPARE(value.animation()->startValue().toDouble(), midway);
        // A change without animation lands at once and stops the running one.
        value.setTarget(5.0, nullptr);
        QVERIFY(!value.isAnimating());
        QCOMPARE(value.value(), 5.0);
    }
};

QTEST_GUILESS_MAIN(tst_Motion)
#include "tst_Motion.moc"
