/*
 * A row of selectable text tabs, each with an optional rolling count, and an underline that
 * animates to the selected tab. setTabs and setSelection both call relayout() to measure each
 * tab's rect in m_rects; all rects share one height and are drawn vertically centred. They then
 * drive four MotionValues: the underline's left edge, width and opacity, and a label-swap fraction
 * that cross-fades the old and new selected labels. Every change of these values schedules a
 * repaint. Clicks and arrow keys go through pick(), which applies the selection and emits
 * selectionChanged. If the caller then sets the same id again, setSelection returns early.
 */
#include "TabStrip.h"

#include "FocusRing.h"
#include "NumericText.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// Horizontal space between a tab's label and its count.
constexpr double labelCountGap = 5;
// Space above and below the text inside each tab's rect.
constexpr double verticalPadding = 6;
constexpr double underlineHeight = 1.5;
} // namespace

TabStrip::TabStrip(QWidget *parent)
    : QWidget(parent)
    , m_underlineLeft(new MotionValue(0.0, this))
    , m_underlineWidth(new MotionValue(0.0, this))
    , m_underlineOpacity(new MotionValue(0.0, this))
    , m_labelSwap(new MotionValue(1.0, this))
{
    // Tab focus only, so clicking a tab doesn't take the focus; once focused, the arrow keys move
    // the selection.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Each animated value repaints as it moves, so paintEvent always reads the current values.
    const auto repaint = [this] { update(); };
    connect(m_underlineLeft, &MotionValue::valueChanged, this, repaint);
    connect(m_underlineWidth, &MotionValue::valueChanged, this, repaint);
    connect(m_underlineOpacity, &MotionValue::valueChanged, this, repaint);
    connect(m_labelSwap, &MotionValue::valueChanged, this, repaint);
}

QFont TabStrip::labelFont(bool selected)
{
    // The selected label is heavier and therefore wider, which is why relayout() measures each tab
    // in its own weight.
    return Theme::systemFont(12.5, selected ? QFont::DemiBold : QFont::Normal);
}

QFont TabStrip::countFont()
{
    return Theme::systemFont(10.5, QFont::Normal, true);
}

void TabStrip::setTabs(const QList<Tab> &tabs)
{
    // An identical list keeps the current counts, layout and underline as they are.
    if (tabs == m_tabs) {
        return;
    }
    QList<NumericText *> counts;
    for (const Tab &tab : tabs) {
        NumericText *count = nullptr;
        // A tab whose id was already shown keeps its NumericText, so a changed count can roll from
        // the old value. Nulling the slot stops the delete below from freeing it, and stops a
        // second tab with the same id from taking it too.
        for (qsizetype i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs.at(i).id == tab.id && m_counts.at(i)) {
                count = m_counts.at(i);
                m_counts[i] = nullptr;
                break;
            }
        }
        if (!count) {
            // No count gives empty text; the NumericText is still made, so m_counts stays
            // index-aligned with m_tabs.
            count = new NumericText(tab.count ? QString::number(*tab.count) : QString(), this);
            connect(count, &NumericText::changed, this, [this] { update(); });
        } else {
            count->setText(tab.count ? QString::number(*tab.count) : QString());
        }
        counts.append(count);
    }
    // Deletes only the counts of tabs that are gone; reused entries were set to null above.
    qDeleteAll(m_counts);
    m_counts = counts;
    // Checked against the old tabs: if nothing was selected before, the underline is placed at
    // once instead of sliding from a stale position.
    const bool wasSelected = selectedIndex() >= 0;
    m_tabs = tabs;
    relayout();
    moveUnderline(Motion::current(), wasSelected);
}

void TabStrip::setSelection(const std::optional<QString> &id)
{
    if (id == m_selection) {
        return;
    }
    // Taken before the selection changes, so swapLabels() knows which label to fade out.
    const qsizetype previous = selectedIndex();
    m_selection = id;
    relayout();
    moveUnderline(Motion::current(), previous >= 0);
    swapLabels(previous, Motion::current());
}

qsizetype TabStrip::selectedIndex() const
{
    // No selection, or an id that no tab has, both give -1.
    if (!m_selection) {
        return -1;
    }
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i).id == *m_selection) {
            return i;
        }
    }
    return -1;
}

QRectF TabStrip::tabRect(qsizetype index) const
{
    // QList::value gives an empty rect for an index out of range.
    return m_rects.value(index);
}

