/*
 * Shows the parsed address as a gapless row of five PartCell widgets drawn over a rounded board
 * panel. `setCells` hands each cell's data to its view and sets the layout stretch, so wide cells
 * share the spare width. Each PartCell sizes itself from the kicker font for its label and a
 * medium value font for its value. When the shown text changes it fades the value in, and it
 * paints the label, the value and, unless it is the last cell, a one-pixel divider.
 */
#include "PartsStrip.h"

#include "BoardPanel.h"
#include "Kicker.h"
#include "Motion.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The cell's inner padding: horizontal on both sides and vertical above and below, in pixels.
constexpr double cellPaddingX = 10;
constexpr double cellPaddingY = 7;
// The vertical gap between the label line and the value line.
constexpr double labelGap = 3;
// Wide cells never shrink below this width, even when their content is narrower.
constexpr int wideMinimum = 80;

} // namespace

PartsStrip::PartsStrip(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // There are always five views, matching the five cells AddressParts builds.
    for (int i = 0; i < 5; ++i) {
        auto *view = new PartCell(this);
        m_views.append(view);
        row->addWidget(view);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PartsStrip::setCells(const QList<AddressParts::Cell> &cells)
{
    m_cells = cells;
    // The loop stops at the shorter of the two lists, so views beyond the given cells keep their
    // earlier contents.
    for (qsizetype i = 0; i < m_views.size() && i < cells.size(); ++i) {
        m_views[i]->setCell(cells[i]);
        auto *row = static_cast<QHBoxLayout *>(layout());
        // A stretch of 1 lets the wide Server and path cells split the spare width. A stretch of 0
        // keeps the others at their size hint.
        row->setStretch(int(i), cells[i].wide ? 1 : 0);
    }
}

void PartsStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The panel is painted behind the cells with a radius of 8.
    BoardPanel::paint(&painter, QRectF(rect()), 8, Theme::appearance(this));
}

PartCell::PartCell(QWidget *parent)
    : QWidget(parent)
    , m_fade(new QVariantAnimation(this))
{
    // The fade runs the value's opacity from 0 to 1, and every step repaints. The opacity starts
    // at 1, so a cell that has never faded is fully visible.
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_valueOpacity = value.toDouble();
        update();
    });
}

QFont PartCell::valueFont()
{
    return Theme::systemFont(12, QFont::Medium, true);
}

void PartCell::setCell(const AddressParts::Cell &cell)
{
    // An identical cell returns here, so it neither restarts the fade nor relayouts.
    if (cell == m_cell)
        return;
    // Width depends only on the wide flag, the label and the shown text. A change to `dim` or
    // `last` alone needs only a repaint.
    const bool widthChanged = cell.wide != m_cell.wide || cell.label != m_cell.label || cell.shown() != m_cell.shown();
    const bool valueChanged = cell.shown() != m_cell.shown();
    m_cell = cell;
    // A new value fades in.
    if (valueChanged && isVisible()) {
        // Stopping first restarts the fade from 0 even when it is in the middle of one.
        m_fade->stop();
        Motion::configure(m_fade, Motion::effective(Motion::snappy()));
        m_fade->start();
    }
    setAccessibleName(cell.label);
    setAccessibleDescription(cell.shown());
    // Wide cells may grow horizontally; the height stays fixed.
    setSizePolicy(cell.wide ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (widthChanged)
        updateGeometry();
    update();
}

QSize PartCell::sizeHint() const
{
    const QFontMetricsF label(Kicker::font());
    const QFontMetricsF value(valueFont());
    // The width is the wider of the uppercased label and the shown value, plus padding on both
    // sides, rounded up. For example, content of 41.3 becomes ceil(61.3) = 62, and a wide cell is
    // then raised to 80.
    const double content = std::max(label.horizontalAdvance(m_cell.label.toUpper()), value.horizontalAdvance(m_cell.shown()));
    int width = int(std::ceil(content + 2 * cellPaddingX));
    if (m_cell.wide)
        width = std::max(width, wideMinimum);
    // The height stacks padding, the label line, the gap, the value line and padding again.
    const double height = cellPaddingY + label.height() + labelGap + value.height() + cellPaddingY;
    return {width, int(std::ceil(height))};
}

QSize PartCell::minimumSizeHint() const
{
    // A wide cell may be squeezed down to 80 while keeping its full height; the others never go
    // below their hint.
    if (m_cell.wide)
        return {wideMinimum, sizeHint().height()};
    return sizeHint();
}

void PartCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF labelMetrics(Kicker::font());
    const QFontMetricsF valueMetrics(valueFont());
    const double textWidth = width() - 2 * cellPaddingX;

    painter.setFont(Kicker::font());
    painter.setPen(Theme::ink3.resolve(this));
    const QRectF labelRect(cellPaddingX, cellPaddingY, textWidth, labelMetrics.height());
    // The label is elided at the right. The value is elided in the middle, so both ends of a long
    // host or path stay visible.
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     labelMetrics.elidedText(m_cell.label.toUpper(), Qt::ElideRight, textWidth));

    painter.setFont(valueFont());
    painter.setPen((m_cell.faint() ? Theme::ink3 : Theme::ink).resolve(this));
    // The fade's opacity is clamped to [0, 1] and applies only to the value.
    painter.setOpacity(std::clamp(m_valueOpacity, 0.0, 1.0));
    const QRectF valueRect(cellPaddingX, labelRect.bottom() + labelGap, textWidth, valueMetrics.height());
    painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     valueMetrics.elidedText(m_cell.shown(), Qt::ElideMiddle, textWidth));

    // Full opacity is restored so the divider is never faded with the value.
    painter.setOpacity(1.0);
    // A one-pixel rule in the rule colour marks the trailing edge of every cell except the last.
    if (!m_cell.last)
        painter.fillRect(QRectF(width() - 1, 0, 1, height()), Theme::rule.resolve(this));
}
