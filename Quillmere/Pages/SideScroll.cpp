/*
 * A strip that scrolls only sideways and keeps its height fixed to its content, adding the scroll
 * bar's height only while the content is wider than the strip. m_scrolling holds that state:
 * resizes and the content's layout requests recompute it, then updateGeometry lets the parent
 * layout take the new height.
 */
#include "SideScroll.h"

#include <QEvent>
#include <QScrollBar>

SideScroll::SideScroll(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // The chips inside are the Tab stops; the strip follows them.
    setFocusPolicy(Qt::NoFocus);
    setWidget(content);
    content->setAutoFillBackground(false);
    // A child asking for a new size posts its request to its parent, the viewport.
    viewport()->installEventFilter(this);
}

bool SideScroll::isScrolling() const
{
    return m_scrolling;
}

QSize SideScroll::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    // For content hinting 200 by 30 in a strip 150 wide, scrolling is on and the hint is 30 plus
    // the bar's height.
    const int bar = m_scrolling ? horizontalScrollBar()->sizeHint().height() : 0;
    return QSize(content.width(), content.height() + bar);
}

QSize SideScroll::minimumSizeHint() const
{
    // Width 0 lets layouts shrink the strip below its content, which then scrolls.
    return QSize(0, sizeHint().height());
}

void SideScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const bool scrolling = widget() && widget()->sizeHint().width() > width();
    if (scrolling != m_scrolling) {
        m_scrolling = scrolling;
        updateGeometry();
    }
}

bool SideScroll::eventFilter(QObject *watched, QEvent *event)
{
    // The content's layout request reaches the viewport; scrolling is recomputed from the new
    // hint, then a fresh request goes to QScrollArea::event so the scroll area lays its widget out
    // again.
    if (watched == viewport() && event->type() == QEvent::LayoutRequest && widget()) {
        m_scrolling = widget()->sizeHint().width() > width();
        updateGeometry();
        QEvent relayout(QEvent::LayoutRequest);
        QScrollArea::event(&relayout);
    }
    return QScrollArea::eventFilter(watched, event);
}
