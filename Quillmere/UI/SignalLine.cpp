/*
 * Draws one share's line both as a widget and through static painting routines. layout() turns the
 * parameters and a size into nodes, a latency trace path, dead spans, ticks, an optional break and
 * stamp rectangle, and paintLayout() strokes them with a pen chosen by continuity. A still line is
 * rendered once into a pixmap tied to its Look and copied on later repaints. A dashed, visible
 * line with reduce-motion off subscribes to the shared MarchClock, whose timer calls march().
 * march() repaints only the trace's rectangle, and only when the clock-derived step has moved a
 * whole device pixel. Marching frames are cached per position within the dash repeat, under one
 * byte budget counted across every line.
 */
#include "SignalLine.h"

#include "Motion.h"

#include <Trace.h>

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

// Seconds between the Unix epoch and 1 January 2001 00:00 UTC, the dashes' reference.
constexpr double referenceOffset = 978307200.0;
// Both phaseAt and marchIntervalMs use this speed; at pixel ratio 2 the dashes cover 32 device
// pixels a second.
constexpr double marchSpeed = 16.0; // points per second
// Caps the frame rate, so marchIntervalMs never returns less than ceil(1000/30) = 34 ms.
constexpr double maxFramesPerSecond = 30.0;
// Dash plus gap is 8.5 points, the period that dashRepeat tests against the pixel grid.
constexpr double dashLength = 5.0;
constexpr double dashGap = 3.5;
// Frames of marching dashes kept by every line together; past it, frames are drawn afresh.
constexpr qint64 marchFrameBudget = 8 * 1024 * 1024;
// Bytes held by every line's cached frames together. marchFrame adds to it on each insert and
// dropMarchFrames subtracts, so each frame is counted exactly once in each direction.
qint64 marchFrameBytes = 0;

// Device pixels the dashes travel before they look the same again: the fewest whole dash
// periods that span a whole number of pixels at this ratio, none past a few periods.
std::optional<int> dashRepeat(qreal devicePixelRatio)
{
    // Ratio 1 gives a period of 8.5, so two periods give 17 pixels. Ratio 1.5 gives 12.75, so four
    // periods give 51. For ratio 1.1 no count up to 8 lands on a whole pixel, and the result is
    // nullopt.
    const double period = (dashLength + dashGap) * devicePixelRatio;
    for (int periods = 1; periods <= 8; ++periods) {
        const double pixels = periods * period;
        // The tolerance absorbs floating error in products that are whole in exact arithmetic.
        if (std::abs(pixels - std::round(pixels)) < 1e-6) {
            return int(std::round(pixels));
        }
    }
    // With no repeat, marchFrame caches nothing and every marching frame is painted directly.
    return std::nullopt;
}

qint64 pixmapBytes(QSize pixels)
{
    // Four bytes per device pixel; for example, a 240×30 line at ratio 2 is 480×60×4 = 115200
    // bytes.
    return qint64(pixels.width()) * pixels.height() * 4;
}

double wallClock()
{
    // All lines on the default clock get the same phase at the same moment, so their dashes march
    // in step.
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - referenceOffset;
}

