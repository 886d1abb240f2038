/*
 * A fixed-size widget that paints one symbol, sized from a point size, in a Theme colour it
 * resolves against itself at each paint.
 */
#include "SymbolGlyph.h"

#include "Symbols.h"

#include <QPainter>

SymbolGlyph::SymbolGlyph(const QString &symbol, double points, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color)
{
    const int side = Symbols::pixelSize(points);
    setFixedSize(side, side);
}

void SymbolGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Symbols::paint(&painter, QRectF(rect()), m_symbol, m_color.resolve(this));
}
