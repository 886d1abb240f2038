/*
 * Tests SignalLine, a latency trace drawn between two nodes, at two levels: the pure
 * SignalLine::layout computation, checked against hand-worked coordinates on a 400 × 30 board, and
 * the live widget, whose dashed continuity marches on a shared timer. Samples are 15 s apart, and
 * nullopt marks a failed probe. Only the newest capacity samples take slots, with the newest at
 * xb. The layout yields the trace path, the point list, dead spans and ticks over failures, and,
 * for a broken line, a break position and a stamp rectangle. The marching tests set the line's
 * clock by hand, fire the shared timer directly, and inspect paint regions, paint-engine calls and
 * pixels.
 */
#include "Patience.h"
#include "ReduceMotionSetting.h"
#include <SignalLine.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>

namespace {

using Samples = QList<LatencySample>;

// Builds a history with one sample every 15 s from a fixed start, in list order, so the last entry
// is the newest. A nullopt entry stands for a failed probe.
Samples samples(const QList<std::optional<double>> &latencies)
{
    const QDateTime start(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
    Samples result;
    for (qsizetype i = 0; i < latencies.size(); ++i) {
        result.append(LatencySample{start.addSecs(15 * i), latencies.at(i)});
    }
    return result;
}

// Builds Params for a board line: the given history, continuity and capacity, no stamp, and the
// 1.7 and 4 that the constants below are worked out for (4 is the node radius).
SignalLine::Params board(const Samples &history, LineContinuity continuity = LineContinuity::solid, int capacity = 40)
{
    return SignalLine::Params{history, continuity, capacity, std::nullopt, 1.7, 4};
}

// A path as its elements: (starts a subpath, x, y). QPainterPath drops a segment to the
// point it is already at, so a live run's first point shows once.
struct Element
{
    bool move = false;
    double x = 0;
    double y = 0;
};

// Flattens a path into its elements so that whole traces can be compared one element at a time
// with a tolerance.
QList<Element> elements(const QPainterPath &path)
{
    QList<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        out.append(Element{e.isMoveTo(), e.x, e.y});
    }
    return out;
}

// Layout coordinates come from divisions such as 362 / 39, so an exact comparison would fail on
// rounding; a tolerance of 1e-6 absorbs it.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// Prints elements as M(x,y) and L(x,y) for failure messages.
QString describe(const QList<Element> &list)
{
    QStringList parts;
    for (const Element &e : list) {
        parts.append(QStringLiteral("%1(%2,%3)").arg(e.move ? QStringLiteral("M") : QStringLiteral("L")).arg(e.x).arg(e.y));
    }
    return parts.join(QLatin1Char(' '));
}

// Collects the active QTimers parented to the application. The tests expect the single timer
// shared by marching lines to be found here, and count it to tell whether marching runs.
QList<QTimer *> activeTimers()
{
    QList<QTimer *> active;
    for (QTimer *timer : qApp->findChildren<QTimer *>()) {
        if (timer->isActive()) {
            active.append(timer);
        }
    }
    return active;
}

// Notes the region of every paint event a widget gets.
class PaintRecorder : public QObject
{
public:
    PaintRecorder(QWidget *widget, QList<QRegion> &painted)
        : m_painted(painted)
    {
        widget->installEventFilter(this);
    }

protected:
    // Returns false so the widget still receives and handles the paint event.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }

private:
    QList<QRegion> &m_painted;
};

// A dashed line 400 × 30 in a window not yet shown, its dashes on a clock the test sets.
struct MarchingLine
{
    // The line is a child of window, which owns and deletes it. Its clock reads seconds, so a test
    // moves the dashes by changing that field.
    explicit MarchingLine(const Samples &history)
        : line(new SignalLine(history, LineContinuity::dashed, 40, std::nullopt, 1.7, 4, &window))
    {
        line->setGeometry(0, 0, 400, 30);
        line->setClock([this] { return seconds; });
    }

