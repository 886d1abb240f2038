/*
 * Keeps one row widget per key, built by the factory, so that a row keeps its widget for as long
 * as its key stays in the list. Rows are laid out by hand in key order at the list's full width,
 * with optional one-pixel rules and spacing; layoutRows() records where the rules fall for
 * paintEvent(). While the list is shown inside a Motion change, new rows fade in rising from 8
 * points below and removed rows fade out sinking over the rows that close up. m_entering holds
 * each entering row's progress for layout, and m_transitions holds the running animations that
 * settle() ends when the list is hidden.
 */
#include "KeyedList.h"

#include "Motion.h"
#include "MotionValue.h"
#include "Theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace {

constexpr double EntryTravel = 8;

} // namespace

KeyedList::KeyedList(Factory factory, QWidget *parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void KeyedList::setRules(Rules rules)
{
    m_rules = rules;
    layoutRows();
    updateGeometry();
}

void KeyedList::setSpacing(double spacing)
{
    m_spacing = spacing;
    layoutRows();
    updateGeometry();
}

void KeyedList::setKeys(const QStringList &keys)
{
    // The same keys in the same order: no row is made or removed and nothing is laid out again.
    if (keys == m_keys)
        return;
    QHash<QString, QWidget *> kept;
    for (const QString &key : keys) {
        if (kept.contains(key))
            continue; // a duplicate key keeps its first place only
        // take() removes the row from m_rows, so what is left there after the loop is the rows
        // whose keys went.
        if (QWidget *row = m_rows.take(key)) {
            kept.insert(key, row);
            continue;
        }
        QWidget *row = m_factory(key);
        // A key the factory gives no row for is skipped, and it stays out of m_keys below as well.
        if (!row)
            continue;
        row->setParent(this);
        kept.insert(key, row);
        row->show();
        Q_EMIT rowAdded(key, row);
        enter(row);
    }
    for (QWidget *gone : std::as_const(m_rows)) {
        // A row removed while it is still entering leaves m_entering, so its entry callback
        // returns early and never touches the effect that leave() replaces.
        m_entering.remove(gone);
        leave(gone);
    }
    // m_rows now holds only live rows; leaving rows stay children of the list until their own
    // deleteLater().
    m_rows = kept;
    m_keys.clear();
    // m_keys keeps the order of `keys`, with duplicates and keys that have no row left out.
    for (const QString &key : keys) {
        if (m_rows.contains(key) && !m_keys.contains(key))
            m_keys.append(key);
    }
    updateGeometry();
    layoutRows();
    update();
}

// Rows come and go with a transition only while the list is on screen.
const MotionSpec *KeyedList::transition() const
{
    return isVisible() ? Motion::current() : nullptr;
}

void KeyedList::enter(QWidget *row)
{
    const MotionSpec *animation = transition();
    if (!animation)
        return;
    auto *effect = new QGraphicsOpacityEffect(row);
    effect->setOpacity(0.0);
    row->setGraphicsEffect(effect);
    // Parented to the row, so the progress is deleted along with it.
    auto *progress = new MotionValue(0.0, row);
    m_entering.insert(row, 0.0);
    connect(progress, &MotionValue::valueChanged, this, [this, row, effect](double value) {
        if (!m_entering.contains(row))
            return;
        effect->setOpacity(qBound(0.0, value, 1.0));
        // layoutRows() reads this to push the row down by 8 × (1 − value) points: 8 at the start,
        // 0 when settled.
        m_entering[row] = value;
        if (value >= 1.0) {
            m_entering.remove(row);
            row->setGraphicsEffect(nullptr); // no offscreen pass once the row has settled
        }
        // Laid out again on every frame, so that the row rises as it fades in.
        layoutRows();
    });
    track(progress);
    progress->animateTo(1.0, *animation);
}

void KeyedList::leave(QWidget *row)
{
    const MotionSpec *animation = transition();
    if (!animation) {
        row->hide();
        row->deleteLater();
        return;
    }
    // The row fades out where it was, sliding 8 points down, over the rows that close up.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->raise();
    auto *effect = new QGraphicsOpacityEffect(row);
    row->setGraphicsEffect(effect);
    auto *progress = new MotionValue(1.0, row);
    // The start point is fixed here: the row is no longer in m_keys, so layoutRows() does not move
    // it again.
    const QPoint from = row->pos();
    connect(progress, &MotionValue::valueChanged, row, [row, effect, from](double value) {
        effect->setOpacity(qBound(0.0, value, 1.0));
        const double offset = Motion::reduceMotion() ? 0.0 : EntryTravel * (1.0 - value);
        row->move(from.x(), from.y() + int(std::lround(offset)));
        // The row's deletion also takes its child progress and effect.
        if (value <= 0.0)
            row->deleteLater();
    });
    track(progress);
    progress->animateTo(0.0, *animation);
}

void KeyedList::track(MotionValue *progress)
{
    // Finished or already deleted transitions are pruned each time, so the list does not keep
    // growing.
    m_transitions.removeIf([](const QPointer<MotionValue> &running) { return !running || !running->isAnimating(); });
    m_transitions.append(progress);
}

// A list taken off screen ends its transitions at once: rows that were entering stand in
// place, rows that were leaving are gone.
void KeyedList::settle()
{
    // The list is emptied before the loop, so ended transitions are not left behind in it.
    const QList<QPointer<MotionValue>> running = std::exchange(m_transitions, {});
    for (MotionValue *progress : running) {
        if (progress && progress->isAnimating())
            progress->setTarget(progress->target(), nullptr);
    }
}

int KeyedList::ruleCountBefore(int index) const
{
    switch (m_rules) {
    case Rules::none:
        return 0;
    case Rules::between:
        // With `between`, 3 rows get 2 rules; with `beforeEach`, they get 3.
        return index > 0 ? 1 : 0;
    case Rules::beforeEach:
        return 1;
    }
    return 0;
}

int KeyedList::rowHeight(QWidget *row, int width) const
{
    const int wanted = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    // The wanted height is held within the row's own minimum and maximum heights.
    return qBound(row->minimumHeight(), wanted, row->maximumHeight());
}

int KeyedList::heightForWidth(int width) const
{
    int height = 0;
    for (int i = 0; i < m_keys.size(); ++i) {
        // Spacing is truncated exactly as in layoutRows(), so the hint matches the height the rows
        // really take: 3 rows with spacing 8 and `between` rules need 16 + 2 + the row heights.
        if (i > 0)
            height += int(m_spacing);
        height += ruleCountBefore(i);
        height += rowHeight(m_rows.value(m_keys.at(i)), width);
    }
    return height;
}

QSize KeyedList::sizeHint() const
{
    int width = 0;
    for (QWidget *row : std::as_const(m_rows))
        width = qMax(width, row->sizeHint().width());
    // With no rows the width is 0, and the list's current width is used for the height instead.
    return QSize(width, heightForWidth(width > 0 ? width : QWidget::width()));
}

QSize KeyedList::minimumSizeHint() const
{
    int width = 0;
    for (QWidget *row : std::as_const(m_rows))
        width = qMax(width, row->minimumSizeHint().width());
    return QSize(width, heightForWidth(QWidget::width()));
}

void KeyedList::layoutRows()
{
    m_ruleYs.clear();
    const int width = QWidget::width();
    int y = 0;
    for (int i = 0; i < m_keys.size(); ++i) {
        QWidget *row = m_rows.value(m_keys.at(i));
        if (i > 0)
            y += int(m_spacing);
        if (ruleCountBefore(i)) {
            m_ruleYs.append(y);
            y += 1;
        }
        const int height = rowHeight(row, width);
        const auto entering = m_entering.constFind(row);
        const double offset = entering != m_entering.constEnd() && !Motion::reduceMotion()
            ? EntryTravel * (1.0 - *entering)
            : 0.0;
        // Only entering rows are offset, and only while reduce motion is off; the space they
        // reserve is their settled height.
        row->setGeometry(0, y + int(std::lround(offset)), width, height);
        y += height;
    }
}

bool KeyedList::event(QEvent *event)
{
    // A row that calls updateGeometry() posts this event to the list, which then takes on the new
    // size and lays its rows out again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layoutRows();
        update();
    }
    return QWidget::event(event);
}

void KeyedList::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Called after the base handler, so that entering rows stand in place and leaving rows are
    // gone before the list is next shown.
    settle();
}

void KeyedList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void KeyedList::paintEvent(QPaintEvent *)
{
    // Nothing is drawn with Rules::none or with no rows, as layoutRows() then records no rules.
    if (m_ruleYs.isEmpty())
        return;
    QPainter painter(this);
    const QColor rule = Theme::rule.resolve(this);
    for (double y : std::as_const(m_ruleYs))
        painter.fillRect(QRectF(0, y, QWidget::width(), 1), rule);
}
