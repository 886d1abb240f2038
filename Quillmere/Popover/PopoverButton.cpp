/*
 * Paints a centred symbol and/or label in one theme colour, plus a focus ring when it has focus.
 * sizeHint and paintEvent measure the content the same way: the symbol's pixel size, then a 5 px
 * gap only when both a symbol and a label are present, then the label's advance. Without a frame,
 * the hint adds 2×5 px and 2×2 px of focus room; setFrame fixes the size instead. The accessible
 * name is the label, or the help text when there is no label.
 */
#include "PopoverButton.h"

#include "FocusRing.h"
#include "PlainText.h"
#include "Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double SymbolGap = 5;

} // namespace

PopoverButton::PopoverButton(const QString &symbol, const QString &label, const QFont &font, ThemeColor color,
                             QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(color)
{
    setText(label);
    setFont(font);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    if (!label.isEmpty())
        setAccessibleName(label);
}

void PopoverButton::setHelp(const QString &help)
{
    setToolTip(PlainText::tooltip(help));
    if (text().isEmpty())
        setAccessibleName(help);
}

void PopoverButton::setFrame(QSize size)
{
    m_frame = size;
    setFixedSize(size);
}

// Example with a 13 px symbol and a 40.5 px label: width 13 + 5 + 40.5 = 58.5, rounded up to 59,
// then +2 and +10 gives 71.
QSize PopoverButton::sizeHint() const
{
    if (m_frame.isValid())
        return m_frame;
    const QFontMetricsF metrics(font());
    double width = 0;
    if (!m_symbol.isEmpty())
        width += Symbols::pixelSize(font().pointSizeF());
    if (!text().isEmpty())
        width += (width > 0 ? SymbolGap : 0) + metrics.horizontalAdvance(text());
    return QSize(int(std::ceil(width)) + 2 + 2 * focusRoom.width(),
                 int(std::ceil(metrics.height())) + 4 + 2 * focusRoom.height());
}

void PopoverButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color.resolve(this);
    // A disabled button keeps 45% of the colour's alpha; a pressed one keeps 60%.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.45);
    else if (isDown())
        color.setAlphaF(color.alphaF() * 0.6);

    const QFontMetricsF metrics(font());
    const double glyph = m_symbol.isEmpty() ? 0 : Symbols::pixelSize(font().pointSizeF());
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const double total = glyph + textWidth + (glyph > 0 && textWidth > 0 ? SymbolGap : 0);
    // Centres the measured content, so the symbol and label stay together at any fixed frame size.
    double x = (width() - total) / 2;
    if (glyph > 0) {
        Symbols::paint(&painter, QRectF(x, (height() - glyph) / 2, glyph, glyph), m_symbol, color);
        x += glyph + SymbolGap;
    }
    if (textWidth > 0) {
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    if (hasFocus())
        FocusRing::paint(&painter, QRectF(rect()), Theme::Radius::control, Theme::appearance(this));
}
