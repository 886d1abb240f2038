/*
 * Paints a strip one pixel high that stretches across, filled at each paint with the theme's rule
 * colour resolved for this widget.
 */
#include "Hairline.h"

#include "Theme.h"

#include <QPainter>

Hairline::Hairline(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::rule.resolve(this));
}
