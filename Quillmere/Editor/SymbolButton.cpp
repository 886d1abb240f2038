/*
 * Draws a button as one symbol in a theme colour, centred in the widget and sized from a point
 * size. A pressed button draws the symbol at 60% of its colour's alpha.
 */
#include "SymbolButton.h"

#include "Symbols.h"

#include <QPainter>

SymbolButton::SymbolButton(const QString &symbol, double points, ThemeColor color, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_color(color)
{
    setCursor(Qt::ArrowCursor);
}

QSize SymbolButton::sizeHint() const
{
    // Two pixels of margin on each side of the glyph.
    const int side = Symbols::pixelSize(m_points) + 4;
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int side = Symbols::pixelSize(m_points);
    QRectF glyph(0, 0, side, side);
    glyph.moveCenter(QRectF(rect()).center());
    QColor color = m_color.resolve(this);
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    Symbols::paint(&painter, glyph, m_symbol, color);
}
