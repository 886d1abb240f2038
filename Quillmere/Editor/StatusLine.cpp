/*
 * Shows a status sentence in a small themed label and cross-fades to new text when the problem
 * part changes while the label is on screen. setStatus saves the old text and colour, resets the
 * fade value to 0 and animates it to 1. Each step of the value triggers a repaint. paintEvent
 * draws the old and new texts at complementary opacities until the value reaches 1, then leaves
 * painting to the label.
 */
#include "StatusLine.h"

#include "Motion.h"
#include "MotionValue.h"

#include <QPainter>
#include <QStyle>

StatusLine::StatusLine(QWidget *parent)
    : ThemedLabel(QString(), Theme::Typo::small(), Theme::ink3, parent)
    , m_fade(new MotionValue(1.0, this))
{
    connect(m_fade, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void StatusLine::setStatus(const QString &text, ThemeColor color, const std::optional<QString> &problem)
{
    // std::optional comparison catches a problem appearing, disappearing or changing its wording.
    // A hidden label skips the fade and switches at once.
    if (problem != m_problem && isVisible()) {
        // Saved before setText and setColor below overwrite them.
        m_previousText = this->text();
        m_previousColor = this->color();
        // Jumps to 0 without animating, so the fade starts from the old text alone.
        m_fade->setTarget(0.0, nullptr);
        m_fade->animateTo(1.0, Motion::snappy());
    }
    m_problem = problem;
    setText(text);
    setColor(color);
}

bool StatusLine::isFading() const
{
    return m_fade->isAnimating();
}

void StatusLine::paintEvent(QPaintEvent *event)
{
    const double progress = qBound(0.0, m_fade->value(), 1.0);
    if (progress >= 1.0) {
        ThemedLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // At progress 0.25 the old text draws at 0.75 opacity and the new one at 0.25.
    paintText(&painter, m_previousText, m_previousColor, 1.0 - progress);
    paintText(&painter, text(), color(), progress);
}

// Drawn as the label draws its plain text, so the fade ends on the resting picture.
void StatusLine::paintText(QPainter *painter, const QString &text, ThemeColor color, double opacity) const
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color.resolve(this));
    painter->setOpacity(opacity);
    style()->drawItemText(painter, contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          colours, isEnabled(), text, QPalette::WindowText);
}
