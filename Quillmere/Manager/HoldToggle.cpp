/*
 * Draws a fixed 24 by 22 toggle tile whose fill, border and glyph colour follow the on, hover and
 * focus state, and plays a 360 ms animation that scales the glyph when setOn() changes the state.
 * setOn() and the enter and leave handlers change state and call update(). paintEvent() then draws
 * through drawLook(): directly while the animation runs, and otherwise through PaintCache::paint
 * with a key built from the state. describe() keeps the tooltip and accessible description matched
 * to m_on.
 */
#include "HoldToggle.h"

#include <FocusRing.h>
#include <Motion.h>
#include <PaintCache.h>
#include <Symbols.h>
#include <Theme.h>

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Tile size in pixels. The constructor, sizeHint() and drawLook() all use these, and the int casts
// give 24 by 22.
constexpr double Width = 24;
constexpr double Height = 22;
// Passed to Symbols::pixelSize to size the glyph before any bounce scaling.
constexpr double GlyphPoints = 10.5;
const QString Glyph = QStringLiteral("arrow.triangle.2.circlepath");

} // namespace

HoldToggle::HoldToggle(bool on, QWidget *parent)
    : QAbstractButton(parent)
    , m_on(on)
    , m_bounce(new QVariantAnimation(this))
{
    // A fixed size keeps layouts from stretching the widget past the 24 by 22 rectangle that
    // drawLook() and the cache paint.
    setFixedSize(int(Width), int(Height));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Keep connected"));
    // The animation runs from 0 to 1 over 360 ms, and drawLook() turns that value into a scale
    // factor.
    m_bounce->setStartValue(0.0);
    m_bounce->setEndValue(1.0);
    m_bounce->setDuration(360);
    // Each animation frame asks for a repaint; without this the glyph would not visibly bounce.
    connect(m_bounce, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Sets the tooltip and description for the starting state, since setOn() skips them when the
    // value is unchanged.
    describe();
}

QString HoldToggle::helpText(bool on)
{
    return on ? QStringLiteral("Keep connected is on: Quillmere reconnects this line after drops, sleep and network changes")
              : QStringLiteral("Keep connected is off: click to have Quillmere reconnect this line automatically");
}

void HoldToggle::describe()
{
    setToolTip(helpText(m_on));
    setAccessibleDescription(m_on ? QStringLiteral("On") : QStringLiteral("Off"));
}

void HoldToggle::setOn(bool on)
{
    // A repeated value returns early: no description update, no bounce and no repaint.
    if (on == m_on)
        return;
    m_on = on;
    describe();
    // Bounces only when Motion::reduceMotion() is false and the tile is visible; otherwise the new
    // state is simply repainted.
    if (!Motion::reduceMotion() && isVisible())
        m_bounce->start();
    update();
}

QSize HoldToggle::sizeHint() const
{
    return QSize(int(Width), int(Height));
}

void HoldToggle::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void HoldToggle::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void HoldToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance appearance = Theme::appearance(this);
    const bool focused = hasFocus();
    // While bouncing, the glyph size changes every frame and the cache key does not carry it, so
    // the tile is drawn directly.
    if (m_bounce->state() == QAbstractAnimation::Running) {
        drawLook(&painter, appearance, focused);
        return;
    }
    // The key encodes every input drawLook() reads apart from the bounce. For example, on, not
    // hovered and focused gives "hold:1:0:1:" followed by int(appearance).
    const QString key = QStringLiteral("hold:%1:%2:%3:%4").arg(int(m_on)).arg(int(m_hover)).arg(int(focused)).arg(int(appearance));
    PaintCache::paint(&painter, QPointF(0, 0), QSizeF(Width, Height), key,
                      [&](QPainter *p) { drawLook(p, appearance, focused); });
}

void HoldToggle::drawLook(QPainter *painter, Appearance appearance, bool focused) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, Width, Height);
    const double radius = Theme::Radius::control;
    painter->setPen(Qt::NoPen);
    // On takes precedence over hover: a hovered tile that is on keeps the blue tint, and only an
    // off tile shows the wash.
    if (m_on)
        painter->setBrush(Theme::blue.opacity(0.1).resolve(appearance));
    else if (m_hover)
        painter->setBrush(Theme::wash.resolve(appearance));
    else
        painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(tile, radius, radius);

    QPen border(m_on ? Theme::blue.opacity(0.35).resolve(appearance) : Theme::rule.resolve(appearance), 1.0,
                Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Off draws the border as a 2-pixel dash and 2-pixel gap; on keeps it solid.
    if (!m_on)
        border.setDashPattern({2, 2});
    painter->setPen(border);
    painter->setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen inside the tile, and the radius shrinks by the
    // same 0.5 so the border follows the fill's corners.
    painter->drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    // sin(π·t) is 0 at t = 0 and t = 1 and peaks at t = 0.5, so the scale goes 1.0 → 1.25 → 1.0.
    // At t = 0.25 it is about 1.18.
    const double bounce = m_bounce->state() == QAbstractAnimation::Running
        ? 1.0 + 0.25 * std::sin(M_PI * m_bounce->currentValue().toDouble())
        : 1.0;
    const double glyph = Symbols::pixelSize(GlyphPoints) * bounce;
    // A square of the scaled glyph size centred on the tile, so the bounce grows outward evenly.
    const QRectF glyphRect(tile.center().x() - glyph / 2, tile.center().y() - glyph / 2, glyph, glyph);
    Symbols::paint(painter, glyphRect, Glyph, (m_on ? Theme::blue : Theme::ink3).resolve(appearance));
    // The focus ring is painted last so it lies over the fill, border and glyph.
    if (focused)
        FocusRing::paint(painter, tile, radius, appearance);
}
