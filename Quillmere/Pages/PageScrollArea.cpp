#include "PageScrollArea.h"

PageScrollArea::PageScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void PageScrollArea::setContent(QWidget *content)
{
    setWidget(content);
    // setWidget() gives the content a background; the page's paper should show instead.
    content->setAutoFillBackground(false);
}
