/*
 * Sizes and paints push buttons from one label measure: labelSize adds symbol, gap and
 * mnemonic-free text width, sizeFromContents adds the padding, and paintLabel centres the same
 * measure in the button, so the drawn label fits the size given to layouts. polish attaches a
 * ButtonFeel to each button and unpolish removes it. drawControl hands each push button, with its
 * feel, to the subclass's paintButton inside a saved painter state. Everything that is not a push
 * button goes to the wrapped style.
 */
#include "ButtonStyleBase.h"

#include "FocusRing.h"
#include "LabelSwap.h"
#include "Symbols.h"
#include "Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

namespace {
// Points between the symbol and the text, counted only when there is text.
constexpr double iconGap = 5;

// The text as drawn: "&&" shows one ampersand, a single one marks the shortcut letter.
QString withoutMnemonics(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    // For example, "Save && Quit" becomes "Save & Quit" and "&Open" becomes "Open"; a lone
    // trailing ampersand is kept because nothing follows it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown += text.at(i);
    }
    return shown;
}
} // namespace

ButtonStyleBase::ButtonStyleBase(bool compact, const Metrics &metrics, const ButtonFeel::Animations &animations)
    : m_compact(compact)
    , m_metrics(metrics)
    , m_animations(animations)
{
}

QFont ButtonStyleBase::labelFont() const
{
    return Theme::systemFont(m_metrics.fontSize, m_metrics.weight);
}

QMarginsF ButtonStyleBase::padding() const
{
    return QMarginsF(m_metrics.horizontalPadding, m_metrics.verticalPadding, m_metrics.horizontalPadding,
                     m_metrics.verticalPadding);
}

QSizeF ButtonStyleBase::labelSize(const QString &text, bool hasIcon) const
{
    const QFontMetricsF metrics(labelFont());
    const QString shown = withoutMnemonics(text);
    double width = metrics.horizontalAdvance(shown);
    double height = metrics.height();
    if (hasIcon) {
        const int icon = Symbols::pixelSize(m_metrics.fontSize);
        // A symbol-only button is just the symbol's width, with no gap.
        width += icon + (shown.isEmpty() ? 0 : iconGap);
        height = qMax(height, double(icon));
    }
    return QSizeF(width, height);
}

void ButtonStyleBase::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        ButtonFeel::attach(button, m_animations);
    }
}

void ButtonStyleBase::unpolish(QWidget *widget)
{
    ButtonFeel::detach(widget);
    QProxyStyle::unpolish(widget);
}

QSize ButtonStyleBase::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                        const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (type != CT_PushButton || !button) {
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    const QSizeF label = labelSize(button->text, !button->icon.isNull());
    const QMarginsF pad = padding();
    // Rounded up so the label never loses a fraction of a pixel: a label 40.3 wide with 12 of
    // padding on each side asks for 65.
    return QSize(int(std::ceil(label.width() + pad.left() + pad.right())),
                 int(std::ceil(label.height() + pad.top() + pad.bottom())));
}

void ButtonStyleBase::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The save and restore keep the render hints, and whatever paintButton changes, from reaching
    // the wrapped style's later drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    paintButton(painter, button, widget, ButtonFeel::find(widget));
    painter->restore();
}

void ButtonStyleBase::paintLabel(QPainter *painter, const QStyleOptionButton *option, const QRectF &rect,
                                 const QColor &color) const
{
    // The label swap is looked up on the widget the option was made for.
    const LabelSwap *swap = LabelSwap::find(qobject_cast<const QWidget *>(option->styleObject));
    if (!swap || !swap->isRunning()) {
        paintLabel(painter, option, option->text, option->icon, 1.0, rect, color);
        return;
    }
    // The old label gives way to the new one.
    const double progress = swap->progress();
    const double opacity = painter->opacity();
    painter->setOpacity(opacity * qBound(0.0, 1.0 - progress, 1.0));
    paintLabel(painter, option, swap->previousText(), swap->previousIcon(), swap->scales() ? 1.0 - progress : 1.0,
               rect, color);
    painter->setOpacity(opacity * qBound(0.0, progress, 1.0));
    paintLabel(painter, option, option->text, option->icon, swap->scales() ? progress : 1.0, rect, color);
    // Puts back the opacity the caller set.
    painter->setOpacity(opacity);
}

void ButtonStyleBase::paintLabel(QPainter *painter, const QStyleOptionButton *option, const QString &text,
                                 const QIcon &icon, double iconScale, const QRectF &rect, const QColor &color) const
{
    const QFont font = labelFont();
    const QSizeF size = labelSize(text, !icon.isNull());
    // The whole label, symbol and text together, is centred; the text then starts where the symbol
    // and gap end.
    double x = rect.center().x() - size.width() / 2;
    if (!icon.isNull()) {
        const int side = Symbols::pixelSize(m_metrics.fontSize);
        // Tinted at the device's pixel ratio so the symbol stays sharp on dense screens.
        const QPixmap glyph = Symbols::tinted(icon, side, color, painter->device()->devicePixelRatioF());
        const QPointF topLeft(x, rect.center().y() - side / 2.0);
        if (iconScale == 1.0) {
            painter->drawPixmap(topLeft, glyph);
        } else {
            // Scaled about the symbol's centre.
            painter->save();
            painter->translate(topLeft + QPointF(side / 2.0, side / 2.0));
            // Clamped so that a progress past 1 never gives a negative, mirrored scale.
            painter->scale(qMax(0.0, iconScale), qMax(0.0, iconScale));
            painter->drawPixmap(QPointF(-side / 2.0, -side / 2.0), glyph);
            painter->restore();
        }
        x += side + iconGap;
    }
    painter->setFont(font);
    painter->setPen(color);
    const QRectF textRect(x, rect.top(), rect.right() - x, rect.height());
    // Asked through proxy() so that a style wrapping this one decides whether shortcut letters are
    // underlined.
    const int mnemonic = proxy()->styleHint(SH_UnderlineShortcut, option) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic, text);
}

void ButtonStyleBase::paintFocus(QPainter *painter, const QStyleOptionButton *option, const QRectF &rect,
                                 const QColor &color)
{
    // Whenever the button has the focus, as every other control shows it: a sheet that opens
    // with the focus on its button (the guide's way forward) has had no Tab yet, and Return or
    // Space already act on that button.
    if (!(option->state & State_HasFocus)) {
        return;
    }
    FocusRing::paint(painter, rect, Theme::Radius::control, color);
}
