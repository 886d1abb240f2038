/*
 * Builds the sidebar: one SidebarRow per page in ManagerPages::allCases(), kept in m_rows by page,
 * then a stretch and the signal strip at the foot. Clicking a row only sets the store's page.
 * refresh(), run on construction and on every ShareStore::changed, selects the row for the store's
 * page and puts the attention count on the Lines row only. paintEvent() fills the well colour and
 * draws a 1-pixel rule along the right edge.
 */
#include "ManagerSidebar.h"

#include "ManagerPages.h"
#include "SidebarRow.h"

#include <DemoAnchors.h>
#include <ShareStore.h>
#include <SignalStrip.h>
#include <Theme.h>

#include <QPainter>
#include <QVBoxLayout>

ManagerSidebar::ManagerSidebar(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_strip(new SignalStrip(store, this))
{
    setMinimumWidth(180);
    setMaximumWidth(240);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 10);
    layout->setSpacing(2);
    for (ManagerPage page : ManagerPages::allCases()) {
        auto *row = new SidebarRow(page, this);
        demoAnchor(row, ManagerPages::anchor(page));
        connect(row, &SidebarRow::clicked, this, [this, page] { m_store.setPage(page); });
        m_rows.insert(page, row);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    layout->addSpacing(10);
    layout->addWidget(m_strip);
    connect(&store, &ShareStore::changed, this, &ManagerSidebar::refresh);
    refresh();
}

QSize ManagerSidebar::sizeHint() const
{
    // 196 lies within the 180 to 240 width limits set in the constructor; the height comes from
    // the layout.
    return QSize(196, QWidget::sizeHint().height());
}

void ManagerSidebar::refresh()
{
    const ManagerPage page = m_store.page();
    const int attention = m_store.attentionCount();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        it.value()->setSelected(it.key() == page);
        // Every row other than Lines gets a badge of 0.
        it.value()->setBadge(it.key() == ManagerPage::shares ? attention : 0);
    }
}

void ManagerSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance appearance = Theme::appearance(this);
    painter.fillRect(rect(), Theme::well.resolve(appearance));
    // A 1-pixel column at x = width() − 1 separates the sidebar from the page host.
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), Theme::rule.resolve(appearance));
}