QRectF TabStrip::underlineRect() const
{
    // The rect is kept while the underline fades after deselection, so it fades where it was; it
    // is empty only once fully faded with nothing selected.
    if (m_underlineOpacity->value() <= 0 && selectedIndex() < 0) {
        return {};
    }
    // The tabs are centred vertically, so their bottom is (height + tabHeight) / 2. For a 40-high
    // widget and 30-high tabs that is 35, and the underline spans 33.5 to 35.
    const double tabHeight = m_rects.isEmpty() ? 0 : m_rects.first().height();
    const double bottom = (height() + tabHeight) / 2;
    return QRectF(m_underlineLeft->value(), bottom - underlineHeight, m_underlineWidth->value(), underlineHeight);
}

bool TabStrip::isAnimating() const
{
    return m_underlineLeft->isAnimating() || m_underlineWidth->isAnimating() || m_underlineOpacity->isAnimating()
        || m_labelSwap->isAnimating();
}

// The labels of the tab left and the tab chosen change their weight and colour along the
// underline's animation, each cross-fading from its old look to its new one.
void TabStrip::swapLabels(qsizetype previous, const MotionSpec *animation)
{
    m_previousSelected = previous;
    // Without an animation, or when the selected index didn't change, the swap jumps straight to
    // its settled value of 1.
    if (!animation || previous == selectedIndex()) {
        m_labelSwap->setTarget(1.0, nullptr);
        return;
    }
    // Restarts from 0 even if a swap is still running, so the newly left tab begins its fade fully
    // in its old look.
    m_labelSwap->replay(0.0, 1.0, animation);
}