    // Declared first, so reduce motion is off before window and line exist and stays off until
    // both are destroyed.
    ReduceMotionSetting motion{false};
    QWidget window;
    SignalLine *line;
    double seconds = 1000.0;
};

// A paint device that only notes what is painted on it: how many shapes to rasterise, and
// which pixmaps are copied.
class PaintCounter : public QPaintDevice
{
public:
    explicit PaintCounter(QSize size)
        : m_size(size)
    {
    }
    ~PaintCounter() override = default;

    int drawn() const { return m_engine.drawn; }
    const QList<qint64> &copied() const { return m_engine.copied; }

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // Describes a 96 dpi device at pixel ratio 1. 254 / 960 turns pixels into millimetres (25.4 mm
    // per 96 pixels), and every other metric, the dpi ones included, reports 96.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 96;
        }
    }

private:
    // Counts calls instead of painting. Vector drawing calls raise drawn, and pixmap or image
    // copies record the source's cacheKey, so equal keys show the same cached drawing being
    // reused.
    class Engine : public QPaintEngine
    {
    public:
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        int drawn = 0;
        QList<qint64> copied;

        // begin and end succeed without doing anything, so a QPainter can open on the device.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState &) override {}

        using QPaintEngine::drawEllipse;
        using QPaintEngine::drawLines;
        using QPaintEngine::drawPolygon;
        using QPaintEngine::drawRects;
        // The using declarations above keep the base class's other overloads of these names
        // visible, since overriding one overload would otherwise hide them.
        void drawPath(const QPainterPath &) override { ++drawn; }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++drawn; }
        void drawLines(const QLineF *, int) override { ++drawn; }
        void drawRects(const QRectF *, int) override { ++drawn; }
        void drawEllipse(const QRectF &) override { ++drawn; }
        void drawTextItem(const QPointF &, const QTextItem &) override { ++drawn; }
        void drawPixmap(const QRectF &, const QPixmap &pixmap, const QRectF &) override
        {
            copied.append(pixmap.cacheKey());
        }
        void drawImage(const QRectF &, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
        {
            copied.append(image.cacheKey());
        }
    };

    QSize m_size;
    // The engine is mutable because paintEngine() is const yet must hand out an engine it can
    // count in.
    mutable Engine m_engine;
};

// Returns the largest difference between any two matching bytes, scanning bytesPerLine bytes per
// row. Both images must share size and format.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const uchar *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const uchar *>(b.constScanLine(y));
        for (qsizetype i = 0; i < a.bytesPerLine(); ++i) {
            largest = qMax(largest, std::abs(int(left[i]) - int(right[i])));
        }
    }
    return largest;
}

// A board line 400 × 30 with node radius 4: the trace runs from 19 to 381 over 40 slots,
// the baseline is at 21.5 and a fully normalised sample rises 15.5 above it.
constexpr double xa = 19;
// xb = 400 − 19, so the trace is 362 points wide.
constexpr double xb = 381;
constexpr double base = 21.5; // the baseline
// 40 slots have 39 gaps between them, so a step is 362 / 39 ≈ 9.28.
constexpr double step = 362.0 / 39;
const QSizeF boardSize(400, 30);

} // namespace

// Lets QList<Element> serve as a QTest data column and as a QFETCH target.
Q_DECLARE_METATYPE(QList<Element>)

