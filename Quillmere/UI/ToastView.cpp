/*
 * Paints a toast as a rounded card: a layered shadow, panel fill with a strong rule border, a
 * blue-to-sky bar along the bottom, the tinted symbol and up to two lines of text. The widget
 * extends past the card by shadowMargins on every side; cardRect is the card inside it and the
 * only part that takes clicks. The card's size follows the maximum card width the overlay sets.
 * The presence the overlay sets scales the opacity of everything painted, and a one-shot animation
 * pulses the symbol the first time the card is shown.
 */
#include "ToastView.h"

#include "Motion.h"
#include "Symbols.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr double SymbolPoints = 13;
constexpr double Gap = 8;
constexpr double PadX = 14;
constexpr double PadY = 9;
constexpr double Radius = 8;

} // namespace

ToastView::ToastView(const Toast &toast, QWidget *parent)
    : QWidget(parent)
    , m_toast(toast)
    , m_bounce(new QVariantAnimation(this))
{
    // Unpainted pixels in the shadow margins stay transparent over the host.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(toast.text);
    setCursor(Qt::PointingHandCursor);
    m_bounce->setStartValue(0.0);
    m_bounce->setEndValue(1.0);
    // 360 ms for the symbol's single pulse.
    m_bounce->setDuration(360);
    // Every frame repaints; paintEvent reads the animation's current value.
    connect(m_bounce, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Sized at once, so the overlay can place the card before any layout pass.
    resize(sizeHint());
}

void ToastView::setMaximumCardWidth(double width)
{
    // Placement calls this on every move, so an unchanged width skips the resize.
    if (qFuzzyCompare(width, m_maxCardWidth))
        return;
    m_maxCardWidth = width;
    resize(sizeHint());
    update();
}

void ToastView::setPresence(double presence)
{
    if (presence == m_presence)
        return;
    m_presence = presence;
    update();
}

QColor ToastView::tintColor(ToastTint tint, Appearance appearance)
{
    switch (tint) {
    case ToastTint::blue:
        return Theme::blue.resolve(appearance);
    case ToastTint::ink2:
        return Theme::ink2.resolve(appearance);
    }
    // Reached only for a value outside the enumerators; it falls back to blue.
    return Theme::blue.resolve(appearance);
}

QMargins ToastView::shadowMargins()
{
    // The bottom margin is the largest because the shadow is drawn 4 points down and spreads up to
    // 5 points each way, reaching 9 below the card.
    return QMargins(12, 8, 12, 16);
}

QStringList ToastView::layoutLines(double textWidth) const
{
    const QFont font = Theme::Typo::bodyStrong();
    QTextLayout layout(m_toast.text, font);
    QTextOption option;
    // Words too long for the width are broken anywhere instead of overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        // At most two lines: the second gathers everything left, with runs of whitespace
        // collapsed, elided at the right.
        if (lines.size() == 1) {
            // The second line takes the rest of the text, cut at its end.
            const QString rest = m_toast.text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, textWidth));
            break;
        }
        // Trimming drops the space where the line broke, so it does not count towards the width.
        lines.append(m_toast.text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList ToastView::shownLines() const
{
    const double symbolWidth = Symbols::pixelSize(SymbolPoints);
    // For example, a 368-pixel card leaves 368 − 28 − 8, less the symbol width, for text, but
    // never under 40.
    const double textWidth = qMax(40.0, m_maxCardWidth - 2 * PadX - symbolWidth - Gap);
    return layoutLines(textWidth);
}

QSizeF ToastView::cardSize() const
{
    const QFontMetricsF metrics(Theme::Typo::bodyStrong());
    const double symbolWidth = Symbols::pixelSize(SymbolPoints);
    const QStringList lines = shownLines();
    double textWidth = 0;
    for (const QString &line : lines)
        textWidth = qMax(textWidth, metrics.horizontalAdvance(line));
    // Empty text still reserves one line.
    const double textHeight = metrics.height() * qMax<qsizetype>(1, lines.size());
    const double width = std::ceil(2 * PadX + symbolWidth + Gap + textWidth);
    // The height fits the taller of the text block and the symbol, plus the vertical padding.
    const double height = std::ceil(2 * PadY + qMax(textHeight, symbolWidth));
    // The width is capped at the maximum, even when text widths and padding round above it.
    return {qMin(width, m_maxCardWidth), height};
}

QRectF ToastView::cardRect() const
{
    const QMargins margins = shadowMargins();
    return QRectF(QPointF(margins.left(), margins.top()), cardSize());
}

QSize ToastView::sizeHint() const
{
    const QSizeF card = cardSize();
    const QMargins margins = shadowMargins();
    // Both sizes are whole numbers already, because cardSize rounds up.
    return QSize(int(card.width()) + margins.left() + margins.right(),
                 int(card.height()) + margins.top() + margins.bottom());
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Presence scales the opacity of everything below, so entering and leaving cards fade as they
    // move.
    painter.setOpacity(m_presence);
    const Appearance appearance = Theme::appearance(this);
    const QRectF card = cardRect();

    // Shadow: black at 12 %, blurred about 10 points, 4 points down.
    painter.setPen(Qt::NoPen);
    constexpr int layers = 8;
    // Layers run from widest and faintest to narrowest and strongest. Spread runs from 10 down to
    // 1.25, and alpha from 0.003 up to 0.024, so the overlap darkens towards the card.
    for (int i = layers; i >= 1; --i) {
        const double spread = 10.0 * i / layers;
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.12 / layers * 1.6 * (1.0 - double(i - 1) / layers));
        painter.setBrush(shade);
        painter.drawRoundedRect(card.translated(0, 4).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                Radius + spread / 2, Radius + spread / 2);
    }

    painter.setBrush(Theme::panel.resolve(appearance));
    painter.drawRoundedRect(card, Radius, Radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::ruleStrong.resolve(appearance), 1.0));
    // Inset by half a pixel so the 1-pixel border falls on whole pixels inside the card.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Radius - 0.5, Radius - 0.5);

    // A 1.5-pixel bar along the card's bottom edge, 10 pixels in from each side.
    const QRectF bar(card.left() + 10, card.bottom() - 1.5, card.width() - 20, 1.5);
    painter.fillRect(bar, Theme::live(bar.topLeft(), bar.topRight(), appearance));

    const double symbolSize = Symbols::pixelSize(SymbolPoints);
    // sin(π·v) rises from 0 to 1 at the midpoint and back, so the symbol swells to 1.22 times its
    // size and returns.
    const double bounce = m_bounce->state() == QAbstractAnimation::Running
        ? 1.0 + 0.22 * std::sin(M_PI * m_bounce->currentValue().toDouble())
        : 1.0;
    const QPointF symbolCentre(card.left() + PadX + symbolSize / 2, card.center().y());
    const double shown = symbolSize * bounce;
    Symbols::paint(&painter, QRectF(symbolCentre.x() - shown / 2, symbolCentre.y() - shown / 2, shown, shown),
                   m_toast.symbol, tintColor(m_toast.tint, appearance));

    const QFont font = Theme::Typo::bodyStrong();
    painter.setFont(font);
    painter.setPen(Theme::ink.resolve(appearance));
    const QFontMetricsF metrics(font);
    const QStringList lines = shownLines();
    const double left = card.left() + PadX + symbolSize + Gap;
    // The block is centred on the card: centre 25 with two 18-pixel lines starts at 7.
    double top = card.center().y() - metrics.height() * lines.size() / 2;
    for (const QString &line : lines) {
        painter.drawText(QRectF(left, top, card.right() - PadX - left + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += metrics.height();
    }
}

void ToastView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The pulse plays on the first show only; the flag is set even under reduce motion, so a later
    // show never pulses.
    if (!m_bounced) {
        m_bounced = true;
        if (!Motion::reduceMotion())
            m_bounce->start();
    }
}

void ToastView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release inside the card counts; the shadow margins ignore clicks.
    if (event->button() == Qt::LeftButton && cardRect().contains(event->position()))
        Q_EMIT clicked();
}
