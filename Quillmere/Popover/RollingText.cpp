#include "RollingText.h"

#include "NumericText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

RollingText::RollingText(const QFont &font, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(new NumericText(QString(), this))
    , m_color(color)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_text, &NumericText::changed, this, qOverload<>(&QWidget::update));
}

QString RollingText::text() const
{
    return m_text->text();
}

void RollingText::setText(const QString &text)
{
    if (text == m_text->text())
        return;
    m_text->setText(text);
    setAccessibleName(text);
    updateGeometry();
}

QSize RollingText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text->text()))) + 1, int(std::ceil(metrics.height())));
}

void RollingText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.resolve(this));
    m_text->paint(&painter, QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter);
}
