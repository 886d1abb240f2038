/*
 * Holds the current and previous text plus a MotionValue progress from 0 to 1, which paint uses to
 * slide the old text out and the new one in. Every progress change is re-emitted as changed so the
 * owner repaints. A change with an animation restarts progress at 0; once progress reaches 1, only
 * the new text is drawn.
 */
#include "NumericText.h"

#include <QPainter>

NumericText::NumericText(const QString &text, QObject *parent)
    : QObject(parent)
    , m_text(text)
    , m_progress(new MotionValue(1.0, this))
{
    connect(m_progress, &MotionValue::valueChanged, this, &NumericText::changed);
}

void NumericText::setText(const QString &text)
{
    setText(text, Motion::current());
}

void NumericText::setText(const QString &text, const MotionSpec *animation)
{
    if (text == m_text) {
        return;
    }
    bool newIsNumber = false;
    bool oldIsNumber = false;
    const double newValue = text.toDouble(&newIsNumber);
    const double oldValue = m_text.toDouble(&oldIsNumber);
    // The direction is -1 only when both texts parse as numbers and the new one is smaller, e.g.
    // "12" to "9"; any non-numeric text rolls the default way.
    m_direction = (newIsNumber && oldIsNumber && newValue < oldValue) ? -1.0 : 1.0;
    // Read at the moment of the change, so a roll keeps the style it began with.
    m_slide = !Motion::reduceMotion();
    m_previous = m_text;
    m_text = text;
    if (animation) {
        m_progress->replay(0.0, 1.0, animation);
    } else {
        m_progress->setTarget(1.0, nullptr);
    }
    Q_EMIT changed();
}

void NumericText::settle()
{
    m_progress->setTarget(1.0, nullptr);
}

void NumericText::paint(QPainter *painter, const QRectF &rect, Qt::Alignment alignment) const
{
    const int flags = int(alignment) | Qt::TextSingleLine;
    const double progress = m_progress->value();
    if (progress >= 1.0) {
        painter->drawText(rect, flags, m_text);
        return;
    }
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    const double travel = m_slide ? rect.height() * 0.6 : 0.0;
    const double opacity = painter->opacity();
    painter->setOpacity(opacity * (1.0 - progress));
    // At progress 0.25 in a 20-point rect, travel is 12. The old text is drawn 3 points up at 75 %
    // opacity, and the new one 9 points below at 25 %.
    painter->drawText(rect.translated(0, -m_direction * travel * progress), flags, m_previous);
    painter->setOpacity(opacity * progress);
    painter->drawText(rect.translated(0, m_direction * travel * (1.0 - progress)), flags, m_text);
    painter->restore();
}
