/*
 * Shows or hides one widget by easing its own height with a MotionValue called presence. setOpen
 * sets a new target, and every value change, plus the animation's end, calls apply. While the
 * value moves, apply fades the content and asks the layout to query the sizes again. The size
 * hints scale gap plus content height by presence only while it moves. resizeEvent always gives
 * the content its full height below the gap, so a shrinking place clips the content.
 */
#include "Reveal.h"

#include "MotionValue.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <cmath>

Reveal::Reveal(QWidget *content, int gap, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_gap(gap)
    , m_presence(new MotionValue(1.0, this))
{
    content->setParent(this);
    // The layout treats the place as it would treat the content itself.
    setSizePolicy(content->sizePolicy());
    connect(m_presence, &MotionValue::valueChanged, this, &Reveal::apply);
    // The last frame may already have reached the target: the end is a change of its own.
    connect(m_presence->animation(), &QVariantAnimation::finished, this, &Reveal::apply);
}

void Reveal::setOpen(bool open, const MotionSpec *animation)
{
    if (open == m_open)
        return;
    m_open = open;
    // Closed, the place itself is hidden: whether it is on screen is its host's to say.
    const QWidget *host = parentWidget() ? parentWidget() : this;
    // If the host is hidden, no animation is passed, so the place opens or closes at once and no
    // frames run unseen.
    m_presence->setTarget(open ? 1.0 : 0.0, host->isVisible() ? animation : nullptr);
    // Runs apply at once, so an opening place is shown and the fade starts before the first frame
    // arrives.
    apply();
}

bool Reveal::isAnimating() const
{
    return m_presence->isAnimating();
}

void Reveal::apply()
{
    // At rest the opacity effect is removed and visibility follows m_open alone. updateGeometry
    // lets the layout read the unscaled height again.
    if (!m_presence->isAnimating()) {
        if (m_content->graphicsEffect())
            m_content->setGraphicsEffect(nullptr);
        setVisible(m_open);
        updateGeometry();
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_content);
        m_content->setGraphicsEffect(effect);
    }
    // A spring can pass 1 for a moment, but opacity only takes values from 0 to 1.
    effect->setOpacity(qBound(0.0, m_presence->value(), 1.0));
    // The place is shown even while closing, so the layout below can be seen moving up as it
    // shrinks.
    show();
    updateGeometry();
}

int Reveal::contentHeight(int width) const
{
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

int Reveal::scaled(int height) const
{
    if (!m_presence->isAnimating())
        return height;
    // For example, height 120 at presence 0.25 gives 30. A value below 0 gives 0, never a negative
    // height.
    return int(std::lround(height * qMax(0.0, m_presence->value())));
}

QSize Reveal::sizeHint() const
{
    const QSize content = m_content->sizeHint();
    return QSize(content.width(), scaled(m_gap + content.height()));
}

QSize Reveal::minimumSizeHint() const
{
    const QSize content = m_content->minimumSizeHint();
    return QSize(content.width(), scaled(m_gap + content.height()));
}

bool Reveal::hasHeightForWidth() const
{
    return m_content->hasHeightForWidth();
}

int Reveal::heightForWidth(int width) const
{
    return scaled(m_gap + contentHeight(width));
}

void Reveal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(0, m_gap, width(), contentHeight(width()));
}

void Reveal::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A place that is hidden mid-animation settles at its target without frames, and apply then
    // drops the effect.
    if (m_presence->isAnimating()) {
        m_presence->setTarget(m_presence->target(), nullptr);
        apply();
    }
}
