/*
 * Paints a fixed 24 × 22 outlined symbol button: a wash under the pointer, a blue stroke and glyph
 * when prominent, and a focus ring when focused. paintEvent builds a key from every state drawLook
 * reads and passes drawLook to PaintCache as the painter of that look. Enter and leave events flip
 * the hover flag and repaint.
 */
#include "LineActionButton.h"

#include "FocusRing.h"
#include "PaintCache.h"
#include "PlainText.h"
#include "Symbols.h"
#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int buttonWidth = 24;
constexpr int buttonHeight = 22;
constexpr double glyphPoints = 10.5;
} // namespace

LineActionButton::LineActionButton(const QString &symbol, const QString &help, bool prominent, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_prominent(prominent)
{
    // Fixed size so layouts never stretch it; sizeHint returns the same size.
    setFixedSize(buttonWidth, buttonHeight);
    // Tab reaches it from the keyboard, but a click does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
    setHelp(help);
}

void LineActionButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void LineActionButton::setHelp(const QString &help)
{
    m_help = help;
    setToolTip(PlainText::tooltip(help));
    setAccessibleName(help);
}

void LineActionButton::setProminent(bool prominent)
{
    m_prominent = prominent;
    update();
}

QSize LineActionButton::sizeHint() const
{
    return QSize(buttonWidth, buttonHeight);
}

void LineActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance appearance = Theme::appearance(this);
    const bool focused = hasFocus();
    // The key names every input drawLook reads (symbol, prominence, hover, focus, appearance);
    // anything new that changes the look must be added here, or two different looks would share
    // one key.
    const QString key = QStringLiteral("line-action:%1:%2:%3:%4:%5")
                            .arg(m_symbol)
                            .arg(int(m_prominent))
                            .arg(int(m_hover))
                            .arg(int(focused))
                            .arg(int(appearance));
    PaintCache::paint(&painter, QPointF(0, 0), QSizeF(buttonWidth, buttonHeight), key, [&](QPainter *p) {
        drawLook(p, appearance, focused);
    });
}

void LineActionButton::drawLook(QPainter *painter, Appearance appearance, bool focused) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, buttonWidth, buttonHeight);
    const double radius = Theme::Radius::control;

    if (m_hover) {
        QPainterPath fill;
        fill.addRoundedRect(bounds, radius, radius);
        painter->fillPath(fill, Theme::wash.resolve(appearance));
    }

    // A prominent button is outlined in blue at 55% opacity, others in the strong rule colour.
    const ThemeColor stroke = m_prominent ? Theme::blue.opacity(0.55) : Theme::ruleStrong;
    QPainterPath border;
    // Inset by half a point so the 1-point stroke falls inside the bounds; the radius shrinks by
    // the same half so the corner stays concentric with the wash.
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter->setPen(QPen(stroke.resolve(appearance), 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(border);

    const int glyph = Symbols::pixelSize(glyphPoints);
    // Centres a glyph-sized square: a 14-pixel glyph would span x 5 to 19 and y 4 to 18.
    const QRectF glyphRect(bounds.center().x() - glyph / 2.0, bounds.center().y() - glyph / 2.0, glyph, glyph);
    Symbols::paint(painter, glyphRect, m_symbol, (m_prominent ? Theme::blue : Theme::ink2).resolve(appearance));

    // Drawn last so the ring lies over the border and the glyph.
    if (focused)
        FocusRing::paint(painter, bounds, radius, appearance);
}

void LineActionButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    // The base handler still runs after the flag is set, so QAbstractButton keeps its own hover
    // handling.
    QAbstractButton::enterEvent(event);
}

void LineActionButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
