#include "PageScrollArea.h"

#include <ScrollToFocus.h>

PageScrollArea::PageScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Tab goes to the controls on the page, and the page follows them; a stop on the
    // scroller itself would show nothing.
    setFocusPolicy(Qt::NoFocus);
    ScrollToFocus::follow(this);
}

void PageScrollArea::setContent(QWidget *content)
{
    setWidget(content);
    // setWidget() gives the content a background; the page's paper should show instead.
    content->setAutoFillBackground(false);
}
