#include "SignalStrip.h"

#include "BoardPanel.h"
#include "Kicker.h"
#include "LineShape.h"
#include "Motion.h"
#include "NumericText.h"
#include "PlainText.h"
#include "Theme.h"

#include <ShareStore.h>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

constexpr double Pad = 10;
constexpr double RowGap = 7;
constexpr double SegmentRow = 6;
constexpr double SegmentHeight = 2.5;
constexpr double SegmentGap = 3;

QFont countFont()
{
    return Theme::systemFont(13, QFont::DemiBold, true);
}

QFont downFont()
{
    return Theme::systemFont(10.5, QFont::Normal, true);
}

} // namespace

SignalStrip::SignalStrip(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_count(new NumericText(QString(), this))
    , m_down(new NumericText(QString(), this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Show the signal log"));
    connect(m_count, &NumericText::changed, this, [this] { update(); });
    connect(m_down, &NumericText::changed, this, [this] { update(); });
    connect(&store, &ShareStore::changed, this, &SignalStrip::refresh);
    refresh();
}

SignalStrip::Content SignalStrip::contentOf(const ShareStore &store)
{
    Content content;
    content.total = int(store.shares().size());
    for (const ShareSpec &spec : store.shares()) {
        const ShareStatus status = store.status(spec);
        if (status.kind == ShareStatus::Kind::connected)
            ++content.connected;
        if (status.needsAttention())
            ++content.attention;
        content.segments.append({status.continuity(), spec.name + QStringLiteral(": ") + status.label()});
    }
    return content;
}

QString SignalStrip::countText() const
{
    return QStringLiteral("%1/%2").arg(m_content.connected).arg(m_content.total);
}

QString SignalStrip::downText() const
{
    return m_content.attention > 0 ? QStringLiteral("%1 down").arg(m_content.attention) : QString();
}

void SignalStrip::refresh()
{
    Content next = contentOf(m_store);
    if (next == m_content && !m_count->text().isEmpty())
        return;
    // The counts are watched on their own: a line that drops or recovers outside any
    // animated store change still rolls them. Nothing rolls out of sight.
    const bool countsChanged = next.connected != m_content.connected || next.attention != m_content.attention;
    const MotionSpec snappy = Motion::effective(Motion::snappy());
    const MotionSpec *animation = !isVisible() ? nullptr : countsChanged ? &snappy : Motion::current();
    m_content = std::move(next);
    m_count->setText(countText(), animation);
    m_down->setText(downText(), animation);
    update();
}

QSize SignalStrip::sizeHint() const
{
    const double firstRow = std::ceil(QFontMetricsF(countFont()).height());
    return QSize(196, int(std::ceil(2 * Pad + firstRow + RowGap + SegmentRow)));
}

QSize SignalStrip::minimumSizeHint() const
{
    return QSize(120, sizeHint().height());
}

QList<QRectF> SignalStrip::segmentRects() const
{
    const double firstRow = std::ceil(QFontMetricsF(countFont()).height());
    const double top = Pad + firstRow + RowGap + (SegmentRow - SegmentHeight) / 2;
    const double left = Pad;
    const double width = QWidget::width() - 2 * Pad;
    const qsizetype count = qMax<qsizetype>(1, m_content.segments.size());
    const double each = (width - SegmentGap * (count - 1)) / count;
    QList<QRectF> rects;
    for (qsizetype i = 0; i < count; ++i)
        rects.append(QRectF(left + i * (each + SegmentGap), top, qMax(0.0, each), SegmentHeight));
    return rects;
}

void SignalStrip::paintSegment(QPainter *painter, const QRectF &rect, LineContinuity continuity, const QWidget *widget)
{
    const Appearance appearance = Theme::appearance(widget);
    const double radius = rect.height() / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    switch (continuity) {
    case LineContinuity::solid:
        painter->setBrush(Theme::live(rect.topLeft(), rect.topRight(), appearance));
        painter->drawRoundedRect(rect, radius, radius);
        break;
    case LineContinuity::dashed:
        LineShape::stroke(painter, rect, Theme::amber.resolve(appearance), rect.height(), Qt::FlatCap, {3, 2});
        break;
    case LineContinuity::broken: {
        // A long red piece, a 3-point gap, and a 3-point stub at the right end.
        painter->setBrush(Theme::red.resolve(appearance));
        const double stub = qMin(3.0, rect.width());
        const QRectF piece(rect.left(), rect.top(), qMax(0.0, rect.width() - stub - SegmentGap), rect.height());
        if (piece.width() > 0)
            painter->drawRoundedRect(piece, radius, radius);
        painter->drawRoundedRect(QRectF(rect.right() - stub, rect.top(), stub, rect.height()), radius, radius);
        break;
    }
    case LineContinuity::dotted:
        LineShape::dotted(painter, rect, Theme::ink3.resolve(appearance), rect.height(), 4);
        break;
    }
    painter->restore();
}

void SignalStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance appearance = Theme::appearance(this);
    BoardPanel::paint(&painter, QRectF(rect()), 8, appearance);

    const QFontMetricsF countMetrics(countFont());
    const double baseline = Pad + countMetrics.ascent();
    const double countWidth = std::ceil(countMetrics.horizontalAdvance(m_count->text()));
    painter.setFont(countFont());
    painter.setPen(Theme::ink.resolve(appearance));
    m_count->paint(&painter, QRectF(Pad, Pad, countWidth + 8, countMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter);

    const QFont kicker = Kicker::font();
    const QFontMetricsF kickerMetrics(kicker);
    painter.setFont(kicker);
    painter.setPen(Theme::ink3.resolve(appearance));
    painter.drawText(QPointF(Pad + countWidth + 8, baseline), QStringLiteral("LIVE"));

    if (!m_down->text().isEmpty() || m_down->isRolling()) {
        const QFontMetricsF downMetrics(downFont());
        // A text rolling away keeps its room until it is gone.
        double advance = downMetrics.horizontalAdvance(m_down->text());
        if (m_down->isRolling())
            advance = qMax(advance, downMetrics.horizontalAdvance(m_down->previousText()));
        const double width = std::ceil(advance);
        painter.setFont(downFont());
        painter.setPen(Theme::ink2.resolve(appearance));
        const QRectF box(QWidget::width() - Pad - width - 4, baseline - downMetrics.ascent(), width + 4, downMetrics.height());
        m_down->paint(&painter, box, Qt::AlignRight | Qt::AlignVCenter);
    }

    const QList<QRectF> rects = segmentRects();
    if (m_content.segments.isEmpty()) {
        paintSegment(&painter, rects.first(), LineContinuity::dotted, this);
        return;
    }
    for (qsizetype i = 0; i < m_content.segments.size(); ++i)
        paintSegment(&painter, rects.at(i), m_content.segments.at(i).continuity, this);
}

void SignalStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_store.setPage(ManagerPage::activity);
}

void SignalStrip::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_count->settle();
    m_down->settle();
}

bool SignalStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString text = QStringLiteral("Show the signal log");
        const QList<QRectF> rects = segmentRects();
        for (qsizetype i = 0; i < m_content.segments.size() && i < rects.size(); ++i) {
            // Segments are thin: a few points above and below count as on them.
            if (rects.at(i).adjusted(0, -4, SegmentGap, 4).contains(help->pos()))
                text = m_content.segments.at(i).help;
        }
        QToolTip::showText(help->globalPos(), PlainText::tooltip(text), this);
        return true;
    }
    return QWidget::event(event);
}
