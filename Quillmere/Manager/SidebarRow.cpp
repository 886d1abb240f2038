/*
 * Paints one sidebar entry as a button at a fixed 28-point height. The symbol sits at the left
 * inset and the title follows it; a count badge, when there is one, is laid out from the right
 * edge and pulls in the title's right limit, and the title is cut with an ellipsis in whatever
 * width is left. Selection is kept in m_selected rather than in the button's checked state, and
 * hover is tracked from enter and leave events. setBadge and setSelected repaint only when their
 * value actually changes.
 */
#include "SidebarRow.h"

#include "ManagerPages.h"

#include <FocusRing.h>
#include <Symbols.h>
#include <Theme.h>

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double Height = 28;
constexpr double Inset = 10;
constexpr double SymbolSize = 15;

QFont badgeFont()
{
    // The badge's count is set in 11-point medium type.
    return Theme::systemFont(11, QFont::Medium, true);
}

} // namespace

SidebarRow::SidebarRow(ManagerPage page, QWidget *parent)
    : QAbstractButton(parent)
    , m_page(page)
{
    setText(ManagerPages::title(page));
    setAccessibleName(ManagerPages::title(page));
    // Selection comes from setSelected, not from clicks toggling a checked state.
    setCheckable(false);
    // The row is reached by Tab but does not take focus from a click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SidebarRow::setBadge(int count)
{
    if (count == m_badge)
        return;
    m_badge = count;
    // Screen readers hear the count; a count of 0 or below clears the description, matching the
    // badge that paintEvent hides.
    setAccessibleDescription(count > 0 ? QString::number(count) : QString());
    update();
}

void SidebarRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize SidebarRow::sizeHint() const
{
    const QFontMetricsF metrics(Theme::Typo::body());
    // The width is both insets plus the symbol, the 8-point gap, the title and 30 more points. For
    // example, a title 50 points wide gives ceil(20 + 15 + 8 + 50 + 30) = 123 by 28.
    return QSize(int(std::ceil(2 * Inset + SymbolSize + 8 + metrics.horizontalAdvance(text()) + 30)), int(Height));
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void SidebarRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    // Inset one point at the top and bottom, so the fills of adjacent rows keep a gap between
    // them.
    const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
    if (m_selected || m_hover) {
        // Selection wins over hover.
        const ThemeColor fill = m_selected ? Theme::rule : Theme::wash;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill.resolve(appearance));
        painter.drawRoundedRect(box, Theme::Radius::control, Theme::Radius::control);
    }
    // The symbol is centred vertically: (28 − 15) / 2 = 6.5 points from the top.
    const QRectF symbolRect(Inset, (height() - SymbolSize) / 2, SymbolSize, SymbolSize);
    const ThemeColor symbolColor = m_selected ? Theme::blue : Theme::ink2;
    Symbols::paint(&painter, symbolRect, ManagerPages::symbol(m_page), symbolColor.resolve(appearance));

    double right = width() - Inset;
    if (m_badge > 0) {
        const QString count = QString::number(m_badge);
        const QFontMetricsF metrics(badgeFont());
        // The badge is at least 18 points wide, otherwise the text plus 10 points of padding; a
        // count 21 points wide gives a 31-point badge.
        const double badgeWidth = qMax(18.0, std::ceil(metrics.horizontalAdvance(count)) + 10);
        // The badge is 16 points high and centred; a radius of 8 rounds its ends fully.
        const QRectF badge(right - badgeWidth, (height() - 16) / 2.0, badgeWidth, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::ruleStrong.resolve(appearance));
        painter.drawRoundedRect(badge, 8, 8);
        painter.setFont(badgeFont());
        painter.setPen(Theme::ink.resolve(appearance));
        painter.drawText(badge, Qt::AlignCenter, count);
        // The title stops 6 points short of the badge.
        right = badge.left() - 6;
    }

    painter.setFont(m_selected ? Theme::Typo::bodyStrong() : Theme::Typo::body());
    painter.setPen(Theme::ink.resolve(appearance));
    const double left = symbolRect.right() + 8;
    // The width is clamped at 0 on a row too narrow for the title.
    const QRectF textRect(left, 0, qMax(0.0, right - left), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(painter.font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    // The selected row already wears the fill a focused one would: the ring tells them apart.
    if (hasFocus())
        FocusRing::paint(&painter, box, Theme::Radius::control, appearance);
}
