#pragma once

#include <QWidget>

class ManagerSidebar;
class PageHost;
class ShareStore;
class ToastOverlay;

// The manager window's content: the sidebar with its signal strip on the left, the page
// host on the right, and the toast overlay over the top of the page host.
class ManagerView : public QWidget
{
    Q_OBJECT

public:
    explicit ManagerView(ShareStore &store, QWidget *parent = nullptr);

    ManagerSidebar *sidebar() const { return m_sidebar; }
    PageHost *pageHost() const { return m_pages; }
    ToastOverlay *toasts() const { return m_toasts; }

private:
    ManagerSidebar *m_sidebar;
    PageHost *m_pages;
    ToastOverlay *m_toasts;
};