class tst_SignalLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tracePath_data()
    {
        QTest::addColumn<QList<std::optional<double>>>("latencies");
        QTest::addColumn<int>("capacity");
        // The expected rows put the minimum latency on base (21.5) and the maximum at 6 (21.5 −
        // 15.5). With five slots (step 90.5, at 19, 109.5, 200, 290.5 and 381), a hole at 200 ends
        // the level of 20 at 154.75 and starts a new subpath at 245.25.
        QTest::addColumn<QList<Element>>("expected");

        // With no samples the trace is only the baseline from 11 to 389. Every other row starts
        // its lead-in at 11 and, where a trace exists, ends its lead-out at 389.
        QTest::addRow("no samples: the bare baseline")
            << QList<std::optional<double>>() << 40 << QList<Element>{{true, 11, base}, {false, 389, base}};

        // Three samples sit in the rightmost slots, after a baseline stretch to half a step
        // before the oldest; the newest is at xb and drops back to the baseline.
        const double x37 = xa + 37 * step;
        // x37 = 19 + 37 · 9.28 ≈ 362.44. The values 10, 20 and 30 normalise to 0, 0.5 and 1, so
        // they rise 0, 7.75 and 15.5 above the baseline. With every probe failed, only the lead-in
        // up to x37 − step / 2 remains.
        QTest::addRow("fewer samples than slots")
            << QList<std::optional<double>>{10.0, 20.0, 30.0} << 40
            << QList<Element>{{true, 11, base}, {false, x37 - step / 2, base}, {false, x37, base},
                              {true, x37, base}, {false, x37 + step, base - 7.75},
                              {false, xb, base - 15.5}, {false, 389, base}};

        // Five slots 90.5 apart; the failed probe leaves a hole half a step to either side.
        QTest::addRow("one failed probe in the middle")
            << QList<std::optional<double>>{10.0, 20.0, std::nullopt, 20.0, 10.0} << 5
            << QList<Element>{{true, 11, base}, {false, 19, base},
                              {true, 19, base}, {false, 109.5, 6}, {false, 154.75, 6},
                              {true, 245.25, 6}, {false, 290.5, 6}, {false, 381, base}, {false, 389, base}};

        // Only the lead-in remains: no trace, no lead-out.
        QTest::addRow("every probe failed")
            << QList<std::optional<double>>{std::nullopt, std::nullopt, std::nullopt} << 40
            << QList<Element>{{true, 11, base}, {false, x37 - step / 2, base}};

        // Equal values leave no range to normalise, and every point lies on the baseline.
        QTest::addRow("equal latencies lie on the baseline")
            << QList<std::optional<double>>{42.0, 42.0} << 2
            << QList<Element>{{true, 11, base}, {false, xa, base}, {true, xa, base}, {false, xb, base},
                              {false, 389, base}};

        // Capacity below 2 counts as 2: one sample sits at xb, with the lead-in up to half
        // the whole band before it.
        for (const int capacity : {1, 0, -3}) {
            // At capacity 2 the only step is the whole 362, so half a step is 181.
            QTest::addRow("capacity %d", capacity)
                << QList<std::optional<double>>{12.0} << capacity
                << QList<Element>{{true, 11, base}, {false, xb - 181, base}, {false, xb, base},
                                  {true, xb, base}, {false, 389, base}};
        }
    }

    void tracePath()
    {
        QFETCH(QList<std::optional<double>>, latencies);
        QFETCH(int, capacity);
        QFETCH(QList<Element>, expected);
        // Compares the paths element by element, checking the kind and both coordinates, and
        // prints both paths on a mismatch.
        const SignalLine::Layout layout = SignalLine::layout(board(samples(latencies), LineContinuity::solid, capacity),
                                                             boardSize);
        const QList<Element> actual = elements(layout.trace);
        bool same = actual.size() == expected.size();
        for (qsizetype i = 0; same && i < actual.size(); ++i) {
            same = actual.at(i).move == expected.at(i).move && near(actual.at(i).x, expected.at(i).x)
                && near(actual.at(i).y, expected.at(i).y);
        }
        QVERIFY2(same, qPrintable(QStringLiteral("got %1, expected %2").arg(describe(actual), describe(expected))));
    }

    void onlyTheNewestSamplesAreDrawn()
    {
        QList<std::optional<double>> latencies;
        for (int i = 0; i < 50; ++i) {
            latencies.append(double(i));
        }
        const SignalLine::Layout layout = SignalLine::layout(board(samples(latencies)), boardSize);
        // 50 samples at capacity 40 keep the last 40, latencies 10 to 49. 10 is the minimum, and
        // 49 is the maximum at the full rise of 15.5.
        QCOMPARE(layout.points.size(), 40);
        // The oldest kept sample (10 ms) is the window's fastest: on the baseline, at xa.
        QCOMPARE(*layout.points.first(), QPointF(xa, base));
        QCOMPARE(*layout.points.last(), QPointF(xb, base - 15.5));
    }

    void gapsAndTicks_data()
    {
        QTest::addColumn<QList<std::optional<double>>>("latencies");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<LineContinuity>("continuity");
        // A span runs half a step either side of a failed slot. At capacity 5, failures at 200,
        // 109.5 and 290.5 give 154.75–245.25, 64.25–154.75 and 245.25–335.75. Ticks mark the span
        // ends. On the broken row, the break at xb − 0.26 · 362 = 286.88 leaves the tick at 335.75
        // to its right.
        QTest::addColumn<QList<SignalLine::Span>>("spans");
        QTest::addColumn<QList<double>>("ticks");
        const QList<std::optional<double>> hole{10.0, 20.0, std::nullopt, 20.0, 10.0};
        const SignalLine::Span holeSpan{154.75, 245.25};
        QTest::addRow("a hole, solid") << hole << 5 << LineContinuity::solid << QList<SignalLine::Span>{holeSpan}
                                       << QList<double>{154.75, 245.25};
        QTest::addRow("a hole, dashed") << hole << 5 << LineContinuity::dashed << QList<SignalLine::Span>{holeSpan}
                                        << QList<double>{154.75, 245.25};
        QTest::addRow("a dotted line has no ticks") << hole << 5 << LineContinuity::dotted
                                                    << QList<SignalLine::Span>{holeSpan} << QList<double>{};
        // The break (at 286.88) hides the ticks right of it.
        QTest::addRow("broken: ticks left of the break only")
            << QList<std::optional<double>>{10.0, std::nullopt, 10.0, std::nullopt, 10.0} << 5
            << LineContinuity::broken
            << QList<SignalLine::Span>{{64.25, 154.75}, {245.25, 335.75}} << QList<double>{64.25, 154.75, 245.25};
        const double x37 = xa + 37 * step;
        // The lead-in ends at x37 − step / 2, and the dead span carries on from there to xb.
        QTest::addRow("every probe failed: one span to xb")
            << QList<std::optional<double>>{std::nullopt, std::nullopt, std::nullopt} << 40
            << LineContinuity::solid << QList<SignalLine::Span>{{x37 - step / 2, xb}}
            << QList<double>{x37 - step / 2, xb};
        // At capacity 2, half a step before the first slot would fall left of xa, so the span
        // starts at xa instead.
        QTest::addRow("every slot failed: the span starts at xa, not before")
            << QList<std::optional<double>>{std::nullopt, std::nullopt} << 2 << LineContinuity::solid
            << QList<SignalLine::Span>{{xa, xb}} << QList<double>{xa, xb};
    }

    void gapsAndTicks()
    {
        QFETCH(QList<std::optional<double>>, latencies);
        QFETCH(int, capacity);
        QFETCH(LineContinuity, continuity);
        QFETCH(QList<SignalLine::Span>, spans);
        QFETCH(QList<double>, ticks);
        const SignalLine::Layout layout = SignalLine::layout(board(samples(latencies), continuity, capacity), boardSize);
        QCOMPARE(layout.deadSpans.size(), spans.size());
        for (qsizetype i = 0; i < spans.size(); ++i) {
            QVERIFY(near(layout.deadSpans.at(i).from, spans.at(i).from));
            QVERIFY(near(layout.deadSpans.at(i).to, spans.at(i).to));
        }
        QCOMPARE(layout.ticks.size(), ticks.size());
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            QVERIFY(near(layout.ticks.at(i), ticks.at(i)));
        }
    }

    void breakPosition_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("failedAtEnd");
        QTest::addColumn<std::optional<double>>("breakX");
        // The rows expect the break at 0.26 of the trace before xb, and at least 64 points before
        // it. Width 1000 gives 981 − 250.12 = 730.88. Width 250 gives 0.26 · 212 = 55.12, so 64
        // applies and the break is at 167.
        QTest::addRow("wide: a quarter of the span") << 1000.0 << 0 << std::optional<double>(981 - 0.26 * 962);
        QTest::addRow("narrow: 64 points") << 250.0 << 0 << std::optional<double>(231 - 64.0);
        // Five trailing failures start at slot 35, x ≈ 339.2, which is right of the usual break at
        // 286.88, so the break stays where it is.
        QTest::addRow("a short drop keeps the usual break") << 400.0 << 5 << std::optional<double>(xb - 0.26 * 362);
        // Twenty failed probes: the line ends where the server stopped answering.
        QTest::addRow("a long drop moves the break left") << 400.0 << 20
                                                          << std::optional<double>(xa + 20 * step - step / 2);
        // With every probe failed, the break would fall half a step left of xa, so it stops at xa.
        QTest::addRow("all failed: the break falls back to xa") << 400.0 << 40 << std::optional<double>(xa);
    }

    void breakPosition()
    {
        QFETCH(double, width);
        QFETCH(int, failedAtEnd);
        QFETCH(std::optional<double>, breakX);
        QList<std::optional<double>> latencies;
        for (int i = 0; i < 40; ++i) {
            // Successful latencies vary as 10 + i mod 7, so the trace has a range. The last
            // failedAtEnd slots are failures.
            latencies.append(i < 40 - failedAtEnd ? std::optional<double>(10.0 + i % 7) : std::nullopt);
        }
        const SignalLine::Layout broken =
            SignalLine::layout(board(samples(latencies), LineContinuity::broken), QSizeF(width, 30));
        QVERIFY(broken.breakX);
        QVERIFY2(near(*broken.breakX, *breakX), qPrintable(QString::number(*broken.breakX)));
        // Only a broken line breaks.
        QVERIFY(!SignalLine::layout(board(samples(latencies), LineContinuity::dashed), QSizeF(width, 30)).breakX);
    }

    void stampShowsOnlyWhereItFits_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("shown");
        QTest::addRow("a clock stamp") << QStringLiteral("▼ 09:05") << true;
        QTest::addRow("too wide for the gap") << QStringLiteral("▼ 09:05 and a long note that cannot fit") << false;
    }

    void stampShowsOnlyWhereItFits()
    {
        QFETCH(QString, stamp);
        QFETCH(bool, shown);
        // A broken line with three samples gives a break and leaves a gap before the right node
        // for the stamp.
        SignalLine::Params params = board(samples({10.0, 12.0, 11.0}), LineContinuity::broken);
        params.stamp = stamp;
        const SignalLine::Layout layout = SignalLine::layout(params, boardSize);
        QCOMPARE(layout.stampRect.has_value(), shown);
        if (shown) {
            // Centred in the gap between the break and 7 points before the server's node.
            const double xr = 400 - 8 - 8;
            QVERIFY(near(layout.stampRect->center().x(), (*layout.breakX + xr) / 2));
            QVERIFY(near(layout.stampRect->center().y(), base));
        }
        // Whatever fits, a screen reader hears the stamp.
        QCOMPARE(SignalLine::accessibilityText(LineContinuity::broken, stamp), QStringLiteral("Dropped line, ") + stamp);
    }

    void accessibilityText_data()
    {
        QTest::addColumn<LineContinuity>("continuity");
        QTest::addColumn<std::optional<QString>>("stamp");
        QTest::addColumn<QString>("text");
        QTest::addRow("solid") << LineContinuity::solid << std::optional<QString>() << QStringLiteral("Connected line");
        QTest::addRow("dashed") << LineContinuity::dashed << std::optional<QString>() << QStringLiteral("Reconnecting line");
        QTest::addRow("broken") << LineContinuity::broken << std::optional<QString>() << QStringLiteral("Dropped line");
        QTest::addRow("dotted") << LineContinuity::dotted << std::optional<QString>() << QStringLiteral("Not mounted");
    }

    void accessibilityText()
    {
        QFETCH(LineContinuity, continuity);
        QFETCH(std::optional<QString>, stamp);
        QFETCH(QString, text);
        // Built directly rather than through board(), with no stamp, so only the continuity
        // decides the name.
        SignalLine line(Samples(), continuity, 40, stamp, 1.6, 3.5);
        QCOMPARE(line.accessibleName(), text);
    }

    void dashesMarchTowardsTheServer_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("phase");
        QTest::addRow("start") << 0.0 << 0.0;
        // The rows fit a phase that falls 16 points a second and repeats every 100 s. 1.5 s gives
        // −24, and 100.5 s gives the same as 0.5 s, which is −8.
        QTest::addRow("one and a half seconds") << 1.5 << -24.0;
        QTest::addRow("wraps every 100 s") << 100.5 << -8.0;
    }

    void dashesMarchTowardsTheServer()
    {
        QFETCH(double, seconds);
        QFETCH(double, phase);
        QVERIFY(near(SignalLine::phaseAt(seconds), phase));
    }

    void onlyAShownDashedLineRunsATimer_data()
    {
        QTest::addColumn<LineContinuity>("continuity");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("marching");
        QTest::addRow("dashed") << LineContinuity::dashed << false << true;
        QTest::addRow("dashed, reduce motion") << LineContinuity::dashed << true << false;
        QTest::addRow("solid") << LineContinuity::solid << false << false;
        QTest::addRow("broken") << LineContinuity::broken << false << false;
        QTest::addRow("dotted") << LineContinuity::dotted << false << false;
    }

    void onlyAShownDashedLineRunsATimer()
    {
        QFETCH(LineContinuity, continuity);
        QFETCH(bool, reduce);
        QFETCH(bool, marching);
        ReduceMotionSetting setting(reduce);
        QWidget window;
        auto *line = new SignalLine(samples({10.0, 12.0}), continuity, 40, std::nullopt, 1.7, 4, &window);
        line->resize(400, 30);
        // A line that has not been shown never marches.
        QVERIFY(!line->isMarching());
        window.show();
        QCOMPARE(line->isMarching(), marching);
        // Marching runs on one application-wide timer, and the line registers no timers of its
        // own.
        QCOMPARE(activeTimers().size(), marching ? 1 : 0);
        QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(line).isEmpty());
        if (marching) {
            // The interval is the one framesFollowThePixels checks, taken at this line's pixel
            // ratio.
            QCOMPARE(activeTimers().first()->interval(), SignalLine::marchIntervalMs(line->devicePixelRatioF()));
        }
        // Hiding the window stops marching, and the shared timer stops with it.
        window.hide();
        QVERIFY(!line->isMarching());
        QVERIFY(activeTimers().isEmpty());
    }

    // A frame for each device pixel the dashes move, and never more than 30 a second.
    void framesFollowThePixels_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("interval");
        // At 16 device pixels a second, 1000 / 16 = 62.5 rounds up to 63, and at ratio 1.5, 1000 /
        // 24 ≈ 41.7 gives 42. At ratio 2, 32 frames a second would exceed 30, so 1000 / 30 ≈ 33.3
        // gives 34. Ratio 0.5 is raised to 1.
        QTest::addRow("standard display: 16 frames a second") << 1.0 << 63;
        QTest::addRow("one and a half") << 1.5 << 42;
        QTest::addRow("double density: capped at 30") << 2.0 << 34;
        QTest::addRow("below one counts as one") << 0.5 << 63;
    }

    void framesFollowThePixels()
    {
        QFETCH(double, ratio);
        QFETCH(int, interval);
        QCOMPARE(SignalLine::marchIntervalMs(ratio), interval);
    }

    // A frame repaints the trace alone, never the still nodes at its ends, and nothing at
    // all while the dashes have not moved.
    void aFrameRepaintsOnlyTheMovingTrace()
    {
        MarchingLine stage(samples({10.0, 14.0, 9.0, 12.0}));
        SignalLine *line = stage.line;
        double &seconds = stage.seconds;
        QWidget &window = stage.window;
        QList<QRegion> painted;
        PaintRecorder recorder(line, painted);
        window.show();
        // Waits for the first paint, then drains pending events so the paints left over from
        // showing are cleared along with it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), Patience::ms);
        QCoreApplication::processEvents();
        painted.clear();
        // The only active timer is the shared march ticker.
        QTimer *ticker = activeTimers().value(0);
        QVERIFY(ticker);

        // Emits timeout synchronously. The clock has not moved, so nothing may be repainted.
        QVERIFY(QMetaObject::invokeMethod(ticker, "timeout", Qt::DirectConnection));
        QCoreApplication::processEvents();
        QVERIFY(painted.isEmpty());

        // 1/16 s moves the dashes by one point, which is enough to need a new frame.
        seconds += 1.0 / 16;
        QVERIFY(QMetaObject::invokeMethod(ticker, "timeout", Qt::DirectConnection));
        QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), Patience::ms);
        // The node centres come from the same layout the widget uses. Every repainted region must
        // miss both nodes and cover the trace from xa to xb on the baseline.
        const SignalLine::Layout layout = SignalLine::layout(line->params(), QSizeF(line->size()));
        for (const QRegion &region : std::as_const(painted)) {
            QVERIFY(!region.contains(layout.leftNode.toPoint()));
            QVERIFY(!region.contains(layout.rightNode.toPoint()));
            // The whole trace, its newest sample's lead-out included.
            QVERIFY(region.contains(QPoint(qRound(xb), qRound(base))));
            QVERIFY(region.contains(QPoint(qRound(xa), qRound(base))));
        }
    }

    // The dashes repeat every 8.5 points, so at one device pixel a frame they are back where
    // they were every 17 frames: each of those positions is drawn once, and the frames after
    // copy that drawing.
    void aMarchingLineDrawsEachDashPositionOnce()
    {
        MarchingLine stage(samples({10.0, 14.0, 9.0, 12.0}));
        SignalLine *line = stage.line;
        double &seconds = stage.seconds;
        stage.window.show();
        QVERIFY(line->isMarching());

        // Sets the clock frame/16 s past 1000, one point of dash movement per frame, then renders
        // into a fresh PaintCounter. The cached drawing is painted on its own pixmap, whose engine
        // this counter never sees, so every frame shows zero shapes and one copy.
        const auto showFrame = [&](int frame) {
            seconds = 1000.0 + frame / 16.0;
            auto counter = std::make_unique<PaintCounter>(line->size());
            line->render(counter.get(), QPoint(), QRegion(), {});
            return counter;
        };
        QList<qint64> drawings;
        for (int frame = 0; frame < 3 * 17; ++frame) {
            const auto painted = showFrame(frame);
            const QString where = QStringLiteral("frame %1: %2 shapes, %3 copies")
                                      .arg(frame)
                                      .arg(painted->drawn())
                                      .arg(painted->copied().size());
            QVERIFY2(painted->drawn() == 0 && painted->copied().size() == 1, qPrintable(where));
            // Each of the first 17 frames gets a new cacheKey, and every later frame must reuse
            // the key of the frame 17 earlier.
            if (frame < 17) {
                QVERIFY2(!drawings.contains(painted->copied().first()), qPrintable(where));
                drawings.append(painted->copied().first());
            } else {
                QVERIFY2(painted->copied().first() == drawings.at(frame % 17), qPrintable(where));
            }
        }

        // New samples are a new drawing.
        line->setSamples(samples({10.0, 30.0, 9.0, 12.0}));
        // Changed samples give frame 0 a key not seen before, so a drawing cached for other
        // samples is not reused.
        QVERIFY(!drawings.contains(showFrame(0)->copied().value(0)));
    }

    // Whether drawn or copied, a frame shows the dashes where the clock puts them.
    void marchingFramesShowTheDashesWhereTheClockSays()
    {
        // The samples include a failed probe, so the compared frames show a gap as well as dashes.
        MarchingLine stage(samples({10.0, 14.0, std::nullopt, 9.0, 12.0}));
        SignalLine *line = stage.line;
        double &seconds = stage.seconds;
        stage.window.show();
        QVERIFY(line->isMarching());

        // Every other frame over three cycles, so the check covers frames drawn fresh (below 17)
        // as well as frames copied from the cache.
        for (int frame = 0; frame < 3 * 17; frame += 2) {
            seconds = 1000.0 + frame / 16.0;
            QImage shown(line->size(), QImage::Format_ARGB32_Premultiplied);
            shown.fill(Qt::transparent);
            line->render(&shown, QPoint(), QRegion(), {});
            QImage expected(line->size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            // The reference is painted directly with the phase the clock implies, in the line's
            // appearance. A difference of at most 2 per byte is allowed.
            QPainter painter(&expected);
            SignalLine::paint(&painter, line->params(), QSizeF(line->size()), SignalLine::phaseAt(seconds),
                              Theme::appearance(line));
            painter.end();
            QVERIFY2(largestDifference(shown, expected) <= 2, qPrintable(QString::number(frame)));
        }
    }

    void marchingStopsWhenTheLineStopsBeingDashed()
    {
        QWidget window;
        auto *line = new SignalLine(Samples(), LineContinuity::dashed, 40, std::nullopt, 1.7, 4, &window);
        auto *other = new SignalLine(Samples(), LineContinuity::dashed, 40, std::nullopt, 1.7, 4, &window);
        window.show();
        // Both lines march once the window is shown.
        QVERIFY(line->isMarching() && other->isMarching());
        // Every marching line shares one timer.
        QCOMPARE(activeTimers().size(), 1);

        line->setContinuity(LineContinuity::solid);
        QVERIFY(!line->isMarching());
        // The other line still marches, so the shared timer keeps running until that line is
        // deleted.
        QCOMPARE(activeTimers().size(), 1);
        delete other;
        QVERIFY(activeTimers().isEmpty());

        line->setContinuity(LineContinuity::dashed);
        QVERIFY(line->isMarching());
        // Hiding the line itself, and not only its window, stops the timer.
        line->hide();
        QVERIFY(activeTimers().isEmpty());
    }

    void turningOnReduceMotionStopsTheDashesAtTheNextFrame()
    {
        QWidget window;
        auto *line = new SignalLine(Samples(), LineContinuity::dashed, 40, std::nullopt, 1.7, 4, &window);
        window.show();
        QVERIFY(line->isMarching());
        // Reduce motion turns on after marching has started, so the line only notices it on its
        // next tick.
        ReduceMotionSetting setting(true);
        QTimer *ticker = activeTimers().value(0);
        QVERIFY(ticker);
        // Firing the tick by hand stops the line, and the shared timer, within that same call.
        QVERIFY(QMetaObject::invokeMethod(ticker, "timeout", Qt::DirectConnection));
        QVERIFY(!line->isMarching());
        QVERIFY(activeTimers().isEmpty());
    }
};

QTEST_MAIN(tst_SignalLine)
#include "tst_SignalLine.moc"