QColor rightNodeColor(LineContinuity continuity, Appearance appearance)
{
    switch (continuity) {
    case LineContinuity::solid: return Theme::sky.resolve(appearance);
    case LineContinuity::dashed: return Theme::amber.resolve(appearance);
    case LineContinuity::broken: return Theme::red.resolve(appearance);
    case LineContinuity::dotted: return Theme::ink3.resolve(appearance);
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

// Qt measures dash patterns and offsets in pen widths; the line's are in points.
QPen dashedPen(const QBrush &brush, double width, const QList<qreal> &pattern, double phase, Qt::PenCapStyle cap,
               Qt::PenJoinStyle join)
{
    QPen pen(brush, width, Qt::SolidLine, cap, join);
    // The floor keeps the division finite for a zero-width pen. With width 1.6, the pattern {5,
    // 3.5} becomes {3.125, 2.1875}.
    const double unit = qMax(width, 0.01);
    QList<qreal> scaled;
    for (const qreal length : pattern) {
        scaled.append(length / unit);
    }
    pen.setDashPattern(scaled);
    pen.setDashOffset(phase / unit);
    return pen;
}

QPen tracePen(const SignalLine::Params &params, double width, double phase, Appearance appearance)
{
    const double t = params.thickness;
    QPen pen;
    switch (params.continuity) {
    case LineContinuity::solid:
        // The gradient runs across the whole widget width from x = 0, so its colours stay pinned
        // to the canvas rather than to the trace's extent.
        pen = QPen(QBrush(Theme::live(QPointF(0, 0), QPointF(width, 0), appearance)), t, Qt::SolidLine, Qt::RoundCap,
                   Qt::RoundJoin);
        break;
    case LineContinuity::dashed:
        pen = dashedPen(Theme::amber.resolve(appearance), t, {dashLength, dashGap}, phase, Qt::FlatCap, Qt::RoundJoin);
        break;
    case LineContinuity::broken:
        pen = QPen(Theme::red.opacity(0.75).resolve(appearance), 0.9 * t, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        break;
    case LineContinuity::dotted:
        // A 0.01-point dash with round caps paints as a dot about the pen's width. Its offset is
        // fixed at 0, so a dotted line never moves.
        pen = dashedPen(Theme::ink3.resolve(appearance), t + 0.4, {0.01, 4.2}, 0.0, Qt::RoundCap, Qt::MiterJoin);
        break;
    }
    // This matters only for the dotted pen, the one pen here that uses miter joins.
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

// One timer for every marching line, running only while some line marches: one frame each
// time the dashes move a device pixel on the sharpest display a line is on, never faster than
// the display refreshes or 30 times a second.
class MarchClock
{
public:
    // Function-local static, created on first use and shared by every line.
    static MarchClock &instance()
    {
        static MarchClock clock;
        return clock;
    }

    // Subscribing twice keeps a single entry. The timer restarts whenever the interval differs,
    // because a newly added line may sit on a sharper display.
    void subscribe(SignalLine *line)
    {
        if (!m_lines.contains(line)) {
            m_lines.append(line);
        }
        QTimer *ticker = timer();
        const int interval = frameInterval();
        if (!ticker->isActive() || ticker->interval() != interval) {
            ticker->start(interval);
        }
    }

    void unsubscribe(SignalLine *line)
    {
        m_lines.removeAll(line);
        // With no subscribers left, the timer stops, so idle lines cost no wakeups.
        if (m_lines.isEmpty() && m_timer) {
            m_timer->stop();
        }
    }

private:
    QTimer *timer()
    {
        if (!m_timer) {
            // Parented to the application object. The QPointer goes null if that object destroys
            // the timer, and a later call then makes a new one.
            m_timer = new QTimer(QCoreApplication::instance());
            m_timer->setTimerType(Qt::PreciseTimer);
            // The timer is the connection's context, so the lambda cannot run after the timer is
            // gone.
            QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { tick(); });
        }
        return m_timer;
    }

    int frameInterval() const
    {
        // Starts at 1, so ratios below 1 never slow the frames. For lines at ratios 1 and 2,
        // marchIntervalMs(2) = ceil(max(31.25, 33.3)) = 34 ms.
        qreal ratio = 1;
        for (const SignalLine *line : m_lines) {
            ratio = qMax(ratio, line->devicePixelRatioF());
        }
        const QScreen *screen = QGuiApplication::primaryScreen();
        // One refresh period, rounded up (17 ms at 60 Hz). When the screen or its rate is unknown
        // this is 0, and only the march interval applies.
        const int refresh = screen && screen->refreshRate() > 0 ? int(std::ceil(1000.0 / screen->refreshRate())) : 0;
        return qMax(SignalLine::marchIntervalMs(ratio), refresh);
    }

    void tick()
    {
        // Copies the list because updateMarching can unsubscribe lines, changing m_lines during
        // the loop.
        const QList<SignalLine *> lines = m_lines;
        // When reduce-motion turns on mid-march, each line re-evaluates and stops, which also
        // empties the timer's list.
        if (Motion::reduceMotion()) {
            for (SignalLine *line : lines) {
                line->updateMarching();
            }
            return;
        }
        for (SignalLine *line : lines) {
            line->march();
        }
    }

    QList<SignalLine *> m_lines;
    QPointer<QTimer> m_timer;
};

SignalLine::SignalLine(QWidget *parent)
    : QWidget(parent)
    , m_clock(wallClock)
{
    // Expands horizontally to fill its row; the height follows sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(accessibilityText(m_params.continuity, m_params.stamp));
}

SignalLine::SignalLine(const QList<LatencySample> &samples, LineContinuity continuity, int capacity,
                       const std::optional<QString> &stamp, double thickness, double nodeRadius, QWidget *parent)
    : SignalLine(parent)
{
    // If these arguments equal the default Params, setParams returns early, and the delegated
    // constructor has already set the accessible name.
    setParams(Params{samples, continuity, capacity, stamp, thickness, nodeRadius});
}

SignalLine::~SignalLine()
{
    // Unsubscribing here keeps the shared timer from calling a destroyed line. Dropping the frames
    // returns their bytes to the budget that all lines share.
    if (m_marching) {
        MarchClock::instance().unsubscribe(this);
    }
    dropMarchFrames();
}

void SignalLine::setParams(const Params &params)
{
    // Equal parameters change nothing, so repeated identical updates cause no layout reset or
    // repaint.
    if (params == m_params) {
        return;
    }
    m_params = params;
    // The cached march layout was computed from the old parameters.
    m_marchLayout.reset();
    setAccessibleName(accessibilityText(m_params.continuity, m_params.stamp));
    // A change of continuity can start or stop the marching.
    updateMarching();
    update();
}

void SignalLine::setSamples(const QList<LatencySample> &samples)
{
    Params next = m_params;
    next.samples = samples;
    setParams(next);
}

void SignalLine::setContinuity(LineContinuity continuity)
{
    Params next = m_params;
    next.continuity = continuity;
    setParams(next);
}

void SignalLine::setStamp(const std::optional<QString> &stamp)
{
    Params next = m_params;
    next.stamp = stamp;
    setParams(next);
}

void SignalLine::setClock(std::function<double()> clock)
{
    // An empty function falls back to the wall clock, so m_clock is never empty when called.
    m_clock = clock ? std::move(clock) : std::function<double()>(wallClock);
    update();
}

double SignalLine::phaseAt(double seconds)
{
    // Seconds wrap every 100, keeping the phase between 0 and -1600 points. For example, 12.5 s
    // gives -200.
    return -marchSpeed * std::fmod(seconds, 100.0);
}

int SignalLine::marchIntervalMs(qreal devicePixelRatio)
{
    // Ratio 1 gives 62.5 ms, rounded up to 63. Ratio 2 gives 31.25 ms, raised to the 33.3 ms floor
    // and rounded to 34.
    const double pixel = 1000.0 / (marchSpeed * qMax(devicePixelRatio, qreal(1)));
    return int(std::ceil(qMax(pixel, 1000.0 / maxFramesPerSecond)));
}

QString SignalLine::accessibilityText(LineContinuity continuity, const std::optional<QString> &stamp)
{
    switch (continuity) {
    case LineContinuity::solid: return QStringLiteral("Connected line");
    case LineContinuity::dashed: return QStringLiteral("Reconnecting line");
    case LineContinuity::broken:
        return stamp ? QStringLiteral("Dropped line, ") + *stamp : QStringLiteral("Dropped line");
    case LineContinuity::dotted: return QStringLiteral("Not mounted");
    }
    return {};
}

QFont SignalLine::stampFont()
{
    return Theme::systemFont(9.5, QFont::Medium, true);
}

SignalLine::Layout SignalLine::layout(const Params &params, QSizeF size)
{
    Layout out;
    const double w = size.width();
    const double h = size.height();
    const double r = params.nodeRadius;
    // At least two slots, so step below never divides by zero.
    const int n = qMax(params.capacity, 2);
    // Only the newest n samples are drawn. With 50 samples and capacity 40, the last 40 are kept.
    const QList<LatencySample> kept = params.samples.size() > n ? params.samples.mid(params.samples.size() - n)
                                                                 : params.samples;
    const qsizetype k = kept.size();

    QList<std::optional<double>> latencies;
    latencies.reserve(k);
    for (const LatencySample &sample : kept) {
        latencies.append(sample.ms);
    }
    const QList<std::optional<double>> normalized = Trace::normalized(latencies, 0.5);

    out.width = w;
    out.height = h;
    out.slots = n;
    // The baseline sits 70% down, rounded, plus 0.5 to centre a thin stroke on a pixel row. For h
    // = 30, the baseline is 21.5 and, with r = 3.5, rise is 16.
    out.baseline = std::round(0.7 * h) + 0.5;
    out.rise = qMax(out.baseline - 2 - r, 2.0);
    out.leftNode = QPointF(1 + r, out.baseline);
    out.rightNode = QPointF(w - 1 - r, out.baseline);
    // For w = 240 and r = 3.5: xa = 18, xb = 222, span = 204, and with 40 slots step = 204/39 ≈
    // 5.23.
    const double xa = 11 + 2 * r;
    const double xb = w - 11 - 2 * r;
    const double span = xb - xa;
    const double step = span / (n - 1);
    out.traceStart = xa;
    out.traceEnd = xb;
    out.step = step;
    const double y0 = out.baseline;
    // Samples are right-aligned, so the newest lands on xb. With k = 10 and n = 40, the first kept
    // sample sits in slot 30.
    const auto slotX = [&](qsizetype j) { return xa + double(n - k + j) * step; };

    for (qsizetype j = 0; j < k; ++j) {
        out.points.append(normalized.at(j) ? std::optional<QPointF>(QPointF(slotX(j), y0 - *normalized.at(j) * out.rise))
                                           : std::nullopt);
    }

    QPainterPath &path = out.trace;
    const double leadIn = 3 + 2 * r;
    const double leadOut = w - 3 - 2 * r;
    path.moveTo(leadIn, y0);
    // With no samples, the trace is one flat line between the lead points.
    if (k == 0) {
        path.lineTo(leadOut, y0);
    } else {
        const double x0 = slotX(0);
        // When the oldest sample failed, the trace stays flat to half a step before it, never left
        // of leadIn.
        if (!out.points.first()) {
            path.lineTo(qMax(leadIn, x0 - step / 2), y0);
        } else {
            // When the slots are not all filled, the trace runs flat to half a step before the
            // first sample and then climbs to it. When they are full, it climbs straight from
            // leadIn.
            if (k < n) {
                path.lineTo(x0 - step / 2, y0);
            }
            path.lineTo(*out.points.first());
        }
        // Each live run restarts the path half a step before its first point, at that point's
        // height (or at the point itself for slot 0), and extends half a step past its last point
        // unless it ends the list. Each failed run becomes a dead span clamped to [xa, xb].
        for (const Trace::Run &run : Trace::runs(latencies)) {
            if (run.live) {
                const QPointF first = *out.points.at(run.start);
                path.moveTo(run.start == 0 ? first.x() : first.x() - step / 2, first.y());
                for (qsizetype j = run.start; j < run.end; ++j) {
                    path.lineTo(*out.points.at(j));
                }
                if (run.end < k) {
                    const QPointF last = *out.points.at(run.end - 1);
                    path.lineTo(last.x() + step / 2, last.y());
                }
            } else {
                out.deadSpans.append(Span{qMax(xa, slotX(run.start) - step / 2), qMin(slotX(run.end - 1) + step / 2, xb)});
            }
        }
        // A live newest sample joins the trace back down to the baseline at leadOut.
        if (out.points.last()) {
            path.lineTo(leadOut, y0);
        }
    }

    if (params.continuity == LineContinuity::broken) {
        // The break sits 26% of the span from the right, at least 64 points. For span 204, 53
        // becomes 64, so breakX = 158.
        double breakX = xb - qMax(0.26 * span, 64.0);
        // Trailing failed probes move the break left, to half a step before the first of them, but
        // never left of xa.
        if (k > 0 && !out.points.last()) {
            qsizetype first = k - 1;
            while (first > 0 && !out.points.at(first - 1)) {
                --first;
            }
            breakX = qMin(breakX, qMax(xa, slotX(first) - step / 2));
        }
        out.breakX = breakX;
    }

    // Dotted lines get no ticks. For the others, ticks mark both ends of each dead span, except
    // those within a point of the break or past it.
    if (params.continuity != LineContinuity::dotted) {
        for (const Span &dead : std::as_const(out.deadSpans)) {
            for (const double x : {dead.from, dead.to}) {
                if (!out.breakX || x < *out.breakX - 1) {
                    out.ticks.append(x);
                }
            }
        }
    }

    if (out.breakX && params.stamp) {
        const double xr = w - 2 * r - 8;
        const double room = xr - *out.breakX;
        // The stamp needs more than 44 points of gap and must be at least 8 points narrower than
        // the gap. For w = 240, r = 3.5 and breakX = 158: xr = 225 and room = 67, so text under 59
        // points fits.
        if (room > 44) {
            const QFontMetricsF metrics(stampFont());
            const double textWidth = metrics.horizontalAdvance(*params.stamp);
            if (textWidth < room - 8) {
                const QPointF centre((*out.breakX + xr) / 2, y0);
                const double textHeight = metrics.height();
                out.stampRect = QRectF(centre.x() - textWidth / 2, centre.y() - textHeight / 2, textWidth, textHeight);
            }
        }
    }
    return out;
}

void SignalLine::paint(QPainter *painter, const Params &params, QSizeF size, double phase, Appearance appearance)
{
    // Computes a fresh layout on every call; only the widget's marching path reuses one.
    paintLayout(painter, params, layout(params, size), phase, appearance);
}

void SignalLine::paintLayout(QPainter *painter, const Params &params, const Layout &out, double phase,
                             Appearance appearance)
{
    const QSizeF size(out.width, out.height);
    const double y0 = out.baseline;
    const double r = params.nodeRadius;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    painter->save();
    // The clip removes the trace right of the break. Ticks, the break mark and the nodes are drawn
    // after the restore, so they are unclipped.
    if (out.breakX) {
        painter->setClipRect(QRectF(0, 0, *out.breakX, size.height()), Qt::IntersectClip);
    }
    painter->strokePath(out.trace, tracePen(params, size.width(), phase, appearance));
    painter->restore();

    painter->setPen(QPen(Theme::ink3.resolve(appearance), 1.0, Qt::SolidLine, Qt::FlatCap));
    for (const double x : out.ticks) {
        painter->drawLine(QPointF(x, y0 - 3), QPointF(x, y0 + 3));
    }

    const QColor red = Theme::red.resolve(appearance);
    if (out.breakX) {
        painter->setPen(QPen(red, 1.4, Qt::SolidLine, Qt::FlatCap));
        painter->drawLine(QPointF(*out.breakX, y0 - 4), QPointF(*out.breakX, y0 + 4));
    }

    if (out.stampRect && params.stamp) {
        painter->setFont(stampFont());
        painter->setPen(red);
        painter->drawText(*out.stampRect, Qt::AlignCenter | Qt::TextSingleLine, *params.stamp);
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::ink2.resolve(appearance));
    painter->drawEllipse(out.leftNode, r, r);

    const QColor right = rightNodeColor(params.continuity, appearance);
    // A solid line fills the server node. Every other continuity draws it as an outlined ring.
    if (params.continuity == LineContinuity::solid) {
        painter->setBrush(right);
        painter->drawEllipse(out.rightNode, r, r);
    } else {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(right, 1.4, Qt::SolidLine, Qt::FlatCap));
        painter->drawEllipse(out.rightNode, r, r);
    }
    painter->restore();
}

QSize SignalLine::sizeHint() const
{
    return QSize(240, 30);
}

void SignalLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Look current = look();
    if (m_marching) {
        // Records the step just painted, so march() can skip ticks in which the dashes did not
        // move a whole pixel.
        m_marchStep = marchStep();
        if (const QPixmap *frame = marchFrame(current, m_marchStep)) {
            painter.drawPixmap(0, 0, *frame);
        } else {
            // Converts the step from device pixels back to points. Step 34 at ratio 2 is phase
            // -17, so the dashes land on the pixel grid.
            paintLayout(&painter, m_params, marchLayout(), -m_marchStep / current.ratio, current.appearance);
        }
        return;
    }
    // A still line is drawn once per change of its samples, size or appearance; repaints in
    // between (hover, a neighbour's update) only copy it.
    if (m_still.isNull() || m_stillLook != current) {
        // Phase 0: a still dashed line, such as one under reduce-motion, shows its dashes at rest.
        m_still = drawing(current, 0.0);
        m_stillLook = current;
    }
    painter.drawPixmap(0, 0, m_still);
}

SignalLine::Look SignalLine::look() const
{
    // Size and pixel ratio are in the Look, so a resize or a move to another display invalidates
    // both m_still and the march frames.
    return Look{m_params, Theme::appearance(this), size(), devicePixelRatioF()};
}

QPixmap SignalLine::drawing(const Look &look, double phase) const
{
    // The pixmap is sized in device pixels; with the ratio set on it, painting is still in points.
    QPixmap pixmap(look.size * look.ratio);
    pixmap.setDevicePixelRatio(look.ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, look.params, QSizeF(look.size), phase, look.appearance);
    return pixmap;
}

const QPixmap *SignalLine::marchFrame(const Look &look, int step)
{
    const std::optional<int> repeat = dashRepeat(look.ratio);
    if (!repeat) {
        return nullptr;
    }
    // Frames from an older Look would show stale geometry or colours, so they are all dropped.
    if (m_marchFramesLook != look) {
        dropMarchFrames();
        m_marchFramesLook = look;
    }
    // Ratio 1 repeats every 17 pixels, so step 40 reuses the frame at position 6.
    const int position = step % *repeat;
    const auto kept = m_marchFrames.constFind(position);
    if (kept != m_marchFrames.constEnd()) {
        return &*kept;
    }
    const qint64 bytes = pixmapBytes(look.size * look.ratio);
    // When the shared budget is full, this frame is painted directly, and the frames already
    // cached stay usable.
    if (marchFrameBytes + bytes > marchFrameBudget) {
        return nullptr;
    }
    marchFrameBytes += bytes;
    // The frame is drawn at this step's own phase. Any later step at the same position looks
    // identical, because the dashes repeat every repeat pixels.
    return &*m_marchFrames.insert(position, drawing(look, -step / look.ratio));
}

void SignalLine::dropMarchFrames()
{
    for (const QPixmap &frame : std::as_const(m_marchFrames)) {
        // Subtracts the same pixel-based size that marchFrame added, keeping the shared counter
        // balanced.
        marchFrameBytes -= pixmapBytes(frame.size());
    }
    m_marchFrames.clear();
}

void SignalLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The trace geometry and its repaint rectangle depend on the size.
    m_marchLayout.reset();
}

void SignalLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateMarching();
}

void SignalLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stops marching directly, because a hidden line must not stay on the timer. The still pixmap
    // is kept for the next show.
    if (m_marching) {
        m_marching = false;
        MarchClock::instance().unsubscribe(this);
    }
    dropMarchFrames();
}

void SignalLine::updateMarching()
{
    // Only dashed lines march, and only while visible with reduce-motion off.
    const bool marching = m_params.continuity == LineContinuity::dashed && isVisible() && !Motion::reduceMotion();
    if (marching == m_marching) {
        return;
    }
    m_marching = marching;
    if (marching) {
        MarchClock::instance().subscribe(this);
    } else {
        MarchClock::instance().unsubscribe(this);
        // Frees the frames' share of the budget; the update repaints the line as a still image.
        dropMarchFrames();
        update();
    }
}

const SignalLine::Layout &SignalLine::marchLayout()
{
    if (!m_marchLayout) {
        m_marchLayout = layout(m_params, QSizeF(size()));
        // The trace's stroke with its round joins and antialiased edges; the nodes, ticks
        // and everything around them stay as they are.
        const double reach = m_params.thickness + 1;
        // Widened by the stroke reach, then clipped to the widget, so march() repaints no area
        // outside the trace.
        m_marchArea = m_marchLayout->trace.boundingRect()
                          .adjusted(-reach, -reach, reach, reach)
                          .toAlignedRect()
                          .intersected(rect());
    }
    return *m_marchLayout;
}

// Whole device pixels the dashes have travelled: frames land on the pixel grid, so a
// frame that did not move is skipped and one that did is one the line has drawn before.
int SignalLine::marchStep() const
{
    // For example, at 12.53 s and ratio 2: 16 × 12.53 × 2 = 400.96, which rounds to step 401.
    return int(std::lround(-phaseAt(m_clock()) * devicePixelRatioF()));
}

void SignalLine::march()
{
    if (marchStep() == m_marchStep) {
        return;
    }
    // Makes sure m_marchArea is computed before it is used as the repaint rectangle.
    marchLayout();
    update(m_marchArea);
}
