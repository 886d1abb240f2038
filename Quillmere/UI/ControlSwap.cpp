/*
 * Holds several controls in one place and shows one at a time; each slot pairs a control with a
 * presence MotionValue that runs from 0 (gone) to 1 (shown). setCurrent sets each presence's
 * target, and on every change apply turns the presence into visibility, a PresenceEffect's opacity
 * and scale, and mouse transparency. Each control is centred at its size hint, and the swap asks
 * for the largest of them, so the layout stays still as controls change.
 */
#include "ControlSwap.h"

#include "MotionValue.h"
#include "PresenceEffect.h"

#include <QVariantAnimation>

#include <algorithm>

namespace {

// Where a scaling control starts entering and ends leaving, as a share of its size.
constexpr double EntryScale = 0.92;

} // namespace

ControlSwap::ControlSwap(QWidget *parent)
    : QWidget(parent)
{
}

void ControlSwap::addControl(QWidget *control, Transition transition)
{
    control->setParent(this);
    control->hide();
    auto *presence = new MotionValue(0.0, this);
    // Slots are only appended, so the index the lambda captures keeps naming this slot.
    const qsizetype index = m_slots.size();
    m_slots.append({control, transition, presence, false});
    const auto follow = [this, index] { apply(m_slots.at(index)); };
    connect(presence, &MotionValue::valueChanged, this, follow);
    // The last frame may already have reached the target: the end is a change of its own.
    connect(presence->animation(), &QVariantAnimation::finished, this, follow);
    place(control);
    updateGeometry();
}

void ControlSwap::setCurrent(QWidget *control, const MotionSpec *animation)
{
    if (control == m_current)
        return;
    m_current = control;
    // A hidden swap jumps straight to the new state, and under reduced motion it fades without
    // scaling.
    const MotionSpec *along = isVisible() ? animation : nullptr;
    const bool reduce = along && Motion::reduceMotion();
    for (Slot &slot : m_slots) {
        const double target = slot.control == control ? 1.0 : 0.0;
        if (slot.presence->target() == target && (along || !slot.presence->isAnimating()))
            continue; // a control already on its way keeps its course
        slot.scales = along && !reduce && slot.transition == Transition::scaleAndOpacity;
        slot.presence->setTarget(target, along);
        apply(slot);
    }
    // Raised so that the incoming control is drawn over the outgoing one; a null control sends
    // every slot out.
    if (control)
        control->raise();
}

void ControlSwap::setHorizontalAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped because controls are always centred vertically.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    for (const Slot &slot : std::as_const(m_slots))
        place(slot.control);
}

bool ControlSwap::isAnimating() const
{
    return std::any_of(m_slots.cbegin(), m_slots.cend(), [](const Slot &slot) { return slot.presence->isAnimating(); });
}

MotionValue *ControlSwap::presence(QWidget *control) const
{
    for (const Slot &slot : m_slots) {
        if (slot.control == control)
            return slot.presence;
    }
    return nullptr;
}

void ControlSwap::settle()
{
    for (const Slot &slot : std::as_const(m_slots)) {
        slot.presence->setTarget(slot.presence->target(), nullptr);
        apply(slot);
    }
}

void ControlSwap::apply(const Slot &slot)
{
    QWidget *control = slot.control;
    const MotionValue *presence = slot.presence;
    if (!presence->isAnimating()) {
        // At rest: plainly shown or hidden, with no effect left to draw through.
        const bool shown = presence->target() > 0.0;
        if (control->graphicsEffect())
            control->setGraphicsEffect(nullptr);
        control->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        if (control->isHidden() == shown)
            control->setVisible(shown);
        return;
    }
    auto *effect = qobject_cast<PresenceEffect *>(control->graphicsEffect());
    if (!effect) {
        effect = new PresenceEffect(control);
        control->setGraphicsEffect(effect);
    }
    const double value = qBound(0.0, presence->value(), 1.0);
    effect->setOpacity(value);
    // For example, halfway in, a value of 0.5 gives a scale of 0.96.
    effect->setScale(slot.scales ? EntryScale + (1.0 - EntryScale) * value : 1.0);
    // A control on its way out is only a picture: clicks reach the one coming in.
    control->setAttribute(Qt::WA_TransparentForMouseEvents, presence->target() == 0.0);
    if (control->isHidden())
        control->show();
}

void ControlSwap::place(QWidget *control)
{
    const QSize size = control->sizeHint().boundedTo(control->maximumSize()).expandedTo(control->minimumSize());
    // Centred by default: a 60-wide control in a 100-wide swap sits at x 20; AlignLeft wins if
    // both sides are set.
    int x = (width() - size.width()) / 2;
    if (m_alignment & Qt::AlignLeft)
        x = 0;
    else if (m_alignment & Qt::AlignRight)
        x = width() - size.width();
    control->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
}

QSize ControlSwap::sizeHint() const
{
    QSize size(0, 0);
    for (const Slot &slot : m_slots)
        size = size.expandedTo(slot.control->sizeHint());
    return size;
}

QSize ControlSwap::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout never squeezes the swap below its largest control.
    return sizeHint();
}

void ControlSwap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const Slot &slot : std::as_const(m_slots))
        place(slot.control);
}

void ControlSwap::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Jumps every slot to its target, so no effect or half-faded control is left behind while the
    // swap is hidden.
    settle();
}
