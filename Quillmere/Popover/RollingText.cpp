/*
 * Pairs a NumericText, which rolls the digits, with a MotionValue that eases the colour, and
 * repaints whenever either moves. setText and setColor pass their animation on only while the
 * widget is visible. hideEvent settles both at their end state. paintEvent mixes the previous and
 * current colours by the fade value.
 */
#include "RollingText.h"

#include "MotionValue.h"
#include "NumericText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

RollingText::RollingText(const QFont &font, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(new NumericText(QString(), this))
    , m_color(color)
    , m_previousColor(color)
    , m_colorFade(new MotionValue(1.0, this))
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_text, &NumericText::changed, this, qOverload<>(&QWidget::update));
    connect(m_colorFade, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
}

QString RollingText::text() const
{
    return m_text->text();
}

void RollingText::setText(const QString &text, const MotionSpec *animation)
{
    // Equal text returns early, so no roll restarts and no relayout is asked for.
    if (text == m_text->text())
        return;
    m_text->setText(text, isVisible() ? animation : nullptr);
    setAccessibleName(text);
    updateGeometry();
}

void RollingText::setColor(ThemeColor color, const MotionSpec *animation)
{
    if (color == m_color)
        return;
    m_previousColor = m_color;
    m_color = color;
    // The fade restarts at 0, which is all previous colour, and heads to 1, which is all new
    // colour.
    m_colorFade->replay(0.0, 1.0, isVisible() ? animation : nullptr);
    update();
}

bool RollingText::isAnimating() const
{
    return m_text->isRolling() || m_colorFade->isAnimating();
}

QSize RollingText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The width is the advance rounded up plus one pixel: an advance of 23.2 gives 25.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text->text()))) + 1, int(std::ceil(metrics.height())));
}

void RollingText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    QColor color = m_color.resolve(this);
    const double fade = m_colorFade->value();
    // The mix is skipped once the fade reaches 1. qBound keeps any value outside 0..1 out of
    // Theme::mix.
    if (fade < 1.0)
        color = Theme::mix(m_previousColor.resolve(this), color, qBound(0.0, fade, 1.0));
    painter.setPen(color);
    m_text->paint(&painter, QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter);
}

void RollingText::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Both motions land at their targets here, so nothing runs while the widget is hidden.
    m_text->settle();
    m_colorFade->setTarget(1.0, nullptr);
}
