/*
 * Paints a panel summarising every share in ShareStore. It shows a rolling "connected/total" count
 * with a LIVE kicker, an optional rolling "N down" count, and a row of thin segments, one per
 * share or one per continuity when they would be too narrow. refresh() rebuilds Content on each
 * store change and passes new texts to the two NumericText children, whose changed signals trigger
 * repaints. Painting and tooltips both take segment rectangles from pieces(), so the help shown
 * matches what is drawn. A left click released inside the strip opens the activity page.
 */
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
// The segment band is 6 points tall; the bars drawn in it are 2.5 points tall and centred.
constexpr double SegmentRow = 6;
constexpr double SegmentHeight = 2.5;
constexpr double SegmentGap = 3;
// The narrowest segment that still shows its continuity: a broken one needs a piece, the
// gap and the stub; a dashed one a dash and a gap.
constexpr double SegmentMinimum = 12;
// A grouped segment names this many of its lines and counts the rest.
constexpr int HelpLines = 8;

QFont countFont()
{
    return Theme::systemFont(13, QFont::DemiBold, true);
}

QFont downFont()
{
    return Theme::systemFont(10.5, QFont::Normal, true);
}

} // namespace

// Both numbers start empty. The refresh() at the end fills them, because an empty count text
// forces its first pass through.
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
        // Help reads "name: label" and is shown in the segment's tooltip.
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
    // Empty when nothing needs attention, which paintEvent treats as "draw nothing" once any roll
    // has finished.
    return m_content.attention > 0 ? QStringLiteral("%1 down").arg(m_content.attention) : QString();
}

void SignalStrip::refresh()
{
    Content next = contentOf(m_store);
    // Skips identical content, except while the count text is still empty, which is only before
    // the first fill.
    if (next == m_content && !m_count->text().isEmpty())
        return;
    // The counts are watched on their own: a line that drops or recovers outside any
    // animated store change still rolls them. Nothing rolls out of sight.
    const bool countsChanged = next.connected != m_content.connected || next.attention != m_content.attention;
    const MotionSpec snappy = Motion::effective(Motion::snappy());
    // A hidden strip changes its counts without animation. Changed counts use the snappy spec;
    // otherwise the ambient Motion::current() spec applies.
    const MotionSpec *animation = !isVisible() ? nullptr : countsChanged ? &snappy : Motion::current();
    m_content = std::move(next);
    m_count->setText(countText(), animation);
    m_down->setText(downText(), animation);
    update();
}

QSize SignalStrip::sizeHint() const
{
    const double firstRow = std::ceil(QFontMetricsF(countFont()).height());
    // With a count font 16 points high: 20 + 16 + 7 + 6 = 49.
    return QSize(196, int(std::ceil(2 * Pad + firstRow + RowGap + SegmentRow)));
}

QSize SignalStrip::minimumSizeHint() const
{
    return QSize(120, sizeHint().height());
}

QRectF SignalStrip::segmentRow() const
{
    const double firstRow = std::ceil(QFontMetricsF(countFont()).height());
    // Centring the 2.5-point bars in the 6-point band puts them 1.75 points below its top.
    const double top = Pad + firstRow + RowGap + (SegmentRow - SegmentHeight) / 2;
    return QRectF(Pad, top, qMax(0.0, QWidget::width() - 2 * Pad), SegmentHeight);
}

