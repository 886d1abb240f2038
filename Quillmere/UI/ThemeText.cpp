#include "ThemeText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ThemeText::ThemeText(const QString &text, const QFont &font, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ThemeText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ThemeText::setColor(ThemeColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ThemeText::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    update();
}

void ThemeText::setWordWrap(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

void ThemeText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QString ThemeText::shownText() const
{
    if (m_wrap || m_elide == Qt::ElideNone)
        return m_text;
    return QFontMetricsF(font()).elidedText(m_text, m_elide, width());
}

QSize ThemeText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    if (m_wrap) {
        const int width = 320;
        return QSize(width, heightForWidth(width));
    }
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
}

QSize ThemeText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    if (m_wrap || m_elide != Qt::ElideNone)
        return QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))), int(std::ceil(metrics.height())));
    return sizeHint();
}

int ThemeText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), int(m_alignment) | Qt::TextWordWrap, m_text);
    return int(std::ceil(bounds.height()));
}

void ThemeText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.resolve(this));
    const int flags = int(m_alignment) | (m_wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    painter.drawText(rect(), flags, shownText());
}

void ThemeText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
