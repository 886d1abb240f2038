/*
 * A plain-text QLabel whose WindowText colour is set from its Theme colour just before each paint.
 */
#include "InkLabel.h"

InkLabel::InkLabel(const QString &text, const QFont &font, ThemeColor color, QWidget *parent)
    : QLabel(parent)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
}

void InkLabel::setColor(ThemeColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void InkLabel::paintEvent(QPaintEvent *event)
{
    const QColor ink = m_color.resolve(this);
    // The palette is set only when the ink differs, so an unchanged colour does not reset the
    // palette on every paint.
    if (palette().color(QPalette::WindowText) != ink) {
        QPalette inked = palette();
        inked.setColor(QPalette::WindowText, ink);
        setPalette(inked);
    }
    QLabel::paintEvent(event);
}