QList<SignalStrip::Piece> SignalStrip::pieces() const
{
    const QRectF row = segmentRow();
    const QList<Segment> &segments = m_content.segments;
    // An empty store still shows one dotted bar across the row. It has no help text, so hovering
    // it shows the default tooltip.
    if (segments.isEmpty())
        return {Piece{LineContinuity::dotted, row, QString()}};

    const qsizetype count = segments.size();
    // A 196-wide strip has a 176-point row. Ten shares get (176 − 27)/10 = 14.9 points each.
    // Twelve get 11.9, which is below the minimum and triggers grouping.
    const double each = (row.width() - SegmentGap * double(count - 1)) / double(count);
    QList<Piece> pieces;
    if (each >= SegmentMinimum) {
        for (qsizetype i = 0; i < count; ++i) {
            pieces.append({segments.at(i).continuity, QRectF(row.left() + double(i) * (each + SegmentGap), row.top(), each, row.height()),
                           segments.at(i).help});
        }
        return pieces;
    }

    // One segment per continuity, live lines first, in proportion to their lines; each gets
    // at least the minimum, taken from the others' share.
    struct Group
    {
        LineContinuity continuity;
        QStringList help;
    };
    QList<Group> groups;
    // Groups follow a fixed order regardless of store order, and continuities with no lines are
    // left out.
    for (const LineContinuity continuity :
         {LineContinuity::solid, LineContinuity::dashed, LineContinuity::broken, LineContinuity::dotted}) {
        Group group{continuity, {}};
        for (const Segment &segment : segments) {
            if (segment.continuity == continuity)
                group.help.append(segment.help);
        }
        if (!group.help.isEmpty())
            groups.append(group);
    }
    // For example, 176 points with 3 groups leaves 176 − 6 − 36 = 134 to share. A group holding 6
    // of 12 lines is 12 + 134 × 6/12 = 79 wide.
    const double shared = row.width() - SegmentGap * double(groups.size() - 1) - SegmentMinimum * double(groups.size());
    double x = row.left();
    for (const Group &group : std::as_const(groups)) {
        // If the minimums alone exceed the row, each group gets exactly the minimum.
        const double width = SegmentMinimum + qMax(0.0, shared) * double(group.help.size()) / double(count);
        // Only the first HelpLines names are listed. With 11 lines, 8 are named, followed by "and
        // 3 more".
        QStringList help = group.help.mid(0, HelpLines);
        if (group.help.size() > HelpLines)
            help.append(QStringLiteral("and %1 more").arg(group.help.size() - HelpLines));
        pieces.append({group.continuity, QRectF(x, row.top(), width, row.height()), help.join(u'\n')});
        x += width + SegmentGap;
    }
    return pieces;
}

QString SignalStrip::helpAt(QPointF position) const
{
    for (const Piece &piece : pieces()) {
        // Segments are thin: a few points above and below count as on them.
        if (!piece.help.isEmpty() && piece.rect.adjusted(0, -4, SegmentGap, 4).contains(position))
            return piece.help;
    }
    // The same words as the accessible name, describing what a click does.
    return QStringLiteral("Show the signal log");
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
        // The stub is at most 3 points, and the piece takes the rest minus a 3-point gap. A
        // 12-point segment becomes a 6-point piece and a 3-point stub.
        const double stub = qMin(3.0, rect.width());
        const QRectF piece(rect.left(), rect.top(), qMax(0.0, rect.width() - stub - SegmentGap), rect.height());
        // A segment too narrow for a piece shows only its stub.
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
    // Rounded up, so the LIVE kicker 8 points to the right never overlaps the count. The kicker
    // shares the count's baseline.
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
        // Right-aligned against the padding, with 4 spare points so the rolling text is not
        // clipped.
        const QRectF box(QWidget::width() - Pad - width - 4, baseline - downMetrics.ascent(), width + 4, downMetrics.height());
        m_down->paint(&painter, box, Qt::AlignRight | Qt::AlignVCenter);
    }

    for (const Piece &piece : pieces())
        paintSegment(&painter, piece.rect, piece.continuity, this);
}

void SignalStrip::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts only on a release inside the widget, so pressing and then dragging out does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_store.setPage(ManagerPage::activity);
}

void SignalStrip::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Settles both numbers on hide, matching refresh(), which never animates while the strip is
    // hidden.
    m_count->settle();
    m_down->settle();
}

bool SignalStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Shows the help for the piece under the pointer. Returning true consumes the event, so
        // QWidget's default tooltip handling does not run.
        QToolTip::showText(help->globalPos(), PlainText::tooltip(helpAt(help->pos())), this);
        return true;
    }
    return QWidget::event(event);
}
