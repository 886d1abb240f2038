/*
 * A one-pixel rule: fixed thickness across its axis, expanding along it, and filled with the
 * theme's rule colour each time it is painted.
 */
#include "Hairline.h"

#include "Theme.h"

#include <QPainter>

Hairline::Hairline(QWidget *parent)
    : Hairline(Qt::Horizontal, parent)
{
}

Hairline::Hairline(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Hairline::paintEvent(QPaintEvent *)
{
    // Resolved at every paint, so it follows the widget's current appearance.
    QPainter(this).fillRect(rect(), Theme::rule.resolve(this));
}
