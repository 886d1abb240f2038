/*
 * Measures and paints text split at '\n', giving each line one font height and cutting overlong
 * lines at their end. sizeHint and paintEvent split the text the same way, so the height asked for
 * matches the lines drawn. The colour is resolved from the Theme at each paint.
 */
#include "ThemedText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ThemedText::ThemedText(const QString &text, const QFont &font, ThemeColor color, Qt::Alignment alignment,
                       QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_color(color)
    , m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ThemedText::setText(const QString &text)
{
    // An unchanged text does nothing. A new text updates the geometry as well as the paint,
    // because sizeHint depends on it.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize ThemedText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    double width = 0;
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    // The width is the widest line plus 1 point after rounding up; the height is the line count
    // times the font height, so three lines at 17 points give 51. An empty text still splits into
    // one line.
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(metrics.height() * lines.size())));
}

QSize ThemedText::minimumSizeHint() const
{
    // A zero minimum width lets a layout squeeze the widget; paintEvent then elides each line.
    return QSize(0, sizeHint().height());
}

void ThemedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_color.resolve(this));
    const QFontMetricsF metrics(m_font);
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    double top = 0;
    for (const QString &line : lines) {
        const QRectF box(0, top, width(), metrics.height());
        // Each line box is centred vertically within its own font height, using the horizontal
        // alignment given at construction.
        painter.drawText(box, int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                         metrics.elidedText(line, Qt::ElideRight, width()));
        top += metrics.height();
    }
}
