#include "RouteChip.h"

#include "FocusRing.h"
#include "MotionValue.h"
#include "PageTexts.h"
#include "PlainText.h"
#include "Symbols.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr double horizontalPadding = 8;
constexpr double verticalPadding = 3;
constexpr double gap = 5;
constexpr double symbolPoints = 8.5;
// A longer name is cut at its end, as the board cuts it; the tooltip carries it whole.
constexpr double nameWidthLimit = 150;
// How small a symbol gets as it leaves, and starts as it comes in.
constexpr double swapScale = 0.3;
} // namespace

RouteChip::RouteChip(QWidget *parent)
    : QAbstractButton(parent)
    , m_swap(new MotionValue(1.0, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The whole chip follows the swap: its fill, border and name change along with the symbol.
    connect(m_swap, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
}

QFont RouteChip::nameFont(bool on)
{
    return Theme::systemFont(11.5, on ? QFont::Medium : QFont::Normal);
}

QString RouteChip::symbolName(bool on)
{
    return on ? QStringLiteral("checkmark") : QStringLiteral("plus");
}

void RouteChip::setLine(const QString &name, bool on)
{
    if (name == m_name && on == m_on && m_hasLine)
        return;
    const bool resized = name != m_name || on != m_on;
    if (on != m_on && m_hasLine)
        swapSymbol(m_on);
    m_hasLine = true;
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

bool RouteChip::isSwappingSymbol() const
{
    return m_swap->isAnimating();
}

// The swap follows the animated change that put the line on or took it off; a change made
// without one, or while the chip is not on screen, swaps at once.
void RouteChip::swapSymbol(bool leaving)
{
    const MotionSpec *animation = isVisible() ? Motion::current() : nullptr;
    if (!animation) {
        m_swap->setTarget(1.0, nullptr);
        return;
    }
    m_leavingOn = leaving;
    m_swapScales = !Motion::reduceMotion();
    m_swap->replay(0.0, 1.0, animation);
}

QSize RouteChip::sizeHint() const
{
    return m_size.isValid() ? m_size : measure();
}

QSize RouteChip::measure() const
{
    const QFontMetricsF metrics(nameFont(m_on));
    const double symbol = Symbols::pixelSize(symbolPoints);
    const double name = std::min(metrics.horizontalAdvance(m_name), nameWidthLimit);
    const double width = horizontalPadding * 2 + symbol + gap + name;
    const double height = verticalPadding * 2 + std::max(metrics.height(), symbol);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void RouteChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    const double progress = m_swap->value();
    if (progress >= 1.0) {
        paintTag(&painter, m_on, appearance);
        paintSymbol(&painter, m_on, 1.0, 1.0, appearance);
        paintName(&painter, m_on, appearance);
    } else {
        paintSwap(&painter, progress, appearance);
    }
    if (hasFocus())
        FocusRing::paint(&painter, QRectF(rect()), Theme::Radius::tag, appearance);
}

void RouteChip::paintSwap(QPainter *painter, double progress, Appearance appearance) const
{
    // Mid-toggle the old look fades out under the new one: the fill, the border and the
    // name (with its weight) cross-fade over the whole swap.
    const double in = std::clamp(progress, 0.0, 1.0);
    painter->setOpacity(1.0 - in);
    paintTag(painter, m_leavingOn, appearance);
    paintName(painter, m_leavingOn, appearance);
    painter->setOpacity(in);
    paintTag(painter, m_on, appearance);
    paintName(painter, m_on, appearance);
    painter->setOpacity(1.0);

    if (m_swapScales) {
        // The old symbol shrinks and fades over the first half, the new one grows in over the second.
        const double out = std::clamp(progress * 2, 0.0, 1.0);
        const double grow = std::max(progress * 2 - 1, 0.0);
        paintSymbol(painter, m_leavingOn, 1.0 - (1.0 - swapScale) * out, 1.0 - out, appearance);
        paintSymbol(painter, m_on, swapScale + (1.0 - swapScale) * grow, std::min(grow, 1.0), appearance);
    } else {
        paintSymbol(painter, m_leavingOn, 1.0, 1.0 - progress, appearance);
        paintSymbol(painter, m_on, 1.0, progress, appearance);
    }
}

// The tag behind the symbol and name: a panel fill and a solid border on the route, a
// dashed border alone off it.
void RouteChip::paintTag(QPainter *painter, bool on, Appearance appearance) const
{
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, Theme::Radius::tag, Theme::Radius::tag);
    if (on)
        painter->fillPath(shape, Theme::panel.resolve(appearance));
    QPen border(on ? Theme::ruleStrong.resolve(appearance) : Theme::rule.resolve(appearance), 1.0);
    if (!on)
        border.setDashPattern({2, 2});
    painter->setPen(border);
    painter->drawPath(shape);
}

void RouteChip::paintName(QPainter *painter, bool on, Appearance appearance) const
{
    painter->setFont(nameFont(on));
    painter->setPen((on ? Theme::ink : Theme::ink3).resolve(appearance));
    const double textLeft = symbolRect().right() + gap;
    const QRectF textRect(textLeft, 0, width() - textLeft - horizontalPadding + 1, height());
    const QFontMetricsF metrics(painter->font());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(m_name, Qt::ElideRight, textRect.width()));
}

QRectF RouteChip::symbolRect() const
{
    const int symbol = Symbols::pixelSize(symbolPoints);
    return QRectF(horizontalPadding, (height() - symbol) / 2.0, symbol, symbol);
}

void RouteChip::paintSymbol(QPainter *painter, bool on, double scale, double opacity, Appearance appearance) const
{
    if (opacity <= 0.0 || scale <= 0.0)
        return;
    const QRectF rect = symbolRect();
    painter->save();
    painter->setOpacity(opacity);
    if (scale != 1.0) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(rect.center());
        painter->scale(scale, scale);
        painter->translate(-rect.center());
    }
    Symbols::paint(painter, rect, symbolName(on), (on ? Theme::blue : Theme::ink3).resolve(appearance));
    painter->restore();
}
