#pragma once

#include <ManagerPage.h>

#include <QMap>
#include <QWidget>

class ShareStore;
class SidebarRow;
class SignalStrip;

// The manager window's sidebar: one row per page (title, symbol, and on the Lines row the
// number of lines that need attention), the store's page selected, and the signal strip at
// its foot. Choosing a row sets the store's page.
class ManagerSidebar : public QWidget
{
    Q_OBJECT

public:
    explicit ManagerSidebar(ShareStore &store, QWidget *parent = nullptr);

    SidebarRow *row(ManagerPage page) const { return m_rows.value(page); }
    SignalStrip *strip() const { return m_strip; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ShareStore &m_store;
    QMap<ManagerPage, SidebarRow *> m_rows;
    SignalStrip *m_strip;
};
