#pragma once

#include <ManagerPage.h>

#include <QPointer>
#include <QWidget>

class MotionValue;
class ShareStore;

// The detail column of the manager window: the store's current page on the paper
// background. A page change builds the new page (ManagerPages::build, or its header alone
// while the page does not exist yet) and brings it in with a fade and an 8-point move up
// while a picture of the old page fades out moving 8 points down (fades alone under reduce
// motion); the old page itself is discarded at once. Out of sight the page simply changes.
class PageHost : public QWidget
{
    Q_OBJECT

public:
    explicit PageHost(ShareStore &store, QWidget *parent = nullptr);

    ManagerPage page() const { return m_page; }
    QWidget *pageView() const { return m_view; }
    // How far the new page has come in, 0...1 (a spring may pass 1 for a moment).
    MotionValue *entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showPage(ManagerPage page, bool animated);
    void place();

    ShareStore &m_store;
    ManagerPage m_page;
    QPointer<QWidget> m_view;
    MotionValue *m_entry;
};
