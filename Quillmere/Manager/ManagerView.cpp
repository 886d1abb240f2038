/*
 * Lays out the manager window's content in one row: the sidebar at its own width, and the page
 * host taking the rest with stretch 1. The toast overlay is built on the page host, anchored to
 * its top edge with a 12 offset.
 */
#include "ManagerView.h"

#include "ManagerSidebar.h"
#include "PageHost.h"

#include <ToastOverlay.h>

#include <QHBoxLayout>

ManagerView::ManagerView(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_sidebar(new ManagerSidebar(store, this))
    , m_pages(new PageHost(store, this))
    , m_toasts(new ToastOverlay(m_pages, store, ToastOverlay::Edge::top, 12))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_pages, 1);
}
