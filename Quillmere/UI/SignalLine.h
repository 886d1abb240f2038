#pragma once

#include "Theme.h"

#include <LatencySample.h>
#include <LineContinuity.h>

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

// One share drawn as a line from this computer to its server: a node at each end and
// between them the server's recent latency trace, stroked as the line's continuity says.
// A broken line stops short of the server at a break mark, with an optional stamp in the
// gap. Only a dashed line moves: its dashes march towards the server while it is shown.
class SignalLine : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        QList<LatencySample> samples; // oldest first; a sample without ms is a failed probe
        LineContinuity continuity = LineContinuity::dotted;
        int capacity = 40;            // sample slots across the line; below 2 counts as 2
        std::optional<QString> stamp; // shown in a broken line's gap
        double thickness = 1.6;
        double nodeRadius = 3.5;

        bool operator==(const Params &) const = default;
    };

    // Where everything of one drawing goes, for a canvas of a given size.
    struct Span
    {
        double from = 0;
        double to = 0;
        bool operator==(const Span &) const = default;
    };
    struct Layout
    {
        double width = 0;
        double height = 0;
        int slots = 2;
        double baseline = 0;
        double rise = 0; // usable height above the baseline
        double traceStart = 0;
        double traceEnd = 0;
        double step = 0;
        QList<std::optional<QPointF>> points; // one per kept sample; none for a failed probe
        QPainterPath trace;
        QList<Span> deadSpans;
        QList<double> ticks;
        std::optional<double> breakX;   // broken lines only
        std::optional<QRectF> stampRect; // where the stamp is drawn, when it fits
        QPointF leftNode;
        QPointF rightNode;
    };

    explicit SignalLine(QWidget *parent = nullptr);
    SignalLine(const QList<LatencySample> &samples, LineContinuity continuity, int capacity,
               const std::optional<QString> &stamp, double thickness, double nodeRadius, QWidget *parent = nullptr);
    ~SignalLine() override;

    const Params &params() const { return m_params; }
    void setParams(const Params &params);
    void setSamples(const QList<LatencySample> &samples);
    void setContinuity(LineContinuity continuity);
    void setStamp(const std::optional<QString> &stamp);

    // True while the line's dashes march: a dashed line, shown, with reduce-motion off.
    bool isMarching() const { return m_marching; }
    // Seconds since 1 January 2001 00:00 UTC for the dashes' phase; the wall clock by default.
    void setClock(std::function<double()> clock);
    // The dash phase at `seconds` since that reference: 16 points a second towards the server.
    static double phaseAt(double seconds);
    // Milliseconds between two frames of marching dashes on a display of this pixel ratio:
    // the time the dashes take to move one device pixel, never under a thirtieth of a second.
    static int marchIntervalMs(qreal devicePixelRatio);

    static Layout layout(const Params &params, QSizeF size);
    static void paint(QPainter *painter, const Params &params, QSizeF size, double phase, Appearance appearance);
    static QString accessibilityText(LineContinuity continuity, const std::optional<QString> &stamp);
    static QFont stampFont();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class MarchClock;

    // What a drawing of the whole line depends on, besides the dashes' phase.
    struct Look
    {
        Params params;
        Appearance appearance = Appearance::light;
        QSize size;
        qreal ratio = 1;
        bool operator==(const Look &) const = default;
    };

    void updateMarching();
    void march();
    int marchStep() const;
    const Layout &marchLayout();
    Look look() const;
    QPixmap drawing(const Look &look, double phase) const;
    const QPixmap *marchFrame(const Look &look, int step);
    void dropMarchFrames();
    static void paintLayout(QPainter *painter, const Params &params, const Layout &out, double phase,
                            Appearance appearance);

    Params m_params;
    std::function<double()> m_clock;
    bool m_marching = false;
    // While marching, only the trace moves: its layout is kept, and a frame repaints the
    // trace's own rectangle, only when the dashes moved a whole device pixel.
    std::optional<Layout> m_marchLayout;
    QRect m_marchArea;
    int m_marchStep = 0;
    // The dashes repeat every few device pixels, so each position is drawn once and the
    // frames after copy it; keyed by the position within one repeat.
    QHash<int, QPixmap> m_marchFrames;
    Look m_marchFramesLook;
    QPixmap m_still;
    Look m_stillLook;
};
