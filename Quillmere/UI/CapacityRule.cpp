/*
 * Shows a used fraction as a 3-point capsule: a rule-coloured track with an ink fill from the
 * left, whose width is eased by a MotionValue that repaints on every change. The accessible name
 * follows the stored value as a spoken percentage, while the bar shows the clamped fraction. At
 * rest the bar is painted through PaintCache; while the fill moves it is drawn directly.
 */
#include "CapacityRule.h"

#include "PaintCache.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace {
constexpr int barHeight = 3;
} // namespace

CapacityRule::CapacityRule(double used, std::optional<double> width, QWidget *parent)
    : QWidget(parent)
    , m_used(used)
    , m_fill(new MotionValue(fillFraction(used), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
    setFixedBarWidth(width);
    setAccessibleName(spokenText(used));
    connect(m_fill, &MotionValue::valueChanged, this, [this] { update(); });
}

void CapacityRule::setUsed(double used)
{
    // NaN never equals itself, so two NaNs are checked separately and count as no change.
    if (used == m_used || (std::isnan(used) && std::isnan(m_used))) {
        return;
    }
    m_used = used;
    setAccessibleName(spokenText(used));
    m_fill->animateTo(fillFraction(used), Motion::springWith(0.5, 1.0));
}

void CapacityRule::setFixedBarWidth(std::optional<double> width)
{
    m_width = width;
    if (width) {
        // Rounded and kept at least 0; passing no width clears the fixed size and lets the layout
        // stretch the bar.
        setFixedWidth(qMax(0, qRound(*width)));
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    updateGeometry();
}

double CapacityRule::fillFraction(double used)
{
    if (std::isnan(used) || used < 0) {
        return 0.0;
    }
    return qMin(used, 1.0);
}

qint64 CapacityRule::percent(double used)
{
    // A value no board passes (not finite) reads as what the bar shows.
    const double value = std::isfinite(used) ? used : fillFraction(used);
    // std::round sends halves away from zero: 0.125 gives 13, and 1.5 gives 150, past a full bar.
    const double rounded = std::round(value * 100);
    // Half of the largest qint64, so the clamped double always converts to qint64 within range.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 2);
    return static_cast<qint64>(qBound(-limit, rounded, limit));
}

QString CapacityRule::spokenText(double used)
{
    return QStringLiteral("%1 percent used").arg(percent(used));
}

QSize CapacityRule::sizeHint() const
{
    return QSize(m_width ? qRound(*m_width) : 40, barHeight);
}

QSize CapacityRule::minimumSizeHint() const
{
    return QSize(m_width ? qRound(*m_width) : 0, barHeight);
}

void CapacityRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance appearance = Theme::appearance(this);
    const double fraction = qBound(0.0, m_fill->value(), 1.0);
    const QSizeF size(width(), barHeight);
    const auto draw = [&](QPainter *p) {
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), size);
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, barHeight / 2.0, barHeight / 2.0);
        p->setClipPath(capsule);
        p->fillRect(bounds, Theme::rule.resolve(appearance));
        p->fillRect(QRectF(0, 0, bounds.width() * fraction, barHeight), Theme::ink2.resolve(appearance));
    };
    if (m_fill->isAnimating()) {
        draw(&painter);
        return;
    }
    // The key holds the fill to thousandths and the appearance.
    const QString key = QStringLiteral("capacity:%1:%2").arg(qRound(fraction * 1000)).arg(int(appearance));
    PaintCache::paint(&painter, QPointF(0, 0), size, key, draw);
}
