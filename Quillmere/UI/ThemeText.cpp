/*
 * Shows plain text painted with a ThemeColor that is resolved on every paint. Without word wrap
 * the text is split at "\n", each line is elided to the widget's width, and the lines are drawn as
 * one vertically aligned block. With word wrap the whole string goes to QPainter, and the widget
 * reports height-for-width so layouts give it the height the width needs. Setters that change size
 * call updateGeometry; those that only change appearance call update.
 */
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
    // The accessible name carries the full text, even while the painted lines are elided.
    setAccessibleName(text);
    // The height is fixed to the hint; setWordWrap adds height-for-width on top of this policy.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ThemeText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // Line count and widths feed sizeHint, so the layout must ask again.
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
    // Layouts consult heightForWidth only when the policy says so; this keeps the policy in step
    // with hasHeightForWidth.
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

void ThemeText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QStringList ThemeText::shownLines() const
{
    QStringList lines = m_text.split(QLatin1Char('\n'));
    // Elision uses the current width. Under ElideNone the lines stay whole and are clipped when
    // painted.
    if (m_elide != Qt::ElideNone) {
        const QFontMetricsF metrics(font());
        for (QString &line : lines)
            line = metrics.elidedText(line, m_elide, width());
    }
    return lines;
}

QString ThemeText::shownText() const
{
    // Wrapped text is returned whole: wrapping shows every word, so there is nothing to shorten.
    if (m_wrap)
        return m_text;
    return shownLines().join(QLatin1Char('\n'));
}

QSize ThemeText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    if (m_wrap) {
        // Wrapped text asks for a 320-pixel column and the height that width needs.
        const int width = 320;
        return QSize(width, heightForWidth(width));
    }
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return QSize(int(std::ceil(widest)), int(std::ceil(metrics.height() * lines.size())));
}

QSize ThemeText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    if (m_wrap)
        return QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))), int(std::ceil(metrics.height())));
    if (m_elide != Qt::ElideNone)
        return QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))), sizeHint().height());
    return sizeHint();
}

int ThemeText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    // A 1e6-pixel-tall box leaves the height unbounded, so only the width decides where lines
    // break.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), int(m_alignment) | Qt::TextWordWrap, m_text);
    return int(std::ceil(bounds.height()));
}

void ThemeText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.resolve(this));
    if (m_wrap) {
        painter.drawText(rect(), int(m_alignment) | Qt::TextWordWrap, m_text);
        return;
    }
    // Each line in a box of its own height; the block of lines sits where the alignment says.
    const QStringList lines = shownLines();
    const double lineHeight = QFontMetricsF(font()).height();
    const double block = lineHeight * lines.size();
    double top = 0;
    // The top stays 0 unless the alignment is bottom or vcenter. For example, a 40-pixel widget
    // with two 16-pixel lines gives a block of 32: top 8 at the bottom, 4 centred.
    if (m_alignment & Qt::AlignBottom)
        top = height() - block;
    else if (m_alignment & Qt::AlignVCenter)
        top = (height() - block) / 2;
    // The block already carries the vertical alignment, so each line is centred in its own box;
    // TextSingleLine stops any further breaks.
    const int flags = int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine;
    for (const QString &line : lines) {
        painter.drawText(QRectF(0, top, width(), lineHeight), flags, line);
        top += lineHeight;
    }
}

void ThemeText::changeEvent(QEvent *event)
{
    // A new font changes every metric the size hints use.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