void TabStrip::paintLabel(QPainter *painter, const QString &label, const QRectF &rect, bool selected) const
{
    const QFont font = labelFont(selected);
    painter->setFont(font);
    painter->setPen((selected ? Theme::ink : Theme::ink2).resolve(this));
    // The text rect is only as wide as the label, leaving the rest of the tab's rect for the
    // count.
    const double width = QFontMetricsF(font).horizontalAdvance(label);
    painter->drawText(QRectF(rect.left(), rect.top(), width, rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

void TabStrip::relayout()
{
    m_rects.clear();
    const qsizetype selected = selectedIndex();
    const QFontMetricsF countMetrics(countFont());
    // The first tab starts focusRoom in, so its focus ring fits inside the widget.
    double x = focusRoom;
    double tallest = 0;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const Tab &tab = m_tabs.at(i);
        const QFontMetricsF labelMetrics(labelFont(i == selected));
        double width = labelMetrics.horizontalAdvance(tab.label);
        if (tab.count) {
            // A tab with count 12 grows by the gap plus the advance of "12".
            width += labelCountGap + countMetrics.horizontalAdvance(QString::number(*tab.count));
        }
        // The tallest label or count sets one height for every tab: tallest plus 12 points of
        // padding.
        tallest = qMax(tallest, qMax(labelMetrics.height(), tab.count ? countMetrics.height() : 0.0));
        m_rects.append(QRectF(x, 0, width, 0));
        x += width + Theme::Space::l;
    }
    const double height = tallest + 2 * verticalPadding;
    for (QRectF &rect : m_rects) {
        rect.setHeight(height);
    }
    // sizeHint() is derived from m_rects, so the layout must be told it changed.
    updateGeometry();
    update();
}

void TabStrip::moveUnderline(const MotionSpec *animation, bool wasSelected)
{
    const qsizetype selected = selectedIndex();
    // With nothing selected only the opacity fades; the left edge and width stay, so the underline
    // fades out in place.
    if (selected < 0) {
        m_underlineOpacity->setTarget(0.0, animation);
        return;
    }
    const QRectF target = m_rects.at(selected);
    // Coming from no selection, the underline is set in place at once and only fades in, rather
    // than sliding from wherever it last was.
    if (!wasSelected) {
        m_underlineLeft->setTarget(target.left(), nullptr);
        m_underlineWidth->setTarget(target.width(), nullptr);
    } else {
        m_underlineLeft->setTarget(target.left(), animation);
        m_underlineWidth->setTarget(target.width(), animation);
    }
    m_underlineOpacity->setTarget(1.0, animation);
}

QSize TabStrip::sizeHint() const
{
    if (m_rects.isEmpty()) {
        const QFontMetricsF metrics(labelFont(false));
        return QSize(0, int(std::ceil(metrics.height() + 2 * verticalPadding)));
    }
    // The right edge of the last tab plus focusRoom for its ring, by the shared tab height.
    return QSize(int(std::ceil(m_rects.last().right())) + focusRoom, int(std::ceil(m_rects.first().height())));
}

QSize TabStrip::minimumSizeHint() const
{
    // The strip never asks for less than its full width, since its tabs are not shortened.
    return sizeHint();
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qsizetype selected = selectedIndex();
    const QFont counts = countFont();
    // The vertical offset that centres the tab rects; indexAt() uses the same offset, so clicks
    // match what is drawn.
    const double top = (height() - (m_rects.isEmpty() ? 0 : m_rects.first().height())) / 2;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const Tab &tab = m_tabs.at(i);
        const QRectF rect = m_rects.at(i).translated(0, top).adjusted(0, verticalPadding, 0, -verticalPadding);
        const double swap = m_labelSwap->value();
        const bool wasSelected = i == m_previousSelected;
        // Only the two tabs whose selected state differs are cross-faded. At swap 0.3, the old
        // look draws at 0.7 opacity and the new one at 0.3.
        if (swap < 1.0 && (i == selected) != wasSelected) {
            painter.setOpacity(1.0 - qBound(0.0, swap, 1.0));
            paintLabel(&painter, tab.label, rect, wasSelected);
            painter.setOpacity(qBound(0.0, swap, 1.0));
            paintLabel(&painter, tab.label, rect, i == selected);
            painter.setOpacity(1.0);
        } else {
            paintLabel(&painter, tab.label, rect, i == selected);
        }
        // Measured in the weight just drawn, so the count starts right after the label.
        const double labelWidth = QFontMetricsF(labelFont(i == selected)).horizontalAdvance(tab.label);
        if (tab.count) {
            painter.setFont(counts);
            painter.setPen(Theme::ink3.resolve(this));
            const QRectF countRect(rect.left() + labelWidth + labelCountGap, rect.top(),
                                   rect.right() - (rect.left() + labelWidth + labelCountGap), rect.height());
            // The padding is added back so the NumericText centres its digits in the tab's full
            // height.
            m_counts.at(i)->paint(&painter, countRect.adjusted(0, -verticalPadding, 0, verticalPadding),
                                  Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    const QRectF underline = underlineRect();
    // Skipped once the underline has fully faded.
    if (!underline.isEmpty() && m_underlineOpacity->value() > 0) {
        painter.setOpacity(qBound(0.0, m_underlineOpacity->value(), 1.0));
        painter.fillRect(underline, Theme::ink.resolve(this));
        painter.setOpacity(1.0);
    }
    // The arrows move the selection, so the ring marks the selected tab (the first while
    // none is selected).
    if (hasFocus() && !m_rects.isEmpty()) {
        // The ring is drawn around the tab's padded rect, widened by focusRoom on each side; that
        // is the room relayout() and sizeHint() leave.
        const QRectF tab = m_rects.at(qMax<qsizetype>(0, selected)).translated(0, top);
        FocusRing::paint(&painter, tab.adjusted(-focusRoom, 0, focusRoom, 0), Theme::Radius::control,
                         Theme::appearance(this));
    }
}

qsizetype TabStrip::indexAt(QPointF position) const
{
    const double top = (height() - (m_rects.isEmpty() ? 0 : m_rects.first().height())) / 2;
    for (qsizetype i = 0; i < m_rects.size(); ++i) {
        if (m_rects.at(i).translated(0, top).contains(position)) {
            return i;
        }
    }
    return -1;
}

void TabStrip::mousePressEvent(QMouseEvent *event)
{
    // Only a left press records a tab; any other button clears it, so its release picks nothing.
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position()) : -1;
    event->accept();
}

void TabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    const qsizetype index = indexAt(event->position());
    // A click counts only when it is released on the same tab it was pressed on; dragging off the
    // tab cancels it.
    if (event->button() == Qt::LeftButton && index >= 0 && index == m_pressed) {
        pick(index);
    }
    m_pressed = -1;
    event->accept();
}

void TabStrip::keyPressEvent(QKeyEvent *event)
{
    // Every other key goes to QWidget, so Tab and shortcuts still work. An empty strip ignores the
    // arrows too.
    if (m_tabs.isEmpty() || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const qsizetype selected = selectedIndex();
    const qsizetype step = event->key() == Qt::Key_Right ? 1 : -1;
    // There is no wrap-around: Right on the last tab stays on it, and pick() then does nothing.
    // With nothing selected, either arrow picks the first tab.
    const qsizetype next = selected < 0 ? 0 : qBound<qsizetype>(0, selected + step, m_tabs.size() - 1);
    pick(next);
}

void TabStrip::changeEvent(QEvent *event)
{
    // New fonts change the tab widths, so the tabs are laid out again and the underline jumps to
    // the new rect without animating.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
        moveUnderline(nullptr, selectedIndex() >= 0);
    }
    QWidget::changeEvent(event);
}

void TabStrip::pick(qsizetype index)
{
    const QString id = m_tabs.at(index).id;
    // Picking the tab that is already selected emits nothing.
    if (m_selection == id) {
        return;
    }
    // The setSelection() and the signal both run inside one snappy withMotion() block.
    // setSelection()'s Motion::current() and any changes the receivers make then share that
    // motion.
    withMotion(Motion::snappy(), [&] {
        setSelection(id);
        Q_EMIT selectionChanged(id);
    });
}
