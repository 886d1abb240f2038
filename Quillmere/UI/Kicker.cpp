/*
 * Draws a one-line caption in the kicker font with added letter spacing, upper-cased and elided on
 * the right when the widget is narrower than the text. Each setter returns early when nothing
 * changes; setText also refreshes the accessible name and the geometry, because the width hint is
 * measured from the text.
 */
#include "Kicker.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

Kicker::Kicker(const QString &text, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    // The height is one text line; the width may shrink to 0 (see minimumSizeHint) because
    // painting elides instead of clipping.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Kicker::setText(const QString &text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    // sizeHint's width follows displayText, so layouts must ask again.
    updateGeometry();
    update();
}

void Kicker::setColor(ThemeColor color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

QFont Kicker::font()
{
    QFont font = Theme::Typo::kicker();
    // sizeHint and paintEvent both take their font from here, so the measured width matches what
    // is drawn.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}

QSize Kicker::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounds up so a fractional advance is not cut off: 57.3 points of text gives a hint 58 wide.
    return QSize(int(std::ceil(metrics.horizontalAdvance(displayText()))), int(std::ceil(metrics.height())));
}

QSize Kicker::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void Kicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont kickerFont = font();
    painter.setFont(kickerFont);
    painter.setPen(m_color.resolve(this));
    const QFontMetricsF metrics(kickerFont);
    // Eliding against the current width shows a trailing ellipsis when a layout gives less than
    // sizeHint.
    const QString shown = metrics.elidedText(displayText(), Qt::ElideRight, width());
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
