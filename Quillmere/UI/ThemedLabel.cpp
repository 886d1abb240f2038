/*
 * Shows plain text in a ThemeColor through QLabel's own painting: each paint resolves the colour
 * for the current appearance and writes it into the label's palette before QLabel draws.
 */
#include "ThemedLabel.h"

ThemedLabel::ThemedLabel(const QString &text, const QFont &font, ThemeColor color, QWidget *parent)
    : QLabel(parent)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
}

void ThemedLabel::setColor(ThemeColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ThemedLabel::paintEvent(QPaintEvent *event)
{
    const QColor resolved = m_color.resolve(this);
    // The palette is replaced only when the resolved colour changed, so repeated paints in the
    // same appearance do not set the palette again.
    if (palette().color(QPalette::WindowText) != resolved) {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, resolved);
        colours.setColor(QPalette::Text, resolved);
        setPalette(colours);
    }
    QLabel::paintEvent(event);
}
