#pragma once

#include <ManagerPage.h>

#include <QPointer>
#include <QWidget>

class MotionValue;
class ShareStore;

// The detail column of the manager window: the store's current page on the paper
// background. A page change builds the new page (ManagerPages::build, or its header alone
// while the page does not exist yet) and brings it in with a fade and an 8-point move up
// (a fade alone under reduce motion); the old page is discarded.
class PageHost : public QWidget
{
    Q_OBJECT

public:
    explicit PageHost(ShareStore &store, QWidget *parent = nullptr);

    ManagerPage page() const { return m_page; }
    QWidget *pageView() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPage(ManagerPage page, bool animated);
    void place();

    ShareStore &m_store;
    ManagerPage m_page;
    QPointer<QWidget> m_view;
    MotionValue *m_entry;
};
