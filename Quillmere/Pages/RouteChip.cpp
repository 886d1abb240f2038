#include "RouteChip.h"

#include "PageTexts.h"
#include "PlainText.h"
#include "Symbols.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double horizontalPadding = 8;
constexpr double verticalPadding = 3;
constexpr double gap = 5;
constexpr double symbolPoints = 8.5;
} // namespace

RouteChip::RouteChip(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QFont RouteChip::nameFont(bool on)
{
    return Theme::systemFont(11.5, on ? QFont::Medium : QFont::Normal);
}

void RouteChip::setLine(const QString &name, bool on)
{
    if (name == m_name && on == m_on && !toolTip().isEmpty())
        return;
    const bool resized = name != m_name || on != m_on;
    m_name = name;
    m_on = on;
    setToolTip(PlainText::tooltip(on ? PageTexts::takeOff(name) : PageTexts::putOn(name)));
    setAccessibleName(PageTexts::chipAccessible(name, on));
    if (resized || !m_size.isValid()) {
        m_size = measure();
        updateGeometry();
    }
    update();
}

QSize RouteChip::sizeHint() const
{
    return m_size.isValid() ? m_size : measure();
}

QSize RouteChip::measure() const
{
    const QFontMetricsF metrics(nameFont(m_on));
    const double symbol = Symbols::pixelSize(symbolPoints);
    const double width = horizontalPadding * 2 + symbol + gap + metrics.horizontalAdvance(m_name);
    const double height = verticalPadding * 2 + std::max(metrics.height(), symbol);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void RouteChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, Theme::Radius::tag, Theme::Radius::tag);
    if (m_on)
        painter.fillPath(shape, Theme::panel.resolve(appearance));
    QPen border(m_on ? Theme::ruleStrong.resolve(appearance) : Theme::rule.resolve(appearance), 1.0);
    if (!m_on)
        border.setDashPattern({2, 2});
    painter.setPen(border);
    painter.drawPath(shape);

    const int symbol = Symbols::pixelSize(symbolPoints);
    const QColor symbolColor = (m_on ? Theme::blue : Theme::ink3).resolve(appearance);
    const QRectF symbolRect(horizontalPadding, (height() - symbol) / 2.0, symbol, symbol);
    Symbols::paint(&painter, symbolRect, m_on ? QStringLiteral("checkmark") : QStringLiteral("plus"), symbolColor);

    painter.setFont(nameFont(m_on));
    painter.setPen((m_on ? Theme::ink : Theme::ink3).resolve(appearance));
    const QRectF textRect(symbolRect.right() + gap, 0, width() - symbolRect.right() - gap - horizontalPadding + 1, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_name);
}
