/*
 * Sizes and paints a shortcut's keys as a small rounded cap. The width is the text's advance plus
 * 14 points, never less than 26, and the height is the font height plus 6. Painting fills the cap
 * with the panel colour, strokes a 1-point border and centres the keys in the ink colour.
 */
#include "Keycap.h"

#include "Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

Keycap::Keycap(const QString &keys, QWidget *parent)
    : QWidget(parent)
    , m_keys(keys)
{
    setAccessibleName(keys);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont Keycap::font()
{
    return Theme::systemFont(11.5, QFont::Medium, true);
}

QSize Keycap::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // For example, an advance of 40 gives 54 points, while an advance of 8 is raised to the
    // 26-point floor.
    const double width = std::max(26.0, metrics.horizontalAdvance(m_keys) + 14);
    return {int(std::ceil(width)), int(std::ceil(metrics.height() + 6))};
}

void Keycap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath cap;
    cap.addRoundedRect(box, Theme::Radius::tag, Theme::Radius::tag);
    painter.fillPath(cap, Theme::panel.resolve(this));
    QPainterPath border;
    // The half-point inset keeps the 1-point stroke inside the filled cap, and the radius shrinks
    // by the same amount so the two curves stay concentric.
    border.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::tag - 0.5, Theme::Radius::tag - 0.5);
    painter.strokePath(border, QPen(Theme::ruleStrong.resolve(this), 1.0));
    painter.setFont(font());
    painter.setPen(Theme::ink.resolve(this));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_keys);
}
